// Device painting of LxDC: fills, outlines and the pixel walk of thin lines, lines and
// curves, closed shapes and paths.
#include "platform/LxDC.h"

#include "platform/LxBitmap.h"
#include "platform/LxColor.h"
#include "platform/LxDCShared.h"
#include "platform/LxMath.h"
#include "platform/LxWorkProbe.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <tuple>
#include <utility>

using namespace LxDCShared::Steps;

namespace {

// Integer device coordinates are pixel centres, as on the platform; outlines are stroked with
// a slight bias toward the top left so that ties fall as the platform's fill convention puts
// them (left and top edges in, right and bottom edges out).
constexpr double Centre = 0.5 - 1.0 / 32;

// Device coordinates are limited as on the platform (27 bits), which keeps the pixel walk's
// arithmetic inside 64 bits.
constexpr double CoordLimit = 1 << 27;

// Qt's raster engine hands a fill of more than 95 spans to its thread pool in parts, and on
// one core each handoff costs more than the pixels it paints. An image is filled in bands low
// enough that a band of a frame (two spans a row) stays under that.
constexpr int kFillBandRows = 32;

// A region of no more rectangles than this (a frame has four) is filled on an image
// rectangle by rectangle: as a clip, the raster engine would build it over the device's
// height for every fill.
constexpr int kFewRegionRects = 8;

// Fills of an image painted through a clip region of their own (a hatch, a region of many
// rectangles), in all contexts.
LxWorkProbe g_clipRegionFills("LxDC.ClipRegionFills");
// Bands of rectangles filled on images.
LxWorkProbe g_fillBands("LxDC.FillBands");

// Writes `count` pixels of one colour with four-pixel stores, the last one overlapping the one
// before it rather than ending in a pixel loop: bars a few pixels wide are written in a couple
// of stores, and nothing outside [row, row + count) is touched.
void FillPixelSpan(QRgb* row, int count, const std::array<QRgb, 4>& quad)
{
    if (count < 4) {
        for (int i = 0; i < count; ++i)
            row[i] = quad[0];
        return;
    }
    QRgb* const last = row + count - 4;
    for (; row < last; row += 4)
        std::memcpy(row, quad.data(), sizeof quad);
    std::memcpy(last, quad.data(), sizeof quad);
}

bool PathHasCurves(const QPainterPath& path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        if (path.elementAt(i).type == QPainterPath::CurveToElement)
            return true;
    }
    return false;
}

int Mod(int a, int m)
{
    const int r = a % m;
    return r < 0 ? r + m : r;
}

}  // namespace

// Walks polylines of device pixels as the platform draws one-pixel lines: every segment
// leaves out its last pixel, and a style pattern runs on from segment to segment. The pixels
// come out as runs for images and as straight pieces for vector devices.
// Where the pixels of a solid pen go straight into an image's rows instead of into runs.
struct LxDC::PixelTarget {
    uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    QRect clip;  // device pixels that may be written
    QRgb rgb = 0;
};

class LxDC::LineWalker {
public:
    LineWalker(const std::vector<qreal>& dashes, const QRect& bounds, const PixelTarget* direct = nullptr)
        : m_bounds(bounds.adjusted(-2, -2, 2, 2)), m_direct(direct)
    {
        for (qreal d : dashes)
            m_dashes.push_back(std::max(1, int(d)));
        for (int d : m_dashes)
            m_patternLength += d;
        if (!m_dashes.empty())
            m_left = m_dashes[0];
    }

    void Walk(const QPolygon& points)
    {
        for (int i = 0; i + 1 < points.size(); ++i)
            Segment(points[i], points[i + 1]);
        FlushRun();
        FlushPiece();
    }

    // The style pattern as it stands `along` pixels from the start of a figure.
    void Restart(qint64 along)
    {
        m_index = 0;
        m_left = m_dashes.empty() ? 0 : m_dashes[0];
        Advance(along);
    }

    struct Piece {
        QPoint first, last;
        bool on;
    };
    std::vector<QRect> onRuns, offRuns;
    std::vector<Piece> pieces;

private:
    void Segment(QPoint a, QPoint b)
    {
        const qint64 dx = qint64(b.x()) - a.x(), dy = qint64(b.y()) - a.y();
        const qint64 adx = std::llabs(dx), ady = std::llabs(dy);
        const qint64 steps = std::max(adx, ady);
        if (steps == 0)
            return;
        const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        const bool xMajor = adx >= ady;
        // Only the steps that can reach the device are visited; the style pattern still
        // advances over the others.
        qint64 kFirst = 0, kLast = steps - 1;
        auto limitMajor = [&](qint64 start, int dir, qint64 lo, qint64 hi) {
            qint64 k0 = dir > 0 ? lo - start : start - hi;
            qint64 k1 = dir > 0 ? hi - start : start - lo;
            kFirst = std::max(kFirst, k0);
            kLast = std::min(kLast, k1);
        };
        if (xMajor)
            limitMajor(a.x(), sx, m_bounds.left(), m_bounds.right());
        else
            limitMajor(a.y(), sy, m_bounds.top(), m_bounds.bottom());
        if (kFirst > kLast) {
            Advance(steps);
            m_prevValid = false;
            return;
        }
        Advance(kFirst);
        const qint64 major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
        if (minor == 0 && m_direct && m_dashes.empty()) {
            PlotStraight(a, sx, sy, xMajor, kFirst, kLast);
            m_prevValid = false;
            FlushPiece();
            return;
        }
        for (qint64 k = kFirst; k <= kLast; ++k) {
            // Minor coordinate rounded half up from the exact line.
            const qint64 m = (2 * k * minor + major) / (2 * major);
            const int x = int(a.x() + sx * (xMajor ? k : m));
            const int y = int(a.y() + sy * (xMajor ? m : k));
            Plot(QPoint(x, y), On());
            Advance(1);
        }
        Advance(steps - 1 - kLast);
        m_prevValid = false;  // a new segment starts a new piece
        FlushPiece();
    }

    // Steps kFirst..kLast of a solid level or upright segment from `a`, written as one span of
    // the row or column: the pixels Plot would write one by one.
    void PlotStraight(QPoint a, int sx, int sy, bool xMajor, qint64 kFirst, qint64 kLast)
    {
        const QRect& clip = m_direct->clip;
        const qint64 start = xMajor ? a.x() : a.y();
        const int dir = xMajor ? sx : sy;
        qint64 lo = dir > 0 ? start + kFirst : start - kLast;
        qint64 hi = dir > 0 ? start + kLast : start - kFirst;
        const int fixed = xMajor ? a.y() : a.x();
        if (xMajor ? (fixed < clip.top() || fixed > clip.bottom()) : (fixed < clip.left() || fixed > clip.right()))
            return;
        lo = std::max<qint64>(lo, xMajor ? clip.left() : clip.top());
        hi = std::min<qint64>(hi, xMajor ? clip.right() : clip.bottom());
        if (lo > hi)
            return;
        if (xMajor) {
            QRgb* row = reinterpret_cast<QRgb*>(m_direct->bits + fixed * m_direct->bytesPerLine);
            std::fill(row + lo, row + hi + 1, m_direct->rgb);
            return;
        }
        for (qint64 y = lo; y <= hi; ++y)
            reinterpret_cast<QRgb*>(m_direct->bits + y * m_direct->bytesPerLine)[fixed] = m_direct->rgb;
    }

    bool On() const { return m_dashes.empty() || (m_index % 2) == 0; }

    void Advance(qint64 count)
    {
        if (m_dashes.empty() || count <= 0)
            return;
        if (count >= m_left) {
            count -= m_left;
            m_index = (m_index + 1) % int(m_dashes.size());
            count %= m_patternLength;
            while (count >= m_dashes[m_index]) {
                count -= m_dashes[m_index];
                m_index = (m_index + 1) % int(m_dashes.size());
            }
            m_left = m_dashes[m_index] - int(count);
        } else {
            m_left -= int(count);
        }
    }

