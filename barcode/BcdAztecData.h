// Settings of Aztec Code symbols: type, module size, error correction, layer count, removal of
// characters from the data and structured append.
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QByteArray>
#include <QString>

class CArchive;
class CLayoutPackage;

class CBcdAztecData {
public:
    void LoadProfile();
    void SaveProfile() const;
    void Serialize(CArchive& ar);
    // Writes or reads the child element "barcode:azteccodeStyle" of the barcode's element.
    void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing);

    int Model = 0;     // 0 full range, 1 compact, 2 compact first, then full range
    int CellSize = 4;  // 2-6: 0.8 to 2.4 points
    int EccPercent = 0;
    int SymbolSize = 4;  // layers when the size is not automatic
    int SymbolSizeAutoMinimize = 1;
    int SymbolSizeChangeByMouse = 0;
    int SeparateFlag = 0;
    int SeparateKind = 17;
    QString SeparateChar;
    int Append = 0;
    int AppendSpace = 8;
    int AppendVert = 0;
    int AppendBlocksAuto = 1;
    int AppendBlocks = 2;
    QString MessageID;

private:
    void KeepInRange();
};

// With `check` on: the data, less 4 for each "[>", holds 1 to 99632 characters. The data goes
// unchanged into `output`.
BOOL CheckAztecData(const QByteArray& data, QByteArray& output, BOOL check);
