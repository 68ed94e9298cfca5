/*
 * Looks up polygon artwork in constant tables, scales and turns it for a rectangle, and hands it
 * out as records the caller must free; it also draws small pattern tiles. A request goes through
 * the index of checked entries, then the cache of scaled items, which holds points relative to the
 * rectangle's corner, and ends in a private copy moved to the rectangle's place. The index is
 * built once on first use and then just read, while the cache is shared under a mutex.
 */
#include "platform/LxOutlineArt.h"

#include "platform/LxOutlineArtData.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Scaled items are kept per size and angle; past this many the cache starts again.
constexpr size_t kMaxCached = 2048;
// Larger rectangles than this are refused rather than scaled into overflow.
constexpr int64_t kMaxExtent = int64_t(1) << 24;
constexpr int kPatternCount = 30;
// Colour tiles take 529 to 558 and black and white ones 559 to 588. The 1-bit format starts one
// later, so 559 is a black and white tile in a 32-bit image.
constexpr UINT kColourPatterns = 529, kMonoPatterns = 559, kFirstMonoFormat = 560;

// The points of all polygons lie end to end in one list; counts tells how many belong to each, in
// order.
struct ScaledShape {
    COLORREF color = 0;
    std::vector<int32_t> counts;
    std::vector<POINT> points;  // relative to the rectangle's corner
};
using ScaledItem = std::vector<ScaledShape>;

// The storage behind one handed-out record. The record points into these vectors, so they must not
// grow or move once the pointers are taken, and the block must live as long as the record is used.
struct Block {
    LxOutlineItemRecord record;
    std::vector<LxOutlineShapeRecord> shapes;
    std::vector<LxOutlineShapeRecord*> pointers;
    std::vector<std::vector<int32_t>> counts;
    std::vector<std::vector<POINT>> points;
};

int64_t Key(int category, int item)
{
    // Going through uint32_t keeps a negative item from spreading its sign bits over the category
    // half. Category 2 with item 5 gives 0x200000005.
    return (int64_t(uint32_t(category)) << 32) | uint32_t(item);
}

// The index of every well-formed item; an entry whose indices leave the tables, or whose
// polygons have fewer than 3 points, is left out.
const std::unordered_map<int64_t, size_t>& Index()
{
    static const std::unordered_map<int64_t, size_t> index = [] {
        std::unordered_map<int64_t, size_t> map;
        const size_t pointPairs = kLxArtPointCount;
        for (size_t i = 0; i < kLxArtItemCount; ++i) {
            const LxArtItemEntry& e = kLxArtItems[i];
            // The start is checked before it is subtracted, and the count is compared with the
            // room left after it, so neither the subtraction nor a sum can wrap around.
            bool ok = e.firstShape >= 0 && e.shapeCount > 0 && size_t(e.firstShape) <= kLxArtShapeCount &&
                      size_t(e.shapeCount) <= kLxArtShapeCount - size_t(e.firstShape);
            for (int s = 0; ok && s < e.shapeCount; ++s) {
                const LxArtShapeEntry& sh = kLxArtShapes[e.firstShape + s];
                ok = sh.firstPolygon >= 0 && sh.polygonCount > 0 && size_t(sh.firstPolygon) <= kLxArtPolygonCount &&
                     size_t(sh.polygonCount) <= kLxArtPolygonCount - size_t(sh.firstPolygon);
                for (int p = 0; ok && p < sh.polygonCount; ++p) {
                    const LxArtPolygonEntry& pg = kLxArtPolygons[sh.firstPolygon + p];
                    ok = pg.firstPoint >= 0 && pg.pointCount >= 3 && size_t(pg.firstPoint) <= pointPairs &&
                         size_t(pg.pointCount) <= pointPairs - size_t(pg.firstPoint);
                }
            }
            if (ok)
                map.emplace(Key(e.category, e.item), i);
        }
        return map;
    }();
    return index;
}

// The rectangle's position is left out on purpose: equal sizes at different places share one
// scaled item.
struct CacheKey {
    int category, item, width, height, angle;
    bool operator==(const CacheKey&) const = default;
};
struct CacheHash {
    size_t operator()(const CacheKey& k) const
    {
        return qHashMulti(0, k.category, k.item, k.width, k.height, k.angle);
    }
};

std::mutex g_cacheMutex;
std::unordered_map<CacheKey, std::shared_ptr<const ScaledItem>, CacheHash>& ScaledItemCache()
{
    static std::unordered_map<CacheKey, std::shared_ptr<const ScaledItem>, CacheHash> cache;
    return cache;
}

