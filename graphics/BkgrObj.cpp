/*
 * Paints, copies and stores a page background whose behaviour follows m_nFillKind. For the cell
 * and picture kinds the brush's hatch value serves as the pattern number; the two repeated kinds
 * are left to the owned pattern object, which SetRect and SetDocument keep in step with the
 * background. The XML form does not name the fill kind: saving expresses it as a brush style plus
 * a user-pattern value, and loading derives it from those two.
 */
#include "graphics/BkgrObj.h"

#include "layout/GeometryHelpers.h"
#include "layout/LxUserPattern.h"
#include "layout/drawing/LxGdi.h"
#include "layout/drawing/PatternFill.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxDC.h"
#include "platform/LxResourceStrings.h"

IMPLEMENT_DYNCREATE(CBkgrObj, CLxObj)

namespace {

constexpr UINT kBkgrStringTypeName = 1160;
constexpr UINT kBkgrCapabilities = 0x100D;
// A name's position is the value of the matching Windows brush style: PATTERN at 3 is BS_PATTERN
// and DIBPATTERN at 5 is BS_DIBPATTERN. Inserting or moving a name would break that match.
const QString kBrushStyles = QStringLiteral(
    "SOLID,NULL,HATCHED,PATTERN,INDEXED,DIBPATTERN,DIBPATTERNPT,PATTERN8X8,DIBPATTERN8X8,MONOPATTERN");
const QString kUserPatterns = QStringLiteral("NONE,TEXT,IMAGE");
// The order matters. DrawContent takes anything below Cell as nothing to paint, and XmlSerialize
// subtracts 2 from the repeated kinds to index kUserPatterns: 3 gives TEXT, 4 gives IMAGE.
enum FillKind : int { None = 0, Cell = 1, Picture = 2, RepeatedText = 3, RepeatedPicture = 4 };

}  // namespace

CBkgrObj::CBkgrObj()
{
    m_pen.lopnStyle = PS_NULL;
    m_brush.lbStyle = BS_NULL;
    m_brush.lbHatch = 0;
    m_clrBack = 0xFFFFFF;
    m_nFillKind = None;
    m_pPattern = CreateUserPatternObject();
    if (m_pPattern) {
        m_pPattern->SetRect(m_rect);
        m_pPattern->m_pParent = this;
    }
}

CBkgrObj::~CBkgrObj() = default;

LxUserPattern* CBkgrObj::Pattern() const
{
    return AsUserPattern(m_pPattern.get());
}

void CBkgrObj::Serialize(CArchive& ar)
{
    CLxObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(0);
    } else {
        // The word holds no data, but loading must consume it, or whatever follows in the archive
        // would be read two bytes early.
        WORD skipped = 0;
        ar >> skipped;
    }
}

void CBkgrObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(kBkgrStringTypeName);
}

// Returns the matching bits, not a plain yes or no: a mask of 0x06 gives 0x04.
UINT CBkgrObj::GetCapabilities(UINT mask) const
{
    return mask & kBkgrCapabilities;
}

void CBkgrObj::SetDocument(CLxDoc* document)
{
    m_pDocument = document;
    if (m_pPattern)
        m_pPattern->SetDocument(document);
}

LxObjPtr CBkgrObj::Clone()
{
    auto copy = MakeLxObj<CBkgrObj>();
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
    m_nKeptPatternId = other.m_nKeptPatternId;
    // The content is copied into this object's own pattern object. Sharing the pointer would leave
    // one pattern with two backgrounds, though its parent link can name only one.
    if (LxUserPattern* pattern = Pattern(); pattern && other.m_pPattern)
        pattern->CopyPatternFrom(other.m_pPattern.get());
    std::copy(std::begin(other.m_reserved), std::end(other.m_reserved), std::begin(m_reserved));
}

BOOL CBkgrObj::SetRect(const RECT& rect)
{
    // This comes before the equality test because m_rect can also change without this method, as
    // it does on loading from XML, so an equal frame does not prove that the pattern has the same
    // rectangle.
    if (m_pPattern)
        m_pPattern->SetRect(rect);
    if (rect == m_rect)
        return FALSE;
    m_rect = rect;
    return TRUE;
}

bool CBkgrObj::DrawContent(LxDC* pDC, DWORD flags)
{
    // The background fills the page; it has no decorations of its own.
    if (m_nFillKind < Cell)
        return false;
    // CopyFrom can bring in another raster mode; painting resets it to plain overwriting before
    // Select is handed this object.
    m_nRop2 = R2_COPYPEN;
    CLxGdi gdi;
    gdi.Select(pDC, this, flags);
    // The cases leave by break, not return, so that Restore below is reached for each Select.
    switch (m_nFillKind) {
    case Cell:
        FillRegionWithPattern(pDC, m_rect, int(m_brush.lbHatch), nullptr);
        break;
    case Picture:
        FillRegionWithLibraryPattern(pDC, m_rect, int(m_brush.lbHatch), nullptr, (flags & LxDraw::MonoMask) ? TRUE : FALSE);
        break;
    case RepeatedText:
    case RepeatedPicture:
        // Without the user-pattern class the pattern is kept but not drawn.
        if (m_pPattern)
            m_pPattern->Draw(pDC, flags);
        break;
    default:
        break;
    }
    gdi.Restore(pDC);
    return false;
}

void CBkgrObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    if (!loading) {
        if (!package)
            return;
        const LxXmlElement e = package->CreateElement(QStringLiteral("style:backGround"), element);
        if (!e)
            return;
        // A kind outside the enum is written as None, for example 7 as 0, while the member keeps
        // its value.
        const int fill = m_nFillKind >= None && m_nFillKind <= RepeatedPicture ? m_nFillKind : None;
        const bool user = fill == RepeatedText || fill == RepeatedPicture;
        // Saving also changes the object's own brush style. The repeated kinds must be written as
        // BS_NULL, because loading looks at userPattern only under that style.
        m_brush.lbStyle = fill == Cell ? BS_PATTERN : fill == Picture ? BS_DIBPATTERN : BS_NULL;
        const LxUserPattern* pattern = Pattern();
        SetStringAttribute(QStringLiteral("x"), FormatLength(m_rect.left), e);
        SetStringAttribute(QStringLiteral("y"), FormatLength(m_rect.top), e);
        SetStringAttribute(QStringLiteral("width"), FormatLength(m_rect.Width()), e);
        SetStringAttribute(QStringLiteral("height"), FormatLength(m_rect.Height()), e);
        SetEnumAttribute(QStringLiteral("brushStyle"), int(m_brush.lbStyle), e, kBrushStyles);
        SetIntAttribute(QStringLiteral("brushId"), fill == Cell || fill == Picture ? int(m_brush.lbHatch) : 0, e);
        SetEnumAttribute(QStringLiteral("userPattern"), user ? fill - 2 : 0, e, kUserPatterns);
        SetIntAttribute(QStringLiteral("userPatternId"), !user ? 0 : pattern ? pattern->GetPatternId() : m_nKeptPatternId, e);
        SetColorAttribute(QStringLiteral("color"), m_brush.lbColor, e);
        SetColorAttribute(QStringLiteral("backColor"), m_clrBack, e);
        if (user && m_pPattern)
            m_pPattern->XmlSerialize(package, e, FALSE);
        return;
    }
    const LxXmlElement e = GetChildElement(QStringLiteral("style:backGround"), element, 0);
    if (!e)
        return;
    const int x = ParseLength(GetStringAttribute(QStringLiteral("x"), e, QStringLiteral("0pt")));
    const int y = ParseLength(GetStringAttribute(QStringLiteral("y"), e, QStringLiteral("0pt")));
    const int w = ParseLength(GetStringAttribute(QStringLiteral("width"), e, QStringLiteral("1000pt")));
    const int h = ParseLength(GetStringAttribute(QStringLiteral("height"), e, QStringLiteral("1000pt")));
    // The sums are made in 64 bits, so a large offset plus a large size cannot overflow int before
    // StoredRect receives it.
    m_rect = StoredRect(x, y, int64_t(x) + w, int64_t(y) + h);
    m_brush.lbStyle = UINT(GetEnumAttribute(QStringLiteral("brushStyle"), e, kBrushStyles, BS_NULL));
    m_brush.lbHatch = uint32_t(GetIntAttribute(QStringLiteral("brushId"), e, 0));
    m_brush.lbColor = GetColorAttribute(QStringLiteral("color"), e, 0);
    m_clrBack = GetColorAttribute(QStringLiteral("backColor"), e, 0xFFFFFF);
    // Other styles, such as SOLID or HATCHED, stay in the brush but give fill kind None, so
    // nothing is painted for them.
    m_nFillKind = m_brush.lbStyle == BS_PATTERN ? Cell : m_brush.lbStyle == BS_DIBPATTERN ? Picture : None;
    const int user = GetEnumAttribute(QStringLiteral("userPattern"), e, kUserPatterns, 0);
    // The brush style takes precedence: PATTERN together with TEXT stays a Cell fill. The text
    // flag and id are set before the pattern object reads its own part of the element.
    if (m_brush.lbStyle == BS_NULL && (user == 1 || user == 2)) {
        m_nFillKind = user == 1 ? RepeatedText : RepeatedPicture;
        m_nKeptPatternId = GetIntAttribute(QStringLiteral("userPatternId"), e, 0);
        if (LxUserPattern* pattern = Pattern()) {
            pattern->SetTextFlag(user == 1 ? TRUE : FALSE);
            pattern->SetPatternId(m_nKeptPatternId);
            m_pPattern->XmlSerialize(package, e, TRUE);
        }
    }
}
