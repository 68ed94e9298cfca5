#include "graphics/LxOleObj.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/drawing/DecorationDrawing.h"
#include "platform/Archive.h"
#include "platform/LxDC.h"

#include <QFileInfo>

IMPLEMENT_SERIAL(CLxOleObj, CLxObj, 1)

CLxOleObj::CLxOleObj() : m_extent(0, 0) {}

CLxOleObj::CLxOleObj(const RECT& rect) : CLxObj(rect), m_extent(0, 0) {}

void CLxOleObj::Serialize(CArchive& ar)
{
    CLxObj::Serialize(ar);
    if (ar.IsStoring()) {
        // The client-item record that follows belongs to the other platform's framework and
        // cannot be written here: an item is refused rather than dropped from the file.
        if (HasItem())
            AfxThrowArchiveException(CArchiveException::badClass);
        ar << WORD(0) << LONG(m_extent.cx) << LONG(m_extent.cy);
        ar.WriteObject(nullptr);
        return;
    }
    WORD ignored = 0;
    ar >> ignored;
    BYTE extent[8];
    ar.EnsureRead(extent, sizeof(extent));
    const auto at = [&](int i) {
        return LONG(quint32(extent[i]) | quint32(extent[i + 1]) << 8 | quint32(extent[i + 2]) << 16
                    | quint32(extent[i + 3]) << 24);
    };
    m_extent = SIZE(at(0), at(4));
    // No class of ours reads a client item: a stored one raises the bad-class exception. Only a
    // new object or null is taken: a reference would name an object someone else owns.
    if (const std::unique_ptr<CObject> item{ar.ReadOwnedObject(nullptr)})
        AfxThrowArchiveException(CArchiveException::badClass);
    m_item = QByteArray();
}

LxObjPtr CLxOleObj::Clone()
{
    auto copy = MakeLxObj<CLxOleObj>(m_rect);
    copy->CopyFrom(*this);
    copy->m_extent = m_extent;
    // The item's bytes are never written in place: the copy shares them.
    copy->m_item = m_item;
    return copy;
}

bool CLxOleObj::DrawContent(LxDC* pDC, DWORD flags)
{
    // The item cannot be shown without its program: a frame marks its place on screen, and
    // nothing is printed.
    if (pDC->IsPrinting())
        return false;
    DrawHalftoneFrame(pDC, m_rect.Normalized(), FALSE);
    return true;
}

BOOL CLxOleObj::SetRect(const RECT& rect)
{
    if (rect == m_rect)
        return FALSE;
    const RECT normal = rect.Normalized();
    if (normal != m_rect)
        m_rect = normal;
    return TRUE;
}

int CLxOleObj::Open(CLxView*)
{
    return 0;
}

int CLxOleObj::EditProperties()
{
    return 0;
}

int CLxOleObj::Query(int code, intptr_t param, void* out)
{
    // An item is never active in place here.
    if (code == LxQuery::HandlesDoubleClick)
        return 0;
    return CLxObj::Query(code, param, out);
}

int CLxOleObj::ImportLegacy(QIODevice& file, int, QByteArrayView header)
{
    BYTE record[24];
    return ReadLegacyRecord(file, header, record);
}

void CLxOleObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    const QString styleName = QStringLiteral("draw:oleStyle");
    const QString width = QStringLiteral("width"), height = QStringLiteral("height"),
                  fileName = QStringLiteral("fileName");
    if (!loading) {
        if (!package)
            return;
        LxXmlElement style = package->CreateElement(styleName, element);
        SetStringAttribute(width, FormatLength(m_extent.cx), style);
        SetStringAttribute(height, FormatLength(m_extent.cy), style);
        if (!HasItem())
            return;
        SetStringAttribute(fileName, package->WritePartFile(m_item), style);
        return;
    }
    m_item = QByteArray();
    LxXmlElement style = GetChildElement(styleName, element, 0);
    if (style.IsNull())
        return;
    m_extent = SIZE(ParseLength(GetStringAttribute(width, style, QStringLiteral("0pt"))),
                    ParseLength(GetStringAttribute(height, style, QStringLiteral("0pt"))));
    const QString name = GetStringAttribute(fileName, style, QString());
    if (name.isEmpty() || !package)
        return;
    // A missing or oversized part leaves the object without an item; the load goes on. A part
    // is read once a load, and every item that names it shares its bytes.
    const QString path = package->ExtractPartFile(name);
    if (path.isEmpty() || QFileInfo(path).size() > kMaxItemBytes)
        return;
    m_item = package->ReadPart(name);
}
