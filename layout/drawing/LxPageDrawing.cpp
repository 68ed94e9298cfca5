/*
 * Works out the shape of a label on its sheet and paints the sheet in separate steps: paper, hole,
 * guides, outline, cut lines and shadow. Measure turns the sheet's margins and tape flags into
 * areas in layout units, and ToDevice maps such areas to pixels. The drawing steps then read ready
 * pixel rectangles and colours from one LxSheetDrawing, which none of them changes. Each step puts
 * back the pens, brushes, modes and clipping it sets, so a step can be left out without upsetting
 * the next. Captions stand apart: they measure their glyphs once and are filled as paths.
 */
#include "layout/drawing/LxPageDrawing.h"

#include "layout/LayoutSheet.h"
#include "platform/LxBrush.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxPen.h"
#include "platform/text/LxTextDraw.h"
#include "printer/ModelInfo.h"

#include <QFont>
#include <QGuiApplication>

#include <algorithm>

namespace {

// Upper limit of a label's corner size, in layout units like the margins it is derived from.
constexpr int kMaxCorner = 200;
// Paper with a side longer than this keeps square corners.
constexpr LONG kMaxRoundedSide = 0x7FFF;
constexpr int kCutMarkSize = 7;          // device pixels
constexpr int kCornerMark = 6;

// The label shape over `r` with the selected pen and brush.
void DrawShape(LxDC* dc, const RECT& r, bool round, int corner)
{
    if (round)
        dc->Ellipse(r);
    else if (corner > 0)
        dc->RoundRect(r, corner, corner);
    else
        dc->Rectangle(r);
}

// Both old objects are held until the shape is drawn and then selected again, so callers may call
// this while their own pen is in use.
void FillShape(LxDC* dc, const RECT& r, bool round, int corner, COLORREF colour)
{
    const LxPen oldPen = dc->SelectPen(LxPen::Null());
    const LxBrush oldBrush = dc->SelectBrush(LxBrush::Solid(colour));
    // Without a pen the fill stops one pixel short on the right and bottom.
    RECT area = r;
    area.InflateRect(0, 0, 1, 1);
    DrawShape(dc, area, round, corner);
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
}

// The null brush leaves the inside of the shape untouched, so an outline can go over content that
// is already painted.
void OutlineShape(LxDC* dc, const RECT& r, bool round, int corner, const LxPen& pen)
{
    const LxPen oldPen = dc->SelectPen(pen);
    const LxBrush oldBrush = dc->SelectBrush(LxBrush::Null());
    DrawShape(dc, r, round, corner);
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
}

void Line(LxDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// A small wedge pointing along +x (portrait cuts) or +y (landscape cuts) at (x, y).
void DrawCutMark(LxDC* dc, int x, int y, bool pointRight, COLORREF colour)
{
    // Half of 7 is 3 in integer division, so a mark pointing right at (x, y) has its base from (x
    // - 7, y - 3) to (x - 7, y + 3) and its tip exactly on (x, y).
    const int h = kCutMarkSize / 2;
    LxPoint points[3];
    if (pointRight) {
        points[0] = LxPoint(x - kCutMarkSize, y - h);
        points[1] = LxPoint(x, y);
        points[2] = LxPoint(x - kCutMarkSize, y + h);
    } else {
        points[0] = LxPoint(x - h, y - kCutMarkSize);
        points[1] = LxPoint(x, y);
        points[2] = LxPoint(x + h, y - kCutMarkSize);
    }
    const LxPen oldPen = dc->SelectPen(LxPen(PS_SOLID, 1, colour));
    const LxBrush oldBrush = dc->SelectBrush(LxBrush::Solid(colour));
    dc->Polygon(points, 3);
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
}

RECT Deflated(const CLayoutSheet& sheet, const RECT& paper, const RECT& margins)
{
    RECT r = paper;
    sheet.DeflateByMargins(r, margins);
    return r;
}

QString DialogFace()
{
    // The application font can be asked for only while a QGuiApplication exists; under a plain
    // core application, or none, a generic family name stands in.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::font().family();
    return QStringLiteral("sans-serif");
}

LxFont CaptionFont(int height, int weight)
{
    LOGFONTW lf;
    // A negative height asks for the character height rather than the cell height, which would
    // include internal leading.
    lf.lfHeight = -height;
    lf.lfWeight = weight;
    // The face name field holds 32 units including the terminator, so longer family names are cut
    // to 31.
    const QString face = DialogFace().left(31);
    std::copy(face.utf16(), face.utf16() + face.size(), lf.lfFaceName);
    return LxFont(lf);
}

}  // namespace

LxSheetShape LxSheetShape::Measure(const CLayoutSheet& sheet, const RECT& paper, const RECT& label)
{
    LxSheetShape s;
    s.paper = paper;
    s.label = label;
    s.printArea = Deflated(sheet, paper, sheet.printArea);
    s.minArea = Deflated(sheet, paper, sheet.minMargins);
    s.printArea2 = Deflated(sheet, paper, sheet.printArea2);
    // The hole is stored as (x, y, width, height) in the sheet's unturned frame; taken as
    // margins it would come out twice as large and off centre.
    s.holeArea = paper;
    if (const RECT& h = sheet.labelArea; !h.IsRectNull()) {
        const LONG across = sheet.orientation ? paper.Width() : paper.Height();
        const LONG along = sheet.orientation ? paper.Height() : paper.Width();
        // Turns position and size into four margins: with 100 across, a hole at 40 that is 20 wide
        // gets a far margin of 100 - 40 - 20 = 40. An all-zero labelArea skips this and leaves the
        // hole area equal to the paper.
        s.holeArea = Deflated(sheet, paper, RECT(h.left, h.top, across - h.left - h.right, along - h.top - h.bottom));
    }
    s.round = (sheet.tapeFlags & LxTape::RoundLabel) || (sheet.GetModelFlags() & LxModel::RoundLabels);
    // Round wins over rounded, so at most one of the two flags is set.
    if (!s.round && (sheet.tapeFlags & LxTape::DieCutKinds) && paper.Width() <= kMaxRoundedSide && paper.Height() <= kMaxRoundedSide) {
        const RECT& m = sheet.margins;
        const LONG smallest = std::min({m.left, m.top, m.right, m.bottom});
        // Four times the smallest margin, within 0 to 200: a margin of 30 gives 120, one of 60
        // gives 200 instead of 240. A zero margin gives corner 0, and the label stays a plain
        // rectangle.
        s.corner = int(std::clamp<LONG>(4 * smallest, 0, kMaxCorner));
        s.rounded = s.corner > 0;
    }
    // NoHole overrides both hole kinds; if both kinds are set, the elliptic one is taken.
    s.hole = (sheet.tapeFlags & (LxTape::EllipticHole | LxTape::RectangularHole)) && !(sheet.tapeFlags & LxTape::NoHole);
    s.ellipticHole = s.hole && (sheet.tapeFlags & LxTape::EllipticHole);
    return s;
}

namespace LxPageDrawing {

RECT ToDevice(const LxDC& dc, const RECT& rect)
{
    RECT r = rect;
    dc.LPtoDP(r);
    // A mapping may reverse an axis and swap the edges, while the pixel code relies on left <=
    // right and top <= bottom.
    r.NormalizeRect();
    return r;
}

// Convert layout rectangles with ToDevice before calling this: afterwards logical and device units
// are the same and the original mapping is gone until RestoreDC.
int SaveInDeviceUnits(LxDC& dc)
{
    const int saved = dc.SaveDC();
    dc.SetMapMode(MM_TEXT);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(0, 0);
    return saved;
}

LxRegion LabelClip(const LxDC& dc, const LxSheetShape& shape, const RECT& label)
{
    LxRegion clip = LxRegion::Rect(ToDevice(dc, label));
    if (shape.round)
        clip.Combine(clip, LxRegion::Ellipse(ToDevice(dc, shape.minArea)), RGN_AND);
    if (shape.hole) {
        const RECT hole = ToDevice(dc, shape.holeArea);
        // The hole is taken out last, so it stays clear even when the caller has widened the
        // label.
        clip.Combine(clip, shape.ellipticHole ? LxRegion::Ellipse(hole) : LxRegion::Rect(hole), RGN_DIFF);
    }
    return clip;
}

// The corner size is a full diameter, as RoundRect takes it, but the path wants radii, hence the
// halving: corner 20 gives radius 10.
QPainterPath ShapePath(const RECT& device, bool round, int corner)
{
    QPainterPath path;
    const QRectF r(device.left, device.top, device.Width(), device.Height());
    if (round)
        path.addEllipse(r);
    else if (corner > 0)
        path.addRoundedRect(r, corner / 2.0, corner / 2.0);
    else
        path.addRect(r);
    return path;
}

int Lightness(COLORREF colour)
{
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    // The mean of the strongest and weakest channel; the middle one has no effect. (200, 100, 50)
    // gives (200 + 50) / 2 = 125.
    return (std::max({r, g, b}) + std::min({r, g, b})) / 2;
}

// Nominal glyphs and advances; captions are short Latin texts.
Caption::Caption(const QString& text, int height, int weight)
    : m_font(CaptionFont(height, weight))
{
    if (!m_font.IsValid() || text.isEmpty())
        return;
    m_glyphs.resize(size_t(text.size()));
    const int count = m_font.GetGlyphIndices(reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()),
                                             m_glyphs.data(), int(m_glyphs.size()));
    // The array was sized for one glyph per UTF-16 unit and shrinks to what was delivered; a
    // negative count leaves the caption empty, and Draw then does nothing.
    m_glyphs.resize(size_t(std::max(count, 0)));
    m_advances.assign(m_glyphs.size(), 0);
    for (size_t i = 0; i < m_glyphs.size(); ++i) {
        GLYPHMETRICS gm;
        // A glyph whose metrics can't be read keeps advance 0, so it adds nothing to the width and
        // the next glyph starts at the same place.
        if (m_font.GetGlyphOutline(m_glyphs[i], GGO_METRICS | GGO_GLYPH_INDEX, &gm) != GDI_ERROR)
            m_advances[i] = gm.gmCellIncX;
        m_width += m_advances[i];
    }
    TEXTMETRICW tm;
    if (m_font.GetTextMetrics(&tm)) {
        m_ascent = tm.tmAscent;
        m_lineHeight = tm.tmHeight;
    }
}

void Caption::Draw(LxDC& dc, double x, double y, int angle, COLORREF colour, int alpha) const
{
    if (m_glyphs.empty())
        return;
    LxGlyphRun run;
    run.glyphs = m_glyphs.data();
    run.advances = m_advances.data();
    run.count = int(m_glyphs.size());
    // The baseline lies one ascent below the top-left corner in the text's own direction.
    QPointF origin(x, y + m_ascent);
    // Text reading upwards starts at the bottom of its box: width 60 and ascent 9 at (10, 20) put
    // the origin at (19, 80), from where the run climbs to y = 20.
    if (angle == 2700)
        origin = QPointF(x + m_ascent, y + m_width);
    dc.FillAlpha(LxTextDraw::RunPath(m_font, run, origin, angle), colour, alpha, true);
}

void FillPaper(LxDC& dc, const LxSheetDrawing& s)
{
    SaveInDeviceUnits(dc);
    FillShape(&dc, s.paperDev, s.shape.round, s.cornerDev, s.back);
    dc.RestoreDC(-1);
}

void DrawCentreHole(LxDC& dc, const LxSheetDrawing& s)
{
    if (!s.shape.hole)
        return;
    // The threshold keeps the hole visible on any background: a white one (255) gets the dark
    // grey, and a 0xC0C0C0 one (192) does too, so the light grey never falls on itself.
    const COLORREF holeGrey = Lightness(s.back) < 192 ? 0xC0C0C0 : 0x808080;
    FillShape(&dc, s.holeDev, s.shape.ellipticHole, 0, holeGrey);
}

void DrawPrintableArea(LxDC& dc, const LxSheetDrawing& s)
{
    LxDC* pDC = &dc;
    if (s.shape.round) {
        // With cut lines on a label that isn't round no outline is drawn here; DrawCutLines can
        // outline the segments instead.
        OutlineShape(pDC, s.printDev, true, 0, LxPen(PS_SOLID, 1, s.grey));
    } else if (s.cutCount == 0) {
        OutlineShape(pDC, s.printDev, false, 0, LxPen(PS_DOT, 1, s.grey));
    }
    if (s.split > 1) {
        const LxPen oldPen = dc.SelectPen(LxPen(PS_DOT, 1, s.grey));
        const int oldMode = dc.SetBkMode(TRANSPARENT);
        const RECT& l = s.labelDev;
        for (int k = 1; k < s.split; ++k) {
            // Each division is computed from the whole length, so rounding doesn't add up: 100 in
            // 3 parts gives 33 and 67. The result is an offset from the label's edge, unlike the
            // absolute positions in s.cuts.
            const int at = MulDiv(s.splitLength, k, s.split);
            if (s.portrait)
                Line(pDC, l.left, l.top + at, l.right, l.top + at);
            else
                Line(pDC, l.left + at, l.top, l.left + at, l.bottom);
        }
        dc.SetBkMode(oldMode);
        dc.SelectPen(oldPen);
    }
    // Corner marks of the printer-margin box.
    const LxPen oldPen = dc.SelectPen(LxPen(PS_SOLID, 1, s.grey));
    const RECT& b = s.printDev;
    // Right and bottom lie one past the last pixel, so the marks sit one pixel inside. The second
    // arm of each corner starts where the first ends, which covers the corner pixel even if LineTo
    // stops short of its end point.
    const int r = b.right - 1, btm = b.bottom - 1;
    Line(pDC, b.left, b.top + kCornerMark, b.left, b.top), Line(pDC, b.left, b.top, b.left + kCornerMark, b.top);
    Line(pDC, r - kCornerMark, b.top, r, b.top), Line(pDC, r, b.top, r, b.top + kCornerMark);
    Line(pDC, b.left, btm - kCornerMark, b.left, btm), Line(pDC, b.left, btm, b.left + kCornerMark, btm);
    Line(pDC, r - kCornerMark, btm, r, btm), Line(pDC, r, btm, r, btm - kCornerMark);
    dc.SelectPen(oldPen);
}

void DrawLabelOutline(LxDC& dc, const LxSheetDrawing& s, bool withShadow, bool tapeEdges)
{
    LxDC* pDC = &dc;
    if (withShadow) {
        // Behind the label: only what lies outside the paper shows.
        dc.SaveDC();
        dc.ExcludeClipRect(s.paperDev);
        // The farther copy goes first and the nearer one covers part of it, leaving a strip in the
        // outline colour beside the paper and a grey one beyond.
        for (int offset : {4, 2}) {
            RECT copy = s.paperDev;
            copy.OffsetRect(offset, offset);
            FillShape(pDC, copy, false, s.cornerDev, offset == 4 ? s.grey : s.outline);
        }
        // Lifts the exclusion of the paper; the outline below is drawn on the paper itself and
        // would otherwise be clipped away.
        dc.RestoreDC(-1);
    }
    OutlineShape(pDC, s.paperDev, s.shape.round, s.cornerDev, LxPen(PS_SOLID, 1, s.outline));
    if (!tapeEdges)
        return;
    // The continuous edges of tape run on beyond the label.
    const int beyond = s.splitLength / 4;
    const LxPen solid(PS_SOLID, 2, s.back), dashed(PS_DASH, 1, s.back);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    // Only this first selection yields the caller's pen; the later switches between solid and
    // dashed drop their results.
    const LxPen oldPen = dc.SelectPen(solid);
    const RECT& p = s.paperDev;
    for (int edge = 0; edge < 2; ++edge) {
        if (s.portrait) {
            const int x = edge == 0 ? p.left : p.right - 1;
            dc.SelectPen(solid);
            // Drawn after the outline, so it paints over the outline along the two tape edges and
            // leaves it on the other two sides.
            Line(pDC, x, p.top, x, p.bottom);
            dc.SelectPen(dashed);
            // Dashed pens work only at width 1, so two lines side by side, the second one pixel
            // inwards, match the two-pixel solid edge.
            for (int dx : {0, edge == 0 ? 1 : -1}) {
                Line(pDC, x + dx, p.top - beyond, x + dx, p.top);
                Line(pDC, x + dx, p.bottom, x + dx, p.bottom + beyond);
            }
        } else {
            const int y = edge == 0 ? p.top : p.bottom - 1;
            dc.SelectPen(solid);
            Line(pDC, p.left, y, p.right, y);
            dc.SelectPen(dashed);
            for (int dy : {0, edge == 0 ? 1 : -1}) {
                Line(pDC, p.left - beyond, y + dy, p.left, y + dy);
                Line(pDC, p.right, y + dy, p.right + beyond, y + dy);
            }
        }
    }
    dc.SelectPen(oldPen);
    dc.SetBkMode(oldMode);
}

void DrawCutLines(LxDC& dc, const LxSheetDrawing& s, bool marks, bool segmentOutlines)
{
    LxDC* pDC = &dc;
    const RECT& l = s.labelDev;
    const LxPen oldPen = dc.SelectPen(LxPen(PS_SOLID, 1, s.grey));
    for (int at : s.cuts) {
        if (s.portrait) {
            Line(pDC, l.left, at, l.right, at);
            // The tip stops 5 pixels outside the label. DrawCutMark reselects the grey pen when it
            // is done, so the next cut line is still drawn with it.
            if (marks)
                DrawCutMark(pDC, l.left - 5, at, true, s.grey);
        } else {
            Line(pDC, at, l.top, at, l.bottom);
            if (marks)
                DrawCutMark(pDC, at, l.top - 5, false, s.grey);
        }
    }
    dc.SelectPen(oldPen);
    if (segmentOutlines) {
        for (const RECT& segment : s.segments)
            OutlineShape(pDC, segment, false, 0, LxPen(PS_DOT, 1, s.grey));
    }
}

void DrawTranslucentShadow(LxDC& dc, const LxSheetDrawing& s, int dx, int dy)
{
    RECT moved = s.paperDev;
    moved.OffsetRect(dx, dy);
    const QPainterPath label = ShapePath(s.paperDev, s.shape.round, s.cornerDev);
    // The label's own shape is cut out because the shadow is translucent and would tint the paper;
    // with a zero offset nothing remains to fill.
    const QPainterPath shadow = ShapePath(moved, s.shape.round, s.cornerDev).subtracted(label);
    dc.FillAlpha(shadow, s.shadow, 0x60, true);
}

}  // namespace LxPageDrawing
