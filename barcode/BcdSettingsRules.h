// Rules that every symbology settings record follows beside its field rows: the structured-append
// and character-removal attributes of their XML elements, module sizes, archive fields kept by
// hand, and the length check of their data.
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>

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

// True when `length`, less 4 for each "[>" marker, lies between 1 and `limit`.
bool BcdDataLengthFits(qsizetype length, qsizetype markers, qsizetype limit);
// The data check the settings records share: the data goes unchanged into `output`; with
// `check` on the answer is whether its length fits `limit`.
BOOL CheckBcdDataLength(const QByteArray& data, QByteArray& output, BOOL check, int limit);
