// Settings of QR Code symbols (also Micro QR and GS1 QR): model, error correction, version,
// module size, code page of the data, removal of characters and structured append.
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QString>

class CArchive;
class CLayoutPackage;

class CBcdQrCodeData {
public:
    void LoadProfile();
    void SaveProfile() const;
    // `version` is the barcode record's version: 0 keeps the gap in steps of 4 modules, 1 adds
    // the exact gap, 2 the version settings. The code page follows from format version 80.
    void Serialize(CArchive& ar, int version);
    // Writes or reads the child element "barcode:qrcodeStyle" of the barcode's element.
    void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing);

    int Mbcs = 0;  // code page of the data bytes; 0 the ANSI code page
    int VersionByMouse = 0;
    int VersionAuto = 1;
    int Version = 1;
    int JointVert = 0;
    int Model = 1;  // QR model 1, model 2, Micro QR, GS1 QR
    int Level = 1;  // 7 %, 15 %, 25 %, 30 %
    int further[2] = {4, -1};
    int CellSize = 4;
    int SeparateFlag = 0;
    int SeparateKind = 17;
    QString SeparateChar;
    int JointFlag = 0;
    int JointData = 16;
    int JointAuto = 0;
    int JointSpace = 8;
};

// With `check` on: the data, less 4 for each "[>", holds 1 to 113424 UTF-16 units. The data
// goes unchanged into `output`.
BOOL CheckQrCodeData(const QString& data, QString& output, BOOL check);
