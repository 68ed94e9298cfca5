// The parameters of one kind of cable label. Every cable label and the cable defaults panel
// hold one record of each kind; a record knows its own profile entries, archive integers,
// package element and INI keys, each form in its own order and with its own defaults.
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <utility>

class CArchive;
class CLayoutPackage;
struct LxProfileCounters;

class ICableData {
public:
    ICableData() = default;
    ICableData(const ICableData&) = default;
    ICableData& operator=(const ICableData&) = default;
    virtual ~ICableData() = default;

    virtual int GetFontSize() const { return FontSize; }
    virtual void SetFontSize(int size) { FontSize = size; }
    // Storing adds the element "cable:<name>" to `parent`; reading takes the first child of
    // that name and leaves the record as it is when there is none.
    virtual void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing) = 0;
    // The record's integers in the older archive, ending with a reserved 0.
    virtual void Serialize(CArchive& ar) = 0;
    // The record's keys of the object's INI export: FALSE without counters, without `write`
    // or when a write failed (the other keys are still written).
    virtual BOOL WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                              LxProfileCounters* counters) = 0;

    int32_t FontSize = 0;
    // The object's frame as it was last used with this kind; never stored.
    RECT Frame{0, 0, 0, 0};

protected:
    static QString ProfileSection(const char* subKey);
    static int ReadProfileInt(const char* subKey, const char* entry, int def);
    static void WriteProfileInt(const char* subKey, const char* entry, int value);
    // Each field in turn as a 32-bit integer, then the reserved integer.
    static void ExchangeInts(CArchive& ar, std::initializer_list<int32_t*> fields);
    static bool WriteIniKeys(const QString& iniFile, const QString& section,
                             std::initializer_list<std::pair<const char*, QString>> keys);
    static QString Unsigned(int32_t value) { return QString::number(uint32_t(value)); }
    static QString Signed(int32_t value) { return QString::number(value); }
    static int ReadLengthAttribute(const char* name, LxXmlElement element, int def);
};
