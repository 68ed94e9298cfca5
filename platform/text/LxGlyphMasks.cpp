#include "platform/text/LxGlyphMasks.h"

#include "platform/LxWorkProbe.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxFontCatalog.h"
#include "platform/text/LxFontInstance.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {
namespace lxglyphmasks {

// What a glyph's pixels are known by: the face instance, the glyph as the run holds it, the
// turn, the device scale and where the origin falls within its pixel (all bit for bit).
struct Key {
    uint64_t face = 0;
    uint32_t glyph = 0;
    uint64_t fx = 0, fy = 0;
    std::array<uint64_t, 6> linear{};  // the placement's and the device's
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    size_t operator()(const Key& k) const
    {
        size_t h = 1469598103934665603ULL;
        const auto mix = [&h](uint64_t bits) { h = (h ^ bits) * 1099511628211ULL; };
        mix(k.face);
        mix(k.glyph);
        mix(k.fx);
        mix(k.fy);
        for (const uint64_t bits : k.linear)
            mix(bits);
        return h;
    }
};

// A row of set pixels, from the pixel that holds the glyph's origin.
struct Span {
    int y, x, length;
};

struct Store {
    std::unordered_map<Key, std::vector<Span>, KeyHash> kept;
    size_t spans = 0;
    int generation = -1;
    QImage scratch;
};

// Glyphs filled from kept rows, and glyphs whose rows were made, on this thread.
LxWorkProbe g_hits("LxGlyphMasks.Hits", LxWorkProbe::Scope::Thread);
LxWorkProbe g_misses("LxGlyphMasks.Misses", LxWorkProbe::Scope::Thread);

// About 24 MB of rows; the store starts again when it is full.
constexpr size_t MaxSpans = size_t(1) << 21;
// Kept glyphs lie at least this far inside the device's positive quarter: the rasterizer cuts
// coordinates to its grid towards zero, which moves with whole pixels only on one side of it.
constexpr int Margin = 2;

Store& store()
{
    thread_local Store s;
    return s;
}

uint64_t Bits(double v)
{
    return std::bit_cast<uint64_t>(v);
}

// The set pixels of an aliased winding fill of `device` (device pixels), as rows from
// `whole`; false where the glyph does not lie inside the margin.
bool MakeSpans(const QPainterPath& device, QPoint whole, QImage& scratch, std::vector<Span>& out)
{
    out.clear();
    if (device.isEmpty())
        return true;
    const QRectF bounds = device.controlPointRect();
    if (!(bounds.left() >= Margin && bounds.top() >= Margin && bounds.right() < 1e6 && bounds.bottom() < 1e6))
        return false;
    // A whole-pixel move keeps every coordinate exact; the fill's pixels move with them.
    const QPoint at(int(std::floor(bounds.left())) - Margin, int(std::floor(bounds.top())) - Margin);
    const QSize size(int(std::ceil(bounds.right())) - at.x() + Margin,
                     int(std::ceil(bounds.bottom())) - at.y() + Margin);
    if (scratch.width() < size.width() || scratch.height() < size.height())
        scratch = QImage(std::max(size.width(), scratch.width()), std::max(size.height(), scratch.height()),
                         QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return false;
    for (int row = 0; row < size.height(); ++row)
        std::fill_n(reinterpret_cast<QRgb*>(scratch.scanLine(row)), size.width(), QRgb(0));
    {
        QPainter p(&scratch);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillPath(device.translated(-at.x(), -at.y()), Qt::black);
    }
    for (int row = 0; row < size.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(row));
        for (int col = 0; col < size.width();) {
            if (!line[col]) {
                ++col;
                continue;
            }
            const int start = col;
            while (col < size.width() && line[col])
                ++col;
            out.push_back({at.y() + row - whole.y(), at.x() + start - whole.x(), col - start});
        }
    }
    return true;
}

}  // namespace lxglyphmasks
}  // namespace

bool LxGlyphMasks::Fill(LxDC& dc, const LxFont& font, const LxMaskedGlyph* glyphs, int count, bool glyphIndices,
                        COLORREF color)
{
    using namespace lxglyphmasks;
    LxDC::SpanSink sink;
    if (!font.IsValid() || !glyphs || count <= 0 || !dc.BeginSpans(color, sink))
        return false;
    const QTransform device = dc.DeviceTransform();
    if (device.type() > QTransform::TxScale)
        return false;
    Store& s = store();
    if (s.generation != LxFontCatalog::Generation()) {
        s.kept.clear();
        s.spans = 0;
        s.generation = LxFontCatalog::Generation();
    }
    QPainterPath outside;
    outside.setFillRule(Qt::WindingFill);
    std::vector<Span> made;
    QPainterPath path;
    for (int i = 0; i < count; ++i) {
        const LxMaskedGlyph& g = glyphs[i];
        const QTransform& p = g.placement;
        const QPointF d = device.map(QPointF(p.dx(), p.dy()));
        if (!(std::abs(d.x()) < 1e6 && std::abs(d.y()) < 1e6))
            continue;
        const QPoint whole(int(std::floor(d.x())), int(std::floor(d.y())));
        const Key key{
            font.Instance()->Serial(),
            uint32_t(g.glyph) | (glyphIndices ? 0x10000u : 0u),
            Bits(d.x() - whole.x()),
            Bits(d.y() - whole.y()),
            {Bits(p.m11()), Bits(p.m12()), Bits(p.m21()), Bits(p.m22()), Bits(device.m11()), Bits(device.m22())}};
        auto found = s.kept.find(key);
        if (found == s.kept.end()) {
            path.clear();
            path.setFillRule(Qt::WindingFill);
            LxTextDraw::AppendGlyph(path, font, g.glyph, glyphIndices, p);
            if (!MakeSpans(device.map(path), whole, s.scratch, made)) {
                // Near the device's top or left edge: filled as outlines with the rest.
                outside.addPath(path);
                continue;
            }
            g_misses.Add();
            // A blank glyph's entry counts as a row, so that its keys cannot pile up either.
            if (s.spans + made.size() + 1 > MaxSpans) {
                s.kept.clear();
                s.spans = 0;
            }
            s.spans += made.size() + 1;
            found = s.kept.emplace(key, made).first;
        } else {
            g_hits.Add();
        }
        for (const Span& span : found->second)
            sink.Fill(whole.y() + span.y, whole.x() + span.x, span.length);
    }
    if (!outside.isEmpty())
        dc.FillAlpha(outside, color, 255, false);
    return true;
}

void LxGlyphMasks::Clear()
{
    lxglyphmasks::Store& s = lxglyphmasks::store();
    s.kept.clear();
    s.spans = 0;
}
