// Settings of GS1 DataBar symbols, the rows the symbol builder got from the encoder, the data
// check of DataBar data and the symbol extent the fitting code compares with.
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QByteArray>
#include <QString>

class CArchive;
class CLayoutPackage;

class CBcdRssData {
public:
    void LoadProfile();
    void SaveProfile() const;
    void Serialize(CArchive& ar);
    // Writes or reads the child element "barcode:rssStyle" of the barcode's element.
    void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing);

    // Along extent in 1/720 inch of `n` modules at bar-width index `index` (0-3) and module
    // size `module`, with the quiet zones when they are on. An index outside 0-3 counts as 1.
    int GetSymbolExtent(int n, int index, double module) const;

    int Auto01 = 1;
    int Margin = 1;
    int Model = 0;  // standard, truncated, stacked, stacked omnidirectional, limited, expanded, expanded stacked
    int Length = 0;
    int Width = 1;  // bar-width index: module steps 3, 4, 6, 8
    int Align = 1;
    int Char = 1;
    int LengthAuto = 1;
    int ExpColum = 4;
    QByteArray rowBytes;  // the encoder's rows, filled by the symbol builder; not stored
    QString text;         // human-readable text of the built symbol; not stored
};

// The module step of a bar-width index 0-3 (3, 4, 6, 8); an index outside counts as 1.
int RssModuleStep(int index);
// The base of the extents: quiet zones of 92 modules, else 2, at `module`.
int RssExtentBase(BOOL margin, double module);

// The data check of DataBar data of `kind` 0-6. Characters the kind accepts go to `output`;
// any other is left out and makes the answer FALSE. Kinds 0-4 take digits and need a leading
// "01" unless `auto01` adds it; the expanded kinds 5 and 6 take the GS1 character set and the
// FNC1 byte 0xD1. The bytes 0xD5 and 0xD6 pass everywhere.
BOOL CheckRssData(const QByteArray& data, QByteArray& output, int kind, BOOL auto01);
