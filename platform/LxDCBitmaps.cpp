// Bitmap transfers of LxDC: blits with raster operations, masked two-pass drawing, images and
// translucent fills.
#include "platform/LxDC.h"

#include "platform/LxBitmap.h"
#include "platform/LxColor.h"
#include "platform/LxDCShared.h"
#include "platform/LxWorkProbe.h"

#include <QGlyphRun>
#include <QHashFunctions>
#include <QPagedPaintDevice>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace LxDCShared::Steps;

namespace {

// Opaque fills of device paths met more than once (a view repainting its texts, a page of
// the same labels) keep their painted pixels: a premultiplied image of the path in its colour,
// painted by the same rasterizer with the path moved by whole pixels, so that putting it over
// the destination gives exactly the pixels of filling the path there. A path is kept the
// second time it is filled, so that paths seen once cost only their key.
namespace lxdcfillcache {

// What a fill is known by: colour, fill rule, smoothing and every element of the path.
struct FillKey {
    const QPainterPath& path;
    QRgb rgb;
    int mode;
};

// A path kept, with the key it was kept under.
struct Painted {
    std::vector<QPainterPath::Element> elements;
    QRgb rgb = 0;
    int mode = 0;
    QImage image;
    QPoint at;
};

struct Store {
    std::unordered_map<size_t, Painted> painted;
    std::unordered_set<size_t> seen;
    qsizetype bytes = 0;
};

constexpr qsizetype MaxBytes = qsizetype(48) << 20;
constexpr size_t MaxSeen = 1 << 16;
constexpr int Margin = 2;

Store& store()
{
    thread_local Store s;
    return s;
}

size_t HashOf(const FillKey& k)
{
    size_t h = 1469598103934665603ULL;
    const auto mix = [&h](quint64 bits) { h = (h ^ bits) * 1099511628211ULL; };
    mix(k.rgb);
    mix(quint64(k.mode));
    const int n = k.path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = k.path.elementAt(i);
        mix(std::bit_cast<quint64>(e.x) ^ (quint64(e.type) << 62));
        mix(std::bit_cast<quint64>(e.y));
    }
    return h;
}

bool SameFill(const Painted& p, const FillKey& k)
{
    if (p.rgb != k.rgb || p.mode != k.mode || p.elements.size() != size_t(k.path.elementCount()))
        return false;
    for (size_t i = 0; i < p.elements.size(); ++i) {
        const QPainterPath::Element& e = k.path.elementAt(int(i));
        const QPainterPath::Element& f = p.elements[i];
        // Bit for bit: the pixels kept are those of these very coordinates.
        if (e.type != f.type || std::bit_cast<quint64>(e.x) != std::bit_cast<quint64>(f.x) ||
            std::bit_cast<quint64>(e.y) != std::bit_cast<quint64>(f.y))
            return false;
    }
    return true;
}

bool FillFromStore(QPainter& painter, const QImage& target, const QPainterPath& device, const QColor& color,
                   bool antialias)
{
    // Only where both ways blend alike (an opaque colour over a premultiplied or opaque
    // image, device pixels as painter units) and the whole path lies well inside the image,
    // at positive coordinates, so that the device's edges cut nothing and rounding to the
    // rasterizer's grid moves with whole pixels.
    if (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QRectF bounds = device.controlPointRect();
    if (bounds.isEmpty() || bounds.left() < Margin || bounds.top() < Margin ||
        bounds.right() > target.width() - Margin || bounds.bottom() > target.height() - Margin)
        return false;
    Store& s = store();
    const FillKey key{device, color.rgba(), int(device.fillRule()) + (antialias ? 2 : 0)};
    const size_t hash = HashOf(key);
    auto found = s.painted.find(hash);
    if (found != s.painted.end() && !SameFill(found->second, key))
        return false;
    if (found == s.painted.end()) {
        if (s.seen.insert(hash).second) {
            if (s.seen.size() > MaxSeen)
                s.seen.clear();
            return false;
        }
        const QPoint at(int(std::floor(bounds.left())) - Margin, int(std::floor(bounds.top())) - Margin);
        const QSize size(int(std::ceil(bounds.right())) - at.x() + Margin,
                         int(std::ceil(bounds.bottom())) - at.y() + Margin);
        Painted kept;
        kept.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        if (kept.image.isNull())
            return false;
        kept.image.fill(Qt::transparent);
        {
            QPainter p(&kept.image);
            p.setRenderHint(QPainter::Antialiasing, antialias);
            p.setPen(Qt::NoPen);
            p.translate(-at.x(), -at.y());
            p.fillPath(device, color);
        }
        kept.at = at;
        kept.rgb = key.rgb;
        kept.mode = key.mode;
        kept.elements.reserve(size_t(device.elementCount()));
        for (int i = 0; i < device.elementCount(); ++i)
            kept.elements.push_back(device.elementAt(i));
        if (s.bytes + kept.image.sizeInBytes() > MaxBytes) {
            s.painted.clear();
            s.bytes = 0;
        }
        s.bytes += kept.image.sizeInBytes();
        found = s.painted.emplace(hash, std::move(kept)).first;
    }
    painter.drawImage(found->second.at, found->second.image);
    return true;
}

}  // namespace lxdcfillcache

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

// An opaque picture of only black and white pixels as one bit a pixel (index 0 black, 1
// white), which a PDF writer stores as a one-bit grey image: the same pixels in a 24th of the
// data to compress. Any other picture comes back null.
QImage BlackAndWhite(const QImage& image)
{
    const QImage::Format f = image.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return {};
    const bool opaqueFormat = f == QImage::Format_RGB32;
    const int w = image.width(), h = image.height();
    QImage mono(w, h, QImage::Format_Mono);
    if (mono.isNull())
        return {};
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < h; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = mono.scanLine(y);
        std::fill(out, out + (w + 7) / 8, uchar(0));
        for (int x = 0; x < w; ++x) {
            const QRgb p = opaqueFormat ? (in[x] | 0xFF000000u) : in[x];
            if (p == 0xFFFFFFFFu)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
            else if (p != 0xFF000000u)
                return {};
        }
    }
    return mono;
}

