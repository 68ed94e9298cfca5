#include "graphics/PreparedImage.h"

#include "platform/DibHelpers.h"
#include "platform/LxDC.h"
#include "platform/LxMetafile.h"
#include "platform/LxWorkProbe.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace {
// Images alive in the process, the reduced bases included: what drawings keep after they end.
LxWorkProbe g_imagesAlive("CPreparedImage.ImagesAlive");
}  // namespace

struct CPreparedImage::Entry {
    Entry() { g_imagesAlive.Add(); }
    ~Entry() { g_imagesAlive.Add(-1); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    QByteArray key;
    // The block the image was made from: held, so that its address names no other block while
    // the image lives.
    QByteArray source;
    QImage image;
    // The reduced picture a small image was made from: held while the image lives, so that
    // the other sizes made from it find it.
    std::shared_ptr<const Entry> base;
    // For a played metafile: 0 not looked at, 1 some pixel has colour, 2 all grey.
    mutable std::atomic<int> grey{0};
};

namespace {

using PreparedEntry = CPreparedImage::Entry;

// The images alive on this thread by what they were made from. An entry goes when the last
// object drawing its image lets go of it.
struct ImageTable {
    QHash<QByteArray, std::weak_ptr<const PreparedEntry>> entries;
    qsizetype pruneAt = 64;
};

thread_local ImageTable t_table;
// Images made on this thread, shared ones once, and the picture pixels read to make them.
LxWorkProbe g_imagesMade("CPreparedImage.ImagesMade", LxWorkProbe::Scope::Thread);
LxWorkProbe g_picturePixelsRead("CPreparedImage.PicturePixelsRead", LxWorkProbe::Scope::Thread);

// A picture shown this many times smaller or more is first reduced to a base of at most
// kBaseSide pixels a side (by a power of two), once, and each size is made from the base: many
// frames of slightly different sizes showing one large picture then read it once, not once a
// size. Below that the size is made from the picture itself, as it always was.
constexpr int kBaseSide = 1024;
constexpr int kBaseShrink = 16;
// The key's mode of a played metafile, plus the resolution it was played at.
constexpr int kPlayedMode = 1 << 20;

// What names an image: the block's address and size, the options, and for a part at a size the
// part, the size and the way pixels are taken.
QByteArray MakeKey(const QByteArray& dib, const CPreparedImage::Options& o, const QRect& source, const QSize& size,
                   int mode)
{
    const qint64 fields[] = {qint64(quintptr(dib.constData())),
                             dib.size(),
                             o.keyed,
                             o.key,
                             o.tinted,
                             o.fore,
                             o.back,
                             o.flip,
                             source.x(),
                             source.y(),
                             source.width(),
                             source.height(),
                             size.width(),
                             size.height(),
                             mode};
    return QByteArray(reinterpret_cast<const char*>(fields), sizeof(fields));
}

std::shared_ptr<const PreparedEntry> FindImage(const QByteArray& key)
{
    const auto found = t_table.entries.find(key);
    if (found == t_table.entries.end())
        return nullptr;
    if (std::shared_ptr<const PreparedEntry> alive = found->lock())
        return alive;
    t_table.entries.erase(found);
    return nullptr;
}

std::shared_ptr<const PreparedEntry> KeepImage(const QByteArray& key, const QByteArray& source, QImage image,
                                               std::shared_ptr<const PreparedEntry> base = nullptr)
{
    auto entry = std::make_shared<PreparedEntry>();
    entry->key = key;
    entry->source = source;
    entry->image = std::move(image);
    entry->base = std::move(base);
    g_imagesMade.Add();
    // Entries of images let go are dropped now and then, so that the table stays in proportion
    // to the images alive.
    if (t_table.entries.size() >= t_table.pruneAt) {
        t_table.entries.removeIf([](const auto& e) { return e.value().expired(); });
        t_table.pruneAt = std::max<qsizetype>(64, 2 * t_table.entries.size());
    }
    t_table.entries.insert(key, entry);
    return entry;
}

// The rows of a packed DIB as 32-bit pixels. Compressed pictures and those of 16 or 32 bits are
// taken through a 24-bit copy first.
class DibRows {
public:
    explicit DibRows(const QByteArray& bytes) : m_dib(bytes)
    {
        m_layout = m_dib.Check();
        if (!m_layout)
            return;
        const bool indexed = m_layout->bitCount <= 8;
        if (m_layout->compression != BI_RGB || !(indexed || m_layout->bitCount == 24)) {
            m_dib = ConvertCompressedDibTo24(m_dib);
            m_layout = m_dib.Check();
            if (!m_layout || m_layout->bitCount != 24) {
                m_layout.reset();
                return;
            }
        }
        for (int i = 0; i < m_layout->colors && i < 256; ++i) {
            const RGBQUAD c = m_dib.ColorAt(*m_layout, i);
            m_table[size_t(i)] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
        }
    }