    void Plot(QPoint p, bool on)
    {
        if (m_direct) {
            if (m_direct->clip.contains(p))
                reinterpret_cast<QRgb*>(m_direct->bits + p.y() * m_direct->bytesPerLine)[p.x()] = m_direct->rgb;
            return;
        }
        // Runs: consecutive pixels along one row or one column in the same state.
        bool extend = false;
        if (m_runValid && on == m_runOn) {
            const QRect& r = m_run;
            if (r.height() == 1 && p.y() == r.top() && (p.x() == r.left() - 1 || p.x() == r.right() + 1))
                extend = true;
            else if (r.width() == 1 && p.x() == r.left() && (p.y() == r.top() - 1 || p.y() == r.bottom() + 1))
                extend = true;
        }
        if (extend) {
            m_run = m_run.united(QRect(p, QSize(1, 1)));
        } else {
            FlushRun();
            StartRun(p, on);
        }
        // Pieces: consecutive pixels of one segment in the same state.
        if (m_pieceValid && m_piece.on == on && m_prevValid) {
            m_piece.last = p;
        } else {
            FlushPiece();
            m_piece = {p, p, on};
            m_pieceValid = true;
        }
        m_prevValid = true;
    }

    void StartRun(QPoint p, bool on)
    {
        m_run = QRect(p, QSize(1, 1));
        m_runOn = on;
        m_runValid = true;
    }

    void FlushRun()
    {
        if (m_runValid)
            (m_runOn ? onRuns : offRuns).push_back(m_run);
        m_runValid = false;
    }

    void FlushPiece()
    {
        if (m_pieceValid)
            pieces.push_back(m_piece);
        m_pieceValid = false;
    }

    QRect m_bounds;
    const PixelTarget* m_direct;
    std::vector<int> m_dashes;
    qint64 m_patternLength = 0;
    int m_index = 0;
    int m_left = 0;
    QRect m_run;
    bool m_runOn = true;
    bool m_runValid = false;
    Piece m_piece{};
    bool m_pieceValid = false;
    bool m_prevValid = false;
};

// ---------------------------------------------------------------------------------------------
// Device painting

namespace {

// Rows of hatch cells scanned for their lines.
LxWorkProbe g_hatchRows("LxDC.HatchRows");

// The pixels of the hatch lines inside a device box, with the cell anchored at the origin.
QRegion HatchRegion(const QRect& box, int hatch, QPoint origin)
{
    if (box.isEmpty())
        return {};
    const QImage cell = LxBitmap::HatchCell(hatch);
    bool lines[8][8];
    for (int cy = 0; cy < 8; ++cy)
        for (int cx = 0; cx < 8; ++cx)
            lines[cy][cx] = cell.pixelIndex(cx, cy) == 0;
    std::vector<QRect> runs;
    g_hatchRows.Add(box.height());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const bool* row = lines[Mod(y - origin.y(), 8)];
        int start = INT_MIN;
        for (int x = box.left(); x <= box.right() + 1; ++x) {
            const bool line = x <= box.right() && row[Mod(x - origin.x(), 8)];
            if (line && start == INT_MIN)
                start = x;
            else if (!line && start != INT_MIN) {
                runs.emplace_back(start, y, x - start, 1);
                start = INT_MIN;
            }
        }
    }
    QRegion region;
    if (!runs.empty())
        region.setRects(runs.data(), int(runs.size()));
    return region;
}

}  // namespace

void LxDC::PaintFill(const Fill& fill, const QRect* rect, const QPainterPath* path, const QRegion* region)
{
    if (fill.kind == Fill::None || !IsValid())
        return;
    ApplyClip();
    QBrush qb;
    switch (fill.kind) {
    case Fill::Solid:
    case Fill::HatchLines:
        if (fill.ink.skip)
            return;
        qb = QBrush(fill.ink.color);
        break;
    case Fill::Texture:
        qb = QBrush(fill.texture);
        if (fill.textureScale != 1)
            qb.setTransform(QTransform::fromScale(fill.textureScale, fill.textureScale));
        break;
    default:
        return;
    }
    m_painter.setCompositionMode(fill.ink.mode);
    m_painter.setBrushOrigin(QPointF(m_s.brushOrg.x, m_s.brushOrg.y));

    QRegion extra;
    bool useExtra = region != nullptr;
    if (region)
        extra = *region;
    if (fill.kind == Fill::HatchLines) {
        QRect box = rect ? *rect : path ? path->boundingRect().toAlignedRect() : region->boundingRect();
        box = box.intersected(ClipBounds());
        // The lines are found pixel by pixel and painted run by run, a run in four pixels at
        // most: more than the fill was charged for.
        const qint64 pixels = box.isEmpty() ? 0 : qint64(box.width()) * box.height();
        if (!Charge(pixels / kThinPixelsPerStep + pixels / 4))
            return;
        const QRegion lines = HatchRegion(box, fill.hatch, QPoint(m_s.brushOrg.x, m_s.brushOrg.y));
        extra = useExtra ? extra.intersected(lines) : lines;
        useExtra = true;
    }
    if (useExtra && !path && m_image) {
        const QRegion area = rect ? extra.intersected(*rect) : extra;
        if (area.rectCount() <= kFewRegionRects) {
            for (const QRect& r : area)
                FillDeviceRect(r, qb);
            return;
        }
    }
    if (useExtra) {
        m_painter.save();
        m_painter.setClipRegion(extra, Qt::IntersectClip);
        if (m_image)
            g_clipRegionFills.Add();
    }
    if (rect)
        FillDeviceRect(*rect, qb);
    else if (path)
        m_painter.fillPath(*path, qb);
    else if (region)
        FillDeviceRect(region->boundingRect(), qb);
    if (useExtra)
        m_painter.restore();
}

void LxDC::FillDeviceRect(const QRect& rect, const QBrush& brush)
{
    // Only what the clip and the device leave: the painter would throw the rest away, band by
    // band, and the fill was charged for what is seen.
    const QRect seen = rect & ClipBounds();
    if (seen.isEmpty())
        return;
    if (!m_image) {
        m_painter.fillRect(seen, brush);
        return;
    }
    for (int top = seen.top(); top <= seen.bottom(); top += kFillBandRows) {
        m_painter.fillRect(QRect(seen.left(), top, seen.width(), std::min(kFillBandRows, seen.bottom() + 1 - top)),
                           brush);
        g_fillBands.Add();
    }
}

bool LxDC::DirectPixels(const DevicePen& pen, PixelTarget& direct) const
{
    if (!m_image || !IsValid() || pen.kind != DevicePen::Cosmetic || !pen.dashes.empty() || pen.ink.skip)
        return false;
    const bool covers = (pen.ink.mode == QPainter::CompositionMode_Source
                         || pen.ink.mode == QPainter::CompositionMode_SourceOver)
                        && pen.ink.color.alpha() == 255;
    if (!covers)
        return false;
    // Only a clip of one rectangle is cheap to test pixel by pixel.
    const QRegion clip = EffectiveClip();
    if (clip.rectCount() > 1)
        return false;
    // The rows the painter draws into: the same buffer, never a detached copy.
    direct.bits = const_cast<uchar*>(m_image->constBits());
    direct.bytesPerLine = m_image->bytesPerLine();
    direct.clip = clip.boundingRect().intersected(m_image->rect());
    // The three image formats an LxDC paints are all 32-bit; an opaque colour is stored alike.
    direct.rgb = pen.ink.color.rgba();
    return true;
}

