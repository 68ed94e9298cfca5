#include "layout/drawing/LxPageDrawing.h"

#include "layout/LayoutSheet.h"
#include "platform/LxDC.h"
#include "platform/text/LxTextDraw.h"
#include "printing/model/ModelInfo.h"

#include <QFont>
#include <QGuiApplication>

#include <algorithm>

namespace {

constexpr int kMaxCorner = 200;
constexpr LONG kMaxRoundedSide = 0x7FFF;

RECT Deflated(const CLayoutSheet& sheet, const RECT& paper, const RECT& margins)
{
    RECT r = paper;
    sheet.DeflateByMargins(r, margins);
    return r;
}

QString DialogFace()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::font().family();
    return QStringLiteral("sans-serif");
}

LxFont CaptionFont(int height, int weight)
{
    LOGFONTW lf;
    lf.lfHeight = -height;
    lf.lfWeight = weight;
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
        s.holeArea = Deflated(sheet, paper, RECT(h.left, h.top, across - h.left - h.right, along - h.top - h.bottom));
    }
    s.round = (sheet.tapeFlags & LxTape::RoundLabel) || (sheet.GetModelFlags() & LxModel::RoundLabels);
    if (!s.round && (sheet.tapeFlags & LxTape::DieCutKinds) && paper.Width() <= kMaxRoundedSide && paper.Height() <= kMaxRoundedSide) {
        const RECT& m = sheet.margins;
        const LONG smallest = std::min({m.left, m.top, m.right, m.bottom});
        s.corner = int(std::clamp<LONG>(4 * smallest, 0, kMaxCorner));
        s.rounded = s.corner > 0;
    }
    s.hole = (sheet.tapeFlags & (LxTape::EllipticHole | LxTape::RectangularHole)) && !(sheet.tapeFlags & LxTape::NoHole);
    s.ellipticHole = s.hole && (sheet.tapeFlags & LxTape::EllipticHole);
    return s;
}

namespace LxPageDrawing {

RECT ToDevice(const LxDC& dc, const RECT& rect)
{
    RECT r = rect;
    dc.LPtoDP(r);
    r.NormalizeRect();
    return r;
}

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
        clip.Combine(clip, shape.ellipticHole ? LxRegion::Ellipse(hole) : LxRegion::Rect(hole), RGN_DIFF);
    }
    return clip;
}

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
    m_glyphs.resize(size_t(std::max(count, 0)));
    m_advances.assign(m_glyphs.size(), 0);
    for (size_t i = 0; i < m_glyphs.size(); ++i) {
        GLYPHMETRICS gm;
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
    if (angle == 2700)
        origin = QPointF(x + m_ascent, y + m_width);
    dc.FillAlpha(LxTextDraw::RunPath(m_font, run, origin, angle), colour, alpha, true);
}

}  // namespace LxPageDrawing
