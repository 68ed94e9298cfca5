#include "platform/LxDC.h"

#include "platform/LxBitmap.h"
#include "platform/LxColor.h"

#include <QPagedPaintDevice>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

namespace {

constexpr COLORREF White = 0xFFFFFF;

// Brush patterns reach vector devices magnified by this factor without smoothing, so that a
// renderer that smooths low magnifications of pattern cells still shows crisp pixels.
constexpr int VectorPatternScale = 8;
constexpr qint64 VectorPatternMaxPixels = 128 * 128;

// Integer device coordinates are pixel centres, as on the platform; outlines are stroked with
// a slight bias toward the top left so that ties fall as the platform's fill convention puts
// them (left and top edges in, right and bottom edges out).
constexpr double Centre = 0.5 - 1.0 / 32;

// Device coordinates are limited as on the platform (27 bits), which keeps the pixel walk's
// arithmetic inside 64 bits.
constexpr double CoordLimit = 1 << 27;

// Dash patterns of styled pens: cosmetic pens in device pixels, wide pens in pen widths.
const std::vector<qreal>& CosmeticDashes(UINT style)
{
    static const std::vector<qreal> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3},
        alternate{1, 1};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    case PS_ALTERNATE: return alternate;
    default: return none;
    }
}

const std::vector<qreal>& WideDashes(UINT style)
{
    static const std::vector<qreal> none, dash{3, 1}, dot{1, 1}, dashDot{3, 1, 1, 1}, dashDotDot{3, 1, 1, 1, 1, 1};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return none;
    }
}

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

// The binary operation that a bitmap transfer applies between source and destination.
std::optional<int> SourceRop(DWORD rop)
{
    switch (rop) {
    case SRCCOPY: return R2_COPYPEN;
    case NOTSRCCOPY: return R2_NOTCOPYPEN;
    case SRCAND: return R2_MASKPEN;
    case SRCPAINT: return R2_MERGEPEN;
    case SRCINVERT: return R2_XORPEN;
    case SRCERASE: return R2_MASKPENNOT;
    case NOTSRCERASE: return R2_NOTMERGEPEN;
    case MERGEPAINT: return R2_MERGENOTPEN;
    default: return std::nullopt;
    }
}