    bool IsNull() const { return !m_layout; }
    int Width() const { return m_layout->width; }
    int Height() const { return m_layout->height; }

    // The stored blue, green and red bytes of `count` pixels of row y (counted from the top)
    // from column x0 on, for a 24-bit picture; null for one of fewer bits.
    const BYTE* Bytes24(int y, int x0, int count) const
    {
        if (m_layout->bitCount != 24)
            return nullptr;
        g_picturePixelsRead.Add(count);
        return m_dib.BottomUpRow(*m_layout, m_layout->height - 1 - y) + qint64(x0) * 3;
    }

    // `count` pixels of row y (counted from the top) from column x0 on.
    void Read(int y, int x0, int count, QRgb* out) const
    {
        g_picturePixelsRead.Add(count);
        const BYTE* src = m_dib.BottomUpRow(*m_layout, m_layout->height - 1 - y);
        const int bits = m_layout->bitCount;
        if (bits == 24) {
            src += qint64(x0) * 3;
            for (int x = 0; x < count; ++x, src += 3)
                out[x] = qRgb(src[2], src[1], src[0]);
            return;
        }
        const int perByte = 8 / bits, mask = (1 << bits) - 1;
        for (int x = 0; x < count; ++x) {
            const int at = x0 + x;
            const int shift = 8 - bits * (at % perByte + 1);
            out[x] = m_table[size_t((src[at / perByte] >> shift) & mask)];
        }
    }

private:
    LxPackedDib m_dib;
    std::optional<LxPackedDib::Layout> m_layout;
    std::array<QRgb, 256> m_table{};
};

// The rows of a 32-bit image (a base), read as DibRows reads a picture's.
class ImageRows {
public:
    explicit ImageRows(const QImage& image) : m_image(image) {}
    void Read(int y, int x0, int count, QRgb* out) const
    {
        std::memcpy(out, reinterpret_cast<const QRgb*>(m_image.constScanLine(y)) + x0, size_t(count) * sizeof(QRgb));
    }

private:
    const QImage& m_image;
};

// The colour key as the pixels hold their colours.
QRgb KeyOf(const CPreparedImage::Options& o)
{
    return qRgb(GetRValue(o.key), GetGValue(o.key), GetBValue(o.key)) & 0xFFFFFF;
}

// Where each of `count` source pixels falls among `out` pixels (out <= count): the first one it
// covers, and the share of it that goes there (the rest goes to the next).
void Coverage(int count, int out, std::vector<int>& first, std::vector<float>& share)
{
    first.resize(size_t(count));
    share.resize(size_t(count));
    const double ratio = double(count) / out;
    for (int i = 0; i < count; ++i) {
        const int f = std::min(int(i / ratio), out - 1);
        const double boundary = (f + 1) * ratio;
        first[size_t(i)] = f;
        share[size_t(i)] = (i + 1 <= boundary || f + 1 >= out) ? 1.0f : float(boundary - i);
    }
}

QImage ScaleNearest(const DibRows& rows, const QRect& source, const QSize& size, const CPreparedImage::Options& o)
{
    QImage image(size, o.keyed ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return image;
    std::vector<QRgb> row(size_t(source.width()));
    std::vector<int> column(size_t(size.width()));
    for (int x = 0; x < size.width(); ++x)
        column[size_t(x)] = int((x + 0.5) * source.width() / size.width());
    const QRgb key = KeyOf(o);
    for (int y = 0; y < size.height(); ++y) {
        rows.Read(source.y() + int((y + 0.5) * source.height() / size.height()), source.x(), source.width(),
                  row.data());
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const QRgb p = row[size_t(column[size_t(x)])];
            out[x] = o.keyed && (p & 0xFFFFFF) == key ? 0 : p;
        }
    }
    return image;
}

template <class Rows>
QImage ScaleAverage(const Rows& rows, const QRect& source, const QSize& size, const CPreparedImage::Options& o)
{
    const int w = size.width(), h = size.height();
    QImage image(size, o.keyed ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return image;
    std::vector<int> firstColumn, firstRow;
    std::vector<float> columnShare, rowShare;
    Coverage(source.width(), w, firstColumn, columnShare);
    Coverage(source.height(), h, firstRow, rowShare);
    const double area = double(source.width()) / w * source.height() / h;
    const QRgb key = KeyOf(o);
    std::vector<QRgb> row(size_t(source.width()));
    // One source row across the output's columns, then the output rows it falls in.
    std::vector<float> across(size_t(w) * 4);
    std::vector<double> current(size_t(w) * 4, 0.0), next(size_t(w) * 4, 0.0);
    int at = 0;
    const auto finishRow = [&] {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(at));
        for (int x = 0; x < w; ++x) {
            const double* c = current.data() + size_t(x) * 4;
            const auto v = [area](double sum) { return std::clamp(int(std::lround(sum / area)), 0, 255); };
            out[x] = qRgba(v(c[0]), v(c[1]), v(c[2]), o.keyed ? v(c[3]) : 255);
        }
        std::swap(current, next);
        std::fill(next.begin(), next.end(), 0.0);
        ++at;
    };
    for (int sy = 0; sy < source.height(); ++sy) {
        rows.Read(source.y() + sy, source.x(), source.width(), row.data());
        std::fill(across.begin(), across.end(), 0.0f);
        for (int sx = 0; sx < source.width(); ++sx) {
            const QRgb p = row[size_t(sx)];
            if (o.keyed && (p & 0xFFFFFF) == key)
                continue;
            const float r = float(qRed(p)), g = float(qGreen(p)), b = float(qBlue(p));
            const float share = columnShare[size_t(sx)];
            float* c = across.data() + size_t(firstColumn[size_t(sx)]) * 4;
            c[0] += share * r;
            c[1] += share * g;
            c[2] += share * b;
            c[3] += share * 255.0f;
            if (share < 1.0f) {
                const float rest = 1.0f - share;
                c[4] += rest * r;
                c[5] += rest * g;
                c[6] += rest * b;
                c[7] += rest * 255.0f;
            }
        }
        while (firstRow[size_t(sy)] > at)
            finishRow();
        const double share = rowShare[size_t(sy)];
        for (size_t i = 0; i < across.size(); ++i)
            current[i] += share * across[i];
        if (share < 1.0)
            for (size_t i = 0; i < across.size(); ++i)
                next[i] += (1.0 - share) * across[i];
    }
    while (at < h)
        finishRow();
    return image;
}

// The picture's part reduced k times a side, each pixel the average of the k x k it covers:
// integer sums, the part read once.
QImage BoxReduce(const DibRows& rows, const QRect& part, int k)
{
    const int w = part.width() / k, h = part.height() / k;
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    std::vector<QRgb> row(size_t(part.width()));
    std::vector<quint32> sums(size_t(w) * 3);
    const quint32 area = quint32(k) * quint32(k);
    for (int y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int i = 0; i < k; ++i) {
            const int sy = part.y() + y * k + i;
            // A 24-bit picture is summed from its bytes, without making pixels of them first.
            if (const BYTE* b = rows.Bytes24(sy, part.x(), part.width())) {
                for (int x = 0; x < w; ++x) {
                    quint32 red = 0, green = 0, blue = 0;
                    for (int j = 0; j < k; ++j, b += 3) {
                        blue += b[0];
                        green += b[1];
                        red += b[2];
                    }
                    quint32* sum = sums.data() + size_t(x) * 3;
                    sum[0] += red;
                    sum[1] += green;
                    sum[2] += blue;
                }
                continue;
            }
            rows.Read(sy, part.x(), part.width(), row.data());
            const QRgb* p = row.data();
            for (int x = 0; x < w; ++x) {
                quint32* sum = sums.data() + size_t(x) * 3;
                for (int j = 0; j < k; ++j, ++p) {
                    sum[0] += quint32(qRed(*p));
                    sum[1] += quint32(qGreen(*p));
                    sum[2] += quint32(qBlue(*p));
                }
            }
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32* sum = sums.data() + size_t(x) * 3;
            out[x] =
                qRgb(int((sum[0] + area / 2) / area), int((sum[1] + area / 2) / area), int((sum[2] + area / 2) / area));
        }
    }
    return image;
}

// The size of the base a part shown at `size` is made from, or an empty size when it is made
// from the picture itself: a part of at most kBaseSide pixels a side, one shown less than
// kBaseShrink times smaller than its base, the nearest pixel and a colour key (whose
// transparency the base would not keep) take none.
QSize BaseSize(const QRect& part, const QSize& size, bool nearest, const CPreparedImage::Options& o)
{
    if (nearest || o.keyed || part.isEmpty())
        return QSize();
    int k = 1;
    while (std::max(part.width(), part.height()) / k > kBaseSide)
        k *= 2;
    const QSize base((part.width() + k - 1) / k, (part.height() + k - 1) / k);
    if (k < 2 || qint64(size.width()) * kBaseShrink > base.width() ||
        qint64(size.height()) * kBaseShrink > base.height())
        return QSize();
    return base;
}

// The base of the part, made once for all the sizes shown of it.
std::shared_ptr<const PreparedEntry> GetBase(const QByteArray& dib, const QRect& part, const QSize& size)
{
    const QByteArray key = MakeKey(dib, CPreparedImage::Options(), part, size, 3);
    if (auto found = FindImage(key))
        return found;
    const DibRows rows(dib);
    QImage image;
    if (!rows.IsNull() && QRect(0, 0, rows.Width(), rows.Height()).contains(part)) {
        const int k = part.width() / size.width();
        const bool whole = part.width() % size.width() == 0 && part.height() % size.height() == 0 &&
                           part.height() / size.height() == k;
        image = whole ? BoxReduce(rows, part, k) : ScaleAverage(rows, part, size, CPreparedImage::Options());
    }
    return KeepImage(key, dib, std::move(image));
}

}  // namespace