// A point of the box scaled to (pw, ph) before turning, then turned into the rectangle's
// frame (W x H, corner at the origin); see the header for where each angle lands.
POINT Place(int32_t x, int32_t y, int64_t pw, int64_t ph, int64_t W, int64_t H, int angle)
{
    // Extents are at most 2^24 here, so the product with a 32-bit coordinate stays well inside 64
    // bits.
    const int64_t X = x * pw / kLxArtBox, Y = y * ph / kLxArtBox;
    const int64_t nudge = int64_t(0.12 * double(W));
    switch (angle) {
    // For W 200 and H 100 the caller passes pw 100 and ph 200. The box's far corner becomes X 100,
    // Y 200, the nudge is 24, and the point lands at (176, -100).
    case 90:
        return POINT(LONG(Y - nudge), LONG(-X));
    case 180:
        return POINT(LONG(W - X), LONG(-H - Y));
    case 270:
        return POINT(LONG(W + nudge - Y), LONG(X - H));
    default:
        return POINT(LONG(X), LONG(Y));
    }
}

std::shared_ptr<const ScaledItem> Scale(size_t entry, int width, int height, int angle)
{
    const LxArtItemEntry& e = kLxArtItems[entry];
    const bool across = angle == 90 || angle == 270;
    // A quarter turn exchanges the axes, so the art is scaled to the exchanged size first and
    // fills W by H once turned.
    const int64_t pw = across ? height : width, ph = across ? width : height;
    auto scaled = std::make_shared<ScaledItem>();
    scaled->reserve(size_t(e.shapeCount));
    for (int s = 0; s < e.shapeCount; ++s) {
        const LxArtShapeEntry& sh = kLxArtShapes[e.firstShape + s];
        ScaledShape out;
        out.color = sh.color;
        for (int p = 0; p < sh.polygonCount; ++p) {
            const LxArtPolygonEntry& pg = kLxArtPolygons[sh.firstPolygon + p];
            out.counts.push_back(pg.pointCount);
            const int32_t* xy = kLxArtPoints + 2 * size_t(pg.firstPoint);
            for (int i = 0; i < pg.pointCount; ++i)
                out.points.push_back(Place(xy[2 * i], xy[2 * i + 1], pw, ph, width, height, angle));
        }
        scaled->push_back(std::move(out));
    }
    return scaled;
}

// ---- Picture patterns ------------------------------------------------------------------------

QColor PatternColour(int n)
{
    static const QRgb colours[] = {0xFFD03030, 0xFF3070D0, 0xFF30A050, 0xFFE0A020, 0xFF9040C0, 0xFF20A0B0};
    return QColor::fromRgb(colours[n % 6]);
}

// A 32 x 32 tile of pattern n: six motifs in five colour and size variations.
QImage DrawPattern(int n, bool colour)
{
    QImage tile(32, 32, QImage::Format_RGB32);
    tile.fill(Qt::white);
    QPainter p(&tile);
    // Adding n / 6 moves the colour on by one in each group of six; without it a motif would have
    // the same colour in all its sizes.
    const QColor ink = colour ? PatternColour(n / 6 + n) : QColor(Qt::black);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Gives 6, 8, 10, 12 and 14 for the five groups.
    const int size = 6 + (n / 6) * 2;
    switch (n % 6) {
    case 0:
        p.drawEllipse(QPoint(8, 8), size / 2, size / 2);
        p.drawEllipse(QPoint(24, 24), size / 2, size / 2);
        break;
    case 1:
        // The stripes lean by the full tile width and repeat every 8 pixels, so they meet at the
        // tile edges. Starting at -32 covers the upper left corner.
        for (int i = -32; i < 32; i += 8)
            p.drawPolygon(QPolygon({QPoint(i, 32), QPoint(i + size / 2, 32), QPoint(i + 32 + size / 2, 0), QPoint(i + 32, 0)}));
        break;
    case 2:
        p.drawRect(0, 0, 16, 16);
        p.drawRect(16, 16, 16, 16);
        break;
    case 3: {
        QPainterPath heart;
        heart.moveTo(16, 26);
        heart.cubicTo(2, 16, 6, 4, 16, 11);
        heart.cubicTo(26, 4, 30, 16, 16, 26);
        p.drawPath(heart);
        break;
    }
    case 4: {
        QPolygon star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners 36 degrees apart, the first pointing up because y grows downwards; odd
            // corners lie nearer the centre and form the notches.
            const double a = -M_PI / 2 + M_PI * i / 5;
            const double r = i % 2 ? size / 2.5 : size;
            star << QPoint(16 + int(std::lround(r * std::cos(a))), 16 + int(std::lround(r * std::sin(a))));
        }
        p.drawPolygon(star);
        break;
    }
    default:
        // The sine repeats every 16 pixels, twice across the tile, so the wave joins its
        // neighbour.
        for (int y = 4; y < 32; y += 16)
            for (int x = 0; x < 32; ++x)
                p.drawRect(x, y + int(std::lround(3 * std::sin(x * M_PI / 8))), 1, size / 3 + 1);
        break;
    }
    p.end();
    return tile;
}

}  // namespace

