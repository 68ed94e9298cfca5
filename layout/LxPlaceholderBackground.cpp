/*
 * Holds the page background's rectangle, brush and colours and moves them between the object, its
 * archive record and the layout XML. The fill kind and the brush style describe the same choice:
 * kind 1 goes with BS_PATTERN and kind 2 with BS_DIBPATTERN. Saving derives the style from the
 * kind and loading derives the kind from the style, so a change to one mapping needs the same
 * change in the other.
 */
#include "layout/LxPlaceholderBackground.h"

#include "layout/GeometryHelpers.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"

#include "platform/Archive.h"

IMPLEMENT_DYNAMIC(CBkgrObj, CLxObj)

namespace {
// The names stand in the numeric order of the BS_ constants, from BS_SOLID 0 to BS_MONOPATTERN 9,
// so the list must not be reordered.
const QString kBrushStyles = QStringLiteral(
    "SOLID,NULL,HATCHED,PATTERN,INDEXED,DIBPATTERN,DIBPATTERNPT,PATTERN8X8,DIBPATTERN8X8,MONOPATTERN");
const QString kUserPatterns = QStringLiteral("NONE,TEXT,IMAGE");
}  // namespace

CBkgrObj::CBkgrObj()
{
    m_pen.lopnStyle = PS_NULL;
    m_brush.lbStyle = BS_NULL;
    m_brush.lbHatch = 0;
    m_clrBack = 0xFFFFFF;
    m_nFillKind = 0;
}

void CBkgrObj::Serialize(CArchive& ar)
{
    CLxObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(0);
    } else {
        WORD skipped = 0;
        // The word is read and dropped so that the archive stands at the start of the next record.
        ar >> skipped;
    }
}

CLxObj* CBkgrObj::Clone()
{
    auto* copy = new CBkgrObj;
    copy->CopyFrom(*this);
    return copy;
}

void CBkgrObj::CopyFrom(const CBkgrObj& other)
{
    CLxObj::CopyFrom(other);
    m_pen = other.m_pen;
    m_brush = other.m_brush;
    m_clrBack = other.m_clrBack;
    m_nFillKind = other.m_nFillKind;
    m_nRop2 = other.m_nRop2;
    std::copy(std::begin(other.m_reserved), std::end(other.m_reserved), std::begin(m_reserved));
}

BOOL CBkgrObj::SetRect(const RECT& rect)
{
    // An unchanged rectangle answers FALSE, so the caller can tell whether the background really
    // changed.
    if (rect == m_rect)
        return FALSE;
    m_rect = rect;
    return TRUE;
}

void CBkgrObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    if (!loading) {
        if (!package)
            return;
        const LxXmlElement e = package->CreateElement(QStringLiteral("style:backGround"), element);
        if (!e)
            return;
        // Fills that draw a user pattern belong to the family's own class.
        const int fill = (m_nFillKind == 1 || m_nFillKind == 2) ? m_nFillKind : 0;
        // This sets the style in the object too, not just in the element. Any kind other than 1
        // and 2 becomes a hollow brush.
        m_brush.lbStyle = fill == 1 ? BS_PATTERN : fill == 2 ? BS_DIBPATTERN : BS_NULL;
        SetStringAttribute(QStringLiteral("x"), FormatLength(m_rect.left), e);
        SetStringAttribute(QStringLiteral("y"), FormatLength(m_rect.top), e);
        SetStringAttribute(QStringLiteral("width"), FormatLength(m_rect.Width()), e);
        SetStringAttribute(QStringLiteral("height"), FormatLength(m_rect.Height()), e);
        SetEnumAttribute(QStringLiteral("brushStyle"), int(m_brush.lbStyle), e, kBrushStyles);
        // lbHatch carries the pattern's number here and is written for kinds 1 and 2; otherwise
        // the attribute is 0.
        SetIntAttribute(QStringLiteral("brushId"), fill ? int(m_brush.lbHatch) : 0, e);
        SetEnumAttribute(QStringLiteral("userPattern"), 0, e, kUserPatterns);
        SetIntAttribute(QStringLiteral("userPatternId"), 0, e);
        SetColorAttribute(QStringLiteral("color"), m_brush.lbColor, e);
        SetColorAttribute(QStringLiteral("backColor"), m_clrBack, e);
        return;
    }
    // Loading does not use the package, and a missing element leaves the background as it was.
    const LxXmlElement e = GetChildElement(QStringLiteral("style:backGround"), element, 0);
    if (!e)
        return;
    const int x = ParseLength(GetStringAttribute(QStringLiteral("x"), e, QStringLiteral("0pt")));
    const int y = ParseLength(GetStringAttribute(QStringLiteral("y"), e, QStringLiteral("0pt")));
    const int w = ParseLength(GetStringAttribute(QStringLiteral("width"), e, QStringLiteral("1000pt")));
    const int h = ParseLength(GetStringAttribute(QStringLiteral("height"), e, QStringLiteral("1000pt")));
    // The element stores a size but the object stores edges. The sums are made in 64 bits so that
    // a large position plus a large size cannot overflow int before StoredRect gets them.
    m_rect = StoredRect(x, y, int64_t(x) + w, int64_t(y) + h);
    // The default 1 is the place of NULL in the list, a hollow brush.
    m_brush.lbStyle = UINT(GetEnumAttribute(QStringLiteral("brushStyle"), e, kBrushStyles, 1));
    m_brush.lbHatch = uint32_t(GetIntAttribute(QStringLiteral("brushId"), e, 0));
    m_brush.lbColor = GetColorAttribute(QStringLiteral("color"), e, 0);
    m_clrBack = GetColorAttribute(QStringLiteral("backColor"), e, 0xFFFFFF);
    m_nFillKind = m_brush.lbStyle == BS_PATTERN ? 1 : m_brush.lbStyle == BS_DIBPATTERN ? 2 : 0;
}
