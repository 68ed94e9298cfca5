// Settings of MaxiCode symbols: mode and structured append.
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

class CArchive;
class CLayoutPackage;

class CBcdMaxiCodeData {
public:
    void LoadProfile();
    void SaveProfile() const;
    void Serialize(CArchive& ar);
    // Writes or reads the child element "barcode:maxicodeStyle" of the barcode's element.
    void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing);

    int reserved = 0;
    int Model = 2;  // 0-3 for modes 2-5
    int JointVert = 0;
    int JointSpace = 8;
    int JointFlag = 0;
    int JointData = 8;
};
