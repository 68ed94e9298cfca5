// The request and result block of the postal-code dictionary and its three calls. The block
// once crossed into a library of its own; it keeps that library's fields and calls, with real
// pointers and UTF-16 texts.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class CZipDictionary;

// Search status values.
enum : int16_t {
    kZipDbFound = 0,
    kZipDbNoDictionary = 101,
    kZipDbNothingFound = 102,
    kZipDbTooGeneral = 103,
    kZipDbUnreadable = 104,  // the dictionary failed while it was read
};

// One candidate of a result level.
struct _ZIPDBCANDIDATE {
    uint8_t kind = 0;  // 1 a municipality's "not listed below" entry, 2 any other
    uint8_t flag = 0;  // 1 a note that names its town area by street directions
    QString code;      // seven digits
    QString name;
};

struct _ZIPDBLEVEL {
    const _ZIPDBCANDIDATE* candidates = nullptr;  // valid until the next search or the close
    int16_t count = 0;
    int16_t selected = 0;
};

struct _ZIPDBDATA {
    // Out of line, where the dictionary is a complete type: the constructor too, since it
    // destroys the members it made when one throws.
    _ZIPDBDATA();
    ~_ZIPDBDATA();

    QString path;            // the dictionary file
    int16_t openStatus = 1;  // 0 while the dictionary is open
    uint8_t options[3] = {};
    uint8_t keyKind = 0;  // 2 an address key or a 7-digit code, 1 a code of 3 or 5 digits
    QString codeKey;      // at most 9 characters
    QString addressKey;   // at most 99 characters
    int16_t status = kZipDbNothingFound;
    // From the prefecture to the note or building part of a town area. Writing the selected
    // candidate of the third level before searching the same key again asks for the fourth
    // level of that candidate.
    _ZIPDBLEVEL levels[4];
    std::unique_ptr<CZipDictionary> dictionary;  // between the open and the close
};

void ZipDB_Open(_ZIPDBDATA* block);
void ZipDB_Search(_ZIPDBDATA* block);
void ZipDB_Close(_ZIPDBDATA* block);
