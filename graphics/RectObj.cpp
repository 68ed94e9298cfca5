/*
 * Keeps a shape that is a plain box, a rounded box or an ellipse, chosen by m_nShape, and draws,
 * hit-tests, edits and stores it. The two roundness values are the full width and height of the
 * corner ellipse; resizing and handle drags pass them through ClampRoundness. DrawContent paints a
 * pattern fill first and the outline over it. The binary, XML and legacy readers each let the base
 * read its part first, then fill the same fields.
 */
#include "graphics/RectObj.h"

#include "graphics/PolyObj.h"
#include "layout/GeometryHelpers.h"
#include "layout/LxPanel.h"
#include "layout/drawing/DrawDashLine.h"
#include "layout/drawing/HandleGeometry.h"
#include "layout/drawing/PatternFill.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxRegion.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnCommandIds.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <iterator>

// Each record carries its own version word: any stored schema reads.
IMPLEMENT_SERIAL(CRectObj, CLxObj, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr UINT kRectCapabilities = 0x303F;
// The number after the eight handles of the rectangle; GetHandleCount returns 9 for a rounded box
// so that this one is reachable.
constexpr int kRoundnessHandle = 9;
// Indexed by the shape value, so the order has to follow the shape constants, as does that of
// kShapeList.
constexpr UINT kTypeNames[] = {1170, 1171, 1161};
const QString kShapeList = QStringLiteral("RECTANGLE,ROUNDRECTANGLE,ELLIPSE");

// The oldest format's fill patterns, by its own numbers.
constexpr int kLegacyPatterns[] = {0, 7, 6, 5, 32, 4, 3, 2, 19, 16, 25, 13, 10, 22, 42, 41, 55, 56, 39, 37, 45, 1};
// In bytes. ImportLegacy uses the five words at offsets 0 to 8; the last four bytes are read only
// to move past them.
constexpr int kRectLegacyRecordSize = 14;
constexpr int kLegacyMaxRoundness = 120;

// Widened to 64 bits before subtracting, as the difference of two 32-bit edges can overflow; a
// reversed rectangle still gives a positive width.
int64_t AbsWidth(const RECT& r)
{
    return std::llabs(int64_t(r.right) - r.left);
}

int64_t AbsHeight(const RECT& r)
{
    return std::llabs(int64_t(r.bottom) - r.top);
}

// The lower limit is applied first, so the extent wins: with an extent of 100, -5 becomes 1 and
// 500 becomes 100, but an extent of 0 gives 0.
int32_t ClampToExtent(int32_t value, int64_t extent)
{
    return int32_t(std::min<int64_t>(extent, std::max(value, 1)));
}

// The shapes outside the three known ones come from damaged files; they are boxes.
int32_t KnownShape(int value)
{
    return value >= CRectObj::RECTANGLE && value <= CRectObj::ELLIPSE ? value : CRectObj::RECTANGLE;
}

}  // namespace

CRectObj::CRectObj() = default;

CRectObj::CRectObj(const RECT& rect) : CLxObj(rect)
{
    // Both corners start at a quarter of the smaller side: a 400 by 200 rectangle gets 50 and 50.
    m_nRoundnessX = m_nRoundnessY = int32_t(std::min(AbsWidth(rect), AbsHeight(rect)) / 4);
}

void CRectObj::ClampRoundness()
{
    m_nRoundnessX = ClampToExtent(m_nRoundnessX, AbsWidth(m_rect));
    m_nRoundnessY = ClampToExtent(m_nRoundnessY, AbsHeight(m_rect));
}

void CRectObj::Serialize(CArchive& ar)
{
    CLxObj::Serialize(ar);
    if (ar.IsStoring()) {
        // The reading branch takes these four values in the same order and widths; changing one
        // side alone makes stored records unreadable.
        ar << WORD(0) << WORD(m_nShape) << LONG(m_nRoundnessX) << LONG(m_nRoundnessY);
    } else {
        WORD version, shape;
        LONG rx, ry;
        ar >> version >> shape >> rx >> ry;
        m_nShape = KnownShape(shape);
        m_nRoundnessX = rx;
        m_nRoundnessY = ry;
    }
}

POINT CRectObj::GetHandlePoint(int handle, int mode) const
{
    // The handle sits at the centre of the top left corner's arc, half the roundness in from each
    // edge: left 100 with roundness 40 puts it at x 120. The smaller edge is used because m_rect
    // may be reversed.
    if (handle == kRoundnessHandle && m_nShape == ROUNDRECTANGLE)
        return POINT(ClampToLong(int64_t(std::min(m_rect.left, m_rect.right)) + m_nRoundnessX / 2),
                     ClampToLong(int64_t(std::min(m_rect.top, m_rect.bottom)) + m_nRoundnessY / 2));
    return CLxObj::GetHandlePoint(handle, mode);
}

