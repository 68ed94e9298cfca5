/*
 * Translates between package elements and layout objects through one constant table. Creation goes
 * from an element's local name and namespace URI to a class name, and from that to a new object.
 * Naming goes from an object's runtime class to its row, which supplies the qualified name or the
 * URI. Both directions scan from the top, so the order of the rows matters.
 */
#include "layout/files/ElementClassTable.h"

#include "layout/files/LayoutPackage.h"
#include "layout/LxObj.h"
#include "platform/RuntimeClass.h"

#include <string_view>

namespace {

// A derived class needs its row above that of its base, because the kind-of test in RowFor accepts
// the base row too.
constexpr _ELEMENTCLASS kRows[] = {
    {u"barcode", u"barcode", u"barcode", "CBcdObj"},
    {u"draw", u"draw", u"oleObject", "CLxOleObj"},
    {u"draw", u"draw", u"symbol", "CSymbolObj"},
    {u"draw", u"draw", u"rect", "CRectObj"},
    {u"draw", u"draw", u"sine", "CSineObj"},
    {u"draw", u"draw", u"poly", "CPolyObj"},
    {u"draw", u"draw", u"frame", "CFrameObj"},
    {u"image", u"image", u"image", "CBitmapObj"},
    {u"image", u"image", u"clipart", "CClipartObj"},
    {u"image", u"image", u"picture", "CPictObj"},
    {u"image", u"image", u"montage", "CMontageObj"},
    // The cable-label object derives from the table; its row comes first.
    {u"cable", u"cable", u"cable", "CCableObj"},
    {u"table", u"table", u"table", "CTableObj"},
    {u"text", u"text", u"arrangetext", "CArrangeObj"},
    {u"text", u"text", u"datetime", "CDateTimeObj"},
    {u"text", u"text", u"text", "CTextObj"},
    {u"text", u"text", u"calendar", "CCalendarObj"},
    {u"lx", u"main", u"group", "CGrpObj"},
};

constexpr std::string_view kCableClass = "CCableObj";

const _ELEMENTCLASS* RowFor(const CLxObj* obj)
{
    if (!obj)
        return nullptr;
    const bool isCable = std::string_view(obj->GetRuntimeClass()->m_lpszClassName) == kCableClass;
    for (const _ELEMENTCLASS& row : kRows) {
        if (isCable) {
            if (std::string_view(row.className) == kCableClass)
                return &row;
            continue;
        }
        // A class name that resolves to no runtime class skips its row, so a later base-class row
        // can still match.
        const CRuntimeClass* rowClass = CRuntimeClass::FromName(row.className);
        if (rowClass && obj->IsKindOf(rowClass))
            return &row;
    }
    return nullptr;
}

}  // namespace

namespace ElementClassTable {

std::span<const _ELEMENTCLASS> Rows()
{
    return kRows;
}

QString RowNamespaceURI(const _ELEMENTCLASS& row)
{
    // Built from nsWord, not the prefix: they differ for the group row, "main" against "lx".
    return CLayoutPackage::NamespaceURI(QString::fromUtf16(row.nsWord));
}

LxObjPtr CreateObject(LxXmlElement element)
{
    if (!element)
        return nullptr;
    const QString localName = element.LocalName();
    const QString nsUri = element.NamespaceURI();
    for (const _ELEMENTCLASS& row : kRows) {
        // The prefix is not compared, so a file may bind its own; the URI must already be in
        // canonical form, which CLayoutPackage::Load ensures by remapping.
        if (localName != QString::fromUtf16(row.element) || nsUri != RowNamespaceURI(row))
            continue;
        return CreateObjectOf<CLxObj, LxObjDelete>(row.className);
    }
    return nullptr;
}

QString QualifiedName(const CLxObj* obj)
{
    const _ELEMENTCLASS* row = RowFor(obj);
    // A CGrpObj, for example, gives "lx:group".
    return row ? QString::fromUtf16(row->prefix) + QLatin1Char(':') + QString::fromUtf16(row->element) : QString();
}

QString NamespaceURI(const CLxObj* obj)
{
    const _ELEMENTCLASS* row = RowFor(obj);
    return row ? RowNamespaceURI(*row) : QString();
}

}  // namespace ElementClassTable