LxOutlineItemRecord* LxOutlineArt_GetItem(int category, int item, const RECT* rect, int angle)
{
    if (!rect)
        return nullptr;
    const auto found = Index().find(Key(category, item));
    if (found == Index().end())
        return nullptr;
    // Widened before subtracting, so that edges far apart cannot overflow.
    const int64_t width = int64_t(rect->right) - rect->left, height = int64_t(rect->bottom) - rect->top;
    if (width <= 0 || height <= 0 || width > kMaxExtent || height > kMaxExtent)
        return nullptr;
    // Settled before the key is made, so that an angle of 45 shares the cache entry of 0.
    if (angle != 90 && angle != 180 && angle != 270)
        angle = 0;

    const CacheKey key{category, item, int(width), int(height), angle};
    std::shared_ptr<const ScaledItem> scaled;
    {
        // The lock is held while scaling, so two threads do not scale the same item twice. The
        // shared pointer keeps the item alive after the lock is released, even if another thread
        // empties the cache.
        std::lock_guard lock(g_cacheMutex);
        auto& cache = ScaledItemCache();
        const auto hit = cache.find(key);
        if (hit != cache.end()) {
            scaled = hit->second;
        } else {
            if (cache.size() >= kMaxCached)
                cache.clear();
            scaled = Scale(found->second, int(width), int(height), angle);
            cache.emplace(key, scaled);
        }
    }

    // The record has writable pointers, so the caller gets its own copy and cannot change the
    // cached points.
    auto block = std::make_unique<Block>();
    const size_t count = scaled->size();
    // Sized in full before the loop, since the records keep addresses of these elements.
    block->shapes.resize(count);
    block->counts.resize(count);
    block->points.resize(count);
    for (size_t s = 0; s < count; ++s) {
        const ScaledShape& from = (*scaled)[s];
        block->counts[s] = from.counts;
        block->points[s] = from.points;
        for (POINT& pt : block->points[s]) {
            pt.x += rect->left;
            pt.y += rect->top;
        }
        LxOutlineShapeRecord& to = block->shapes[s];
        to.polygonCount = int32_t(from.counts.size());
        to.pointCounts = block->counts[s].data();
        to.points = block->points[s].data();
        to.color = from.color;
        block->pointers.push_back(&to);
    }
    block->record.shapeCount = int32_t(count);
    block->record.shapes = block->pointers.data();
    block->record.owner = block.get();
    // Ownership passes to the caller here; the owner pointer is what leads LxOutlineArt_FreeItem
    // back to the block.
    return &block.release()->record;
}

// Accepts null. The record lies inside the block it frees, so it and all its points are gone
// afterwards.
void LxOutlineArt_FreeItem(LxOutlineItemRecord* record)
{
    if (record)
        delete static_cast<Block*>(record->owner);
}

int LxOutlineArt_GetItemFlags(int category, int item)
{
    const auto found = Index().find(Key(category, item));
    // An unknown item answers 0, the same as an item without flags.
    return found == Index().end() ? 0 : kLxArtItems[found->second].flags;
}

bool LxOutlineArt_LoadBitmap(UINT id, QImage& out)
{
    int n = -1;
    bool colour = false;
    if (id >= kColourPatterns && id < kColourPatterns + kPatternCount) {
        n = int(id - kColourPatterns);
        colour = true;
    } else if (id >= kMonoPatterns && id < kMonoPatterns + kPatternCount) {
        n = int(id - kMonoPatterns);
    }
    // Leaves out untouched for a number outside both ranges.
    if (n < 0)
        return false;
    QImage tile = DrawPattern(n, colour);
    // Threshold conversion makes each pixel plainly black or white instead of scattering dots.
    out = id >= kFirstMonoFormat ? tile.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither) : tile;
    return !out.isNull();
}

std::vector<std::pair<int, int>> LxOutlineArt_Items()
{
    std::vector<std::pair<int, int>> items;
    for (size_t i = 0; i < kLxArtItemCount; ++i)
        if (Index().count(Key(kLxArtItems[i].category, kLxArtItems[i].item)))
            items.emplace_back(kLxArtItems[i].category, kLxArtItems[i].item);
    return items;
}

void LxOutlineArt_ClearCache()
{
    // Records already handed out stay valid, since they hold copies.
    std::lock_guard lock(g_cacheMutex);
    ScaledItemCache().clear();
}