// A vector device's blit pictures kept for drawing again: a few parts of a few sources (the
// pieces of some frame designs), each small; a larger picture is rarely drawn twice alike.
constexpr size_t kKeptPictures = 32;
constexpr qint64 kKeptPicturePixels = qint64(1) << 16;
// Pictures the blits have made from their sources (a part cut, coloured, turned, shrunk). A
// vector device is given the same picture for a part drawn again in the same way, on any of its
// pages, and writes it once.
LxWorkProbe g_picturesPrepared("LxDC.PicturesPrepared");
// A vector device's images kept for drawing again: a page background or pattern, drawn anew
// alike on every label of a print, is one image of at most a label's size.
constexpr qint64 kKeptDrawnBytes = qint64(64) << 20;
// The bytes of the images a vector device hashed to find one it was given before.
LxWorkProbe g_drawnBytesHashed("LxDC.DrawnBytesHashed");

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bitmaps

void LxDC::DrawDeviceImage(const QRect& dest, const QImage& image, bool smooth, QPainter::CompositionMode mode)
{
    if (dest.isEmpty() || image.isNull() || !IsValid())
        return;
    PutDevicePicture(dest, DevicePicture(dest, image, smooth), mode);
}

QImage LxDC::DevicePicture(const QRect& dest, const QImage& image, bool smooth) const
{
    if (dest.size() == image.size()) {
        // Printed bands are mostly black ink on white paper.
        const QImage mono = m_paged ? BlackAndWhite(image) : QImage();
        return mono.isNull() ? image : mono;
    }
    if (dest.width() < image.width() || dest.height() < image.height()) {
        // Shrinking happens here, with averaging in the halftone mode and by dropping pixels
        // otherwise, so that every device shows the same pixels.
        return image.scaled(dest.size(), Qt::IgnoreAspectRatio,
                            smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    }
    return image;
}

void LxDC::PutDevicePicture(const QRect& dest, const QImage& picture, QPainter::CompositionMode mode)
{
    ApplyClip();
    m_painter.setCompositionMode(mode);
    if (dest.size() == picture.size()) {
        m_painter.drawImage(dest.topLeft(), picture);
        return;
    }
    // Enlarging is the device's: it repeats pixels.
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter.drawImage(QRectF(dest), picture, QRectF(picture.rect()));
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
            return LxDCShared::TwoColourTexture(part, ToRgb(m_maskColor), std::nullopt);
        part = LxBitmap::Colorize(part, m_s.textColor, m_s.bkColor);
    } else {
        part = part.convertToFormat(QImage::Format_RGB32);
        if (m_masked)
            return part;
    }
    if (rop2 == R2_COPYPEN || (UsesRasterOps() && LxDCShared::RasterMode(rop2)))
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
        if (!ResolvePatternFill(rop, fill) || !Charge(kCallSteps + VisiblePixels(dest) / kFilledPixelsPerStep))
            return false;
        PaintFill(fill, &dest, nullptr, nullptr);
        return true;
    }
    // The whole source rectangle is read and converted, whatever of it shows.
    const QRect read = sourceRect & source.rect();
    const qint64 readPixels = read.isEmpty() ? 0 : qint64(read.width()) * read.height();
    if (!Charge(PictureSteps(source, readPixels, dest, true, dest.size() != sourceRect.size())))
        return false;
    if (dest.isEmpty() || sourceRect.isEmpty() || source.isNull())
        return true;
    if (qint64(sourceRect.width()) * sourceRect.height() > (qint64(1) << 28))
        return false;
    const int op = m_masked ? R2_COPYPEN : *rop2;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (UsesRasterOps() && !m_masked)
        mode = LxDCShared::RasterMode(op).value_or(QPainter::CompositionMode_SourceOver);
    // The part read is the size of the source rectangle. The halftone mode averages when it
    // shrinks; enlarging repeats pixels in every mode.
    const bool smooth =
        m_s.stretchMode == HALFTONE && (dest.width() < sourceRect.width() || dest.height() < sourceRect.height());
    // A vector device writes each new picture it is given into the document: a part drawn
    // again the same way (the tiles of a page of frames, a frame on every label) is given
    // the picture made the first time.
    PreparedPicture made{source.cacheKey(), sourceRect, dest.size(), op,      m_s.textColor, m_s.bkColor,
                         m_maskColor,       m_masked,   mirrorX,     mirrorY, smooth,        QImage()};
    if (!m_image) {
        for (const PreparedPicture& kept : m_prepared) {
            if (kept.SameAs(made)) {
                PutDevicePicture(dest, kept.picture, mode);
                return true;
            }
        }
    }
    bool skip = false;
    QImage part = PrepareSource(source, sourceRect, op, skip);
    g_picturesPrepared.Add();
    if (skip || part.isNull())
        return true;
    if (mirrorX || mirrorY)
        part = part.mirrored(mirrorX, mirrorY);
    if (m_image) {
        DrawDeviceImage(dest, part, smooth, mode);
        return true;
    }
    made.picture = DevicePicture(dest, part, smooth);
    PutDevicePicture(dest, made.picture, mode);
    if (qint64(made.picture.width()) * made.picture.height() <= kKeptPicturePixels) {
        if (m_prepared.size() >= kKeptPictures)
            m_prepared.pop_front();
        m_prepared.push_back(std::move(made));
    }
    return true;
}

