// Settings of PDF417 symbols: rows and columns, error correction, kind, module width and row
// height, and Macro PDF417 series.
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QByteArray>

class CArchive;
class CLayoutPackage;

class CBcdPdf417Data {
public:
    void LoadProfile();
    void SaveProfile() const;
    void Serialize(CArchive& ar);
    // Writes or reads the child element "barcode:pdf417Style" of the barcode's element.
    void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing);

    int Row = 90;
    int Col = 4;
    int Eccl = 1;  // 0 automatic, 1-9 for levels 0-8
    int RowAuto = 1;
    int ColAuto = 1;
    int Truncate = 0;  // 0 standard, 1 truncated, 2 micro
    int Width = 12;    // module width in 1/720 inch
    int Aspect = 3;    // row height in module widths
    int reserved[5] = {};
    int JointFlag = 0;
    int JointData = 2;
    int JointSpace = 8;
    int JointVert = 0;
};

// With `check` on: the data, less 4 for each "[>", holds 1 to 5000 characters. The data goes
// unchanged into `output`.
BOOL CheckPdf417Data(const QByteArray& data, QByteArray& output, BOOL check);
