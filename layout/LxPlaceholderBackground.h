// Stand-in for the page background object of the graphic-object family, which is not built
// yet: the object base with the background's archive record (the base record and a WORD 0)
// and its "style:backGround" element for the fills that need no pattern object. Pages create
// it by class name ("CBkgrObj"), so the family's own class takes its place by removing this
// file. The stand-in is not creatable by name: the page makes it itself, and its XML (which
// leaves the object base out) is not that of the objects a list creates by name.
#pragma once

#include "layout/LxObj.h"

class CBkgrObj : public CLxObj {
    DECLARE_DYNAMIC(CBkgrObj)
public:
    // No pen, a hollow brush, a white background colour, fill kind 0.
    CBkgrObj();

    void Serialize(CArchive& ar) override;
    CLxObj* Clone() override;
    BOOL SetRect(const RECT& rect) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    void CopyFrom(const CBkgrObj& other);

    int m_reserved[4] = {0, 0, 0, 0};
};