void LxDC::PaintRects(const std::vector<QRect>& rects, const Ink& ink)
{
    if (ink.skip || rects.empty() || !IsValid())
        return;
    ApplyClip();
    m_painter.setCompositionMode(ink.mode);
    for (const QRect& r : rects) {
        if (!r.isEmpty())
            m_painter.fillRect(r, ink.color);
    }
}

namespace {

// The pieces of a path's figures that lie in the box, each with how far along its figure it
// starts, so that a dash pattern laid along a piece continues as along the whole figure.
struct PathPiece {
    qreal along;
    QPolygonF points;
};

std::vector<PathPiece> PiecesInBox(const QPainterPath& path, const QRectF& box)
{
    std::vector<PathPiece> pieces;
    for (const QPolygonF& figure : path.toSubpathPolygons()) {
        qreal along = 0;
        bool open = false;
        for (qsizetype i = 1; i < figure.size(); ++i) {
            const QPointF a = figure[i - 1], b = figure[i];
            const qreal length = std::hypot(b.x() - a.x(), b.y() - a.y());
            qreal t0 = 0, t1 = 0;
            if (!std::isfinite(length) || !ClipSegmentToBox(a.x(), a.y(), b.x(), b.y(), box.left(), box.top(),
                                                            box.right(), box.bottom(), t0, t1)) {
                open = false;
            } else {
                if (!open || t0 > 0) {
                    pieces.push_back({along + t0 * length, QPolygonF{a + (b - a) * t0}});
                    open = true;
                }
                pieces.back().points.append(a + (b - a) * t1);
                open = t1 >= 1;
            }
            along += std::isfinite(length) ? length : 0;
        }
    }
    return pieces;
}

// Dashes made for wide styled pens (outlines of their own).
LxWorkProbe g_wideDashes("LxDC.WideDashes");

}  // namespace