int CRectObj::GetHandleCount(int) const
{
    return m_nShape == ROUNDRECTANGLE ? 9 : 8;
}

BOOL CRectObj::Intersects(const RECT& rect) const
{
    if (!CLxObj::Intersects(rect))
        return FALSE;
    // A plain box fills its rectangle, so the base's answer is enough; the other two have empty
    // corners that need the exact test below.
    if (m_nShape != ROUNDRECTANGLE && m_nShape != ELLIPSE)
        return TRUE;
    // The shape is built with its corner at 0, 0, so the tested rectangle is moved by the same
    // offset.
    const RECT frame = m_rect.Normalized();
    const RECT own(0, 0, frame.Width(), frame.Height());
    RECT test = rect.Normalized();
    test.OffsetRect(-frame.left, -frame.top);
    // A frame without area makes an empty region that nothing could meet, so the base's answer
    // stands.
    if (LxRegion::Rect(own).IsEmpty())
        return TRUE;
    // Only the rows of the shape that the rectangle spans are made: a label's extent meets a
    // shape far larger than the label at the label's rows.
    const QRect within = QRect(QPoint(test.left, test.top), QPoint(test.right - 1, test.bottom - 1)) &
                         QRect(QPoint(0, 0), QPoint(own.right - 1, own.bottom - 1));
    // A tested rectangle of no width or height also ends here, because QRect's corners are
    // inclusive.
    if (within.isEmpty())
        return FALSE;
    const LxRegion region = m_nShape == ROUNDRECTANGLE ? LxRegion::RoundRect(own, m_nRoundnessX, m_nRoundnessY, within)
                                                       : LxRegion::Ellipse(own, within);
    return region.RectInRegion(test) ? TRUE : FALSE;
}

BOOL CRectObj::MoveHandleTo(int handle, int x, int y, int mode)
{
    // The other handles resize through SetRect, which also rescales the roundness and returns
    // FALSE when nothing changed.
    if (handle != kRoundnessHandle || m_nShape != ROUNDRECTANGLE) {
        RECT r = m_rect;
        SetRectHandlePoint(handle, r, x, y);
        return SetRect(r);
    }
    static_cast<void>(mode);
    // The inverse of GetHandlePoint: left 100 and a drag to x 120 give 40. A drag beyond the left
    // edge gives a negative value, which ClampRoundness raises to 1.
    m_nRoundnessX = ClampToLong((int64_t(x) - std::min(m_rect.left, m_rect.right)) * 2);
    m_nRoundnessY = ClampToLong((int64_t(y) - std::min(m_rect.top, m_rect.bottom)) * 2);
    ClampRoundness();
    return TRUE;
}

void CRectObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(kTypeNames[KnownShape(m_nShape)]);
}

UINT CRectObj::GetCapabilities(UINT mask) const
{
    return mask & kRectCapabilities;
}

LxObjPtr CRectObj::Clone()
{
    // The fields of this class are copied by hand after CopyFrom; a field added to the class needs
    // its own line here.
    auto copy = MakeLxObj<CRectObj>();
    copy->CopyFrom(*this);
    copy->m_nShape = m_nShape;
    copy->m_nRoundnessX = m_nRoundnessX;
    copy->m_nRoundnessY = m_nRoundnessY;
    return copy;
}

RECT CRectObj::PenAdjusted(LxDC* pDC, const RECT& rect) const
{
    // Works on a copy, so the stored rectangle is never changed by the width of the pen.
    RECT r = rect;
    if (CLxPanel::AdjustDraw() > 0)
        AdjustRectForPen(pDC, r);
    return r;
}

bool CRectObj::SelectsDrawingAttributes() const
{
    return true;
}

bool CRectObj::DrawContent(LxDC* pDC, DWORD flags)
{
    // The fill comes before the outline so that it cannot cover it. A pattern brush with hatch 0
    // or 1 gets no pattern fill here.
    if (m_nFillKind == LxFill::PicturePattern || (m_brush.lbStyle == BS_PATTERN && m_brush.lbHatch >= 2))
        DrawPatternFill(pDC, m_rect, flags);
    // The masked drawing is tried only under MonoMask; when it reports false, the normal outline
    // is drawn instead.
    if (!(flags & LxDraw::MonoMask) || !DrawShapeMasked(pDC, this, flags))
        DrawOutline(pDC, m_rect, flags);
    return true;
}

