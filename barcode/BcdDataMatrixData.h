// Settings of Data Matrix symbols: shape, module size, removal of characters, structured
// append, FNC1 and macro headers.
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QByteArray>
#include <QString>

class CArchive;
class CLayoutPackage;

class CBcdDataMatrixData {
public:
    CBcdDataMatrixData() = default;
    CBcdDataMatrixData(const CBcdDataMatrixData&) = default;
    CBcdDataMatrixData& operator=(const CBcdDataMatrixData&) = default;
    virtual ~CBcdDataMatrixData() = default;

    void LoadProfile();
    void SaveProfile() const;
    void Serialize(CArchive& ar);
    // Writes or reads the child element "barcode:datamatrixStyle" of the barcode's element.
    void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing);

    int Model = 0;  // 0 square, 1 rectangular
    int CellSize = 4;
    int SeparateFlag = 0;
    int SeparateKind = 17;
    QString SeparateChar;
    int JointFlag = 0;
    int JointData = 16;
    int JointAuto = 0;
    int JointSpace = 8;
    int Fnc = 0;
    int Macro = 0;  // 0 none, 1 Macro 05, 2 Macro 06
    int JointVert = 0;
};

// With `check` on: the data, less 4 for each "[>", holds 1 to 49856 characters. The data goes
// unchanged into `output`.
BOOL CheckDataMatrixData(const QByteArray& data, QByteArray& output, BOOL check);
