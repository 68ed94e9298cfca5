/*
 * Implements a GDI-style device context on a QPainter, drawing into a 32-bit image or onto the
 * pages of a paged device. Logical coordinates become whole device pixels by integer mapping, and
 * the painter's own transform takes those pixels to the real resolution of a paged device.
 * Mapping, clip, pen, brush and drawing mode form one state that SaveDC copies and RestoreDC
 * brings back. A new clip reaches the painter later, through UpdateClip, and the Resolve methods
 * turn pen, brush and drawing mode into colours, textures and composition modes. The cost methods
 * weigh drawing in steps, charged to an account that starts afresh on each new page.
 */
#include "platform/LxDC.h"

#include "platform/LxBitmap.h"
#include "platform/LxColor.h"
#include "platform/LxCosmeticDashes.h"
#include "platform/LxDCShared.h"
#include "platform/LxWorkProbe.h"

#include <QPagedPaintDevice>
#include <QPolygon>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// Brush patterns reach vector devices magnified by this factor without smoothing, so that a
// renderer that smooths low magnifications of pattern cells still shows crisp pixels.
constexpr int VectorPatternScale = 8;
// The limit applies before magnification: a cell of 128 by 128 still qualifies and becomes 1024 by
// 1024. Larger patterns keep their own size.
constexpr qint64 VectorPatternMaxPixels = 128 * 128;

// The rectangles of the clips given to the painter: a vector device writes each of them.
LxWorkProbe g_clipRectsSet("LxDC.ClipRectsSet");

// Dash patterns of wide styled pens, in pen widths (one-pixel pens: LxCosmeticDashes).
const std::vector<qreal>& WideDashes(UINT style)
{
    // ResolvePen's user multiplies these by the pen width: {3, 1} with a pen 4 pixels wide is a
    // dash of 12 and a gap of 4. A style that is not listed here, PS_ALTERNATE included, is drawn
    // solid.
    static const std::vector<qreal> none, dash{3, 1}, dot{1, 1}, dashDot{3, 1, 1, 1}, dashDotDot{3, 1, 1, 1, 1, 1};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return none;
    }
}

}  // namespace

namespace LxDCShared {

// Holds the operations that Qt can do as a raster operation on the destination. The rest need no
// such mode: ResolveInk settles copy, inverted copy, black, white and no-op before it asks here,
// and MapColours takes nullopt as the sign that it must work out the pixels itself.
std::optional<QPainter::CompositionMode> RasterMode(int rop)
{
    switch (rop) {
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    default: return std::nullopt;
    }
}

}  // namespace LxDCShared

// ---------------------------------------------------------------------------------------------
// Construction

LxDC::LxDC(QPaintDevice* device, QImage* image, QPagedPaintDevice* paged, int dpiX, int dpiY, QSize deviceSize,
           QPoint origin)
    : m_image(image), m_paged(paged), m_deviceSize(deviceSize), m_printableOrigin(origin), m_dpiX(std::max(1, dpiX)),
      m_dpiY(std::max(1, dpiY))
{
    // With no device, or when painting cannot begin, the painter stays inactive and IsValid
    // reports false.
    if (!device || !m_painter.begin(device)) {
        m_image = nullptr;
        return;
    }
    if (!image) {
        m_printing = true;
        // QTransform::translate acts before the scale, so the origin counts in this context's
        // pixels. At 300 dpi on a 600 dpi device with the origin at (50, 50), pixel (0, 0) lands
        // on device point (100, 100).
        m_deviceToPaint = QTransform::fromScale(double(device->logicalDpiX()) / m_dpiX,
                                                double(device->logicalDpiY()) / m_dpiY)
                              .translate(origin.x(), origin.y());
        m_painter.setRenderHint(QPainter::LosslessImageRendering, true);
    }
    m_painter.setTransform(m_deviceToPaint);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setPen(Qt::NoPen);
}

LxDC LxDC::ForImage(QImage& image, int dpiX, int dpiY)
{
    const QImage::Format f = image.format();
    // A null image or another pixel format gives a context that is not valid. The image is not
    // copied: the context keeps a pointer to it, so the image must outlive the context.
    const bool paintable = !image.isNull()
                           && (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32
                               || f == QImage::Format_ARGB32_Premultiplied);
    return LxDC(paintable ? &image : nullptr, paintable ? &image : nullptr, nullptr, dpiX, dpiY, image.size());
}

QSize LxDC::PrintableSize(const QPagedPaintDevice& device, int dpiX, int dpiY, QPoint origin)
{
    // Rounded: a device at a multiple of the resolution has its pixels rounded finer, and
    // the page keeps the pixel count it has at the resolution itself.
    const int px = std::max(1, device.logicalDpiX()), py = std::max(1, device.logicalDpiY());
    // Adding half the divisor before the division rounds to the nearest pixel. A page 4961 pixels
    // wide at 600 dpi, asked for at 300, gives (4961 * 300 + 300) / 600 = 2481. The product is
    // taken in 64 bits so that a long page at a high resolution does not overflow.
    const QSize page(int((qint64(device.width()) * std::max(1, dpiX) + px / 2) / px),
                     int((qint64(device.height()) * std::max(1, dpiY) + py / 2) / py));
    // The size runs from the printable corner to the far edge of the page and is at least one
    // pixel each way, even when the origin lies beyond the page.
    return QSize(std::max(1, page.width() - origin.x()), std::max(1, page.height() - origin.y()));
}

LxDC LxDC::ForPrinter(QPagedPaintDevice& device, int dpiX, int dpiY, QPoint origin)
{
    // The printable corner lies on the page, as the raster target also holds it.
    origin = QPoint(std::max(0, origin.x()), std::max(0, origin.y()));
    return LxDC(&device, nullptr, &device, dpiX, dpiY, PrintableSize(device, dpiX, dpiY, origin), origin);
}

LxDC::~LxDC()
{
    if (m_painter.isActive())
        m_painter.end();
}

bool LxDC::IsValid() const
{
    return m_painter.isActive();
}