void CRectObj::DrawShape(LxDC* pDC, const RECT& rect)
{
    const RECT r = PenAdjusted(pDC, rect);
    switch (m_nShape) {
    case ROUNDRECTANGLE:
        pDC->RoundRect(r, m_nRoundnessX, m_nRoundnessY);
        break;
    case ELLIPSE:
        pDC->Ellipse(r);
        break;
    default:
        pDC->Rectangle(r);
        break;
    }
}

// Chooses by shape as DrawShape does, but draws through CDrawDashLine. A new shape needs a case in
// both, and in Intersects and DrawPatternFill if it does not fill its rectangle.
void CRectObj::DrawOutline(LxDC* pDC, const RECT& rect, DWORD flags)
{
    const RECT r = PenAdjusted(pDC, rect);
    CDrawDashLine dash(pDC, m_byArrowBegin, m_byArrowEnd, flags, m_pDocument);
    switch (m_nShape) {
    case ROUNDRECTANGLE:
        dash.DrawRoundRect(pDC, r, POINT(m_nRoundnessX, m_nRoundnessY));
        break;
    case ELLIPSE:
        dash.DrawEllipse(pDC, r);
        break;
    default:
        dash.DrawRectangle(pDC, r);
        break;
    }
}

void CRectObj::DrawPatternFill(LxDC* pDC, const RECT& rect, DWORD flags)
{
    // The region is made in device pixels, while the fill functions also receive the rectangle in
    // logical units. Mapping can turn the rectangle over, hence the second normalizing below.
    const RECT r = PenAdjusted(pDC, rect).Normalized();
    RECT device = r;
    pDC->LPtoDP(device);
    device.NormalizeRect();
    // The pattern stays inside the outline.
    if (m_pen.lopnStyle != PS_NULL) {
        device.left += 1;
        device.top += 1;
        device.right -= 1;
        device.bottom -= 1;
    }
    // A rounded shape's rows are made where they can be seen only, and counted first.
    const QRect seen = QRect(device.left, device.top, device.Width(), device.Height()) & pDC->ClipBounds();
    LxRegion region;
    if (m_nShape == ROUNDRECTANGLE || m_nShape == ELLIPSE) {
        // With nothing visible, or when the context refuses the row count, only the pattern is
        // left out; DrawContent still draws the outline.
        if (seen.isEmpty() || !pDC->CountRegionRows(seen.height(), 4))
            return;
    }
    if (m_nShape == ROUNDRECTANGLE) {
        // LPtoDP maps points, not lengths, so the mapped origin is subtracted: if 40 maps to 320
        // and 0 to 300, the corner is 20 pixels wide. The absolute value covers axes that run the
        // other way.
        const POINT corner = pDC->LPtoDP(POINT(m_nRoundnessX, m_nRoundnessY));
        const POINT origin = pDC->LPtoDP(POINT(0, 0));
        region = LxRegion::RoundRect(device, std::abs(corner.x - origin.x), std::abs(corner.y - origin.y), seen);
    } else if (m_nShape == ELLIPSE) {
        region = LxRegion::Ellipse(device, seen);
    } else {
        region = LxRegion::Rect(device);
    }
    if (m_nFillKind == LxFill::PicturePattern)
        FillRegionWithLibraryPattern(pDC, r, int(m_brush.lbHatch), &region, (flags & LxDraw::MonoMask) ? TRUE : FALSE);
    else
        FillRegionWithPattern(pDC, r, int(m_brush.lbHatch), &region);
}

void CRectObj::DrawTrackingFeedback(LxDC* pDC, int handle, int x, int y, int mode, RECT* out)
{
    // SetRect rounds and clamps, so resizing there and back can lose the roundness: 30 on a 100
    // unit square shrunk to 1 becomes 1, and 100 when restored. The values are therefore saved
    // around the feedback.
    const int32_t rx = m_nRoundnessX, ry = m_nRoundnessY;
    CLxObj::DrawTrackingFeedback(pDC, handle, x, y, mode, out);
    m_nRoundnessX = rx;
    m_nRoundnessY = ry;
}

BOOL CRectObj::SetRect(const RECT& rect)
{
    if (rect == m_rect)
        return FALSE;
    // Has to be measured before m_rect is replaced, as the scale is the new smaller side over the
    // old: going from 400 by 200 to 400 by 100 turns a roundness of 50 into 25.
    const int64_t before = std::min(AbsWidth(m_rect), AbsHeight(m_rect));
    m_rect = rect;
    const int64_t after = std::min(AbsWidth(m_rect), AbsHeight(m_rect));
    // The corners keep their proportion to the smaller side.
    const auto scale = [&](int32_t value) { return MulDiv(value, int32_t(after), int32_t(before)); };
    m_nRoundnessX = scale(m_nRoundnessX);
    m_nRoundnessY = scale(m_nRoundnessY);
    ClampRoundness();
    return TRUE;
}