bool LxDC::PreparedPicture::SameAs(const PreparedPicture& other) const
{
    return source == other.source && part == other.part && size == other.size && op == other.op && text == other.text &&
           back == other.back && mask == other.mask && masked == other.masked && mirrorX == other.mirrorX &&
           mirrorY == other.mirrorY && smooth == other.smooth;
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
    if (!Charge(PictureSteps(source, qint64(sw) * sh, dest, true, dest.size() != QSize(sw, sh))))
        return false;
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
    if (!draw || !IsValid() || Stopped())
        return;
    const COLORREF text = m_s.textColor, bk = m_s.bkColor;
    const int rop = m_s.rop2;
    if (UsesRasterOps()) {
        SetTextColor(RGB(0, 0, 0));
        SetBkColor(LxDCShared::White);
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
    if (!IsValid() || Stopped())
        return;
    const COLORREF text = m_s.textColor, bk = m_s.bkColor;
    if (UsesRasterOps()) {
        SetTextColor(RGB(0, 0, 0));
        SetBkColor(LxDCShared::White);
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
    // A rectangle that runs right to left or bottom to top on the device mirrors the picture.
    const bool mirrorX = b.x() < a.x(), mirrorY = b.y() < a.y();
    // An image target samples what shows; a vector device takes the source part, and a
    // mirrored one is copied first.
    const QRect part = source & image.rect();
    const qint64 sourcePixels = part.isEmpty() ? 0 : qint64(part.width()) * part.height();
    const QRectF inside = d & QRectF(-1, -1, m_deviceSize.width() + 2.0, m_deviceSize.height() + 2.0);
    if (!Charge(PictureSteps(image, sourcePixels, inside.toAlignedRect(), mirrorX || mirrorY, true)) || d.isEmpty())
        return;
    ApplyClip();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    if (!m_image) {
        // A vector device writes the image it is given (a part is copied first) into the
        // document once for each new image.
        const QImage shown = mirrorX || mirrorY       ? image.copy(source).mirrored(mirrorX, mirrorY)
                             : source != image.rect() ? image.copy(source)
                                                      : image;
        m_painter.drawImage(d, SameAsDrawn(shown));
    } else if (mirrorX || mirrorY) {
        m_painter.drawImage(d, image.copy(source).mirrored(mirrorX, mirrorY));
    } else {
        m_painter.drawImage(d, image, QRectF(source));
    }
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

// An image of the same pixels as one this vector device was given before is given as that one,
// so that the document holds it once: a page's background drawn anew on each label of a print
// is written once, not once a label.
const QImage& LxDC::SameAsDrawn(const QImage& image)
{
    const qint64 bytes = image.sizeInBytes();
    if (bytes > kKeptDrawnBytes)
        return image;
    // The same image drawn by many objects is known by its key: its pixels are hashed once.
    const qint64 key = image.cacheKey();
    if (const auto known = m_drawnKeys.find(key); known != m_drawnKeys.end())
        return *known->second;
    g_drawnBytesHashed.Add(bytes);
    const size_t hash = qHashBits(image.constBits(), size_t(bytes));
    for (DrawnImage& kept : m_drawn)
        if (kept.hash == hash && kept.image == image) {
            kept.keys.push_back(key);
            m_drawnKeys.emplace(key, &kept.image);
            return kept.image;
        }
    while (!m_drawn.empty() && m_drawnBytes + bytes > kKeptDrawnBytes) {
        m_drawnBytes -= m_drawn.front().image.sizeInBytes();
        for (const qint64 gone : m_drawn.front().keys)
            m_drawnKeys.erase(gone);
        m_drawn.pop_front();
    }
    m_drawnBytes += bytes;
    // A deque keeps its elements in place as it grows at the back and shrinks at the front.
    m_drawn.push_back({hash, image, {key}});
    m_drawnKeys.emplace(key, &m_drawn.back().image);
    return m_drawn.back().image;
}

void LxDC::FillAlpha(const QPainterPath& path, COLORREF color, int alpha, bool antialias)
{
    if (!IsValid() || Stopped())
        return;
    ApplyClip();
    QColor c = LxColor::ToQColor(color);
    c.setAlpha(std::clamp(alpha, 0, 255));
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QPainterPath device = DeviceFillPath(path);
    const QRectF inside =
        device.controlPointRect() & QRectF(-1, -1, m_deviceSize.width() + 2.0, m_deviceSize.height() + 2.0);
    if (!Charge(kCallSteps + FillSteps(MeasureFigure(device), inside.toAlignedRect(), antialias)))
        return;
    if (c.alpha() == 255 && m_image && m_deviceToPaint.isIdentity() &&
        lxdcfillcache::FillFromStore(m_painter, *m_image, device, c, antialias))
        return;
    m_painter.setRenderHint(QPainter::Antialiasing, antialias);
    m_painter.fillPath(device, c);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

void LxDC::DrawGlyphRun(const QGlyphRun& run, const QTransform& frame, COLORREF color)
{
    if (!IsValid() || !Charge(kCallSteps + kGlyphSteps * run.glyphIndexes().size()))
        return;
    UpdateClip();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Only what differs from the last run is set: every change makes a vector device write the
    // whole state again. The next drawing of another kind gives the painter back (ApplyClip).
    const QTransform transform = frame * LogicalTransform() * m_deviceToPaint;
    if (m_painter.worldTransform() != transform)
        m_painter.setTransform(transform);
    // A pen is made to be compared: the painter holds the last run's, in its colour.
    if (const QColor c = LxColor::ToQColor(color); !m_textState || m_painter.pen().color() != c)
        m_painter.setPen(c);
    if (!m_painter.testRenderHint(QPainter::TextAntialiasing))
        m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_textState = true;
    m_painter.drawGlyphRun(QPointF(0, 0), run);
}

QTransform LxDC::DeviceTransform() const
{
    return LogicalTransform() * m_deviceToPaint;
}

bool LxDC::BeginSpans(COLORREF color, SpanSink& sink) const
{
    if (!m_image || !IsValid() || !m_deviceToPaint.isIdentity() ||
        (m_image->format() != QImage::Format_RGB32 && m_image->format() != QImage::Format_ARGB32_Premultiplied))
        return false;
    // Once stopped the rows are taken and dropped: the caller has nothing else to draw.
    sink.m_work = m_work.get();
    Charge(kCallSteps);
    // The rows the painter draws into: the same buffer, never a detached copy.
    sink.m_bits = const_cast<uchar*>(m_image->constBits());
    sink.m_bytesPerLine = m_image->bytesPerLine();
    sink.m_clip.clear();
    const QRegion clip = EffectiveClip().intersected(m_image->rect());
    for (const QRect& r : clip)
        sink.m_clip.push_back(r);
    sink.m_bounds = clip.boundingRect();
    sink.m_rgb = LxColor::ToQRgb(color) | 0xFF000000u;
    return true;
}

void LxDC::SpanSink::Fill(int y, int x, int length) const
{
    if (!m_work->Take(1))
        return;
    if (y < m_bounds.top() || y > m_bounds.bottom() || x > m_bounds.right() || x + length <= m_bounds.left())
        return;
    auto* row = reinterpret_cast<QRgb*>(m_bits + y * m_bytesPerLine);
    for (const QRect& r : m_clip) {
        if (y < r.top() || y > r.bottom())
            continue;
        const int from = std::max(x, r.left()), to = std::min(x + length, r.right() + 1);
        if (from < to)
            std::fill(row + from, row + to, m_rgb);
    }
}

QPainterPath LxDC::DeviceFillPath(const QPainterPath& logical) const
{
    QPainterPath path = LogicalTransform().map(logical);
    // A vector device painted in a fine grid of the device pixel (a PDF written at a multiple
    // of the printer's resolution) gets its points on that grid: whole numbers are written
    // short, which keeps text outlines small and quick to compress, and no point moves by
    // more than an eighth of a pixel.
    constexpr double MinSnapScale = 4;
    const double sx = m_deviceToPaint.m11(), sy = m_deviceToPaint.m22();
    if (!m_paged || m_deviceToPaint.type() != QTransform::TxScale || sx < MinSnapScale || sy < MinSnapScale)
        return path;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        path.setElementPositionAt(i, std::round(e.x * sx) / sx, std::round(e.y * sy) / sy);
    }
    return path;
}

void LxDC::StrokeAlpha(const QPainterPath& path, COLORREF color, int alpha, double deviceWidth, bool antialias)
{
    if (!IsValid() || Stopped())
        return;
    ApplyClip();
    QColor c = LxColor::ToQColor(color);
    c.setAlpha(std::clamp(alpha, 0, 255));
    QPen pen(c, std::max(0.0, deviceWidth));
    pen.setCapStyle(Qt::FlatCap);
    const QPainterPath device = LogicalTransform().map(path);
    const Figure figure = MeasureFigure(device);
    if (!Charge(kCallSteps + figure.vertices * kVertexSteps + figure.walked / kThinPixelsPerStep))
        return;
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setRenderHint(QPainter::Antialiasing, antialias);
    m_painter.strokePath(device, pen);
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
    m_paintClipKnown = false;
    // A page that stopped takes nothing more: what the caller paints falls outside the clip.
    if (!Charge(kCallSteps))
        m_painter.setClipRect(QRect());
    return m_painter;
}