QPainterPath LxDC::WidePenArea(const QPainterPath& path, const DevicePen& pen, const QRect& visible)
{
    QPainterPathStroker stroker;
    stroker.setWidth(pen.width);
    stroker.setCapStyle(pen.cap);
    stroker.setJoinStyle(pen.join);
    stroker.setMiterLimit(10);
    if (pen.dashes.empty()) {
        QPainterPath outline = stroker.createStroke(path);
        outline.setFillRule(Qt::WindingFill);
        return outline;
    }
    stroker.setDashPattern(QList<qreal>(pen.dashes.begin(), pen.dashes.end()));
    // Far enough out that no dash drawn from outside (its caps, its joins up to the miter
    // limit) reaches what can be seen.
    const qreal margin = 6.0 * pen.width + 4;
    const QRectF box = QRectF(visible).adjusted(-margin, -margin, margin, margin);
    QPainterPath outline;
    if (visible.isEmpty() || box.contains(path.controlPointRect())) {
        outline = stroker.createStroke(path);
    } else {
        // A path that runs far past the page is dashed along what comes near it only: along the
        // rest the dashes would be made by the million and all thrown away.
        for (const PathPiece& piece : PiecesInBox(path, box)) {
            stroker.setDashOffset(piece.along / pen.width);
            QPainterPath part;
            part.addPolygon(piece.points);
            outline.addPath(stroker.createStroke(part));
        }
    }
    for (int i = 0; i < outline.elementCount(); ++i)
        if (outline.elementAt(i).isMoveTo())
            g_wideDashes.Add();
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

// A pen along a path on a vector device. Wide pens become filled outlines, which renderers
// place as exactly as fills; one-pixel lines stay strokes so that no renderer drops them.
void LxDC::StrokeDevicePath(const QPainterPath& path, const DevicePen& pen)
{
    if (pen.ink.skip || !IsValid())
        return;
    ApplyClip();
    m_painter.setCompositionMode(pen.ink.mode);
    if (pen.width > 1) {
        m_painter.fillPath(WidePenArea(path, pen, ClipBounds()), pen.ink.color);
        return;
    }
    QPen qp(pen.ink.color, pen.width);
    qp.setCapStyle(pen.cap);
    qp.setJoinStyle(pen.join);
    qp.setMiterLimit(10);
    if (!pen.dashes.empty())
        qp.setDashPattern(QList<qreal>(pen.dashes.begin(), pen.dashes.end()));
    m_painter.strokePath(path, qp);
}

namespace {

// Runs of pixels as a region: split into rows, sorted and merged as a region keeps them.
QRegion RegionFromRuns(const std::vector<QRect>& runs)
{
    std::vector<QRect> rows;
    for (const QRect& r : runs)
        for (int y = r.top(); y <= r.bottom(); ++y)
            rows.emplace_back(r.left(), y, r.width(), 1);
    std::sort(rows.begin(), rows.end(),
              [](const QRect& a, const QRect& b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    std::vector<QRect> merged;
    for (const QRect& r : rows) {
        if (!merged.empty() && merged.back().y() == r.y() && r.left() <= merged.back().right() + 1)
            merged.back().setRight(std::max(merged.back().right(), r.right()));
        else
            merged.push_back(r);
    }
    QRegion region;
    if (!merged.empty())
        region.setRects(merged.data(), int(merged.size()));
    return region;
}

}  // namespace

// Draws an outline given in stroke coordinates (pixel x has its centre at x + Centre). On
// images `beforePaint`, when given, is called with the pixels the pen's dashes will cover
// before anything is painted, so that a fill can leave them out.
void LxDC::StrokeOutline(const QPainterPath& centred, bool curve, const DevicePen& pen,
                         const std::function<void(const QRegion&)>& beforePaint, const std::vector<qint64>& along)
{
    if (pen.kind == DevicePen::None) {
        if (beforePaint)
            beforePaint(QRegion());
        return;
    }
    if (pen.kind == DevicePen::Wide) {
        if (m_image) {
            // The pixels whose centres the stroke covers, of those that can be seen.
            const QRect seen = ClipBounds();
            const QRegion area = pen.ink.skip || seen.isEmpty()
                                     ? QRegion()
                                     : LxRegion::FromPath(WidePenArea(centred, pen, seen), seen).ToQRegion();
            if (beforePaint)
                beforePaint(area);
            Fill fill;
            fill.kind = Fill::Solid;
            fill.ink = pen.ink;
            PaintFill(fill, nullptr, nullptr, &area);
        } else {
            if (beforePaint)
                beforePaint(QRegion());
            StrokeDevicePath(centred, pen);
        }
        return;
    }
    if (!m_image && pen.dashes.empty() && curve) {
        if (beforePaint)
            beforePaint(QRegion());
        DevicePen thin = pen;
        thin.cap = Qt::FlatCap;
        StrokeDevicePath(centred, thin);
        return;
    }
    // A solid pen that covers what it meets needs no runs: its pixels go straight into the
    // image, exactly those the runs would have painted.
    PixelTarget direct;
    const bool plotDirectly = !beforePaint && DirectPixels(pen, direct);
    // What the clip leaves is all that is walked: the pattern only advances over the rest.
    const QRect seen = ClipBounds();
    LineWalker walker(pen.dashes, seen.isEmpty() ? QRect(QPoint(0, 0), m_deviceSize) : seen,
                      plotDirectly ? &direct : nullptr);
    const QList<QPolygonF> figures = centred.toSubpathPolygons();
    for (qsizetype i = 0; i < figures.size(); ++i) {
        // Pieces of a longer figure carry where along it they start.
        if (size_t(i) < along.size())
            walker.Restart(along[size_t(i)]);
        const QPolygonF& poly = figures[i];
        QPolygon pixels;
        pixels.reserve(poly.size());
        for (const QPointF& p : poly) {
            const double x = std::clamp(std::floor(p.x()), -CoordLimit, CoordLimit);
            const double y = std::clamp(std::floor(p.y()), -CoordLimit, CoordLimit);
            pixels.append(QPoint(int(x), int(y)));
        }
        walker.Walk(pixels);
    }
    if (plotDirectly)
        return;
    if (m_image) {
        if (beforePaint)
            beforePaint(pen.ink.skip ? QRegion() : RegionFromRuns(walker.onRuns));
        PaintRects(walker.onRuns, pen.ink);
        PaintRects(walker.offRuns, pen.gapInk);
        return;
    }
    if (beforePaint)
        beforePaint(QRegion());
    // Vector devices: straight pieces as thin strokes between pixel centres.
    std::vector<QRect> rects[2];
    QPainterPath lines[2];
    for (const auto& piece : walker.pieces) {
        const int i = piece.on ? 0 : 1;
        if (piece.first.x() == piece.last.x() || piece.first.y() == piece.last.y())
            rects[i].push_back(QRect(piece.first, piece.last).normalized());
        else {
            lines[i].moveTo(piece.first + QPointF(0.5, 0.5));
            lines[i].lineTo(piece.last + QPointF(0.5, 0.5));
        }
    }
    for (int i = 0; i < 2; ++i) {
        const Ink& ink = i == 0 ? pen.ink : pen.gapInk;
        PaintRects(rects[i], ink);
        if (!lines[i].isEmpty() && !ink.skip) {
            DevicePen thin;
            thin.kind = DevicePen::Wide;
            thin.width = 1;
            thin.ink = ink;
            thin.cap = Qt::SquareCap;
            thin.join = Qt::MiterJoin;
            StrokeDevicePath(lines[i], thin);
        }
    }
}

// A shape filled with the brush and outlined with the pen. On images the fill leaves out the
// pixels of the pen's dashes, so that raster operations meet each of them once; the gaps of
// a styled pen are painted over the fill.
void LxDC::DrawShape(const QRegion* fillArea, const QPainterPath& fillPath, const QPainterPath& strokePath, bool curve,
                     const std::vector<qint64>& along)
{
    const DevicePen pen = ResolvePen();
    const Fill fill = ResolveFill(m_s.brush, m_s.rop2);
    if (!m_image) {
        PaintFill(fill, nullptr, &fillPath, nullptr);
        StrokeOutline(strokePath, curve, pen, {}, along);
        return;
    }
    // The fill's rows are made where they can be seen only.
    const auto fillRegion = [&]() -> QRegion {
        if (fillArea)
            return *fillArea;
        const QRect seen = ClipBounds();
        return seen.isEmpty() ? QRegion() : LxRegion::FromPath(fillPath, seen).ToQRegion();
    };
    PixelTarget direct;
    if (DirectPixels(pen, direct)) {
        // The pen covers its pixels whatever the fill left there, so the fill need not leave
        // them out.
        if (fill.kind != Fill::None) {
            const QRegion area = fillRegion();
            PaintFill(fill, nullptr, nullptr, &area);
        }
        StrokeOutline(strokePath, curve, pen, {}, along);
        return;
    }
    StrokeOutline(
        strokePath, curve, pen,
        [&](const QRegion& penPixels) {
            if (fill.kind == Fill::None)
                return;
            const QRegion area = fillRegion().subtracted(penPixels);
            PaintFill(fill, nullptr, nullptr, &area);
        },
        along);
}

bool LxDC::DevicePoints(const LxPoint* points, int count, QPolygon& out) const
{
    out.clear();
    if (!points || count <= 0)
        return false;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const LxPoint d = LPtoDP(points[i]);
        out.append(QPoint(d.x, d.y));
    }
    return true;
}

void LxDC::AddToPath(const QPainterPath& figure)
{
    m_s.path.addPath(figure);
}

// ---------------------------------------------------------------------------------------------
// Lines

LxPoint LxDC::MoveTo(int x, int y)
{
    const LxPoint previous = m_s.position;
    m_s.position = LxPoint(x, y);
    if (m_s.pathState == PathState::Open) {
        const LxPoint d = LPtoDP(m_s.position);
        m_s.path.moveTo(d.x, d.y);
    }
    return previous;
}

bool LxDC::LineTo(int x, int y)
{
    const LxPoint pts[1] = {LxPoint(x, y)};
    return PolylineTo(pts, 1);
}

bool LxDC::PolylineTo(const LxPoint* points, int count)
{
    if (!points || count <= 0)
        return false;
    std::vector<LxPoint> all;
    all.reserve(size_t(count) + 1);
    all.push_back(m_s.position);
    all.insert(all.end(), points, points + count);
    m_s.position = points[count - 1];
    if (Stopped())
        return false;
    if (m_s.pathState == PathState::Open) {
        const LxPoint start = LPtoDP(all[0]);
        if (m_s.path.elementCount() == 0 || m_s.path.currentPosition() != QPointF(start.x, start.y))
            m_s.path.moveTo(start.x, start.y);
        for (int i = 1; i < int(all.size()); ++i) {
            const LxPoint d = LPtoDP(all[size_t(i)]);
            m_s.path.lineTo(d.x, d.y);
        }
        return true;
    }
    QPolygon dev;
    DevicePoints(all.data(), int(all.size()), dev);
    if (!Charge(kCallSteps + PenSteps(MeasureFigure(dev))))
        return false;
    QPainterPath centred;
    centred.addPolygon(QPolygonF(dev).translated(Centre, Centre));
    StrokeOutline(centred, false, ResolvePen(), {});
    return true;
}

bool LxDC::Polyline(const LxPoint* points, int count)
{
    if (!points || count < 2 || Stopped())
        return false;
    QPolygon dev;
    DevicePoints(points, count, dev);
    if (m_s.pathState == PathState::Open) {
        QPainterPath figure;
        figure.addPolygon(QPolygonF(dev));
        AddToPath(figure);
        return true;
    }
    if (!Charge(kCallSteps + PenSteps(MeasureFigure(dev))))
        return false;
    QPainterPath centred;
    centred.addPolygon(QPolygonF(dev).translated(Centre, Centre));
    StrokeOutline(centred, false, ResolvePen(), {});
    return true;
}

bool LxDC::PolyBezier(const LxPoint* points, int count)
{
    if (!points || count < 4 || (count - 1) % 3 != 0 || Stopped())
        return false;
    QPolygon dev;
    DevicePoints(points, count, dev);
    QPainterPath figure;
    figure.moveTo(dev[0]);
    for (int i = 1; i + 2 < count; i += 3)
        figure.cubicTo(dev[i], dev[i + 1], dev[i + 2]);
    if (m_s.pathState == PathState::Open) {
        AddToPath(figure);
        return true;
    }
    if (!Charge(kCallSteps + PenSteps(MeasureFigure(dev))))
        return false;
    StrokeOutline(figure.translated(Centre, Centre), true, ResolvePen(), {});
    return true;
}

bool LxDC::PolyBezierTo(const LxPoint* points, int count)
{
    if (!points || count < 3 || count % 3 != 0)
        return false;
    std::vector<LxPoint> all;
    all.reserve(size_t(count) + 1);
    all.push_back(m_s.position);
    all.insert(all.end(), points, points + count);
    m_s.position = points[count - 1];
    if (Stopped())
        return false;
    QPolygon dev;
    DevicePoints(all.data(), int(all.size()), dev);
    if (m_s.pathState == PathState::Open) {
        if (m_s.path.elementCount() == 0 || m_s.path.currentPosition() != QPointF(dev[0]))
            m_s.path.moveTo(dev[0]);
        for (int i = 1; i + 2 < dev.size(); i += 3)
            m_s.path.cubicTo(dev[i], dev[i + 1], dev[i + 2]);
        return true;
    }
    if (!Charge(kCallSteps + PenSteps(MeasureFigure(dev))))
        return false;
    QPainterPath figure;
    figure.moveTo(dev[0]);
    for (int i = 1; i + 2 < dev.size(); i += 3)
        figure.cubicTo(dev[i], dev[i + 1], dev[i + 2]);
    StrokeOutline(figure.translated(Centre, Centre), true, ResolvePen(), {});
    return true;
}

// ---------------------------------------------------------------------------------------------
// Shapes

bool LxDC::Polygon(const LxPoint* points, int count)
{
    return PolyPolygon(points, &count, 1);
}

bool LxDC::PolyPolygon(const LxPoint* points, const int* counts, int polygonCount)
{
    if (!points || !counts || polygonCount <= 0 || Stopped())
        return false;
    qint64 total = 0;
    for (int i = 0; i < polygonCount; ++i) {
        if (counts[i] < 2)
            return false;
        total += counts[i];
    }
    if (total > INT_MAX)
        return false;
    QPainterPath fillPath, strokePath;
    fillPath.setFillRule(m_s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    int offset = 0;
    for (int i = 0; i < polygonCount; ++i) {
        QPolygon dev;
        DevicePoints(points + offset, counts[i], dev);
        offset += counts[i];
        QPolygonF poly(dev);
        if (poly.first() != poly.last())
            poly.append(poly.first());
        fillPath.addPolygon(poly);
        fillPath.closeSubpath();
        strokePath.addPolygon(poly.translated(Centre, Centre));
    }
    if (m_s.pathState == PathState::Open) {
        AddToPath(fillPath);
        return true;
    }
    const Figure figure = MeasureFigure(fillPath);
    const qint64 fill = m_s.brush.IsNull() ? 0 : FillSteps(figure, fillPath.boundingRect().toAlignedRect(), false);
    if (!Charge(kCallSteps + fill + PenSteps(figure)))
        return false;
    DrawShape(nullptr, fillPath, strokePath, false);
    return true;
}

bool LxDC::Rectangle(const LxRect& rect)
{
    if (!IsValid() || Stopped())
        return false;
    const QRect d = DeviceRect(rect);
    const int L = d.left(), T = d.top(), R = d.left() + d.width(), B = d.top() + d.height();
    if (m_s.pathState == PathState::Open) {
        QPainterPath figure;
        figure.addPolygon(QPolygonF(QPolygon({QPoint(L, T), QPoint(R - 1, T), QPoint(R - 1, B - 1), QPoint(L, B - 1)})));
        figure.closeSubpath();
        AddToPath(figure);
        return true;
    }
    // A solid pen's frame is four bands, each a fill of its own on a vector device; a styled
    // one is walked, each side as far as it can reach the device.
    const Figure outline =
        MeasureFigure(QPolygon({QPoint(L, T), QPoint(R - 1, T), QPoint(R - 1, B - 1), QPoint(L, B - 1), QPoint(L, T)}));
    const bool styled = !m_s.pen.IsNull() && m_s.pen.Style() != PS_SOLID && m_s.pen.Style() != PS_INSIDEFRAME;
    const qint64 bandSteps = m_image ? kRectSteps : kVectorBandSteps;
    const qint64 frame = styled ? PenSteps(outline) : m_s.pen.IsNull() ? 0 : 4 * bandSteps;
    if (!Charge(kCallSteps + VisiblePixels(d) / kFilledPixelsPerStep + frame))
        return false;
    if (d.isEmpty())
        return true;
    const DevicePen pen = ResolvePen();
    const Fill fill = ResolveFill(m_s.brush, m_s.rop2);
    if (m_s.pen.IsNull()) {
        const QRect area(L, T, d.width() - 1, d.height() - 1);
        PaintFill(fill, &area, nullptr, nullptr);
        return true;
    }
    const int w = GetPenDeviceWidth();
    if (!pen.dashes.empty()) {
        QPainterPath centred;
        centred.addRect(QRectF(L + Centre, T + Centre, d.width() - 1, d.height() - 1));
        QPainterPath fillPath;
        fillPath.addRect(QRectF(d));
        const QRegion area(d);
        DrawShape(&area, fillPath, centred, false);
        return true;
    }
    // Solid pens: the frame is a band of whole pixels, inside the rectangle for one-pixel and
    // inside-frame pens, centred on its edge pixels otherwise.
    const bool inside = w == 1 || pen.insideFrame;
    const QRect outer = inside ? d : QRect(QPoint(L - w / 2, T - w / 2), QPoint(R - 1 - w / 2 + w - 1, B - 1 - w / 2 + w - 1));
    const QRect inner = outer.adjusted(w, w, -w, -w);
    if (!inner.isEmpty())
        PaintFill(fill, &inner, nullptr, nullptr);
    std::vector<QRect> band;
    if (inner.isEmpty()) {
        band.push_back(outer);
    } else {
        band.push_back(QRect(outer.left(), outer.top(), outer.width(), w));
        band.push_back(QRect(outer.left(), outer.bottom() - w + 1, outer.width(), w));
        band.push_back(QRect(outer.left(), outer.top() + w, w, outer.height() - 2 * w));
        band.push_back(QRect(outer.right() - w + 1, outer.top() + w, w, outer.height() - 2 * w));
    }
    PaintRects(band, pen.ink);
    return true;
}

bool LxDC::Ellipse(const LxRect& rect)
{
    return RoundRect(rect, INT_MAX, INT_MAX);
}

bool LxDC::RoundRect(const LxRect& rect, int ellipseWidth, int ellipseHeight)
{
    if (!IsValid() || Stopped())
        return false;
    const QRect d = DeviceRect(rect);
    const bool ellipse = ellipseWidth == INT_MAX && ellipseHeight == INT_MAX;
    const int ew = ellipse ? d.width() : std::min(LPtoDPX(ellipseWidth), d.width());
    const int eh = ellipse ? d.height() : std::min(LPtoDPY(ellipseHeight), d.height());
    auto shape = [&](const QRectF& box, double rx, double ry) {
        QPainterPath p;
        rx = std::clamp(rx, 0.0, box.width() / 2);
        ry = std::clamp(ry, 0.0, box.height() / 2);
        if (ellipse)
            p.addEllipse(box);
        else if (rx > 0 && ry > 0)
            p.addRoundedRect(box, rx, ry);
        else
            p.addRect(box);
        return p;
    };
    const QRectF nullPenBox(d.left(), d.top(), d.width() - 1, d.height() - 1);
    if (m_s.pathState == PathState::Open) {
        AddToPath(shape(nullPenBox, ew / 2.0, eh / 2.0));
        return true;
    }
    const DevicePen pen = ResolvePen();
    const int w = GetPenDeviceWidth();
    // A one-pixel outline runs on the edge pixels of the shape's region; otherwise the pen is
    // stroked along the shape. Either way the fill's and the pen's rows are made where they
    // can be seen, and dashes laid there only, along at most the seen area's perimeter, as the
    // outline is convex.
    const bool edgeOutline = !m_s.pen.IsNull() && w == 1 && (m_image || !pen.dashes.empty());
    const QRect seen = ClipBounds();
    const qint64 around = 2 * (qint64(d.width()) + d.height());
    const qint64 aroundSeen = std::min(around, 2 * (qint64(seen.width()) + seen.height()) + 16 * qint64(w) + 16);
    const Figure outline{4, aroundSeen, 2 * qint64(d.height())};
    // The fill's rows, and for an edge outline its four sides' runs in them.
    const qint64 rowsSeen = (d.adjusted(-w, -w, w, w) & seen).height();
    qint64 steps = kCallSteps + PenSteps(outline);
    if (edgeOutline)
        steps += kCallSteps + 3 * rowsSeen * kShapeEdgeSteps;
    else if (m_image)
        steps += 2 * rowsSeen * kShapeEdgeSteps;
    if (m_image)
        steps += VisiblePixels(d) / kFilledPixelsPerStep;
    else
        steps += outline.vertices * kVectorVertexSteps;
    if (!Charge(steps))
        return false;
    if (d.isEmpty())
        return true;
    const Fill fill = ResolveFill(m_s.brush, m_s.rop2);
    if (m_s.pen.IsNull()) {
        if (m_image) {
            const QRegion area =
                seen.isEmpty()
                    ? QRegion()
                    : LxRegion::RoundRect(LxRect(d.left(), d.top(), d.left() + d.width() - 1, d.top() + d.height() - 1),
                                          ew, eh, seen)
                          .ToQRegion();
            PaintFill(fill, nullptr, nullptr, &area);
        } else {
            const QPainterPath p = shape(nullPenBox, ew / 2.0, eh / 2.0);
            PaintFill(fill, nullptr, &p, nullptr);
        }
        return true;
    }
    if (edgeOutline) {
        const LxRect edge(d.left(), d.top(), d.left() + d.width(), d.top() + d.height());
        QRegion area;
        QPainterPath loop;
        std::vector<qint64> along;
        if (!seen.isEmpty()) {
            area = LxRegion::RoundRect(edge, ew, eh, seen).ToQRegion();
            // A row beyond the seen ones on each side, so that what crosses into view is whole.
            for (const OutlinePiece& piece : RoundOutline(edge, ew, eh, seen.top() - 1, seen.bottom() + 1)) {
                loop.addPolygon(QPolygonF(piece.points).translated(Centre, Centre));
                along.push_back(piece.along);
            }
        }
        const QPainterPath p = shape(QRectF(d).adjusted(0.5, 0.5, -0.5, -0.5), (ew - 1) / 2.0, (eh - 1) / 2.0);
        DrawShape(&area, p, loop, false, along);
        return true;
    }
    const bool inside = w == 1 || pen.insideFrame;
    const QRectF box = inside ? QRectF(d).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0)
                              : QRectF(d.left() + Centre, d.top() + Centre, d.width() - 1, d.height() - 1);
    const double inset = inside ? w / 2.0 : 0.5;
    const QPainterPath p = shape(box.normalized(), (ew - 2 * inset) / 2, (eh - 2 * inset) / 2);
    DrawShape(nullptr, p, p, true);
    return true;
}

namespace {

// One side (right or left) of one half (top or bottom) of a rounded shape's one-pixel outline:
// its rows from the shape's top or bottom row towards the middle. A row's run reaches from
// where the row before ended (at first the middle column) out to the shape's edge. The left
// sides are mirrored (x to -x) so that both sides grow towards larger values.
struct OutlineSide {
    LxRect shape;
    int ew = 0, eh = 0;
    int first = 0;  // the row of the side's start
    int step = 1;   // down from the top row, or up from the bottom one
    int count = 0;  // rows
    bool left = false;
    int mid = 0;  // the side's first column, mirrored on the left

    int Row(int k) const { return first + step * k; }
    // The end (exclusive, mirrored on the left) of the k-th row's span; the shape's half width
    // there grows steadily towards the middle.
    int End(int k, double* halfWidth = nullptr) const
    {
        int from = 0, to = 0;
        double hw = 0;
        LxRegion::RoundRectRow(shape, ew, eh, Row(k), from, to, hw);
        if (halfWidth)
            *halfWidth = hw;
        return left ? 1 - from : to;
    }
    int PreviousEnd(int k) const { return k == 0 ? mid : End(k - 1); }
    // How far the k-th row reaches past the row before (or the middle column).
    int Growth(int k) const { return std::max(End(k), mid) - std::max(PreviousEnd(k), mid); }
    // The first row from the k-th on (up to `to`) that holds pixels of this side, reaching
    // past the middle column, as every row after it does.
    int FirstHolding(int k, int to) const
    {
        while (k < to) {
            const int m = k + (to - k) / 2;
            if (End(m) - 1 >= mid)
                to = m;
            else
                k = m + 1;
        }
        return k;
    }
};

// The first and last (mirrored) columns of the k-th row's run; none when first > last.
std::pair<int, int> OutlineRun(const OutlineSide& side, int k)
{
    const int end = side.End(k);
    return {std::max(std::min(side.PreviousEnd(k), end - 1), side.mid), end - 1};
}

// The pixels of a side's first k rows, found from a few rows. As the shape is convex, its
// rows up to some row (`split`) each reach at least a pixel further out than the row before,
// so that their runs lie end to end and add up to how far the last of them reaches; the rows
// after it reach at most a pixel further and hold a pixel each, once past the middle column.
qint64 PixelsBefore(const OutlineSide& side, int k)
{
    if (k <= 0)
        return 0;
    const int last = k - 1;
    const auto slope = [&side](int i) {
        double here = 0, before = 0;
        side.End(i, &here);
        side.End(i - 1, &before);
        return here - before;
    };
    int split = 0;
    for (int hi = last; split < hi;) {
        const int m = split + (hi - split + 1) / 2;
        if (slope(m) >= 1)
            split = m;
        else
            hi = m - 1;
    }
    // Rows whose slope is a rounding error away from one tell by their pixels which side they
    // belong to.
    while (split < last && side.Growth(split + 1) >= 2)
        ++split;
    while (split > 0 && side.Growth(split) == 0 && side.End(split) - 1 >= side.mid)
        --split;
    const qint64 pixels = qint64(std::max(side.End(split), side.mid)) - side.mid;
    return pixels + std::max(0, last - side.FirstHolding(split + 1, last + 1) + 1);
}

// The runs of a side in the rows `fromRow` to `toRow`, each with the side's pixels before it,
// and the side's pixels in all.
struct SideRun {
    int k;
    int first, last;
    qint64 at;
};

// Rows of one-pixel outlines whose runs are made.
LxWorkProbe g_outlineRows("LxDC.OutlineRows");

qint64 SideRuns(const OutlineSide& side, int fromRow, int toRow, std::vector<SideRun>& runs)
{
    runs.clear();
    const int k0 = std::max(0, side.step > 0 ? fromRow - side.first : side.first - toRow);
    const int k1 = std::min(side.count - 1, side.step > 0 ? toRow - side.first : side.first - fromRow);
    if (k0 > k1)
        return PixelsBefore(side, side.count);
    qint64 at = PixelsBefore(side, k0);
    g_outlineRows.Add(k1 - k0 + 1);
    for (int k = k0; k <= k1; ++k) {
        const auto [first, last] = OutlineRun(side, k);
        runs.push_back({k, first, last, at});
        at += std::max(0, last - first + 1);
    }
    return k1 == side.count - 1 ? at : at + PixelsBefore(side, side.count) - PixelsBefore(side, k1 + 1);
}

// The four sides of a one-pixel outline in drawing order (down the right side, back up the
// left one), each with its runs in the rows asked for and where along the loop it starts.
struct OutlineLoop {
    struct Side {
        OutlineSide side;
        bool outwards = true;
        bool holdsAny = false;
        QPoint first, last;  // its first and last pixels in drawing order
        qint64 base = 0;     // the walk's steps before its first pixel
        qint64 pixels = 0;
        std::vector<SideRun> runs;
    };
    std::array<Side, 4> sides;
    qint64 steps = 0;
};

// The sides of the outline of RoundRect(r, ew, eh) and their runs in rows fromRow to toRow;
// false when the shape holds no pixels.
bool LayOutline(const LxRect& r, int ew, int eh, int fromRow, int toRow, OutlineLoop& loop)
{
    int from = 0, to = 0;
    double hw = 0;
    const auto holds = [&](int y) { return LxRegion::RoundRectRow(r, ew, eh, y, from, to, hw); };
    // The middle row is the widest; rows hold pixels from the first that does to the middle.
    const int middle = int(r.top + (qint64(r.bottom) - r.top - 1) / 2);
    if (r.IsRectEmpty() || !holds(middle))
        return false;
    const int midL = int(std::floor((double(from) + double(to) - 1) / 2)), midR = midL + 1;
    const auto edgeRow = [&holds](int lo, int hi, bool downwards) {
        while (lo < hi) {
            const int m = int(lo + (qint64(hi) - lo + (downwards ? 0 : 1)) / 2);
            if (holds(m) == downwards)
                hi = downwards ? m : m - 1;
            else
                lo = downwards ? m + 1 : m;
        }
        return lo;
    };
    const int top = edgeRow(int(r.top), middle, true);
    const int bottom = edgeRow(middle, int(r.bottom) - 1, false);
    const int height = bottom - top + 1, half = height / 2;
    const OutlineSide sides[4] = {
        {r, ew, eh, top, 1, half, false, midR},
        {r, ew, eh, bottom, -1, height - half, false, midR},
        {r, ew, eh, bottom, -1, height - half, true, -midL},
        {r, ew, eh, top, 1, half, true, -midL},
    };
    for (size_t i = 0; i < 4; ++i) {
        loop.sides[i].side = sides[i];
        loop.sides[i].outwards = i % 2 == 0;
    }
    const QPoint* previous = nullptr;
    for (OutlineLoop::Side& s : loop.sides) {
        const OutlineSide& side = s.side;
        const int k = side.FirstHolding(0, side.count - 1);
        s.holdsAny = side.count > 0 && side.End(k) - 1 >= side.mid;
        const int sign = side.left ? -1 : 1;
        const QPoint inner(sign * side.mid, side.Row(k));
        const QPoint outer(sign * (side.End(side.count - 1) - 1), side.Row(side.count - 1));
        s.first = s.outwards ? inner : outer;
        s.last = s.outwards ? outer : inner;
        // A side starts a pixel on from where the one before ended, or a straight walk away
        // across rows that neither holds.
        if (previous && s.holdsAny)
            loop.steps +=
                std::max({1, std::abs(s.first.x() - previous->x()), std::abs(s.first.y() - previous->y())}) - 1;
        s.base = loop.steps;
        s.pixels = SideRuns(side, fromRow, toRow, s.runs);
        loop.steps += s.pixels;
        if (s.holdsAny)
            previous = &s.last;
    }
    return true;
}

}  // namespace

std::vector<LxDC::OutlinePiece> LxDC::RoundOutline(const LxRect& shape, int ew, int eh, int fromRow, int toRow)
{
    std::vector<OutlinePiece> pieces;
    OutlineLoop loop;
    if (!LayOutline(shape.Normalized(), ew, eh, fromRow, toRow, loop))
        return pieces;
    const auto& sides = loop.sides;
    const auto firstSide = std::find_if(sides.begin(), sides.end(), [](const auto& s) { return s.holdsAny; });
    // Where the walk stands after the last run taken, and the pixel it goes on to.
    qint64 reached = -1;
    QPoint next;
    for (size_t i = 0; i < sides.size(); ++i) {
        const OutlineLoop::Side& s = sides[i];
        const int sign = s.side.left ? -1 : 1;
        const size_t n = s.runs.size();
        for (size_t j = 0; j < n; ++j) {
            const SideRun& run = s.runs[s.outwards ? j : n - 1 - j];
            const int length = run.last - run.first + 1;
            if (length <= 0)
                continue;
            const qint64 along = s.base + (s.outwards ? run.at : s.pixels - run.at - length);
            const int y = s.side.Row(run.k);
            const QPoint a(sign * (s.outwards ? run.first : run.last), y);
            const QPoint b(sign * (s.outwards ? run.last : run.first), y);
            if (along != reached) {
                if (!pieces.empty())
                    pieces.back().points.append(next);
                pieces.push_back({along, {}});
            }
            pieces.back().points << a << b;
            next = b + QPoint(sign * (s.outwards ? 1 : -1), 0);
            reached = along + length;
        }
        if (reached == s.base + s.pixels) {
            // The walk goes on to the next side that holds pixels, or back to the first.
            const auto to =
                std::find_if(sides.begin() + qsizetype(i) + 1, sides.end(), [](const auto& o) { return o.holdsAny; });
            next = (to != sides.end() ? to : firstSide)->first;
            reached = to != sides.end() ? to->base : -1;
        }
    }
    if (!pieces.empty())
        pieces.back().points.append(next);
    return pieces;
}

void LxDC::FillRect(const LxRect& rect, const LxBrush& brush)
{
    const QRect d = DeviceRect(rect);
    if (!Charge(kCallSteps + VisiblePixels(d) / kFilledPixelsPerStep) || d.isEmpty())
        return;
    PaintFill(ResolveFill(brush, R2_COPYPEN), &d, nullptr, nullptr);
}

void LxDC::FillSolidRect(const LxRect& rect, COLORREF color)
{
    SetBkColor(color);
    FillRect(rect, LxBrush::Solid(color));
}

void LxDC::FrameRect(const LxRect& rect, const LxBrush& brush)
{
    const QRect d = DeviceRect(rect);
    const int bx = std::max(1, LPtoDPX(1)), by = std::max(1, LPtoDPY(1));
    const qint64 border = m_image ? 2 * (qint64(d.width()) * by + qint64(d.height()) * bx) : 0;
    if (!Charge(kCallSteps + border / kFilledPixelsPerStep) || d.isEmpty())
        return;
    const QRegion frame = QRegion(d).subtracted(QRegion(d.adjusted(bx, by, -bx, -by)));
    PaintFill(ResolveFill(brush, R2_COPYPEN), nullptr, nullptr, &frame);
}

bool LxDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    if (!IsValid() || Stopped())
        return false;
    const QRect d = DeviceRect(LxRect(x, y, x + width, y + height));
    if (!Charge(kCallSteps + VisiblePixels(d) / kFilledPixelsPerStep))
        return false;
    Fill fill;
    if (!ResolvePatternFill(rop, fill))
        return false;
    if (!d.isEmpty())
        PaintFill(fill, &d, nullptr, nullptr);
    return true;
}

bool LxDC::PatBltRects(const std::vector<LxRect>& rects, DWORD rop)
{
    if (!IsValid() || Stopped())
        return false;
    Fill fill;
    if (!ResolvePatternFill(rop, fill))
        return false;
    // With equal extents the mapping only moves: DeviceRect's answer without its divisions.
    const State& s = m_s;
    const bool moveOnly = s.windowExt.cx == s.viewportExt.cx && s.windowExt.cy == s.viewportExt.cy &&
                          s.windowExt.cx != 0 && s.windowExt.cy != 0;
    const auto clamped = [](qint64 v) { return qint64(std::clamp<qint64>(v, INT_MIN, INT_MAX)); };
    const auto x = [&](LONG v) { return int(clamped(clamped(qint64(v) - s.windowOrg.x) + s.viewportOrg.x)); };
    const auto y = [&](LONG v) { return int(clamped(clamped(qint64(v) - s.windowOrg.y) + s.viewportOrg.y)); };
    std::vector<QRect> device;
    device.reserve(rects.size());
    for (const LxRect& r : rects) {
        QRect d;
        if (moveOnly) {
            LxRect m(x(r.left), y(r.top), x(r.right), y(r.bottom));
            m.NormalizeRect();
            d = QRect(m.left, m.top, m.Width(), m.Height());
        } else {
            d = DeviceRect(r);
        }
        if (!d.isEmpty())
            device.push_back(d);
    }
    qint64 pixels = 0;
    for (const QRect& d : device)
        pixels += VisiblePixels(d);
    if (!Charge(kCallSteps + qint64(rects.size()) * (m_image ? kRectSteps : kVectorRectSteps) +
                pixels / kFilledPixelsPerStep))
        return false;
    if (fill.kind != Fill::Solid) {
        for (const QRect& d : device)
            PaintFill(fill, &d, nullptr, nullptr);
        return true;
    }
    if (!m_image) {
        // A vector device gets the rectangles as one path filled once: as fills of their own,
        // a symbol's thousands of modules would each write a fill and its state.
        if (fill.ink.skip || device.empty())
            return true;
        // Integer rectangles would reach the device 256 at a time, each batch a path. What lies
        // outside the clip writes nothing but bytes. Each rectangle is drawn a 32nd of a pixel
        // inside its pixels' edges: renderers that take every pixel a path touches (poppler
        // does for paths of more than one rectangle) would otherwise widen it by a pixel
        // wherever the page's scale puts an edge a hair before a pixel boundary, and those that
        // take pixel centres see no difference. The path is written in 32nds of a pixel, so
        // that its numbers stay whole.
        constexpr int steps = 32;
        const QRect visible = EffectiveClip().boundingRect();
        std::vector<QRectF> path;
        path.reserve(device.size());
        for (const QRect& d : device)
            if (d.intersects(visible))
                path.emplace_back(qreal(d.x()) * steps + 1, qreal(d.y()) * steps + 1, qreal(d.width()) * steps - 2,
                                  qreal(d.height()) * steps - 2);
        if (path.empty())
            return true;
        ApplyClip();
        m_painter.setCompositionMode(fill.ink.mode);
        m_painter.setTransform(QTransform::fromScale(1.0 / steps, 1.0 / steps) * m_deviceToPaint);
        m_painter.setBrush(fill.ink.color);
        m_painter.drawRects(path.data(), int(path.size()));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.setTransform(m_deviceToPaint);
        return true;
    }
    // An opaque colour over one of the 32-bit images is stored as it is, whatever the pixel
    // below: the rows are written straight, as the painter's solid fill would write them.
    const QImage::Format format = m_image ? m_image->format() : QImage::Format_Invalid;
    const bool direct =
        !fill.ink.skip && m_deviceToPaint.isIdentity() && fill.ink.color.alpha() == 255 &&
        (fill.ink.mode == QPainter::CompositionMode_Source || fill.ink.mode == QPainter::CompositionMode_SourceOver) &&
        (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied);
    const QRegion clip = direct ? EffectiveClip() : QRegion();
    if (!direct || clip.rectCount() > 1) {
        PaintRects(device, fill.ink);
        return true;
    }
    const QRect bounds = clip.boundingRect().intersected(m_image->rect());
    uchar* bits = const_cast<uchar*>(m_image->constBits());
    const qsizetype bytesPerLine = m_image->bytesPerLine();
    const QRgb rgb = fill.ink.color.rgba();
    const std::array<QRgb, 4> quad = {rgb, rgb, rgb, rgb};
    // One colour, so the order of the rectangles changes no pixel: the ones spanning the same
    // rows (the bars of a symbol) are written a row at a time, which walks the image once
    // instead of once per rectangle, and from the bottom up, where a background filled just
    // before ended and is likeliest still in the cache. Only the rectangles' own pixels are
    // written; what lies between them stays as it was.
    std::vector<QRect> spans;
    spans.reserve(device.size());
    for (const QRect& d : device) {
        const QRect r = d.intersected(bounds);
        if (!r.isEmpty())
            spans.push_back(r);
    }
    const auto rowsThenLeft = [](const QRect& a, const QRect& b) {
        return std::tuple(a.top(), a.bottom(), a.left()) < std::tuple(b.top(), b.bottom(), b.left());
    };
    // Symbols give their rectangles row by row, left to right: sorting them again costs more
    // than the writing saves.
    if (!std::is_sorted(spans.begin(), spans.end(), rowsThenLeft))
        std::sort(spans.begin(), spans.end(), rowsThenLeft);
    for (auto group = spans.begin(); group != spans.end();) {
        const int top = group->top(), bottom = group->bottom();
        // Overlapping and touching spans of the group become one.
        auto last = group;
        auto end = std::next(group);
        for (; end != spans.end() && end->top() == top && end->bottom() == bottom; ++end) {
            if (end->left() <= last->right() + 1)
                last->setRight(std::max(last->right(), end->right()));
            else
                *++last = *end;
        }
        for (int y = bottom; y >= top; --y) {
            QRgb* row = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
            for (auto s = group; s != std::next(last); ++s)
                FillPixelSpan(row + s->left(), s->width(), quad);
        }
        group = end;
    }
    return true;
}

bool LxDC::FillRgn(const LxRegion& region, const LxBrush& brush)
{
    if (!IsValid())
        return false;
    const QRegion& area = region.ToQRegion();
    if (!Charge(kCallSteps + area.rectCount() * kVertexSteps +
                VisiblePixels(area.boundingRect()) / kFilledPixelsPerStep))
        return false;
    PaintFill(ResolveFill(brush, R2_COPYPEN), nullptr, nullptr, &area);
    return true;
}

bool LxDC::PaintRgn(const LxRegion& region)
{
    if (!IsValid())
        return false;
    const QRegion& area = region.ToQRegion();
    if (!Charge(kCallSteps + area.rectCount() * kVertexSteps +
                VisiblePixels(area.boundingRect()) / kFilledPixelsPerStep))
        return false;
    PaintFill(ResolveFill(m_s.brush, m_s.rop2), nullptr, nullptr, &area);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Paths

bool LxDC::BeginPath()
{
    m_s.pathState = PathState::Open;
    m_s.path = QPainterPath();
    return true;
}

bool LxDC::EndPath()
{
    if (m_s.pathState != PathState::Open)
        return false;
    m_s.pathState = PathState::Closed;
    return true;
}

bool LxDC::AbortPath()
{
    m_s.pathState = PathState::None;
    m_s.path = QPainterPath();
    return true;
}

bool LxDC::CloseFigure()
{
    if (m_s.pathState != PathState::Open || m_s.path.elementCount() == 0)
        return false;
    m_s.path.closeSubpath();
    return true;
}

bool LxDC::StrokePath()
{
    if (m_s.pathState != PathState::Closed)
        return false;
    const QPainterPath path = m_s.path;
    AbortPath();
    if (!Charge(kCallSteps + PenSteps(MeasureFigure(path))))
        return false;
    StrokeOutline(path.translated(Centre, Centre), PathHasCurves(path), ResolvePen(), {});
    return true;
}

bool LxDC::FillPath()
{
    if (m_s.pathState != PathState::Closed)
        return false;
    QPainterPath path = m_s.path;
    AbortPath();
    if (!Charge(kCallSteps + FillSteps(MeasureFigure(path), path.boundingRect().toAlignedRect(), false)))
        return false;
    path.setFillRule(m_s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    PaintFill(ResolveFill(m_s.brush, m_s.rop2), nullptr, &path, nullptr);
    return true;
}

bool LxDC::StrokeAndFillPath()
{
    if (m_s.pathState != PathState::Closed)
        return false;
    QPainterPath path = m_s.path;
    AbortPath();
    const Figure figure = MeasureFigure(path);
    if (!Charge(kCallSteps + FillSteps(figure, path.boundingRect().toAlignedRect(), false) + PenSteps(figure)))
        return false;
    path.setFillRule(m_s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    DrawShape(nullptr, path, path.translated(Centre, Centre), PathHasCurves(path));
    return true;
}

bool LxDC::SelectClipPath(int mode)
{
    if (m_s.pathState != PathState::Closed)
        return false;
    const LxRegion region = PathToRegion();
    return SelectClipRgn(&region, mode) != RGN_ERROR;
}

LxRegion LxDC::PathToRegion()
{
    if (m_s.pathState != PathState::Closed)
        return {};
    QPainterPath path = m_s.path;
    AbortPath();
    path.setFillRule(m_s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return LxRegion::FromPath(path);
}