QRgb ToRgb(COLORREF c)
{
    return LxColor::ToQRgb(c);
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

// What one colour becomes under the drawing mode: a colour and a composition mode, or nothing.
struct LxDC::Ink {
    bool skip = false;
    QColor color;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
};

struct LxDC::Fill {
    enum Kind { None, Solid, Texture, HatchLines } kind = None;
    Ink ink;  // Solid and HatchLines: the colour; Texture: the mode
    QImage texture;
    qreal textureScale = 1;
    int hatch = 0;
};

struct LxDC::DevicePen {
    enum Kind { None, Cosmetic, Wide } kind = None;
    int width = 1;
    Ink ink;
    Ink gapInk;  // styled cosmetic pens on an opaque background
    std::vector<qreal> dashes;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    bool insideFrame = false;
};

// Walks polylines of device pixels as the platform draws one-pixel lines: every segment
// leaves out its last pixel, and a style pattern runs on from segment to segment. The pixels
// come out as runs for images and as straight pieces for vector devices.
class LxDC::LineWalker {
public:
    LineWalker(const std::vector<qreal>& dashes, const QRect& bounds) : m_bounds(bounds.adjusted(-2, -2, 2, 2))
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
// Construction

LxDC::LxDC(QPaintDevice* device, QImage* image, QPagedPaintDevice* paged, int dpiX, int dpiY, QSize deviceSize)
    : m_image(image), m_paged(paged), m_deviceSize(deviceSize), m_dpiX(std::max(1, dpiX)), m_dpiY(std::max(1, dpiY))
{
    if (!device || !m_painter.begin(device)) {
        m_image = nullptr;
        return;
    }
    if (!image) {
        m_printing = true;
        m_deviceToPaint = QTransform::fromScale(double(device->logicalDpiX()) / m_dpiX,
                                                double(device->logicalDpiY()) / m_dpiY);
        m_painter.setRenderHint(QPainter::LosslessImageRendering, true);
    }
    m_painter.setTransform(m_deviceToPaint);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setPen(Qt::NoPen);
}

LxDC LxDC::ForImage(QImage& image, int dpiX, int dpiY)
{
    const QImage::Format f = image.format();
    const bool paintable = !image.isNull()
                           && (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32
                               || f == QImage::Format_ARGB32_Premultiplied);
    return LxDC(paintable ? &image : nullptr, paintable ? &image : nullptr, nullptr, dpiX, dpiY, image.size());
}

LxDC LxDC::ForPrinter(QPagedPaintDevice& device, int dpiX, int dpiY)
{
    const int px = std::max(1, device.logicalDpiX()), py = std::max(1, device.logicalDpiY());
    const QSize size(int(qint64(device.width()) * std::max(1, dpiX) / px),
                     int(qint64(device.height()) * std::max(1, dpiY) / py));
    return LxDC(&device, nullptr, &device, dpiX, dpiY, size);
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
    return IsValid() && m_paged && m_paged->newPage();
}

int LxDC::GetDeviceCaps(int index) const
{
    switch (index) {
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
// State stack

int LxDC::SaveDC()
{
    m_saved.push_back(m_s);
    return int(m_saved.size());
}

bool LxDC::RestoreDC(int savedDC)
{
    const int depth = int(m_saved.size());
    const int level = savedDC < 0 ? depth + savedDC + 1 : savedDC;
    if (savedDC == 0 || level < 1 || level > depth)
        return false;
    m_s = m_saved[size_t(level - 1)];
    m_saved.resize(size_t(level - 1));
    ClipChanged();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mapping

int LxDC::Scale(qint64 value, int num, int den)
{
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
    if (mode == MM_TEXT) {
        m_s.windowExt = LxSize(1, 1);
        m_s.viewportExt = LxSize(1, 1);
    }
    return previous;
}

LxSize LxDC::SetWindowExt(int cx, int cy)
{
    const LxSize previous = m_s.windowExt;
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
    const State& s = m_s;
    const double mx = double(s.viewportExt.cx) / s.windowExt.cx;
    const double my = double(s.viewportExt.cy) / s.windowExt.cy;
    return QTransform(mx, 0, 0, my, s.viewportOrg.x - s.windowOrg.x * mx, s.viewportOrg.y - s.windowOrg.y * my);
}

QRect LxDC::DeviceRect(const LxRect& logical) const
{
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
    case R2_WHITE: r = White; break;
    default: break;
    }
    return r & 0xFFFFFF;
}

// ---------------------------------------------------------------------------------------------
// Clipping

int LxDC::SelectClipRgn(const LxRegion* region)
{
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
    const LxRegion r(QRegion(DeviceRect(rect)));
    return SelectClipRgn(&r, RGN_AND);
}

int LxDC::ExcludeClipRect(const LxRect& rect)
{
    const LxRegion r(QRegion(DeviceRect(rect)));
    return SelectClipRgn(&r, RGN_DIFF);
}

int LxDC::GetClipBox(LxRect& rect) const
{
    const LxRegion clip(EffectiveClip());
    LxRect box;
    const int kind = clip.GetRgnBox(box);
    if (kind == NULLREGION) {
        rect.SetRectEmpty();
        return NULLREGION;
    }
    DPtoLP(box);
    box.NormalizeRect();
    rect = box;
    return kind;
}

bool LxDC::GetClipRgn(LxRegion& region) const
{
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

void LxDC::ApplyClip()
{
    if (!m_clipDirty)
        return;
    m_painter.setTransform(m_deviceToPaint);
    if (m_s.hasClip)
        m_painter.setClipRegion(m_s.clip);
    else
        m_painter.setClipping(false);
    m_clipDirty = false;
}

// ---------------------------------------------------------------------------------------------
// Colours, brushes and pens resolved to device painting

LxDC::Ink LxDC::ResolveInk(COLORREF color, int rop) const
{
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
        ink.mode = RasterMode(rop).value_or(QPainter::CompositionMode_SourceOver);
        return ink;
    }
    // Without raster operations the result is what the operation gives on white paper.
    const COLORREF r = ApplyRop2(rop, White, color);
    if (r == White)
        ink.skip = true;
    else
        ink.color = LxColor::ToQColor(r);
    return ink;
}

namespace {

// A 1-bit cell as a 32-bit texture; a colour left out makes its bits transparent.
QImage TwoColourTexture(const QImage& mono, std::optional<QRgb> zero, std::optional<QRgb> one)
{
    const bool transparent = !zero || !one;
    QImage cell = mono.convertToFormat(QImage::Format_Mono);
    cell.setColorTable({zero ? *zero : qRgba(0, 0, 0, 0), one ? *one : qRgba(0, 0, 0, 0)});
    return cell.convertToFormat(transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

}  // namespace

// Each pixel of an opaque 32-bit picture through the drawing mode, where no raster operation
// does it; pixels that come out as nothing become transparent.
QImage LxDC::MapColours(const QImage& rgb, int rop) const
{
    if (rop == R2_COPYPEN || (UsesRasterOps() && RasterMode(rop)))
        return rgb;
    QImage out(rgb.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const Ink ink = ResolveInk(LxColor::FromQRgb(in[x]), rop);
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
        CachedTexture entry{key, make(), 1};
        if (!m_image && !entry.texture.isNull()
            && qint64(entry.texture.width()) * entry.texture.height() <= VectorPatternMaxPixels) {
            entry.texture = entry.texture.scaled(entry.texture.size() * VectorPatternScale, Qt::IgnoreAspectRatio,
                                                 Qt::FastTransformation);
            entry.scale = 1.0 / VectorPatternScale;
        }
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
        if (m_s.bkMode == OPAQUE && !m_masked)
            bk = ResolveInk(m_s.bkColor, rop);
        if (line.skip && bk.skip)
            return fill;
        if (line.mode != QPainter::CompositionMode_SourceOver && bk.skip) {
            // A raster operation cannot leave texture pixels out: paint through the lines.
            fill.kind = Fill::HatchLines;
            fill.ink = line;
            fill.hatch = brush.Hatch();
            return fill;
        }
        const std::optional<QRgb> zero = line.skip ? std::nullopt : std::optional<QRgb>(line.color.rgb());
        const std::optional<QRgb> one = bk.skip ? std::nullopt : std::optional<QRgb>(bk.color.rgb());
        const QString key = QStringLiteral("h%1/%2/%3").arg(brush.Hatch()).arg(zero ? qint64(*zero) : -1).arg(one ? qint64(*one) : -1);
        const int hatch = brush.Hatch();
        finishTexture(cached(key, [&] { return TwoColourTexture(LxBitmap::HatchCell(hatch), zero, one); }),
                      line.skip ? bk.mode : line.mode);
        return fill;
    }
    case BS_PATTERN: {
        const QImage& pattern = brush.PatternImage();
        if (pattern.isNull())
            return fill;
        if (LxBitmap::IsMono(pattern)) {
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
            finishTexture(cached(key, [&] { return TwoColourTexture(pattern, zero, one); }),
                          zeroInk.skip ? oneInk.mode : zeroInk.mode);
            return fill;
        }
        const Ink probe = ResolveInk(0, rop);
        if (rop == R2_BLACK || rop == R2_WHITE || rop == R2_NOT) {
            fill.kind = Fill::Solid;
            fill.ink = probe;
            return fill;
        }
        const QString key = QStringLiteral("c%1/%2/%3").arg(pattern.cacheKey()).arg(rop).arg(UsesRasterOps());
        finishTexture(cached(key, [&] { return MapColours(pattern.convertToFormat(QImage::Format_RGB32), rop); }), probe.mode);
        return fill;
    }
    default:
        return fill;
    }
}

LxDC::DevicePen LxDC::ResolvePen() const
{
    DevicePen dp;
    const LxPen& pen = m_s.pen;
    if (pen.IsNull() || m_s.rop2 == R2_NOP)
        return dp;
    dp.width = GetPenDeviceWidth();
    dp.ink = ResolveInk(pen.Color(), m_s.rop2);
    dp.kind = dp.width <= 1 ? DevicePen::Cosmetic : DevicePen::Wide;
    dp.insideFrame = pen.Style() == PS_INSIDEFRAME && pen.IsGeometric();
    if (dp.kind == DevicePen::Cosmetic) {
        dp.dashes = CosmeticDashes(pen.Style());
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
    if (dp.ink.skip && dp.gapInk.skip)
        dp.kind = DevicePen::None;
    return dp;
}

// ---------------------------------------------------------------------------------------------
// Device painting

namespace {

// The pixels of the hatch lines inside a device box, with the cell anchored at the origin.
QRegion HatchRegion(const QRect& box, int hatch, QPoint origin)
{
    if (box.isEmpty())
        return {};
    const QImage cell = LxBitmap::HatchCell(hatch);
    std::vector<QRect> runs;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const int cy = Mod(y - origin.y(), 8);
        int start = INT_MIN;
        for (int x = box.left(); x <= box.right() + 1; ++x) {
            const bool line = x <= box.right() && cell.pixelIndex(Mod(x - origin.x(), 8), cy) == 0;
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
        box = box.intersected(EffectiveClip().boundingRect());
        const QRegion lines = HatchRegion(box, fill.hatch, QPoint(m_s.brushOrg.x, m_s.brushOrg.y));
        extra = useExtra ? extra.intersected(lines) : lines;
        useExtra = true;
    }
    if (useExtra) {
        m_painter.save();
        m_painter.setClipRegion(extra, Qt::IntersectClip);
    }
    if (rect)
        m_painter.fillRect(*rect, qb);
    else if (path)
        m_painter.fillPath(*path, qb);
    else if (region)
        m_painter.fillRect(region->boundingRect(), qb);
    if (useExtra) {
        m_painter.restore();
        m_clipDirty = false;
    }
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

// The area a wide pen's stroke covers.
QPainterPath LxDC::WidePenArea(const QPainterPath& path, const DevicePen& pen)
{
    QPainterPathStroker stroker;
    stroker.setWidth(pen.width);
    stroker.setCapStyle(pen.cap);
    stroker.setJoinStyle(pen.join);
    stroker.setMiterLimit(10);
    if (!pen.dashes.empty())
        stroker.setDashPattern(QList<qreal>(pen.dashes.begin(), pen.dashes.end()));
    QPainterPath outline = stroker.createStroke(path);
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
        m_painter.fillPath(WidePenArea(path, pen), pen.ink.color);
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
                         const std::function<void(const QRegion&)>& beforePaint)
{
    if (pen.kind == DevicePen::None) {
        if (beforePaint)
            beforePaint(QRegion());
        return;
    }
    if (pen.kind == DevicePen::Wide) {
        if (m_image) {
            // The pixels whose centres the stroke covers.
            const QRegion area = pen.ink.skip ? QRegion() : LxRegion::FromPath(WidePenArea(centred, pen)).ToQRegion();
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
    LineWalker walker(pen.dashes, QRect(QPoint(0, 0), m_deviceSize));
    for (const QPolygonF& poly : centred.toSubpathPolygons()) {
        QPolygon pixels;
        pixels.reserve(poly.size());
        for (const QPointF& p : poly) {
            const double x = std::clamp(std::floor(p.x()), -CoordLimit, CoordLimit);
            const double y = std::clamp(std::floor(p.y()), -CoordLimit, CoordLimit);
            pixels.append(QPoint(int(x), int(y)));
        }
        walker.Walk(pixels);
    }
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
void LxDC::DrawShape(const QRegion* fillArea, const QPainterPath& fillPath, const QPainterPath& strokePath, bool curve)
{
    const DevicePen pen = ResolvePen();
    const Fill fill = ResolveFill(m_s.brush, m_s.rop2);
    if (!m_image) {
        PaintFill(fill, nullptr, &fillPath, nullptr);
        StrokeOutline(strokePath, curve, pen, {});
        return;
    }
    StrokeOutline(strokePath, curve, pen, [&](const QRegion& penPixels) {
        if (fill.kind == Fill::None)
            return;
        const QRegion area = (fillArea ? *fillArea : LxRegion::FromPath(fillPath).ToQRegion()).subtracted(penPixels);
        PaintFill(fill, nullptr, nullptr, &area);
    });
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
    QPainterPath centred;
    centred.addPolygon(QPolygonF(dev).translated(Centre, Centre));
    StrokeOutline(centred, false, ResolvePen(), {});
    return true;
}

bool LxDC::Polyline(const LxPoint* points, int count)
{
    if (!points || count < 2)
        return false;
    QPolygon dev;
    DevicePoints(points, count, dev);
    if (m_s.pathState == PathState::Open) {
        QPainterPath figure;
        figure.addPolygon(QPolygonF(dev));
        AddToPath(figure);
        return true;
    }
    QPainterPath centred;
    centred.addPolygon(QPolygonF(dev).translated(Centre, Centre));
    StrokeOutline(centred, false, ResolvePen(), {});
    return true;
}

bool LxDC::PolyBezier(const LxPoint* points, int count)
{
    if (!points || count < 4 || (count - 1) % 3 != 0)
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
    QPolygon dev;
    DevicePoints(all.data(), int(all.size()), dev);
    if (m_s.pathState == PathState::Open) {
        if (m_s.path.elementCount() == 0 || m_s.path.currentPosition() != QPointF(dev[0]))
            m_s.path.moveTo(dev[0]);
        for (int i = 1; i + 2 < dev.size(); i += 3)
            m_s.path.cubicTo(dev[i], dev[i + 1], dev[i + 2]);
        return true;
    }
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
    if (!points || !counts || polygonCount <= 0)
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
    DrawShape(nullptr, fillPath, strokePath, false);
    return true;
}

bool LxDC::Rectangle(const LxRect& rect)
{
    if (!IsValid())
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
    if (!IsValid())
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
    if (d.isEmpty())
        return true;
    const Fill fill = ResolveFill(m_s.brush, m_s.rop2);
    if (m_s.pen.IsNull()) {
        if (m_image) {
            const QRegion area = LxRegion::RoundRect(LxRect(d.left(), d.top(), d.left() + d.width() - 1,
                                                             d.top() + d.height() - 1), ew, eh).ToQRegion();
            PaintFill(fill, nullptr, nullptr, &area);
        } else {
            const QPainterPath p = shape(nullPenBox, ew / 2.0, eh / 2.0);
            PaintFill(fill, nullptr, &p, nullptr);
        }
        return true;
    }
    const DevicePen pen = ResolvePen();
    const int w = GetPenDeviceWidth();
    if (w == 1 && (m_image || !pen.dashes.empty())) {
        const QRegion area =
            LxRegion::RoundRect(LxRect(d.left(), d.top(), d.left() + d.width(), d.top() + d.height()), ew, eh).ToQRegion();
        // One-pixel outlines run on the edge pixels of the shape's own region.
        QPainterPath outline;
        outline.addPolygon(QPolygonF(ConvexOutline(area)).translated(Centre, Centre));
        const QPainterPath p = shape(QRectF(d).adjusted(0.5, 0.5, -0.5, -0.5), (ew - 1) / 2.0, (eh - 1) / 2.0);
        DrawShape(&area, p, outline, false);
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

// The one-pixel outline of a convex shape (one span per row) as a closed loop of neighbouring
// pixels in drawing order. Each row's outline runs on from where the row before ended, so the
// loop is thin, has no gaps and is as symmetric as the shape.
QPolygon LxDC::ConvexOutline(const QRegion& shape)
{
    QPolygon loop;
    const QRect bounds = shape.boundingRect();
    if (bounds.isEmpty())
        return loop;
    const int top = bounds.top(), height = bounds.height();
    std::vector<std::pair<int, int>> spans(size_t(height), {0, 0});
    for (const QRect& r : shape) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto& span = spans[size_t(y - top)];
            span = span.first < span.second ? std::pair(std::min(span.first, r.left()), std::max(span.second, r.right() + 1))
                                             : std::pair(r.left(), r.right() + 1);
        }
    }
    const int midL = int(std::floor((bounds.left() + bounds.right()) / 2.0)), midR = midL + 1;
    const int half = height / 2;
    // Inclusive runs per row; first > second means none.
    std::vector<std::pair<int, int>> left(size_t(height), {1, 0}), right(size_t(height), {1, 0});
    auto side = [&](int from, int to, int step) {
        int prevA = midR, prevB = midR;
        for (int y = from; y != to; y += step) {
            const auto [a, b] = spans[size_t(y - top)];
            if (a >= b)
                continue;
            left[size_t(y - top)] = {a, std::min(std::max(prevA - 1, a), midL)};
            right[size_t(y - top)] = {std::max(std::min(prevB, b - 1), midR), b - 1};
            prevA = a;
            prevB = b;
        }
    };
    side(top, top + half, 1);
    side(top + height - 1, top + half - 1, -1);

    auto add = [&](int x, int y) { loop.append(QPoint(x, y)); };
    for (int y = top; y < top + half; ++y)
        for (int x = right[size_t(y - top)].first; x <= right[size_t(y - top)].second; ++x)
            add(x, y);
    for (int y = top + half; y < top + height; ++y)
        for (int x = right[size_t(y - top)].second; x >= right[size_t(y - top)].first; --x)
            add(x, y);
    for (int y = top + height - 1; y >= top + half; --y)
        for (int x = left[size_t(y - top)].second; x >= left[size_t(y - top)].first; --x)
            add(x, y);
    for (int y = top + half - 1; y >= top; --y)
        for (int x = left[size_t(y - top)].first; x <= left[size_t(y - top)].second; ++x)
            add(x, y);
    if (!loop.isEmpty())
        loop.append(loop.first());

    return loop;
}

void LxDC::FillRect(const LxRect& rect, const LxBrush& brush)
{
    const QRect d = DeviceRect(rect);
    if (d.isEmpty())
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
    if (d.isEmpty())
        return;
    const int bx = std::max(1, LPtoDPX(1)), by = std::max(1, LPtoDPY(1));
    const QRegion frame = QRegion(d).subtracted(QRegion(d.adjusted(bx, by, -bx, -by)));
    PaintFill(ResolveFill(brush, R2_COPYPEN), nullptr, nullptr, &frame);
}

bool LxDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    if (!IsValid())
        return false;
    const QRect d = DeviceRect(LxRect(x, y, x + width, y + height));
    Fill fill;
    switch (rop) {
    case PATCOPY: fill = ResolveFill(m_s.brush, R2_COPYPEN); break;
    case PATINVERT: fill = ResolveFill(m_s.brush, R2_XORPEN); break;
    case DSTINVERT: fill = ResolveFill(LxBrush::Solid(0), R2_NOT); break;
    case BLACKNESS: fill = ResolveFill(LxBrush::Solid(0), R2_BLACK); break;
    case WHITENESS: fill = ResolveFill(LxBrush::Solid(0), R2_WHITE); break;
    default: return false;
    }
    if (!d.isEmpty())
        PaintFill(fill, &d, nullptr, nullptr);
    return true;
}

bool LxDC::FillRgn(const LxRegion& region, const LxBrush& brush)
{
    if (!IsValid())
        return false;
    PaintFill(ResolveFill(brush, R2_COPYPEN), nullptr, nullptr, &region.ToQRegion());
    return true;
}

bool LxDC::PaintRgn(const LxRegion& region)
{
    if (!IsValid())
        return false;
    PaintFill(ResolveFill(m_s.brush, m_s.rop2), nullptr, nullptr, &region.ToQRegion());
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
    StrokeOutline(path.translated(Centre, Centre), PathHasCurves(path), ResolvePen(), {});
    return true;
}

bool LxDC::FillPath()
{
    if (m_s.pathState != PathState::Closed)
        return false;
    QPainterPath path = m_s.path;
    AbortPath();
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

// ---------------------------------------------------------------------------------------------
// Bitmaps

void LxDC::DrawDeviceImage(const QRect& dest, const QImage& image, bool smooth, QPainter::CompositionMode mode)
{
    if (dest.isEmpty() || image.isNull() || !IsValid())
        return;
    ApplyClip();
    m_painter.setCompositionMode(mode);
    if (dest.size() == image.size()) {
        m_painter.drawImage(dest.topLeft(), image);
        return;
    }
    if (dest.width() < image.width() || dest.height() < image.height()) {
        // Shrinking happens here, with averaging in the halftone mode and by dropping pixels
        // otherwise, so that every device shows the same pixels.
        const QImage scaled = image.scaled(dest.size(), Qt::IgnoreAspectRatio,
                                           smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
        m_painter.drawImage(dest.topLeft(), scaled);
        return;
    }
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter.drawImage(QRectF(dest), image, QRectF(image.rect()));
}

// The source rectangle as an opaque 32-bit picture in device colours (1-bit sources through
// the text and background colours, or through the masked-painting rule), mapped through the
// drawing mode where no raster operation does it.
QImage LxDC::PrepareSource(const QImage& source, const QRect& sourceRect, int rop2, bool& skip) const
{
    skip = false;
    QImage part = source.copy(sourceRect);
    if (part.isNull()) {
        skip = true;
        return {};
    }
    if (LxBitmap::IsMono(part)) {
        if (m_masked)
            return TwoColourTexture(part, ToRgb(m_maskColor), std::nullopt);
        part = LxBitmap::Colorize(part, m_s.textColor, m_s.bkColor);
    } else {
        part = part.convertToFormat(QImage::Format_RGB32);
        if (m_masked)
            return part;
    }
    if (rop2 == R2_COPYPEN || (UsesRasterOps() && RasterMode(rop2)))
        return part;
    if (rop2 == R2_NOTCOPYPEN) {
        part.invertPixels();
        return part;
    }
    return MapColours(part, rop2);
}

bool LxDC::Blit(const QRect& dest, bool mirrorX, bool mirrorY, const QImage& source, const QRect& sourceRect, DWORD rop)
{
    if (!IsValid())
        return false;
    const std::optional<int> rop2 = SourceRop(rop);
    if (!rop2) {
        Fill fill;
        switch (rop) {
        case PATCOPY: fill = ResolveFill(m_s.brush, R2_COPYPEN); break;
        case PATINVERT: fill = ResolveFill(m_s.brush, R2_XORPEN); break;
        case DSTINVERT: fill = ResolveFill(LxBrush::Solid(0), R2_NOT); break;
        case BLACKNESS: fill = ResolveFill(LxBrush::Solid(0), R2_BLACK); break;
        case WHITENESS: fill = ResolveFill(LxBrush::Solid(0), R2_WHITE); break;
        default: return false;
        }
        PaintFill(fill, &dest, nullptr, nullptr);
        return true;
    }
    if (dest.isEmpty() || sourceRect.isEmpty() || source.isNull())
        return true;
    if (qint64(sourceRect.width()) * sourceRect.height() > (qint64(1) << 28))
        return false;
    const int op = m_masked ? R2_COPYPEN : *rop2;
    bool skip = false;
    QImage part = PrepareSource(source, sourceRect, op, skip);
    if (skip || part.isNull())
        return true;
    if (mirrorX || mirrorY)
        part = part.mirrored(mirrorX, mirrorY);
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (UsesRasterOps() && !m_masked)
        mode = RasterMode(op).value_or(QPainter::CompositionMode_SourceOver);
    // The halftone mode averages when it shrinks; enlarging repeats pixels in every mode.
    const bool smooth = m_s.stretchMode == HALFTONE && (dest.width() < part.width() || dest.height() < part.height());
    DrawDeviceImage(dest, part, smooth, mode);
    return true;
}

bool LxDC::StretchBlt(int x, int y, int width, int height, const QImage& source, int sx, int sy, int sw, int sh,
                      DWORD rop)
{
    const LxPoint a = LPtoDP(LxPoint(x, y));
    const LxPoint b = LPtoDP(LxPoint(int(std::clamp<qint64>(qint64(x) + width, INT_MIN, INT_MAX)),
                                     int(std::clamp<qint64>(qint64(y) + height, INT_MIN, INT_MAX))));
    const LxRect d = LxRect(a, b).Normalized();
    const LxRect s = LxRect(sx, sy, int(std::clamp<qint64>(qint64(sx) + sw, INT_MIN, INT_MAX)),
                            int(std::clamp<qint64>(qint64(sy) + sh, INT_MIN, INT_MAX)))
                         .Normalized();
    const bool mirrorX = ((b.x - a.x) < 0) != (sw < 0);
    const bool mirrorY = ((b.y - a.y) < 0) != (sh < 0);
    return Blit(QRect(d.left, d.top, d.Width(), d.Height()), mirrorX, mirrorY, source,
                QRect(s.left, s.top, s.Width(), s.Height()), rop);
}

bool LxDC::StretchBlt(int x, int y, int width, int height, const LxDC& source, int sx, int sy, int sw, int sh,
                      DWORD rop)
{
    if (!source.m_image)
        return false;
    const LxPoint a = source.LPtoDP(LxPoint(sx, sy));
    const LxPoint b = source.LPtoDP(LxPoint(sx + sw, sy + sh));
    return StretchBlt(x, y, width, height, *source.m_image, a.x, a.y, b.x - a.x, b.y - a.y, rop);
}

bool LxDC::BitBlt(int x, int y, int width, int height, const QImage& source, int sx, int sy, DWORD rop)
{
    return StretchBlt(x, y, width, height, source, sx, sy, width, height, rop);
}

bool LxDC::BitBlt(int x, int y, int width, int height, const LxDC& source, int sx, int sy, DWORD rop)
{
    return StretchBlt(x, y, width, height, source, sx, sy, width, height, rop);
}

bool LxDC::TransparentBlt(int x, int y, int width, int height, const QImage& source, int sx, int sy, int sw, int sh,
                          COLORREF transparent)
{
    if (!IsValid() || width < 0 || height < 0 || sw <= 0 || sh <= 0)
        return false;
    if (qint64(sw) * sh > (qint64(1) << 28))
        return false;
    const QRect dest = DeviceRect(LxRect(x, y, x + width, y + height));
    QImage part = source.copy(QRect(sx, sy, sw, sh));
    if (LxBitmap::IsMono(part))
        part = LxBitmap::Colorize(part, m_s.textColor, m_s.bkColor);
    part = part.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = ToRgb(transparent) & 0xFFFFFF;
    for (int row = 0; row < part.height(); ++row) {
        QRgb* line = reinterpret_cast<QRgb*>(part.scanLine(row));
        for (int col = 0; col < part.width(); ++col) {
            line[col] = (line[col] & 0xFFFFFF) == key ? 0 : (line[col] | 0xFF000000);
        }
    }
    DrawDeviceImage(dest, part, false, QPainter::CompositionMode_SourceOver);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Masked painting

void LxDC::DrawMasked(int firstPassRop, bool secondPass, const std::function<void()>& draw)
{
    if (!draw || !IsValid())
        return;
    const COLORREF text = m_s.textColor, bk = m_s.bkColor;
    const int rop = m_s.rop2;
    if (UsesRasterOps()) {
        SetTextColor(RGB(0, 0, 0));
        SetBkColor(White);
        SetROP2(firstPassRop);
        draw();
        if (secondPass) {
            SetTextColor(text);
            SetBkColor(RGB(0, 0, 0));
            SetROP2(R2_MERGEPEN);
            draw();
        }
    } else if (secondPass || firstPassRop == R2_MASKPEN) {
        // A lone merge pass can only lighten white paper: nothing to draw.
        m_masked = true;
        m_maskColor = secondPass ? text : RGB(0, 0, 0);
        SetROP2(R2_COPYPEN);
        draw();
        m_masked = false;
    }
    m_s.textColor = text;
    m_s.bkColor = bk;
    m_s.rop2 = rop;
}

void LxDC::BlitMasked(int x, int y, int width, int height, const QImage& source, int sx, int sy, bool secondPass)
{
    if (!IsValid())
        return;
    const COLORREF text = m_s.textColor, bk = m_s.bkColor;
    if (UsesRasterOps()) {
        SetTextColor(RGB(0, 0, 0));
        SetBkColor(White);
        BitBlt(x, y, width, height, source, sx, sy, SRCAND);
        if (secondPass) {
            SetTextColor(text);
            SetBkColor(RGB(0, 0, 0));
            BitBlt(x, y, width, height, source, sx, sy, SRCPAINT);
        }
    } else {
        m_masked = true;
        m_maskColor = secondPass ? text : RGB(0, 0, 0);
        BitBlt(x, y, width, height, source, sx, sy, SRCCOPY);
        m_masked = false;
    }
    m_s.textColor = text;
    m_s.bkColor = bk;
}

// ---------------------------------------------------------------------------------------------
// Imaging

void LxDC::DrawImage(const LxRect& dest, const QImage& image, const QRect& source, bool smooth)
{
    if (!IsValid() || image.isNull() || source.isEmpty())
        return;
    const QTransform t = LogicalTransform();
    const QPointF a = t.map(QPointF(dest.left, dest.top)), b = t.map(QPointF(dest.right, dest.bottom));
    const QRectF d = QRectF(a, b).normalized();
    if (d.isEmpty())
        return;
    ApplyClip();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // A rectangle that runs right to left or bottom to top on the device mirrors the picture.
    const bool mirrorX = b.x() < a.x(), mirrorY = b.y() < a.y();
    if (mirrorX || mirrorY)
        m_painter.drawImage(d, image.copy(source).mirrored(mirrorX, mirrorY));
    else
        m_painter.drawImage(d, image, QRectF(source));
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

void LxDC::FillAlpha(const QPainterPath& path, COLORREF color, int alpha, bool antialias)
{
    if (!IsValid())
        return;
    ApplyClip();
    QColor c = LxColor::ToQColor(color);
    c.setAlpha(std::clamp(alpha, 0, 255));
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setRenderHint(QPainter::Antialiasing, antialias);
    m_painter.fillPath(LogicalTransform().map(path), c);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

void LxDC::StrokeAlpha(const QPainterPath& path, COLORREF color, int alpha, double deviceWidth, bool antialias)
{
    if (!IsValid())
        return;
    ApplyClip();
    QColor c = LxColor::ToQColor(color);
    c.setAlpha(std::clamp(alpha, 0, 255));
    QPen pen(c, std::max(0.0, deviceWidth));
    pen.setCapStyle(Qt::FlatCap);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setRenderHint(QPainter::Antialiasing, antialias);
    m_painter.strokePath(LogicalTransform().map(path), pen);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

QPainter& LxDC::DevicePainter()
{
    ApplyClip();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(Qt::NoBrush);
    // The caller may change the painter's clip: set ours again before the next call.
    m_clipDirty = true;
    return m_painter;
}