bool LxDC::NewPage()
{
    // The page must be started before the size is read, since the device then reports the new
    // page. On failure the old size and the work counted so far stay in place.
    if (!IsValid() || !m_paged || !m_paged->newPage())
        return false;
    // Pages of a tape cut to each label's length differ: the new page has its own size.
    m_deviceSize = PrintableSize(*m_paged, m_dpiX, m_dpiY, m_printableOrigin);
    ResetPageWork();
    return true;
}

int LxDC::GetDeviceCaps(int index) const
{
    switch (index) {
    // For a paged device this is the printable area in this context's pixels, and NewPage can
    // change it.
    case HORZRES: return m_deviceSize.width();
    case VERTRES: return m_deviceSize.height();
    case LOGPIXELSX: return m_dpiX;
    case LOGPIXELSY: return m_dpiY;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The work of one page's drawing (the weights are in LxDCShared.h)

using namespace LxDCShared::Steps;

namespace {

// One bound for all contexts of the process, atomic because contexts may be used on several
// threads.
std::atomic<qint64> g_pageWorkBound{LxDC::kMaxPageWork};

}  // namespace

qint64 LxDC::SetPageWorkBound(qint64 steps)
{
    // Returns the bound that was in force, so that a caller can set its own and put the old one
    // back afterwards.
    return g_pageWorkBound.exchange(steps);
}

qint64 LxDC::PageWorkBound()
{
    return g_pageWorkBound.load();
}

void LxDC::ResetPageWork()
{
    m_work->steps = 0;
    m_work->stopped = false;
    // Forgetting the pictures means that the first use of a picture on the new page is weighed as
    // a full write again.
    m_work->pictures.clear();
}

bool LxDC::Charge(qint64 steps) const
{
    // A vector device writes the clip anew for the drawing that follows a change of it.
    return m_work->Take(!m_image && m_clipDirty ? steps + kVectorClipSteps : steps);
}

bool LxDC::CountDeviceItems(qint64 items, qint64 pixels)
{
    return Charge(std::max<qint64>(items, 0) * kCallSteps + std::max<qint64>(pixels, 0) / kScaledPixelsPerStep);
}

bool LxDC::CountRegionRows(qint64 rows, qint64 vertices)
{
    return Charge(kCallSteps + std::max<qint64>(vertices, 0) * kVertexSteps +
                  std::max<qint64>(rows, 0) * kShapeEdgeSteps);
}

qint64 LxDC::VisiblePixels(const QRect& device) const
{
    // A vector device fills no pixels itself, so the pixel part of a cost is zero there.
    if (!m_image)
        return 0;
    // The clip's bounds: a region's own rectangles would cost more to weigh than to count.
    const QRect visible = device & ClipBounds();
    return visible.isEmpty() ? 0 : qint64(visible.width()) * visible.height();
}

LxDC::Figure LxDC::MeasureFigure(const QPolygon& device) const
{
    // An edge far off the device costs no more than one across it: the walk and the fill
    // skip to the device.
    const qint64 across = qint64(m_deviceSize.width()) + m_deviceSize.height();
    const qint64 down = std::max(1, m_deviceSize.height());
    Figure f;
    f.vertices = device.size();
    for (qsizetype i = 1; i < device.size(); ++i) {
        // The differences are taken in 64 bits, as two int coordinates can lie further apart than
        // an int holds.
        const qint64 dx = std::llabs(qint64(device[i].x()) - device[i - 1].x());
        const qint64 dy = std::llabs(qint64(device[i].y()) - device[i - 1].y());
        // The longer of the two distances is the number of pixels a line steps through. On a
        // device of 800 by 600 an edge of 100000 across and 10 down counts min(100000, 1400) =
        // 1400 walked and min(10, 600) = 10 rows.
        f.walked += std::min(std::max(dx, dy), across);
        f.rows += std::min(dy, down);
    }
    return f;
}

LxDC::Figure LxDC::MeasureFigure(const QPainterPath& device) const
{
    const double across = double(m_deviceSize.width()) + m_deviceSize.height();
    const double down = std::max(1, m_deviceSize.height());
    Figure f;
    f.vertices = device.elementCount();
    double walked = 0, rows = 0;
    for (int i = 1; i < device.elementCount(); ++i) {
        const QPainterPath::Element& e = device.elementAt(i);
        if (e.isMoveTo())
            continue;
        // Curves along their control points, which they never outrun.
        const QPainterPath::Element& p = device.elementAt(i - 1);
        const double dx = std::abs(e.x - p.x), dy = std::abs(e.y - p.y);
        // A coordinate that is infinite or not a number counts as a full crossing of the device,
        // which keeps the sum finite and its conversion to qint64 defined.
        walked += std::isfinite(dx) && std::isfinite(dy) ? std::min(std::max(dx, dy), across) : across;
        rows += std::isfinite(dy) ? std::min(dy, down) : down;
    }
    f.walked = qint64(walked);
    f.rows = qint64(rows);
    return f;
}

qint64 LxDC::PenSteps(const Figure& figure) const
{
    // Without a pen the figure is still made.
    const DevicePen pen = ResolvePen();
    if (pen.kind == DevicePen::None)
        return figure.vertices;
    const bool wide = pen.kind == DevicePen::Wide;
    // Vertices stand for the joins and the walked length for the pixels along the line. A wide pen
    // on an image pays more for its length, because its outline has to be filled there, while a
    // vector device only writes it.
    qint64 steps =
        wide ? figure.vertices * kWideVertexSteps +
                   (m_image ? figure.walked * kWidePixelSteps : figure.walked / kThinPixelsPerStep)
             : figure.vertices * (m_image ? kVertexSteps : kVectorThinVertexSteps) + figure.walked / kThinPixelsPerStep;
    if (!pen.dashes.empty()) {
        // A styled pen draws each dash as a piece of its own: a run of pixels or a rectangle
        // of its own on a vector device, an outline of its own with a wide pen.
        qreal period = 0;
        for (const qreal d : pen.dashes)
            period += d;
        period *= wide ? pen.width : 1;
        // A pattern is pairs of a dash and a gap.
        const qint64 dashesPerPeriod = qint64(pen.dashes.size()) / 2;
        // The length is divided into pattern periods, and one more dash stands for a pattern that
        // is cut off. A wide pen of 4 pixels with {3, 1} has a period of 16 and one dash in it, so
        // 160 walked pixels make 11 dashes. A thin {9, 6, 3, 6} has a period of 24 with two
        // dashes, so 240 pixels make 21.
        const qint64 dashes = qint64(double(figure.walked) * double(dashesPerPeriod) / std::max(1.0, period)) + 1;
        steps += dashes *
                 (wide ? (m_image ? kWideDashSteps : kVectorWideDashSteps) : (m_image ? kRectSteps : kVectorBandSteps));
    }
    return steps;
}

qint64 LxDC::FillSteps(const Figure& figure, const QRect& bounds, bool antialias) const
{
    // A vector device writes the outline only, so neither rows nor covered pixels count.
    if (!m_image)
        return figure.vertices * kVectorVertexSteps;
    return figure.vertices * kVertexSteps + figure.rows * (antialias ? kSmoothRowSteps : kRowSteps) +
           VisiblePixels(bounds) / kFilledPixelsPerStep;
}

qint64 LxDC::PictureSteps(const QImage& source, qint64 sourcePixels, const QRect& dest, bool converted,
                          bool scaled) const
{
    sourcePixels = std::max<qint64>(sourcePixels, 0);
    if (!m_image) {
        // A vector device writes each picture once, however often it is drawn, and reads it
        // each time.
        const qint64 read = kCallSteps + sourcePixels / kCopiedPixelsPerStep;
        // The insert both asks and records: it fails for a picture already met on this page, which
        // then costs only the reading. A converted picture skips the insert, so its source is not
        // recorded as written, and a later plain drawing of that source still pays for the write.
        if (!converted && !m_work->pictures.insert(source.cacheKey()).second)
            return read;
        return read + (converted ? kConvertedPictureSteps : 0) + sourcePixels * kWrittenPictureSteps;
    }
    // A converted picture is a new one, made and coloured pixel by pixel.
    const qint64 written = VisiblePixels(dest) / (scaled ? kScaledPixelsPerStep : kCopiedPixelsPerStep);
    return kCallSteps + (converted ? kConvertedPictureSteps + sourcePixels / kCopiedPixelsPerStep : 0) + written;
}

// ---------------------------------------------------------------------------------------------
// State stack

int LxDC::SaveDC()
{
    // The current state stays in force after the copy. The returned depth is the level that
    // RestoreDC takes to come back to this state.
    m_saved.push_back(m_s);
    return int(m_saved.size());
}

bool LxDC::RestoreDC(int savedDC)
{
    const int depth = int(m_saved.size());
    // A negative number counts back from the newest state. With three states saved, -1 is level 3
    // and -3 is level 1; 0 and levels outside 1 to 3 are refused, and nothing changes.
    const int level = savedDC < 0 ? depth + savedDC + 1 : savedDC;
    if (savedDC == 0 || level < 1 || level > depth)
        return false;
    // The restored level and the ones saved after it leave the stack. The clip is part of the
    // state, so it has to be announced as changed before anything is drawn.
    m_s = std::move(m_saved[size_t(level - 1)]);
    m_saved.resize(size_t(level - 1));
    ClipChanged();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mapping

int LxDC::Scale(qint64 value, int num, int den)
{
    // Multiplies before dividing and rounds halves away from zero, so that positive and negative
    // coordinates mirror each other: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 gives -3. The sign is
    // worked out apart because integer division truncates towards zero. A zero divisor gives 0,
    // and a result outside the int range is held at its end.
    if (den == 0)
        return 0;
    const qint64 p = value * num;
    const qint64 ad = std::llabs(qint64(den));
    qint64 q = (std::llabs(p) + ad / 2) / ad;
    if ((p < 0) != (den < 0))
        q = -q;
    return int(std::clamp<qint64>(q, INT_MIN, INT_MAX));
}

int LxDC::SetMapMode(int mode)
{
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC)
        return 0;
    const int previous = m_s.mapMode;
    m_s.mapMode = mode;
    // MM_TEXT means one logical unit per pixel, so the extents go back to 1:1. The origins are
    // kept, and a switch to MM_ANISOTROPIC starts from whatever extents are in force.
    if (mode == MM_TEXT) {
        m_s.windowExt = LxSize(1, 1);
        m_s.viewportExt = LxSize(1, 1);
    }
    return previous;
}

LxSize LxDC::SetWindowExt(int cx, int cy)
{
    const LxSize previous = m_s.windowExt;
    // Zero is refused because the mapping divides by the extents. A negative extent is allowed and
    // turns the axis round, which is why rectangles and lengths are normalised after mapping. The
    // return value is the previous extent even when the new one was refused.
    if (m_s.mapMode == MM_ANISOTROPIC && cx != 0 && cy != 0)
        m_s.windowExt = LxSize(cx, cy);
    return previous;
}

LxSize LxDC::SetViewportExt(int cx, int cy)
{
    const LxSize previous = m_s.viewportExt;
    if (m_s.mapMode == MM_ANISOTROPIC && cx != 0 && cy != 0)
        m_s.viewportExt = LxSize(cx, cy);
    return previous;
}

LxPoint LxDC::SetWindowOrg(int x, int y)
{
    return std::exchange(m_s.windowOrg, LxPoint(x, y));
}

LxPoint LxDC::SetViewportOrg(int x, int y)
{
    return std::exchange(m_s.viewportOrg, LxPoint(x, y));
}

LxPoint LxDC::OffsetWindowOrg(int dx, int dy)
{
    return SetWindowOrg(m_s.windowOrg.x + dx, m_s.windowOrg.y + dy);
}

LxPoint LxDC::OffsetViewportOrg(int dx, int dy)
{
    return SetViewportOrg(m_s.viewportOrg.x + dx, m_s.viewportOrg.y + dy);
}

LxPoint LxDC::LPtoDP(const LxPoint& p) const
{
    // The window origin is taken off before scaling and the viewport origin added after it. With
    // window origin 100, extents 1000 to 300 and viewport origin 10, x = 600 becomes 500 * 300 /
    // 1000 + 10 = 160. The sums are made in 64 bits and clamped, so far coordinates stop at the
    // int limits and do not wrap round.
    const State& s = m_s;
    const qint64 x = Scale(qint64(p.x) - s.windowOrg.x, s.viewportExt.cx, s.windowExt.cx) + qint64(s.viewportOrg.x);
    const qint64 y = Scale(qint64(p.y) - s.windowOrg.y, s.viewportExt.cy, s.windowExt.cy) + qint64(s.viewportOrg.y);
    return LxPoint(int(std::clamp<qint64>(x, INT_MIN, INT_MAX)), int(std::clamp<qint64>(y, INT_MIN, INT_MAX)));
}

LxPoint LxDC::DPtoLP(const LxPoint& p) const
{
    const State& s = m_s;
    const qint64 x = Scale(qint64(p.x) - s.viewportOrg.x, s.windowExt.cx, s.viewportExt.cx) + qint64(s.windowOrg.x);
    const qint64 y = Scale(qint64(p.y) - s.viewportOrg.y, s.windowExt.cy, s.viewportExt.cy) + qint64(s.windowOrg.y);
    return LxPoint(int(std::clamp<qint64>(x, INT_MIN, INT_MAX)), int(std::clamp<qint64>(y, INT_MIN, INT_MAX)));
}

void LxDC::LPtoDP(LxPoint* points, int count) const
{
    for (int i = 0; points && i < count; ++i)
        points[i] = LPtoDP(points[i]);
}

void LxDC::DPtoLP(LxPoint* points, int count) const
{
    for (int i = 0; points && i < count; ++i)
        points[i] = DPtoLP(points[i]);
}

void LxDC::LPtoDP(LxRect& rect) const
{
    // Both corners are mapped as points, so edges shared by neighbouring rectangles land on the
    // same pixel. With a negative extent the result can have left and right, or top and bottom,
    // swapped.
    const LxPoint a = LPtoDP(rect.TopLeft()), b = LPtoDP(rect.BottomRight());
    rect = LxRect(a, b);
}

void LxDC::DPtoLP(LxRect& rect) const
{
    const LxPoint a = DPtoLP(rect.TopLeft()), b = DPtoLP(rect.BottomRight());
    rect = LxRect(a, b);
}

int LxDC::LPtoDPX(int length) const
{
    // A length has no position, so the origins play no part. The sign is dropped because a turned
    // axis would otherwise make the length negative.
    return std::abs(Scale(length, m_s.viewportExt.cx, m_s.windowExt.cx));
}

int LxDC::LPtoDPY(int length) const
{
    return std::abs(Scale(length, m_s.viewportExt.cy, m_s.windowExt.cy));
}

int LxDC::DPtoLPX(int length) const
{
    return std::abs(Scale(length, m_s.windowExt.cx, m_s.viewportExt.cx));
}

int LxDC::DPtoLPY(int length) const
{
    return std::abs(Scale(length, m_s.windowExt.cy, m_s.viewportExt.cy));
}

QTransform LxDC::LogicalTransform() const
{
    // The same mapping as LPtoDP, but in floating point and without rounding to whole pixels, so
    // its results can differ from that method's by a fraction of a pixel.
    const State& s = m_s;
    const double mx = double(s.viewportExt.cx) / s.windowExt.cx;
    const double my = double(s.viewportExt.cy) / s.windowExt.cy;
    return QTransform(mx, 0, 0, my, s.viewportOrg.x - s.windowOrg.x * mx, s.viewportOrg.y - s.windowOrg.y * my);
}

QRect LxDC::DeviceRect(const LxRect& logical) const
{
    // Normalised because a turned axis swaps the edges, and a QRect of negative width would count
    // as empty.
    LxRect r = logical;
    LPtoDP(r);
    r.NormalizeRect();
    return QRect(r.left, r.top, r.Width(), r.Height());
}

QRegion LxDC::DeviceBounds() const
{
    return QRegion(QRect(QPoint(0, 0), m_deviceSize));
}

QRegion LxDC::EffectiveClip() const
{
    return m_s.hasClip ? m_s.clip.intersected(DeviceBounds()) : DeviceBounds();
}

QRect LxDC::ClipBounds() const
{
    // The bounding box can be larger than the area EffectiveClip gives, since the holes and
    // notches of a region are not seen. In return it needs no region arithmetic.
    const QRect bounds(QPoint(0, 0), m_deviceSize);
    return m_s.hasClip ? m_s.clip.boundingRect() & bounds : bounds;
}

// ---------------------------------------------------------------------------------------------
// Attributes

LxPen LxDC::SelectPen(const LxPen& pen)
{
    return std::exchange(m_s.pen, pen);
}

int LxDC::GetPenDeviceWidth() const
{
    const LxPen& pen = m_s.pen;
    if (pen.IsNull())
        return 0;
    // A cosmetic pen and a width of 0 stay one pixel at any scale. A geometric pen follows the
    // horizontal scale but never becomes thinner than one pixel, so it does not vanish when the
    // drawing is reduced.
    if (!pen.IsGeometric() || pen.Width() == 0)
        return 1;
    return std::max(1, LPtoDPX(pen.Width()));
}

LxBrush LxDC::SelectBrush(const LxBrush& brush)
{
    return std::exchange(m_s.brush, brush);
}

COLORREF LxDC::SetTextColor(COLORREF color)
{
    // The top byte of a COLORREF is no part of the colour; without it, equal colours also compare
    // equal.
    return std::exchange(m_s.textColor, color & 0xFFFFFF);
}

COLORREF LxDC::SetBkColor(COLORREF color)
{
    return std::exchange(m_s.bkColor, color & 0xFFFFFF);
}

int LxDC::SetBkMode(int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return std::exchange(m_s.bkMode, mode);
}

int LxDC::SetROP2(int rop)
{
    // A mode out of range leaves the current one and returns 0, which is no valid drawing mode.
    if (rop < R2_BLACK || rop > R2_WHITE)
        return 0;
    return std::exchange(m_s.rop2, rop);
}

LxPoint LxDC::SetBrushOrg(int x, int y)
{
    return std::exchange(m_s.brushOrg, LxPoint(x, y));
}

int LxDC::SetPolyFillMode(int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    return std::exchange(m_s.polyFillMode, mode);
}

int LxDC::SetStretchBltMode(int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return std::exchange(m_s.stretchMode, mode);
}

COLORREF LxDC::ApplyRop2(int rop, COLORREF d, COLORREF p)
{
    COLORREF r = p;
    switch (rop) {
    case R2_BLACK: r = 0; break;
    case R2_NOTMERGEPEN: r = ~(d | p); break;
    case R2_MASKNOTPEN: r = d & ~p; break;
    case R2_NOTCOPYPEN: r = ~p; break;
    case R2_MASKPENNOT: r = p & ~d; break;
    case R2_NOT: r = ~d; break;
    case R2_XORPEN: r = d ^ p; break;
    case R2_NOTMASKPEN: r = ~(d & p); break;
    case R2_MASKPEN: r = d & p; break;
    case R2_NOTXORPEN: r = ~(d ^ p); break;
    case R2_NOP: r = d; break;
    case R2_MERGENOTPEN: r = d | ~p; break;
    case R2_COPYPEN: r = p; break;
    case R2_MERGEPENNOT: r = p | ~d; break;
    case R2_MERGEPEN: r = d | p; break;
    case R2_WHITE: r = LxDCShared::White; break;
    default: break;
    }
    // The inversions also set the top byte, so it is cleared here. R2_NOTCOPYPEN on 0x0000FF first
    // gives 0xFFFFFF00 and then 0xFFFF00.
    return r & 0xFFFFFF;
}

// ---------------------------------------------------------------------------------------------
// Clipping

int LxDC::SelectClipRgn(const LxRegion* region)
{
    // No clip and an empty clip are different things: a null region opens the whole device, while
    // an empty region keeps hasClip set and lets nothing through. That is why the flag is held
    // beside the region.
    if (!region) {
        m_s.hasClip = false;
        m_s.clip = QRegion();
    } else {
        m_s.hasClip = true;
        m_s.clip = region->ToQRegion();
    }
    ClipChanged();
    return LxRegion(EffectiveClip()).Kind();
}

int LxDC::SelectClipRgn(const LxRegion* region, int mode)
{
    if (mode == RGN_COPY)
        return SelectClipRgn(region);
    if (!region)
        return RGN_ERROR;
    // Without a clip the combination starts from the whole device, so that RGN_DIFF has something
    // to take away from. The state is written only after Combine succeeds, so an error leaves the
    // clip as it was.
    const LxRegion current(m_s.hasClip ? m_s.clip : DeviceBounds());
    LxRegion combined;
    if (combined.Combine(current, *region, mode) == RGN_ERROR)
        return RGN_ERROR;
    m_s.hasClip = true;
    m_s.clip = combined.ToQRegion();
    ClipChanged();
    return LxRegion(EffectiveClip()).Kind();
}

int LxDC::IntersectClipRect(const LxRect& rect)
{
    const QRect device = DeviceRect(rect);
    if (!m_s.hasClip || m_s.clip.rectCount() <= 1) {
        // A clip of one rectangle (every object's frame in a page's printable area) stays one:
        // the region arithmetic is left out.
        const QRect bounds(QPoint(0, 0), m_deviceSize);
        const QRect current = m_s.hasClip ? m_s.clip.boundingRect() : bounds;
        const QRect clip = current & device;
        m_s.hasClip = true;
        m_s.clip = QRegion(clip);
        ClipChanged();
        // The stored clip may reach beyond the device, so the returned kind is judged by the part
        // that lies on it. An empty result still counts as a clip and stops all drawing.
        return (clip & bounds).isEmpty() ? NULLREGION : SIMPLEREGION;
    }
    const LxRegion r{QRegion(device)};
    return SelectClipRgn(&r, RGN_AND);
}

int LxDC::ExcludeClipRect(const LxRect& rect)
{
    const LxRegion r(QRegion(DeviceRect(rect)));
    return SelectClipRgn(&r, RGN_DIFF);
}

int LxDC::GetClipBox(LxRect& rect) const
{
    LxRect box;
    int kind = NULLREGION;
    if (!m_s.hasClip || m_s.clip.rectCount() <= 1) {
        const QRect bounds(QPoint(0, 0), m_deviceSize);
        const QRect b = m_s.hasClip ? m_s.clip.boundingRect() & bounds : bounds;
        if (!b.isEmpty()) {
            // The right and bottom edges are computed from the size because QRect::right() and
            // bottom() name the last pixel inside, while LxRect ends one past it.
            box = LxRect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height());
            kind = SIMPLEREGION;
        }
    } else {
        kind = LxRegion(EffectiveClip()).GetRgnBox(box);
    }
    if (kind == NULLREGION) {
        rect.SetRectEmpty();
        return NULLREGION;
    }
    // Callers get the box in logical units, and a turned axis needs the edges put in order again.
    DPtoLP(box);
    box.NormalizeRect();
    rect = box;
    return kind;
}

bool LxDC::GetClipRgn(LxRegion& region) const
{
    // False leaves the caller's region untouched. Otherwise the region comes in device pixels,
    // just as it was set and not cut to the device.
    if (!m_s.hasClip)
        return false;
    region = LxRegion(m_s.clip);
    return true;
}

bool LxDC::PtVisible(int x, int y) const
{
    const LxPoint p = LPtoDP(LxPoint(x, y));
    return EffectiveClip().contains(QPoint(p.x, p.y));
}

bool LxDC::RectVisible(const LxRect& rect) const
{
    const QRect r = DeviceRect(rect);
    return !r.isEmpty() && EffectiveClip().intersects(r);
}

void LxDC::BeginInkBounds(const LxRect& logical)
{
    // A renderer weighs the clip over its own pixels: the area grows by a point (a pixel at
    // 72 dpi) so that a clip edge that differs outside it never shares a pixel with the ink.
    const int mx = std::max(2, (m_dpiX + 71) / 72), my = std::max(2, (m_dpiY + 71) / 72);
    const QRect device = DeviceRect(logical);
    // The margin is dpi / 72 rounded up, with a minimum of 2: at 300 dpi it is 371 / 72 = 5
    // pixels. An empty area stores a null rectangle, on which UpdateClip falls back to setting the
    // exact clip.
    m_inkBounds = device.isEmpty() ? QRect() : device.adjusted(-mx, -my, mx, my);
}

void LxDC::ApplyClip()
{
    // Ends the text state even when the clip is up to date. UpdateClip by itself leaves that state
    // in force as long as the painter needs no new clip.
    EndTextState();
    UpdateClip();
}

void LxDC::UpdateClip()
{
    if (!m_clipDirty)
        return;
    if (!m_inkBounds.isEmpty() && m_paintClipKnown) {
        // Any clip that cuts the ink's area as the current one does serves; the widest of the
        // saved ones is the likeliest to serve the next drawing as well.
        const QRect& ink = m_inkBounds;
        const auto cut = [&ink](bool hasClip, const QRegion& clip) {
            return hasClip ? clip.intersected(ink) : QRegion(ink);
        };
        // Clips are mostly one rectangle: what they leave of the ink is then one as well, and
        // is compared without the region arithmetic.
        const auto cutRect = [&ink](bool hasClip, const QRegion& clip) -> std::optional<QRect> {
            if (hasClip && clip.rectCount() > 1)
                return std::nullopt;
            const QRect r = hasClip ? clip.boundingRect() & ink : ink;
            // Empty intersections can carry different coordinates, so they are all reduced to one
            // null rectangle; otherwise two clips that both hide the ink would compare as
            // different.
            return r.isEmpty() ? QRect() : r;
        };
        const std::optional<QRect> wantedRect = cutRect(m_s.hasClip, m_s.clip);
        std::optional<QRegion> wanted;  // made at the first clip of several rectangles
        const auto serves = [&](bool hasClip, const QRegion& clip) {
            // When both clips are single rectangles, comparing two QRects settles it. As soon as
            // either has several, the regions that are left of the ink are compared instead.
            if (const std::optional<QRect> r = wantedRect ? cutRect(hasClip, clip) : std::nullopt)
                return *r == *wantedRect;
            if (!wanted)
                wanted = wantedRect ? QRegion(*wantedRect) : cut(m_s.hasClip, m_s.clip);
            return cut(hasClip, clip) == *wanted;
        };
        // The painter's present clip will do: with ink at (10, 10) of 20 by 20, a painter clip of
        // 200 by 200 serves for a wanted one of 100 by 100. The dirty flag stays set on purpose,
        // because this holds for the present ink only and the next drawing may need another clip.
        if (serves(m_paintHasClip, m_paintClip))
            return;
        // A clip of many rectangles (the rows of a round paper) is given only where the ink
        // falls: a vector device writes the whole clip each time it changes, and the objects of
        // a page change it at every object. The next drawing weighs the clip again.
        const auto give = [this, &ink](bool hasClip, const QRegion& clip) {
            SetPaintClip(hasClip, hasClip && clip.rectCount() > 1 ? clip.intersected(ink) : clip);
        };
        // Runs from the oldest saved state to the newest, since clips are usually narrowed as
        // states are nested.
        for (const State& saved : m_saved) {
            if (serves(saved.hasClip, saved.clip)) {
                give(saved.hasClip, saved.clip);
                return;
            }
        }
        if (m_s.hasClip && m_s.clip.rectCount() > 1) {
            give(true, m_s.clip);
            return;
        }
    }
    // Here the painter gets the exact clip, right for any ink, so only this path clears the dirty
    // flag.
    SetPaintClip(m_s.hasClip, m_s.clip);
    m_clipDirty = false;
}

void LxDC::EndTextState()
{
    // Puts back the missing pen and the device transform that the constructor set, on which other
    // drawing relies. The flag makes repeated calls cost nothing.
    if (!m_textState)
        return;
    m_textState = false;
    m_painter.setPen(Qt::NoPen);
    m_painter.setTransform(m_deviceToPaint);
}

void LxDC::SetPaintClip(bool hasClip, const QRegion& clip)
{
    // Regions are in device pixels. Without a pen a vector device writes no pen state for the
    // transform that the clip is set under.
    EndTextState();
    // QPainter reads a clip region through the transform in force, so the device transform must be
    // set first.
    m_painter.setTransform(m_deviceToPaint);
    if (hasClip) {
        g_clipRectsSet.Add(clip.rectCount());
        m_painter.setClipRegion(clip);
    } else {
        // Not setClipping(false): the raster engine then leaves the next region it is given
        // switched off as well.
        m_painter.setClipRegion(QRegion(), Qt::NoClip);
    }
    // Records what the painter really holds, which may differ from the clip of the current state.
    // UpdateClip compares against this record, so every change of the painter's clip has to pass
    // through here.
    m_paintClipKnown = true;
    m_paintHasClip = hasClip;
    m_paintClip = clip;
}

// ---------------------------------------------------------------------------------------------
// Colours, brushes and pens resolved to device painting

LxDC::Ink LxDC::ResolveInk(COLORREF color, int rop) const
{
    // Turns a colour and a drawing mode into a paint colour with a composition mode, or into skip
    // when nothing is to be drawn. The modes handled first do not depend on the destination, so a
    // plain colour is enough for them on every device.
    Ink ink;
    switch (rop) {
    case R2_NOP:
        ink.skip = true;
        return ink;
    case R2_COPYPEN:
        ink.color = LxColor::ToQColor(color);
        return ink;
    case R2_NOTCOPYPEN:
        ink.color = LxColor::ToQColor(~color & 0xFFFFFF);
        return ink;
    case R2_BLACK:
        ink.color = Qt::black;
        return ink;
    case R2_WHITE:
        ink.color = Qt::white;
        return ink;
    default:
        break;
    }
    if (UsesRasterOps()) {
        ink.color = LxColor::ToQColor(color);
        ink.mode = LxDCShared::RasterMode(rop).value_or(QPainter::CompositionMode_SourceOver);
        return ink;
    }
    // Without raster operations the result is what the operation gives on white paper.
    const COLORREF r = ApplyRop2(rop, LxDCShared::White, color);
    // White on white paper shows nothing, so it is left out. R2_XORPEN with black gives white and
    // is skipped; with 0x0000FF it gives 0xFFFF00, which is painted as a plain colour. What was
    // drawn there before is not taken into account.
    if (r == LxDCShared::White)
        ink.skip = true;
    else
        ink.color = LxColor::ToQColor(r);
    return ink;
}

namespace LxDCShared {

QImage TwoColourTexture(const QImage& mono, std::optional<QRgb> zero, std::optional<QRgb> one)
{
    // The bits of the pattern stay as they are and only the colour table is replaced: entry 0
    // colours the zero bits and entry 1 the one bits. A missing colour becomes transparent, which
    // needs a format with alpha.
    const bool transparent = !zero || !one;
    QImage cell = mono.convertToFormat(QImage::Format_Mono);
    cell.setColorTable({zero ? *zero : qRgba(0, 0, 0, 0), one ? *one : qRgba(0, 0, 0, 0)});
    return cell.convertToFormat(transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

}  // namespace LxDCShared

// Each pixel of an opaque 32-bit picture through the drawing mode, where no raster operation
// does it; pixels that come out as nothing become transparent.
QImage LxDC::MapColours(const QImage& rgb, int rop) const
{
    // The picture is returned unchanged when it is copied as it is or when the painter can apply
    // the operation itself; mapping it here as well would apply the mode twice.
    if (rop == R2_COPYPEN || (UsesRasterOps() && LxDCShared::RasterMode(rop)))
        return rgb;
    QImage out(rgb.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const Ink ink = ResolveInk(LxColor::FromQRgb(in[x]), rop);
            // QColor::rgb() has full alpha, so the value is already valid in the premultiplied
            // format, and 0 is a fully transparent pixel.
            o[x] = ink.skip ? 0 : ink.color.rgb();
        }
    }
    return out;
}

LxDC::Fill LxDC::ResolveFill(const LxBrush& brush, int rop) const
{
    Fill fill;
    if (brush.IsNull() || rop == R2_NOP)
        return fill;
    // Textures are kept per colouring; vector devices get small ones magnified.
    auto cached = [this](const QString& key, const std::function<QImage()>& make) -> const CachedTexture& {
        for (const CachedTexture& entry : m_textureCache) {
            if (entry.key == key)
                return entry;
        }
        // The key must name everything that changes the pixels, because a hit is not checked
        // further. Its first letter keeps hatches, mono patterns and coloured patterns apart.
        CachedTexture entry{key, make(), 1};
        if (!m_image && !entry.texture.isNull()
            && qint64(entry.texture.width()) * entry.texture.height() <= VectorPatternMaxPixels) {
            // An 8 by 8 pattern becomes 64 by 64 with a scale of 0.125, so it covers the same area
            // when drawn. Fast transformation repeats pixels and keeps their edges hard.
            entry.texture = entry.texture.scaled(entry.texture.size() * VectorPatternScale, Qt::IgnoreAspectRatio,
                                                 Qt::FastTransformation);
            entry.scale = 1.0 / VectorPatternScale;
        }
        // The oldest entry goes once 16 are held. Changing the vector invalidates earlier
        // references, so a returned entry has to be copied before the next lookup, as
        // finishTexture does.
        if (m_textureCache.size() >= 16)
            m_textureCache.erase(m_textureCache.begin());
        m_textureCache.push_back(std::move(entry));
        return m_textureCache.back();
    };
    auto finishTexture = [&](const CachedTexture& texture, QPainter::CompositionMode mode) {
        fill.kind = Fill::Texture;
        fill.ink.mode = mode;
        fill.texture = texture.texture;
        fill.textureScale = texture.scale;
    };

    switch (brush.Style()) {
    case BS_SOLID: {
        fill.ink = ResolveInk(brush.Color(), rop);
        if (!fill.ink.skip)
            fill.kind = Fill::Solid;
        return fill;
    }
    case BS_HATCHED: {
        const Ink line = ResolveInk(brush.Color(), rop);
        Ink bk;
        bk.skip = true;
        // The gaps of a hatch are painted only in OPAQUE mode and outside masked drawing;
        // otherwise they are left out.
        if (m_s.bkMode == OPAQUE && !m_masked)
            bk = ResolveInk(m_s.bkColor, rop);
        if (line.skip && bk.skip)
            return fill;
        if (line.mode != QPainter::CompositionMode_SourceOver && bk.skip) {
            // A raster operation cannot leave texture pixels out. Where one colour leaves the
            // destination as it is, the gaps take that colour and the hatch is filled as fast
            // as any texture; otherwise it paints through the lines.
            if (const std::optional<QRgb> keeps = RopKeepsDestination(rop)) {
                const QString key =
                    QStringLiteral("k%1/%2/%3").arg(brush.Hatch()).arg(qint64(line.color.rgb())).arg(rop);
                const int hatch = brush.Hatch();
                const QRgb ink = line.color.rgb();
                finishTexture(
                    cached(key, [&] { return LxDCShared::TwoColourTexture(LxBitmap::HatchCell(hatch), ink, *keeps); }),
                    line.mode);
                return fill;
            }
            // No single source colour keeps the destination under this operation, so the hatch is
            // handed on as lines and not as a texture.
            fill.kind = Fill::HatchLines;
            fill.ink = line;
            fill.hatch = brush.Hatch();
            return fill;
        }
        // In the hatch cell zero bits are the lines and one bits the gaps. A skipped ink gives no
        // colour, which TwoColourTexture turns into transparent pixels.
        const std::optional<QRgb> zero = line.skip ? std::nullopt : std::optional<QRgb>(line.color.rgb());
        const std::optional<QRgb> one = bk.skip ? std::nullopt : std::optional<QRgb>(bk.color.rgb());
        const QString key = QStringLiteral("h%1/%2/%3").arg(brush.Hatch()).arg(zero ? qint64(*zero) : -1).arg(one ? qint64(*one) : -1);
        const int hatch = brush.Hatch();
        // Both inks come from the same drawing mode, but a skipped one may not carry its
        // composition mode, so the mode is taken from the one that paints.
        finishTexture(cached(key, [&] { return LxDCShared::TwoColourTexture(LxBitmap::HatchCell(hatch), zero, one); }),
                      line.skip ? bk.mode : line.mode);
        return fill;
    }
    case BS_PATTERN: {
        const QImage& pattern = brush.PatternImage();
        if (pattern.isNull())
            return fill;
        if (LxBitmap::IsMono(pattern)) {
            // In a mono pattern zero bits take the text colour and one bits the background colour,
            // whatever the brush's own colour. In masked drawing the zero bits take the mask
            // colour and the one bits are left out.
            const Ink zeroInk = ResolveInk(m_masked ? m_maskColor : m_s.textColor, rop);
            Ink oneInk;
            oneInk.skip = true;
            if (!m_masked)
                oneInk = ResolveInk(m_s.bkColor, rop);
            if (zeroInk.skip && oneInk.skip)
                return fill;
            const std::optional<QRgb> zero = zeroInk.skip ? std::nullopt : std::optional<QRgb>(zeroInk.color.rgb());
            const std::optional<QRgb> one = oneInk.skip ? std::nullopt : std::optional<QRgb>(oneInk.color.rgb());
            const QString key = QStringLiteral("m%1/%2/%3").arg(pattern.cacheKey()).arg(zero ? qint64(*zero) : -1).arg(one ? qint64(*one) : -1);
            finishTexture(cached(key, [&] { return LxDCShared::TwoColourTexture(pattern, zero, one); }),
                          zeroInk.skip ? oneInk.mode : zeroInk.mode);
            return fill;
        }
        // The colour given here is of no account: the probe supplies the composition mode for the
        // whole texture. For black, white and inversion the pattern's colours do not matter
        // either, so a solid fill does the same without a texture.
        const Ink probe = ResolveInk(0, rop);
        if (rop == R2_BLACK || rop == R2_WHITE || rop == R2_NOT) {
            fill.kind = Fill::Solid;
            fill.ink = probe;
            return fill;
        }
        // The drawing mode and the use of raster operations are part of the key because MapColours
        // gives different pixels for them.
        const QString key = QStringLiteral("c%1/%2/%3").arg(pattern.cacheKey()).arg(rop).arg(UsesRasterOps());
        finishTexture(cached(key, [&] { return MapColours(pattern.convertToFormat(QImage::Format_RGB32), rop); }), probe.mode);
        return fill;
    }
    default:
        return fill;
    }
}

std::optional<QRgb> LxDC::RopKeepsDestination(int rop)
{
    // Gives the source colour that leaves every destination pixel unchanged. For R2_MASKPEN, d &
    // white = d; for R2_XORPEN, d ^ black = d. The modes without an entry give nullopt, and
    // ResolveFill then draws the hatch as lines.
    switch (rop) {
    case R2_MASKPEN:
    case R2_NOTXORPEN:
    case R2_MERGENOTPEN: return qRgb(255, 255, 255);
    case R2_MERGEPEN:
    case R2_XORPEN:
    case R2_MASKNOTPEN: return qRgb(0, 0, 0);
    default: return std::nullopt;
    }
}

bool LxDC::ResolvePatternFill(DWORD rop, Fill& fill) const
{
    // Translates the raster operations that need no source picture into a fill. The last three
    // ignore the selected brush, and their solid colour is only a carrier, since the mode decides
    // the result. Any other code returns false and leaves the fill as it was.
    switch (rop) {
    case PATCOPY: fill = ResolveFill(m_s.brush, R2_COPYPEN); break;
    case PATINVERT: fill = ResolveFill(m_s.brush, R2_XORPEN); break;
    case DSTINVERT: fill = ResolveFill(LxBrush::Solid(0), R2_NOT); break;
    case BLACKNESS: fill = ResolveFill(LxBrush::Solid(0), R2_BLACK); break;
    case WHITENESS: fill = ResolveFill(LxBrush::Solid(0), R2_WHITE); break;
    default: return false;
    }
    return true;
}

LxDC::DevicePen LxDC::ResolvePen() const
{
    DevicePen dp;
    const LxPen& pen = m_s.pen;
    if (pen.IsNull() || m_s.rop2 == R2_NOP)
        return dp;
    dp.width = GetPenDeviceWidth();
    dp.ink = ResolveInk(pen.Color(), m_s.rop2);
    // The width on the device decides, not the type of pen: a geometric pen of 2 units at a scale
    // of 1 to 4 comes out one pixel wide and is treated as cosmetic. Its dashes then come from the
    // pixel table, and its caps and joins are not looked at.
    dp.kind = dp.width <= 1 ? DevicePen::Cosmetic : DevicePen::Wide;
    dp.insideFrame = pen.Style() == PS_INSIDEFRAME && pen.IsGeometric();
    if (dp.kind == DevicePen::Cosmetic) {
        dp.dashes = LxCosmeticDashes(pen.Style());
    } else {
        dp.dashes = WideDashes(pen.Style());
        switch (pen.EndCap()) {
        case PS_ENDCAP_FLAT: dp.cap = Qt::FlatCap; break;
        case PS_ENDCAP_SQUARE: dp.cap = Qt::SquareCap; break;
        default: dp.cap = Qt::RoundCap; break;
        }
        switch (pen.Join()) {
        case PS_JOIN_BEVEL: dp.join = Qt::BevelJoin; break;
        case PS_JOIN_MITER: dp.join = Qt::MiterJoin; break;
        default: dp.join = Qt::RoundJoin; break;
        }
    }
    dp.gapInk.skip = true;
    if (dp.kind == DevicePen::Cosmetic && !dp.dashes.empty() && m_s.bkMode == OPAQUE && !m_masked)
        dp.gapInk = ResolveInk(m_s.bkColor, m_s.rop2);
    // The pen counts as absent only when neither the dashes nor the gaps would show. If just the
    // dashes are skipped, the gaps still have to be painted in the background colour.
    if (dp.ink.skip && dp.gapInk.skip)
        dp.kind = DevicePen::None;
    return dp;
}