BOOL CRectObj::Rotate(int angle)
{
    // Taken before the base call, so that the turn can be measured from the old angle.
    const int before = m_nAngle;
    if (!CLxObj::Rotate(angle))
        return FALSE;
    // From 0 to 90 the horizontal and vertical roundness change places; from 0 to 180 they stay.
    if (m_nShape == ROUNDRECTANGLE && (int64_t(angle) - before) % 180 != 0)
        std::swap(m_nRoundnessX, m_nRoundnessY);
    return TRUE;
}

// Returns the bytes consumed by the base record and this one together, or 0 when either cannot be
// read in full.
int CRectObj::ImportLegacy(QIODevice& file, int, QByteArrayView header)
{
    BYTE base[24];
    const int consumed = ReadLegacyRecord(file, header, base);
    if (consumed <= 0)
        return 0;
    uchar b[kRectLegacyRecordSize];
    if (file.read(reinterpret_cast<char*>(b), kRectLegacyRecordSize) != kRectLegacyRecordSize)
        return 0;
    // The words are signed, 16 bits wide and little-endian, whatever the byte order of the
    // machine.
    const auto word = [&](int at) { return int(qFromLittleEndian<int16_t>(b + at)); };
    const int kind = word(0);
    m_nShape = kind == 1 ? ELLIPSE : kind == 3 ? ROUNDRECTANGLE : RECTANGLE;
    const int style = word(2);
    m_pen.lopnStyle = style == 0 ? PS_INSIDEFRAME : UINT(style);
    // Scaled by 10 / 4, so a stored width of 2 becomes 5.
    m_pen.lopnWidth.x = m_pen.lopnWidth.y = MulDiv(word(4), 10, 4);
    // A number outside the table takes its first or last pattern instead of reading past it.
    const int pattern = std::clamp(word(6), 0, int(std::size(kLegacyPatterns)) - 1);
    if (m_nShape == ROUNDRECTANGLE) {
        // Each direction takes a quarter of its own side, at most 120: a width of 200 gives 50,
        // one of 1000 gives 120.
        m_nRoundnessX = int32_t(std::min<int64_t>(std::llabs((int64_t(m_rect.right) - m_rect.left) / 4), kLegacyMaxRoundness));
        m_nRoundnessY = int32_t(std::min<int64_t>(std::llabs((int64_t(m_rect.bottom) - m_rect.top) / 4), kLegacyMaxRoundness));
    }
    if (word(8) == 1) {
        m_brush.lbStyle = BS_NULL;
        m_nFillKind = LxFill::None;
    } else {
        m_brush.lbStyle = BS_PATTERN;
        m_brush.lbHatch = uint32_t(kLegacyPatterns[pattern]);
        m_nFillKind = LxFill::Pattern;
    }
    m_nRop2 = R2_COPYPEN;
    return consumed + kRectLegacyRecordSize;
}

void CRectObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    if (!loading) {
        // Only saving needs the package here, to create the element.
        if (!package)
            return;
        LxXmlElement style = package->CreateElement(QStringLiteral("draw:rectStyle"), element);
        SetEnumAttribute(QStringLiteral("shape"), KnownShape(m_nShape), style, kShapeList);
        SetStringAttribute(QStringLiteral("roundnessX"), FormatLength(m_nRoundnessX), style);
        SetStringAttribute(QStringLiteral("roundnessY"), FormatLength(m_nRoundnessY), style);
        return;
    }
    LxXmlElement style = GetChildElement(QStringLiteral("draw:rectStyle"), element, 0);
    // Without the element, the shape and roundness keep the values they had.
    if (!style)
        return;
    m_nShape = KnownShape(GetEnumAttribute(QStringLiteral("shape"), style, kShapeList, RECTANGLE));
    m_nRoundnessX = ParseLength(GetStringAttribute(QStringLiteral("roundnessX"), style, QStringLiteral("0.1pt")));
    m_nRoundnessY = ParseLength(GetStringAttribute(QStringLiteral("roundnessY"), style, QStringLiteral("0.1pt")));
}

bool IsRectOrPolyObj(const CLxObj* obj, UINT id)
{
    // A CRectObj is decided here alone: for the RectangleShape command it must be a plain box, for
    // other commands any shape will do. A CPolyObj passes only for those other commands, and a
    // null object never does.
    if (const auto* rect = dynamic_cast<const CRectObj*>(obj))
        return id != UINT(CnCmd::RectangleShape) || rect->m_nShape == CRectObj::RECTANGLE;
    return id != UINT(CnCmd::RectangleShape) && dynamic_cast<const CPolyObj*>(obj) != nullptr;
}