const QImage& CPreparedImage::Get(const QByteArray& dib, const Options& options)
{
    const QByteArray key = MakeKey(dib, options, QRect(), QSize(), 0);
    if (m_whole && m_whole->key == key)
        return m_whole->image;
    m_whole = FindImage(key);
    if (m_whole)
        return m_whole->image;
    QImage image = FromDib(dib);
    if (!image.isNull()) {
        if (options.keyed) {
            image = image.convertToFormat(QImage::Format_ARGB32);
            const QRgb key = qRgb(GetRValue(options.key), GetGValue(options.key), GetBValue(options.key));
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if ((row[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                        row[x] = 0;
            }
        }
        if (options.tinted)
            Tint(image, options.fore, options.back);
        if (options.flip >= 1 && options.flip <= 3)
            image = image.mirrored(options.flip != 2, options.flip != 1);
        if (image.format() == QImage::Format_ARGB32)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    m_whole = KeepImage(key, dib, std::move(image));
    return m_whole->image;
}

const QImage& CPreparedImage::GetScaled(const QByteArray& dib, const Options& options, const QRect& source,
                                        const QSize& size, bool nearest)
{
    const QByteArray key = MakeKey(dib, options, source, size, nearest ? 2 : 1);
    if (m_scaled && m_scaled->key == key)
        return m_scaled->image;
    m_scaled = FindImage(key);
    if (m_scaled)
        return m_scaled->image;
    // The part is named in the flipped picture: it is read from the stored one's mirror place.
    const LxPackedDib packed(dib);
    QRect stored = source;
    if (const auto layout = packed.Check()) {
        if (options.flip == 1 || options.flip == 3)
            stored.moveLeft(layout->width - source.x() - source.width());
        if (options.flip == 2 || options.flip == 3)
            stored.moveTop(layout->height - source.y() - source.height());
    }
    QImage image;
    std::shared_ptr<const PreparedEntry> base;
    if (const QSize baseSize = BaseSize(stored, size, nearest, options); !baseSize.isEmpty()) {
        base = GetBase(dib, stored, baseSize);
        if (!base->image.isNull())
            image = ScaleAverage(ImageRows(base->image), base->image.rect(), size, options);
    } else {
        image = FromDibScaled(dib, stored, size, nearest, options);
    }
    if (!image.isNull()) {
        if (options.tinted)
            Tint(image, options.fore, options.back);
        if (options.flip >= 1 && options.flip <= 3)
            image = image.mirrored(options.flip != 2, options.flip != 1);
    }
    m_scaled = KeepImage(key, dib, std::move(image), std::move(base));
    return m_scaled->image;
}

const QImage& CPreparedImage::GetPlayed(const QByteArray& metafile, const Options& options, const QSize& size,
                                        const QRect& frame, const QSize& dpi)
{
    // Played images are named apart from the DIB modes by the resolution they were played at.
    QByteArray key = MakeKey(metafile, options, frame, size, kPlayedMode + dpi.width());
    key += QByteArray::number(dpi.height());
    if (m_whole && m_whole->key == key)
        return m_whole->image;
    m_whole = FindImage(key);
    if (m_whole)
        return m_whole->image;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
        image.fill(Qt::transparent);
        {
            LxDC dc = LxDC::ForImage(image, dpi.width(), dpi.height());
            LxMetafile::Play(
                dc, metafile,
                LxRect(frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()));
        }
        if (options.tinted)
            Tint(image, options.fore, options.back);
    }
    m_whole = KeepImage(key, metafile, std::move(image));
    return m_whole->image;
}

bool CPreparedImage::PlayedIsGrey() const
{
    if (!m_whole)
        return false;
    if (const int known = m_whole->grey.load())
        return known == 2;
    const QImage& image = m_whole->image;
    bool grey = true;
    for (int y = 0; grey && y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0, width = image.width(); grey && x < width; ++x)
            grey = qRed(row[x]) == qGreen(row[x]) && qGreen(row[x]) == qBlue(row[x]);
    }
    m_whole->grey.store(grey ? 2 : 1);
    return grey;
}

void CPreparedImage::Clear()
{
    m_whole.reset();
    m_scaled.reset();
}

QImage CPreparedImage::FromDib(const QByteArray& bytes)
{
    const DibRows rows(bytes);
    if (rows.IsNull())
        return QImage();
    QImage image(rows.Width(), rows.Height(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    for (int y = 0; y < rows.Height(); ++y)
        rows.Read(y, 0, rows.Width(), reinterpret_cast<QRgb*>(image.scanLine(y)));
    return image;
}

QImage CPreparedImage::FromDibScaled(const QByteArray& dib, const QRect& source, const QSize& size, bool nearest,
                                     const Options& options)
{
    const DibRows rows(dib);
    if (rows.IsNull() || size.isEmpty() || source.isEmpty() ||
        !QRect(0, 0, rows.Width(), rows.Height()).contains(source) || size.width() > source.width() ||
        size.height() > source.height())
        return QImage();
    return nearest ? ScaleNearest(rows, source, size, options) : ScaleAverage(rows, source, size, options);
}

void CPreparedImage::Tint(QImage& image, COLORREF fore, COLORREF back)
{
    // One lookup table per channel: level v of 255 lies at v / 255 between fore and back.
    std::array<std::array<uchar, 256>, 3> lut{};
    const int f[3] = {GetRValue(fore), GetGValue(fore), GetBValue(fore)};
    const int b[3] = {GetRValue(back), GetGValue(back), GetBValue(back)};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            lut[size_t(c)][size_t(v)] = uchar(std::clamp((f[c] * 255 + (b[c] - f[c]) * v + 127) / 255, 0, 255));
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    if (premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32);
    else if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            row[x] = qRgba(lut[0][size_t(qRed(p))], lut[1][size_t(qGreen(p))], lut[2][size_t(qBlue(p))], qAlpha(p));
        }
    }
    if (premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

namespace {

// The rows IsGrey24 has looked at on this thread.
LxWorkProbe g_greyRows("CPreparedImage.GreyRowsScanned", LxWorkProbe::Scope::Thread);

bool ScanGrey24(const QByteArray& bytes)
{
    const LxPackedDib dib(bytes);
    const auto layout = dib.Check();
    if (!layout || layout->bitCount != 24 || layout->compression != BI_RGB)
        return false;
    for (int y = 0; y < layout->height; ++y) {
        g_greyRows.Add();
        const BYTE* p = dib.StoredRow(*layout, y);
        for (int x = 0; x < layout->width; ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2])
                return false;
    }
    return true;
}

}  // namespace

namespace {

// The last block looked at and its answer. It is held, so that its address names no other block
// while the answer is kept, until the objects showing it let it go (ForgetGrey): a closed
// layout's picture is not kept alive by it.
struct GreyMemo {
    std::mutex lock;
    QByteArray block;
    bool answer = false;
};

GreyMemo& TheGreyMemo()
{
    static GreyMemo memo;
    return memo;
}

}  // namespace

bool CPreparedImage::IsGrey24(const QByteArray& bytes)
{
    GreyMemo& memo = TheGreyMemo();
    {
        std::lock_guard<std::mutex> hold(memo.lock);
        if (!bytes.isEmpty() && bytes.constData() == memo.block.constData() && bytes.size() == memo.block.size())
            return memo.answer;
    }
    // A block changed in place detaches from the memo's first, so a kept address is the same
    // pixels.
    const bool answer = ScanGrey24(bytes);
    std::lock_guard<std::mutex> hold(memo.lock);
    memo.block = bytes;
    memo.answer = answer;
    return answer;
}

void CPreparedImage::ForgetGrey(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    GreyMemo& memo = TheGreyMemo();
    std::lock_guard<std::mutex> hold(memo.lock);
    if (bytes.constData() == memo.block.constData())
        memo.block = QByteArray();
}
