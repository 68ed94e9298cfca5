#include "table/CableObj.h"

#include "platform/Archive.h"

IMPLEMENT_SERIAL(CCableObj, CTableObj, 1)

void CCableObj::Serialize(CArchive& ar)
{
    CLxObj::Serialize(ar);  // NOLINT(bugprone-parent-virtual-call): the base record only
}

void CCableObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);  // NOLINT(bugprone-parent-virtual-call): the base only
}

LxObjPtr CCableObj::Clone()
{
    auto copy = MakeLxObj<CCableObj>(m_rect);
    copy->CLxObj::CopyFrom(*this);
    return copy;
}

int CCableObj::Query(int code, intptr_t param, void* out)
{
    // Only the base record is known: the stand-in answers as the object base does.
    if (code == LxQuery::ContentKind)
        return LxContentKind::Table;
    return CLxObj::Query(code, param, out);  // NOLINT(bugprone-parent-virtual-call)
}

int CCableObj::ImportLegacy(QIODevice& file, int, QByteArrayView header)
{
    BYTE record[24];
    return ReadLegacyRecord(file, header, record);
}
