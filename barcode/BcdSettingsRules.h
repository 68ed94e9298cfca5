// Rules that every symbology settings record follows: the structured-append, character-removal
// and bar-width attributes of their XML elements, module sizes, their profile values and archive
// fields, ranges of values read from files and the profile, and the length check of their data.
#pragma once

#include "platform/LxProfile.h"
#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <span>

class CArchive;

// Module sizes 2 to 6 in steps of 0.4 points.
inline const QString kBcdCellSizeNames = QStringLiteral("0.8pt=2,1.2pt,1.6pt,2pt,2.4pt");
inline const QString kBcdAlignNames = QStringLiteral("CENTER,LEFT,RIGHT,JUST");

// Values that index tables, count symbols or multiply into sizes are held here when they are
// read: outside lo..hi the record's default is taken.
constexpr int BcdValueOrDefault(int value, int lo, int hi, int def)
{
    return value < lo || value > hi ? def : value;
}

// A bar width in 1/720 inch as the linear style stores it (6, 8, 12, 16) to its index 0 to 3;
// any other width gives `other`.
int BcdBarWidthIndex(int units, int other);

// "barWidth" of the DataBar-based records: the index 0-3 written as tenths of a point. A missing
// attribute reads "0.8pt", a width of the linear style: 6, 8, 12 and 16 give their index as
// there, any other value the default index 1.
void WriteBcdIndexBarWidth(LxXmlElement element, int index);
int ReadBcdIndexBarWidth(LxXmlElement element);

// Structured append. `autoFlag` is null for records without automatic series.
// "joint" is "1" without a series, "auto" for an automatic one, else the symbol count; the
// gap and direction are written only with a series.
void WriteBcdJointAttributes(LxXmlElement element, int flag, const int* autoFlag, int count, int space, int vertical);
// Reading holds the count between 2 and maxCount and the gap between 1 and 99.
void ReadBcdJointAttributes(LxXmlElement element, int& flag, int* autoFlag, int& count, int maxCount, int& space,
                            int& vertical);

// Removal of characters before encoding: the kind only when the flag is set, the string only
// when the kind has the user-defined bit as well.
void WriteBcdRemoveCharAttributes(LxXmlElement element, int flag, int kind, const QString& chars);
void ReadBcdRemoveCharAttributes(LxXmlElement element, int& flag, int& kind, QString& chars);

// Integers of a record in the archive, 32-bit each, in either direction.
void SerializeBcdInts(CArchive& ar, std::initializer_list<int*> fields);

// A record's string in the archive: length-prefixed bytes in the given code page (0 the ANSI
// one), in either direction.
void SerializeBcdString(CArchive& ar, QString& text, int codePage = 0);

// Writes a record's string to the profile; an empty string is kept as an empty value.
void WriteBcdProfileString(const QString& section, const QString& entry, const QString& value);

// One value of a record's profile form: an integer with its default, or a string (default "").
template <class R>
struct BcdProfileEntry {
    const char* key;
    int R::*number;
    QString R::*text;
    int def;
};

// Reads or writes the entries in their order. Reading does not check ranges: the record does
// that after it has read everything.
template <class R>
void LoadBcdProfile(R& record, const QString& section, std::span<const BcdProfileEntry<R>> entries)
{
    const LxProfile& profile = LxProfile::Instance();
    for (const BcdProfileEntry<R>& e : entries) {
        const QString key = QString::fromLatin1(e.key);
        if (e.number)
            record.*e.number = profile.GetProfileInt(section, key, e.def);
        else
            record.*e.text = profile.GetProfileString(section, key, QString());
    }
}

template <class R>
void SaveBcdProfile(const R& record, const QString& section, std::span<const BcdProfileEntry<R>> entries)
{
    for (const BcdProfileEntry<R>& e : entries) {
        const QString key = QString::fromLatin1(e.key);
        if (e.number)
            LxProfile::Instance().WriteProfileInt(section, key, record.*e.number);
        else
            WriteBcdProfileString(section, key, record.*e.text);
    }
}

// True when `length`, less 4 for each "[>" marker, lies between 1 and `limit`.
bool BcdDataLengthFits(qsizetype length, qsizetype markers, qsizetype limit);
// The data check the settings records share: the data goes unchanged into `output`; with
// `check` on the answer is whether its length fits `limit`.
BOOL CheckBcdDataLength(const QByteArray& data, QByteArray& output, BOOL check, int limit);
