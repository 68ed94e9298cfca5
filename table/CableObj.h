// A stand-in for the cable-label object until its family is built: it derives from the table,
// as the real one will, but carries nothing but the base record of what it reads, and counts
// as a stand-in so that a layout holding one is not written over.
#pragma once

#include "table/TableObj.h"

class CCableObj : public CTableObj {
    DECLARE_SERIAL(CCableObj)
public:
    CCableObj() = default;
    explicit CCableObj(const RECT& rect) : CTableObj(rect) {}

    void Serialize(CArchive& ar) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;
    LxObjPtr Clone() override;
    int Query(int code, intptr_t param, void* out) override;
    int ImportLegacy(QIODevice& file, int version, QByteArrayView header) override;
};
