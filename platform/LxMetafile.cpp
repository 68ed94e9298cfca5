/*
 * Walks the record chain of an enhanced or placeable standard metafile, either drawing it through
 * an LxDC or, with no device, checking it and adding up the pixels of its pictures. The static
 * LxMetafile functions build a Player, whose Run reads the header, sets the frame mapping and
 * hands each record to EmfRecord or WmfRecord. Records change the graphics state or the object
 * table, or build a path that goes through the world, page and frame transforms to device pixels.
 * Bitmaps are checked in place by ReadDib and decoded late, at the size shown, and a play of a
 * held QByteArray can share those decodes through a per-thread table. Because check and play run
 * the same record code, a rule added to a record handler binds both.
 */
#include "platform/LxMetafile.h"

#include "platform/LxDC.h"
#include "platform/LxReplaceable.h"
#include "platform/LxWorkProbe.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxTextDraw.h"

#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <variant>
#include <vector>

namespace {

// Enhanced record types.
enum : quint32 {
    // The 16-bit point records 85 to 89 stand in the same order as their 32-bit forms 2 to 6.
    // EmfRecord relies on this to turn one into the other by subtraction, so the two runs must
    // keep matching.
    EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26, EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41, EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47, EMR_LINETO = 54,
    EMR_ARCTO = 55, EMR_SETARCDIRECTION = 57, EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_FLATTENPATH = 65,
    EMR_WIDENPATH = 66, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68, EMR_FILLRGN = 71, EMR_PAINTRGN = 74,
    EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95,
};

// Standard metafile functions.
enum : quint16 {
    META_EOF = 0x0000, META_SAVEDC = 0x001E, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104, META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107,
    META_RESTOREDC = 0x0127, META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142, META_DELETEOBJECT = 0x01F0, META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D, META_SETVIEWPORTEXT = 0x020E, META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211, META_LINETO = 0x0213, META_MOVETO = 0x0214,
    META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412, META_EXCLUDECLIPRECT = 0x0415, META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418, META_RECTANGLE = 0x041B, META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C, META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940, META_EXTTEXTOUT = 0x0A32, META_DIBSTRETCHBLT = 0x0B41, META_STRETCHDIB = 0x0F43,
    META_CREATEPALETTE = 0x00F7, META_CREATEPATTERNBRUSH = 0x01F9, META_CREATEREGION = 0x06FF,
};

// The alignment values overlap: TA_CENTER (6) contains the bit of TA_RIGHT (2), and TA_BASELINE
// (24) the bit of TA_BOTTOM (8). They have to be masked with the larger value and compared whole,
// as Text does; testing a single bit would take centred text for right-aligned text.
constexpr int TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24;
constexpr UINT ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_PDY = 0x2000;
constexpr int AD_CLOCKWISE = 2;
constexpr DWORD BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062, PATCOPY = 0x00F00021, DSTINVERT = 0x00550009;

// Bounded little-endian reads inside one record. A read past the record's end marks the
// record damaged and answers 0; callers check `bad` once they have what they need.
class Reader {
public:
    // Keeps the pointer without copying, so the bytes must outlive the reader. Offsets count from
    // `data`, which is the record's start for enhanced records and the first parameter for
    // standard ones.
    Reader(const uchar* data, qint64 size) : m_data(data), m_size(size) {}
    qint64 Size() const { return m_size; }
    // Subtracts from the size instead of adding to the offset, so a huge offset cannot overflow.
    // With a size of 10 and 4 bytes wanted, offset 6 passes and 7 fails; more bytes than the size
    // make the right side negative and fail for each offset.
    bool Has(qint64 offset, qint64 bytes) const { return offset >= 0 && bytes >= 0 && offset <= m_size - bytes; }
    // `bad` is never cleared, so a handler may read several fields in a row and leave the test to
    // the end. The zeros it gets meanwhile must not lead it into an endless loop or a division.
    template <typename T> T Get(qint64 offset)
    {
        if (!Has(offset, sizeof(T))) {
            bad = true;
            return T(0);
        }
        return qFromLittleEndian<T>(m_data + offset);
    }
    qint32 I32(qint64 o) { return Get<qint32>(o); }
    quint32 U32(qint64 o) { return Get<quint32>(o); }
    qint16 I16(qint64 o) { return Get<qint16>(o); }
    quint16 U16(qint64 o) { return Get<quint16>(o); }
    float F32(qint64 o)
    {
        const quint32 bits = U32(o);
        float f;
        std::memcpy(&f, &bits, 4);
        // Infinities and NaN become 0, since one of them in a world transform would spread to
        // every coordinate mapped through it.
        return std::isfinite(f) ? f : 0.0f;
    }
    // Gives null when the range does not fit. Callers that index the result at once have tested
    // the same range with Has before.
    const uchar* Ptr(qint64 offset, qint64 bytes)
    {
        if (!Has(offset, bytes)) {
            bad = true;
            return nullptr;
        }
        return m_data + offset;
    }
    bool bad = false;

private:
    const uchar* m_data;
    qint64 m_size;
};

// A source rectangle of a picture record: its area, in 64 bits, within the pixel budget.
bool SourceInBudget(const QRectF& source)
{
    const double area = std::abs(source.width()) * std::abs(source.height());
    // The budget is in bytes and a decoded pixel takes 4, hence the division. The area is worked
    // out in doubles, so extreme 32-bit extents cannot overflow, and abs lets mirrored sources
    // with negative sizes count like any other.
    return area <= double(LxMetafile::MaxPixelBytes) / 4.0;
}

// A COLORREF holds red in its lowest byte, then green, then blue: 0x0000FF is red, the reverse of
// Qt's QRgb order.
QColor ToColor(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

LxWorkProbe g_pixelsDecoded("LxMetafile.PixelsDecoded");
LxWorkProbe g_recordsPlayed("LxMetafile.RecordsPlayed");

// One colour of a 16- or 32-bit pixel: where its bits lie and how many values they take.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    quint32 max = 1;
    // Stretches the channel to 0..255 by its own maximum. A 5-bit value of 16 gives 16 * 255 / 31
    // = 131, and 31 gives 255. A channel without a mask reads as 0.
    int Of(quint32 v) const { return mask ? int(((v & mask) >> shift) * 255 / max) : 0; }
};

// Finds the lowest set bit and the largest value of a contiguous mask: 0x03E0 gives a shift of 5
// and a maximum of 31. An empty mask leaves early because the loop needs a set bit to stop at.
Channel MakeChannel(quint32 mask)
{
    Channel c;
    c.mask = mask;
    if (!mask)
        return c;
    while (!((mask >> c.shift) & 1))
        ++c.shift;
    c.max = mask >> c.shift;
    return c;
}

// A device-independent bitmap inside a record: its header and colour table read and its rows
// checked to be there. No pixel is decoded until a part of it is asked for.
struct Dib {
    // Points into the record's bytes and owns nothing, so a Dib must not outlive the metafile data
    // it was read from.
    const uchar* bits = nullptr;
    qint64 stride = 0;
    int width = 0;
    int height = 0;
    // Tells how the rows are stored, not how they are addressed: parts and samples count rows from
    // the top, and DecodeDibPart turns them round when this is set.
    bool bottomUp = true;
    int bitCount = 0;
    Channel channels[3];
    // Filled for 1, 4 and 8 bits per pixel and empty for the deeper formats. It may hold fewer
    // entries than the pixel values can name.
    std::vector<QRgb> table;
    qint64 Pixels() const { return qint64(width) * height; }

    // `row` is the start of a stored row and `x` must lie in 0..width - 1; neither is tested here,
    // as this runs once per sample.
    QRgb Pixel(const uchar* row, int x) const
    {
        switch (bitCount) {
        case 1:
        case 4:
        case 8: {
            const int perByte = 8 / bitCount;
            // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 2 gives
            // shift 8 - 4 * 1 = 4, the high half of byte 1, and x = 3 gives shift 0, its low half.
            const int shift = 8 - bitCount * (x % perByte + 1);
            const size_t index = (row[x / perByte] >> shift) & ((1 << bitCount) - 1);
            // A pixel value beyond a short colour table shows as black instead of reading past the
            // table.
            return index < table.size() ? table[index] : qRgb(0, 0, 0);
        }
        case 16: {
            const quint32 v = qFromLittleEndian<quint16>(row + 2 * x);
            return qRgb(channels[0].Of(v), channels[1].Of(v), channels[2].Of(v));
        }
        case 24: return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        default: {
            const quint32 v = qFromLittleEndian<quint32>(row + 4 * x);
            return qRgb(channels[0].Of(v), channels[1].Of(v), channels[2].Of(v));
        }
        }
    }
};

// The bitmap of a record: header and colour table in `info`, rows in `bits`. Only what fits
// its parts comes back; anything else is no picture.
std::optional<Dib> ReadDib(Reader& r, qint64 infoOffset, qint64 infoSize, qint64 bitsOffset, qint64 bitsSize)
{
    if (!r.Has(infoOffset, infoSize) || !r.Has(bitsOffset, bitsSize) || infoSize < 40)
        return std::nullopt;
    Reader info(r.Ptr(infoOffset, infoSize), infoSize);
    const quint32 headerSize = info.U32(0);
    const qint32 width = info.I32(4), rawHeight = info.I32(8);
    const quint16 bitCount = info.U16(14);
    const quint32 compression = info.U32(16);
    const quint32 clrUsed = info.U32(32);
    if (headerSize < 40 || headerSize > infoSize || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        return std::nullopt;
    // A negative height means the rows are stored top-down. The value is widened before it is
    // negated.
    const qint64 height = rawHeight < 0 ? -qint64(rawHeight) : rawHeight;
    if (width > LxMetafile::MaxPictureSide || height > LxMetafile::MaxPictureSide)
        return std::nullopt;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return std::nullopt;
    // Compression 3 says that the record brings its own colour masks, which has a meaning for 16
    // and 32 bits alone. Apart from that only uncompressed rows are read.
    const bool fields = compression == 3 && (bitCount == 16 || bitCount == 32);
    if (compression != 0 && !fields)
        return std::nullopt;
    // A count of 0 stands for the full table, so 4 bits give 16 entries. Above 8 bits the count in
    // the header is ignored, as no table is needed to decode the pixels.
    qint64 colors = bitCount <= 8 ? (clrUsed ? qint64(clrUsed) : qint64(1) << bitCount) : 0;
    if (colors > 256)
        return std::nullopt;
    // After a plain 40-byte header the three masks take another 12 bytes, pushing the table to
    // offset 52. Longer headers have the masks inside them, at the same offset 40, so nothing is
    // added.
    const qint64 tableOffset = headerSize + (fields && headerSize == 40 ? 12 : 0);
    if (!info.Has(tableOffset, colors * 4))
        return std::nullopt;
    // These are the masks of uncompressed 16-bit pixels, five bits per colour. They are replaced
    // below for 32 bits and by the record's own masks when it has them.
    quint32 masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bitCount == 32)
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (fields) {
        if (!info.Has(40, 12))
            return std::nullopt;
        for (int i = 0; i < 3; ++i)
            masks[i] = info.U32(40 + 4 * i);
    }
    // Rows are padded to whole groups of 4 bytes. At 24 bits a width of 5 is 120 bits, (120 + 31)
    // / 32 = 4 groups, so 16 bytes for 15 bytes of pixels.
    const qint64 stride = ((qint64(bitCount) * width + 31) / 32) * 4;
    // The rows must be present in full, and both their stored size and their decoded size at 4
    // bytes a pixel must keep to the limit. The second test matters for shallow bitmaps: 1-bit
    // rows grow about 32 times when decoded.
    if (stride * height > bitsSize || stride * height > LxMetafile::MaxPixelBytes
        || qint64(width) * height * 4 > LxMetafile::MaxPixelBytes)
        return std::nullopt;
    Dib dib;
    dib.bits = r.Ptr(bitsOffset, bitsSize);
    dib.stride = stride;
    dib.width = width;
    dib.height = int(height);
    dib.bottomUp = rawHeight > 0;
    dib.bitCount = bitCount;
    for (int i = 0; i < 3; ++i)
        dib.channels[i] = MakeChannel(masks[i]);
    dib.table.resize(static_cast<size_t>(colors));
    for (qint64 i = 0; i < colors; ++i) {
        // Not null, since the whole table was tested above. Its entries are stored as blue, green,
        // red and an unused byte.
        const uchar* c = info.Ptr(tableOffset + i * 4, 4);
        dib.table[size_t(i)] = qRgb(c[2], c[1], c[0]);
    }
    return dib;
}

// The part `part` of the bitmap (rows counted from the top) as `size` samples, each the pixel
// at its centre, mirrored as asked: only the samples are read, however large the bitmap.
QImage DecodeDibPart(const Dib& dib, const QRect& part, QSize size, bool mirrorX, bool mirrorY)
{
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    g_pixelsDecoded.Add(qint64(size.width()) * size.height());
    // The source column of each sample is worked out once and reused for all rows.
    std::vector<int> columns(size_t(size.width()));
    for (int i = 0; i < size.width(); ++i) {
        // Takes the middle of each sample's share of the part, in whole numbers. A part 10 wide in
        // 4 samples reads columns 10/8, 30/8, 50/8 and 70/8, that is 1, 3, 6 and 8. With as many
        // samples as pixels, each pixel is read once.
        const int x = part.x() + int((2 * qint64(i) + 1) * part.width() / (2 * qint64(size.width())));
        columns[size_t(mirrorX ? size.width() - 1 - i : i)] = x;
    }
    for (int j = 0; j < size.height(); ++j) {
        const qint64 y = part.y() + (2 * qint64(j) + 1) * part.height() / (2 * qint64(size.height()));
        // In a bottom-up bitmap of height 10 the top row, y = 0, is stored row 9.
        const uchar* row = dib.bits + (dib.bottomUp ? dib.height - 1 - y : y) * dib.stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(mirrorY ? size.height() - 1 - j : j));
        for (int i = 0; i < size.width(); ++i)
            out[i] = dib.Pixel(row, columns[size_t(i)]);
    }
    return image;
}

// What plays decoded, by the bytes, the record, the part, the size and the mirroring. The
// entry holds the bytes, so that their address names no other metafile while it lives; it
// goes when the last holder lets go of it.
struct Decoded {
    // Copying a QByteArray shares its buffer, so this keeps the very address that stands in the
    // table's key in use. If the caller changes its own array later, that one detaches and the
    // shared bytes stay as they were decoded.
    QByteArray source;
    QImage image;
};

// Holds weak references, so the table itself keeps no image alive. `pruneAt` is the number of
// entries at which Samples sweeps out the dead ones.
struct DecodedTable {
    QHash<QByteArray, std::weak_ptr<const Decoded>> entries;
    qsizetype pruneAt = 64;
};

// One table per thread needs no lock; in return, decodes are shared between plays on the same
// thread and not across threads.
thread_local DecodedTable t_decoded;

// Hatch lines on an 8 x 8 pixel cell, drawn as a texture so that every target puts the same
// pixels down.
QImage HatchTexture(int hatch, COLORREF color)
{
    QImage cell(8, 8, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    const QRgb ink = ToColor(color).rgb();
    for (int i = 0; i < 8; ++i) {
        if (hatch == HS_HORIZONTAL || hatch == HS_CROSS)
            cell.setPixel(i, 7, ink);
        if (hatch == HS_VERTICAL || hatch == HS_CROSS)
            cell.setPixel(7, i, ink);
        if (hatch == HS_FDIAGONAL || hatch == HS_DIAGCROSS)
            cell.setPixel(i, i, ink);
        if (hatch == HS_BDIAGONAL || hatch == HS_DIAGCROSS)
            cell.setPixel(7 - i, i, ink);
    }
    return cell;
}

struct PenObj {
    UINT style = PS_SOLID;
    double width = 0;
    COLORREF color = 0;
    // Decides how DevicePen reads the pen: an extended pen states its kind, caps and joins in its
    // style bits, while for a plain pen the width alone decides and caps and joins are round.
    bool extended = false;
    std::vector<double> dashes;  // user style, logical units
};
struct BrushObj {
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    // Stays null while a metafile is only being checked, since Pattern decodes nothing then.
    QImage pattern;
    bool mono = false;  // 1-bit pattern: takes the text and background colours
};
struct FontObj {
    LOGFONTW logFont;
};
struct RegionObj {
    QPainterPath path;  // device units of the metafile
};
PenObj MakePen(UINT style, double width, COLORREF color, bool extended = false)
{
    PenObj pen;
    pen.style = style, pen.width = width, pen.color = color, pen.extended = extended;
    return pen;
}
BrushObj MakeBrush(UINT style, COLORREF color, int hatch = 0, const QImage& pattern = QImage(), bool mono = false)
{
    BrushObj brush;
    brush.style = style, brush.color = color, brush.hatch = hatch, brush.pattern = pattern, brush.mono = mono;
    return brush;
}
using Obj = std::variant<std::monostate, PenObj, BrushObj, FontObj, RegionObj>;

// Everything SaveDC pushes and RestoreDC brings back. Objects are held by value, so saved states
// do not depend on the object table. The path under construction is kept in Player instead and is
// untouched by a restore.
struct State {
    PenObj pen;
    BrushObj brush;
    FontObj font;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int fillMode = ALTERNATE;
    UINT textAlign = 0;
    int arcDirection = 1;
    int mapMode = MM_TEXT;
    QPointF windowOrg, viewportOrg;
    // The extents start at 1 x 1 and may later be set to 0 or to negative values by a record.
    // PageTransform copes with zero, and negative ones flip the axis.
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    // Set when a record gives the viewport an origin or an extent. Until then a standard metafile
    // in a scalable mode uses its bounding box as the viewport.
    bool viewportSet = false;
    QTransform world;
    // Kept in logical units and mapped when it is used, so a change of mapping between a move and
    // a line shifts the line's start as well.
    QPointF position;  // logical
    bool hasClip = false;
    // Held in device pixels, so later changes of the mapping leave an existing clip where it is.
    QPainterPath clip;  // destination device pixels
};

// Runs through one metafile once. A null device makes it a check: the same records are read and
// the same state kept, but nothing is painted and pictures are added to a total instead. The
// bytes, the device and the source array are borrowed and must stay valid for the whole run.
class Player {
public:
    Player(LxDC* dc, QByteArrayView data, const QByteArray* source = nullptr)
        : m_dc(dc), m_data(reinterpret_cast<const uchar*>(data.data())), m_size(data.size()), m_source(source)
    {
    }

    bool Run(const LxRect* dest);
    // The pixels the pictures of the records walked can show (a check's charge).
    qint64 PicturePixels() const { return m_picturePixels; }
    // The decoded images the play used, for its holder.
    std::vector<std::shared_ptr<const void>> TakeDecoded() { return std::move(m_used); }

private:
    // Set up.
    bool ReadEmfHeader();
    bool ReadWmfHeader();
    void SetFrameMapping(const LxRect& dest);
    bool PlayEmf();
    bool PlayWmf();
    bool EmfRecord(quint32 type, Reader& r);
    bool WmfRecord(quint16 function, Reader& r);

    // Mapping.
    QTransform PageTransform() const;
    // Qt applies the left factor first, so a point goes through the world transform, then the
    // window and viewport, then the frame. Swapping factors would change the result as soon as one
    // of them scales or turns.
    QTransform LogicalToDevice() const { return m_s.world * PageTransform() * m_frame; }
    double DeviceScale() const;

    // Objects.
    bool CheckIndex(quint32 index) const { return index < m_objects.size(); }
    bool EmfObjectIndex(quint32 index) const { return index > 0 && index < m_objects.size(); }
    void SelectStock(quint32 stock);
    void SelectObject(size_t index);
    int FreeWmfSlot() const;

    // Drawing.
    bool Drawing() const { return m_dc != nullptr; }
    QPainter& Painter();
    QPen DevicePen() const;
    void FillDevicePath(const QPainterPath& path, const BrushObj& brush);
    void Shape(const QPainterPath& logical, bool fill, bool stroke);
    // `box` 0 or 1: the path is an axis-aligned rectangle or ellipse, drawn as such.
    void ShapeDevice(QPainterPath device, bool fill, bool stroke, int box = -1);
    QBrush DeviceBrush(QPainter& p, const QPainterPath& area, const BrushObj& brush);
    // Rectangle (0), ellipse (1) or rounded rectangle (2) in a logical box.
    void BoxShape(const QRectF& logical, int kind, QSizeF corner = {});
    void Lines(const std::vector<QPointF>& points, bool closed, bool fill, bool bezier);
    void PolyTo(const std::vector<QPointF>& points, bool bezier);
    void LineTo(QPointF p);
    void ArcShape(const QRectF& box, QPointF start, QPointF end, int kind);  // 0 arc, 1 chord, 2 pie, 3 arcto
    void ClipRect(const QRectF& logical, bool exclude);
    void CombineClip(const QPainterPath& devicePath, int mode);
    // A picture record: checked, counted by a check, drawn by a play.
    bool Picture(const QRectF& dest, const Dib& dib, const QRectF& source, DWORD rop);
    void Blit(const QRectF& dest, const Dib* dib, QRectF source, DWORD rop);
    // The samples of a bitmap's part that a play shows, decoded or handed over from another
    // play of the same bytes; null when the page has no room for the decode.
    QImage Samples(const Dib& dib, const QRect& part, QSize size, bool mirrorX, bool mirrorY);
    // A pattern brush's picture: no more of it than the device can show from its origin.
    QImage Pattern(const Dib& dib);
    void Text(QPointF reference, const std::u16string& text, const std::vector<double>& dx, UINT options,
              const QRectF* rect);
    bool SaveDC();
    bool RestoreDC(int which);
    QPainterPath EmfRegion(Reader& r, qint64 offset, qint64 size, bool& ok);
    bool ReadPoints(Reader& r, qint64 offset, qint64 count, bool wide, std::vector<QPointF>& out);

    LxDC* m_dc;
    const uchar* m_data;
    qint64 m_size;
    const QByteArray* m_source;  // the bytes as held, when the play may share its decodes
    // Strong references to the decodes this play made or found. The table holds weak ones, so
    // without these an entry would expire as soon as Samples returned.
    std::vector<std::shared_ptr<const void>> m_used;
    qint64 m_record = 0;  // offset of the record being played
    qint64 m_picturePixels = 0;
    bool m_enhanced = false;
    qint64 m_end = 0;       // end of the record chain
    qint64 m_first = 0;     // first record after the header
    QRectF m_frameUnits;    // the picture's extent in metafile device units
    double m_unitsPerMm = 1;
    QTransform m_frame;     // metafile device units to destination device pixels
    QRectF m_destDevice;
    // Sized once from the header's object count. Records fill and empty the slots and never
    // enlarge the table, so an index beyond it is damage.
    std::vector<Obj> m_objects;
    State m_s;
    std::vector<State> m_saved;
    // Between BEGINPATH and ENDPATH `m_pathOpen` is set and shapes are collected instead of drawn.
    // ENDPATH turns it into `m_pathDone`, the state in which fill, stroke and clip records may use
    // the path, once.
    bool m_pathOpen = false;
    bool m_pathDone = false;
    QPainterPath m_path;    // destination device pixels
    qint64 m_pathPoints = 0; // words recorded into the open path; beyond MaxPoints is damage
};

// The first four bytes choose the format. A play passes `dest`, and it must then have a device,
// because the frame mapping asks it for device coordinates; a check passes null and keeps the
// identity as its frame. False means a bad header or a damaged chain, and a play may have drawn
// the records before the damage by then.
bool Player::Run(const LxRect* dest)
{
    if (m_size < 4)
        return false;
    const quint32 first = qFromLittleEndian<quint32>(m_data);
    if (first == LxMetafile::PlaceableKey) {
        if (!ReadWmfHeader())
            return false;
    } else if (first == EMR_HEADER) {
        m_enhanced = true;
        if (!ReadEmfHeader())
            return false;
    } else {
        return false;
    }
    if (dest)
        SetFrameMapping(*dest);
    return m_enhanced ? PlayEmf() : PlayWmf();
}

// Reads all fields first and tests `r.bad` once, which covers data shorter than the 88 bytes used
// here. The size given in the header bounds the record chain, so bytes after it are ignored. The
// handle count is 16 bits wide, which keeps the object table within 65535 entries.
bool Player::ReadEmfHeader()
{
    Reader r(m_data, m_size);
    const quint32 size = r.U32(4);
    const qint32 fl = r.I32(24), ft = r.I32(28), fr = r.I32(32), fb = r.I32(36);
    const quint32 signature = r.U32(40);
    const quint32 bytes = r.U32(48), records = r.U32(52);
    const quint16 handles = r.U16(56);
    const qint32 devX = r.I32(72), devY = r.I32(76), mmX = r.I32(80), mmY = r.I32(84);
    if (r.bad || size < 88 || size % 4 || size > bytes || bytes > m_size || signature != 0x464D4520)
        return false;
    // A claim beyond the bound is refused before any record is looked at.
    if (records == 0 || records > LxMetafile::MaxRecords || handles == 0)
        return false;
    if (devX <= 0 || devY <= 0 || mmX <= 0 || mmY <= 0)
        return false;
    m_end = bytes;
    m_first = size;
    m_objects.assign(handles, Obj{});
    // The frame is in 0.01 mm; the reference device counts devX pixels in mmX millimetres.
    m_unitsPerMm = double(devX) / mmX;
    // With 1920 pixels in 480 mm there are 4 units per millimetre and 0.04 per hundredth, so a
    // frame edge at 10000 (100 mm) lies at unit 400.
    const double sx = double(devX) / mmX / 100.0, sy = double(devY) / mmY / 100.0;
    m_frameUnits = QRectF(QPointF(fl * sx, ft * sy), QPointF(fr * sx, fb * sy));
    return true;
}

// The offsets count from the start of the placeable header, so those from 22 on fall into the
// standard header behind it. A zero `inch` is refused because it would make the metric modes
// collapse to nothing.
bool Player::ReadWmfHeader()
{
    Reader r(m_data, m_size);
    const qint16 left = r.I16(6), top = r.I16(8), right = r.I16(10), bottom = r.I16(12);
    const quint16 inch = r.U16(14);
    const quint16 type = r.U16(22), headerWords = r.U16(24);
    const quint16 objects = r.U16(32);
    if (r.bad || (type != 1 && type != 2) || headerWords != 9 || inch == 0)
        return false;
    // The standard header was just required to be 9 words, hence 18 bytes. Its own length field is
    // not read, so the chain may run to the end of the data and has to stop at an end record
    // before that.
    m_first = LxMetafile::PlaceableHeaderSize + 18;
    m_end = m_size;
    m_objects.assign(objects, Obj{});
    m_unitsPerMm = inch / 25.4;
    m_frameUnits = QRectF(QPointF(left, top), QPointF(right, bottom));
    return true;
}

// Maps the picture's frame onto the destination rectangle, each axis on its own, so the
// proportions follow the destination. A frame from 100 to 300 shown at pixels 50 to 150 scales by
// 0.5, and unit 200 lands on (200 - 100) * 0.5 + 50 = 100.
void Player::SetFrameMapping(const LxRect& dest)
{
    LxRect d = dest;
    m_dc->LPtoDP(d);
    m_destDevice = QRectF(QPointF(d.left, d.top), QPointF(d.right, d.bottom));
    const QRectF f = m_frameUnits;
    // A frame without width or height is taken as one unit, which avoids dividing by zero.
    const double w = f.width() ? f.width() : 1, h = f.height() ? f.height() : 1;
    m_frame = QTransform::fromTranslate(-f.left(), -f.top())
              * QTransform::fromScale(m_destDevice.width() / w, m_destDevice.height() / h)
              * QTransform::fromTranslate(m_destDevice.left(), m_destDevice.top());
}

QTransform Player::PageTransform() const
{
    const State& s = m_s;
    double sx = 1, sy = 1;
    switch (s.mapMode) {
    case MM_LOMETRIC: sx = m_unitsPerMm / 10, sy = -sx; break;
    case MM_HIMETRIC: sx = m_unitsPerMm / 100, sy = -sx; break;
    case MM_LOENGLISH: sx = m_unitsPerMm * 0.254, sy = -sx; break;
    case MM_HIENGLISH: sx = m_unitsPerMm * 0.0254, sy = -sx; break;
    case MM_TWIPS: sx = m_unitsPerMm * 25.4 / 1440, sy = -sx; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC: {
        QSizeF vp = s.viewportExt;
        QPointF vo = s.viewportOrg;
        // A standard metafile that sets only its window is shown in its bounding box.
        if (!m_enhanced && !s.viewportSet) {
            vp = m_frameUnits.size();
            vo = m_frameUnits.topLeft();
        }
        // A window 1000 wide on a viewport of 200 scales by 0.2. A zero window extent falls back
        // to a scale of 1 instead of dividing by it.
        sx = s.windowExt.width() ? vp.width() / s.windowExt.width() : 1;
        sy = s.windowExt.height() ? vp.height() / s.windowExt.height() : 1;
        if (s.mapMode == MM_ISOTROPIC) {
            // Equal scales on both axes: the smaller size wins, so that the window fits the
            // viewport, and each axis keeps its direction. Scales of 0.2 and -0.5 become 0.2 and
            // -0.2.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx), sy = std::copysign(m, sy);
        }
        return QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) * QTransform::fromScale(sx, sy)
               * QTransform::fromTranslate(vo.x(), vo.y());
    }
    default: break;
    }
    if (!m_enhanced && s.mapMode == MM_TEXT)
        return QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y())
               * QTransform::fromTranslate(s.viewportOrg.x(), s.viewportOrg.y());
    return QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) * QTransform::fromScale(sx, sy)
           * QTransform::fromTranslate(s.viewportOrg.x(), s.viewportOrg.y());
}

// One scale for things without a direction, such as pen widths: the square root of the area
// factor. Scales of 2 and 8 give 4, and a rotation alone leaves it at 1.
double Player::DeviceScale() const
{
    const QTransform t = LogicalToDevice();
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

// Has to be asked for anew for each drawing step, as this is where the metafile's current clip
// reaches the painter. A clip the painter already has is narrowed, so the metafile cannot draw
// outside it.
QPainter& Player::Painter()
{
    QPainter& p = m_dc->DevicePainter();
    // Our clip is in device pixels, as the painter's coordinates are.
    if (m_s.hasClip)
        p.setClipPath(m_s.clip, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    return p;
}

QPen Player::DevicePen() const
{
    const PenObj& pen = m_s.pen;
    const UINT style = pen.style & PS_STYLE_MASK;
    // A plain pen counts as geometric from a width above 1; widths 0 and 1 stay one pixel wide at
    // every scale. The test is on logical units, before scaling.
    const bool geometric = pen.extended ? (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC : pen.width > 1;
    QPen q(ToColor(pen.color));
    // Damaged widths are held to what any page could show.
    q.setWidthF(geometric ? std::round(std::clamp(pen.width * DeviceScale(), 1.0, 1e5)) : 1.0);
    if (geometric) {
        const UINT cap = pen.extended ? pen.style & PS_ENDCAP_MASK : PS_ENDCAP_ROUND;
        const UINT join = pen.extended ? pen.style & PS_JOIN_MASK : PS_JOIN_ROUND;
        q.setCapStyle(cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : cap == PS_ENDCAP_FLAT ? Qt::FlatCap : Qt::RoundCap);
        q.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
    } else {
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
    }
    // Cosmetic dashes are counted in pixels, geometric ones in pen widths.
    switch (style) {
    // Qt measures dashes in pen widths. A cosmetic pen is one pixel wide, so its figures are
    // pixels: here 18 on and 6 off.
    case PS_DASH: q.setDashPattern(geometric ? QList<qreal>{3, 1} : QList<qreal>{18, 6}); break;
    case PS_DOT:
    case PS_ALTERNATE: q.setDashPattern(geometric ? QList<qreal>{1, 1} : QList<qreal>{3, 3}); break;
    case PS_DASHDOT: q.setDashPattern(geometric ? QList<qreal>{3, 1, 1, 1} : QList<qreal>{9, 6, 3, 6}); break;
    case PS_DASHDOTDOT:
        q.setDashPattern(geometric ? QList<qreal>{3, 1, 1, 1, 1, 1} : QList<qreal>{9, 3, 3, 3, 3, 3});
        break;
    case PS_USERSTYLE:
        if (!pen.dashes.empty()) {
            QList<qreal> pattern;
            // The lengths of a user style are logical, as the pen's width is, so dividing one by
            // the other gives Qt's measure: a dash of 30 with a pen of 10 becomes 3. The lower
            // bounds keep a zero width from dividing and a zero length from vanishing.
            const double unit = geometric ? std::max(pen.width, 1e-6) : 1.0;
            for (double d : pen.dashes)
                pattern.append(std::max(d / unit, 0.01));
            // Qt expects pairs of dash and gap, so an odd list gets its last entry again: 5, 2, 3
            // becomes 5, 2, 3, 3.
            if (pattern.size() % 2)
                pattern.append(pattern.back());
            q.setDashPattern(pattern);
        }
        break;
    default: break;
    }
    return q;
}

// Besides building a brush this may paint: a hatch in opaque mode first fills `area` with the
// background colour. It must therefore be called right before the area is filled, on a painter
// that already has the clip.
QBrush Player::DeviceBrush(QPainter& p, const QPainterPath& area, const BrushObj& brush)
{
    QBrush q;
    switch (brush.style) {
    case BS_NULL: return QBrush();
    case BS_HATCHED: {
        if (m_s.bkMode == OPAQUE)
            p.fillPath(area, ToColor(m_s.bkColor));
        // The clamp covers hatch numbers read as negative, which pass the upper-bound test made
        // when the brush was created.
        q = QBrush(HatchTexture(std::clamp(brush.hatch, 0, 5), brush.color));
        break;
    }
    case BS_PATTERN:
    case BS_DIBPATTERNPT: {
        QImage pattern = brush.pattern;
        // The text and background colours are put in here, when the brush is used, because a
        // metafile may change them after it has created or selected the brush. The pattern itself
        // stays as decoded and can be coloured again.
        if (brush.mono && pattern.colorCount() == 0) {
            // 0 bits take the text colour, 1 bits the background colour.
            QImage mapped = pattern.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < mapped.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(mapped.scanLine(y));
                for (int x = 0; x < mapped.width(); ++x)
                    line[x] = qGray(line[x]) < 128 ? ToColor(m_s.textColor).rgb() : ToColor(m_s.bkColor).rgb();
            }
            pattern = mapped;
        }
        q = QBrush(pattern);
        break;
    }
    default: return QBrush(ToColor(brush.color));
    }
    // Vector devices smooth small pattern pictures when they show them: give them the
    // pattern magnified and scaled back, so that each cell stays sharp.
    if (!m_dc->IsImage()) {
        const QImage cell = q.textureImage();
        // The enlarged copy has 64 times the pixels, so the limit of 128 x 128 keeps it within
        // about a million. Bigger patterns are handed over as they are.
        if (qint64(cell.width()) * cell.height() <= 128 * 128) {
            q = QBrush(cell.scaled(cell.size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            q.setTransform(QTransform::fromScale(1.0 / 8, 1.0 / 8));
        }
    }
    return q;
}

void Player::FillDevicePath(const QPainterPath& path, const BrushObj& brush)
{
    if (brush.style == BS_NULL)
        return;
    // The painter is fetched before the brush is made, so that a background painted by DeviceBrush
    // falls under the metafile's clip too.
    QPainter& p = Painter();
    p.fillPath(path, DeviceBrush(p, path, brush));
}

void Player::Shape(const QPainterPath& logical, bool fill, bool stroke)
{
    ShapeDevice(LogicalToDevice().map(logical), fill, stroke);
}

// The common end of all shapes, with `device` already in device pixels. The fill mode applies as
// it stands now, not as it stood when the points were read. While a path is open the shape goes
// into it and nothing is painted, and this comes before the test for a device so that a check
// builds the same path as a play.
void Player::ShapeDevice(QPainterPath device, bool fill, bool stroke, int box)
{
    device.setFillRule(m_s.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    if (m_pathOpen) {
        m_path.addPath(device);
        return;
    }
    if (!Drawing())
        return;
    // One painter call for fill and outline: shapes are most of what a metafile holds.
    QPainter& p = Painter();
    // DeviceBrush may paint a background at this point, which has to lie under the shape drawn
    // below.
    p.setBrush(fill ? DeviceBrush(p, device, m_s.brush) : QBrush());
    p.setPen(stroke && (m_s.pen.style & PS_STYLE_MASK) != PS_NULL ? DevicePen() : QPen(Qt::NoPen));
    if (box == 0)
        p.drawRect(device.boundingRect());
    else if (box == 1)
        p.drawEllipse(device.boundingRect());
    else
        p.drawPath(device);
}

void Player::BoxShape(const QRectF& logical, int kind, QSizeF corner)
{
    const QTransform t = LogicalToDevice();
    QPainterPath path;
    // The shortcut holds for unturned boxes outside a path. With a rotation or shear, or when the
    // outline is to become part of a path, the full box goes through Shape instead.
    if (t.m12() == 0 && t.m21() == 0 && !m_pathOpen) {
        // Boxes leave out their right and bottom pixel, as the platform draws them: the pen
        // runs on the edge pixels inside, and without a pen the fill stops one pixel short.
        const QRectF box = t.mapRect(logical.normalized()).adjusted(0, 0, -1, -1);
        // The record gives the full width and height of the corner's ellipse; half of each is the
        // radius, scaled along its own axis.
        const QSizeF radii(corner.width() * std::abs(t.m11()) / 2, corner.height() * std::abs(t.m22()) / 2);
        // A box of less than one pixel has nothing left after the shortening and is not drawn.
        if (box.width() < 0 || box.height() < 0)
            return;
        kind == 0 ? path.addRect(box) : kind == 1 ? path.addEllipse(box) : path.addRoundedRect(box, radii.width(), radii.height());
        ShapeDevice(path, true, true, kind < 2 ? kind : -1);
        return;
    }
    const QRectF box = logical.normalized();
    kind == 0 ? path.addRect(box) : kind == 1 ? path.addEllipse(box) : path.addRoundedRect(box, corner.width() / 2, corner.height() / 2);
    Shape(path, true, true);
}

// For curves the first point is the start and each further three make one curve. Points left over
// are ignored: of 8 points, 7 give two curves and the last is dropped. The current position is
// neither used nor moved, in contrast to PolyTo.
void Player::Lines(const std::vector<QPointF>& points, bool closed, bool fill, bool bezier)
{
    if (points.empty())
        return;
    QPainterPath path(points[0]);
    if (bezier) {
        for (size_t i = 1; i + 2 < points.size(); i += 3)
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
    } else {
        for (size_t i = 1; i < points.size(); ++i)
            path.lineTo(points[i]);
    }
    if (closed)
        path.closeSubpath();
    Shape(path, fill, true);
}

// Draws from the current position and leaves it at the last point used. The path takes its start
// before the position is changed.
void Player::PolyTo(const std::vector<QPointF>& points, bool bezier)
{
    if (points.empty())
        return;
    QPainterPath path(m_s.position);
    if (bezier) {
        for (size_t i = 0; i + 2 < points.size(); i += 3)
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
        // Only whole groups of three count, so 5 curve points move the position to the third.
        const size_t used = points.size() / 3 * 3;
        if (used)
            m_s.position = points[used - 1];
    } else {
        for (const QPointF& pt : points)
            path.lineTo(pt);
        m_s.position = points.back();
    }
    if (m_pathOpen) {
        // Continues the open figure of the path.
        const QPainterPath device = LogicalToDevice().map(path);
        // A new figure starts only if the path is empty or has ended elsewhere. Otherwise the
        // segments join the running figure, so that a run of line records can later be closed and
        // filled as one outline. The comparison is made in device pixels, the units of `m_path`.
        if (m_path.elementCount() == 0 || m_path.currentPosition() != device.elementAt(0))
            m_path.moveTo(device.elementAt(0));
        for (int i = 1; i < device.elementCount(); ++i) {
            const QPainterPath::Element e = device.elementAt(i);
            // Qt stores a curve as three elements, a curve element and two data elements. They
            // have to be taken together and skipped together, or the data points would turn into
            // lines.
            if (e.type == QPainterPath::CurveToElement && i + 2 < device.elementCount()) {
                m_path.cubicTo(e, device.elementAt(i + 1), device.elementAt(i + 2));
                i += 2;
            } else {
                m_path.lineTo(e);
            }
        }
        return;
    }
    Shape(path, false, true);
}

void Player::LineTo(QPointF p) { PolyTo({p}, false); }

// `start` and `end` need not lie on the ellipse; each gives the direction of a ray from the
// centre. An arc with kind 0 or 1 leaves the current position alone, and kind 3 moves it to the
// arc's end.
void Player::ArcShape(const QRectF& boxIn, QPointF start, QPointF end, int kind)
{
    const QRectF box = boxIn.normalized();
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    const auto angle = [&](QPointF p) {
        // Dividing by the radii turns the ellipse into a circle, which gives the angle Qt's arcTo
        // expects, and y is negated because Qt counts angles upwards. In a box from (0, 0) to (20,
        // 10) the point (20, 5) gives 0 degrees and (10, 0) gives 90.
        return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180.0 / M_PI;
    };
    const double a0 = angle(start), a1 = angle(end);
    double sweep = a1 - a0;
    // Arcs run counter-clockwise as seen on the page unless the direction says otherwise.
    if (m_s.arcDirection == AD_CLOCKWISE) {
        while (sweep >= 0) sweep -= 360;
    } else {
        while (sweep <= 0) sweep += 360;
    }
    QPainterPath path;
    if (kind == 2) {
        path.moveTo(c);
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
    } else if (kind == 3) {
        path.moveTo(m_s.position);
        // arcTo first draws a line from the current position to where the arc begins, which is
        // what this kind asks for. The open arc below uses arcMoveTo to avoid just that line.
        path.arcTo(box, a0, sweep);
        m_s.position = path.currentPosition();
    } else {
        path.arcMoveTo(box, a0);
        path.arcTo(box, a0, sweep);
        if (kind == 1)
            path.closeSubpath();
    }
    Shape(path, kind == 1 || kind == 2, true);
}

void Player::CombineClip(const QPainterPath& device, int mode)
{
    // Without a clip the area to cut from is the destination grown by 100000 pixels on each side:
    // a path needs a finite outline, and this one reaches well past the destination.
    QPainterPath current = m_s.hasClip ? m_s.clip : [&] {
        QPainterPath all;
        all.addRect(m_destDevice.normalized().adjusted(-1e5, -1e5, 1e5, 1e5));
        return all;
    }();
    switch (mode) {
    case RGN_AND: current = current.intersected(device); break;
    case RGN_OR: current = current.united(device); break;
    // Both halves are computed from the old clip before the result is assigned.
    case RGN_XOR: current = current.subtracted(device).united(device.subtracted(current)); break;
    case RGN_DIFF: current = current.subtracted(device); break;
    // Covers RGN_COPY and each unknown mode: the new area replaces the clip.
    default: current = device;
    }
    m_s.clip = current;
    // Set even when the result is empty. An empty clip hides everything drawn, which differs from
    // having no clip.
    m_s.hasClip = true;
}

void Player::ClipRect(const QRectF& logical, bool exclude)
{
    QPainterPath path;
    path.addRect(logical.normalized());
    CombineClip(LogicalToDevice().map(path), exclude ? RGN_DIFF : RGN_AND);
}

// The budget test comes before the split between check and play, so both refuse the same records.
// False marks the record as damaged; a picture that merely shows nothing still gives true.
bool Player::Picture(const QRectF& dest, const Dib& dib, const QRectF& source, DWORD rop)
{
    if (!SourceInBudget(source))
        return false;
    if (!Drawing()) {
        // What a play can decode of the picture at most: the part of it the source takes.
        const QRectF inside = source.normalized() & QRectF(0, 0, dib.width, dib.height);
        if (!inside.isEmpty())
            m_picturePixels += qint64(std::ceil(inside.width())) * qint64(std::ceil(inside.height()));
        return true;
    }
    Blit(dest, &dib, source, rop);
    return true;
}

// Returns exactly `size` samples, already mirrored, or a null image. A decode that another play
// still holds is handed back without being counted against the page; otherwise the page's
// allowance is asked first, and only then are the pixels read.
QImage Player::Samples(const Dib& dib, const QRect& part, QSize size, bool mirrorX, bool mirrorY)
{
    QByteArray key;
    if (m_source) {
        // The raw values serve as the key. The record's offset tells apart the pictures of one
        // metafile, and the part, size and mirroring tell apart the ways one picture is shown.
        // Anything new that changes the decoded pixels has to be added here.
        const qint64 fields[] = {qint64(quintptr(m_source->constData())),
                                 m_source->size(),
                                 m_record,
                                 part.x(),
                                 part.y(),
                                 part.width(),
                                 part.height(),
                                 size.width(),
                                 size.height(),
                                 (mirrorX ? 1 : 0) | (mirrorY ? 2 : 0)};
        key = QByteArray(reinterpret_cast<const char*>(fields), sizeof(fields));
        const auto found = t_decoded.entries.constFind(key);
        if (found != t_decoded.entries.cend()) {
            // An entry whose image has been let go fails to lock. The code then goes on to a fresh
            // decode, whose insert replaces the dead entry.
            if (std::shared_ptr<const Decoded> alive = found->lock()) {
                m_used.push_back(alive);
                return alive->image;
            }
        }
    }
    // The decode is the page's work, counted before it is done.
    if (!m_dc->CountDeviceItems(0, qint64(size.width()) * size.height()))
        return QImage();
    QImage image = DecodeDibPart(dib, part, size, mirrorX, mirrorY);
    // Without a held byte array there is nothing to keep the key's address in use, so the decode
    // is not entered in the table.
    if (!m_source || image.isNull())
        return image;
    auto entry = std::make_shared<Decoded>();
    entry->source = *m_source;
    entry->image = image;
    // Entries of images let go are dropped now and then, so that the table stays in proportion
    // to the images alive.
    if (t_decoded.entries.size() >= t_decoded.pruneAt) {
        t_decoded.entries.removeIf([](const auto& e) { return e.value().expired(); });
        // With 100 images alive the next sweep comes at 200 entries. Doubling spreads the cost of
        // each sweep over many inserts.
        t_decoded.pruneAt = std::max<qsizetype>(64, 2 * t_decoded.entries.size());
    }
    t_decoded.entries.insert(key, entry);
    // Has to happen before `entry` goes out of scope, as the table's reference is weak.
    m_used.push_back(std::move(entry));
    return image;
}

// A check adds the whole bitmap to its total, an upper bound for what a play decodes here, since
// it has no device to ask for a size.
QImage Player::Pattern(const Dib& dib)
{
    if (!Drawing()) {
        m_picturePixels += dib.Pixels();
        return QImage();
    }
    // The pattern repeats from the device's origin one pixel to a pixel: what lies beyond the
    // device's width and height never shows.
    const QSize shown(std::min(dib.width, std::max(1, m_dc->GetDeviceCaps(HORZRES))),
                      std::min(dib.height, std::max(1, m_dc->GetDeviceCaps(VERTRES))));
    return Samples(dib, QRect(QPoint(0, 0), shown), shown, false, false);
}

// With a null `dib` the record is a plain fill. Negative sizes in `dest` or `source` ask for
// mirroring. The picture is cut down twice, first to the part of the source inside the bitmap and
// then to the part visible on the device, before a single pixel is decoded.
void Player::Blit(const QRectF& dest, const Dib* dib, QRectF source, DWORD rop)
{
    if (m_pathOpen || !Drawing())
        return;
    QPainterPath area;
    area.addRect(dest.normalized());
    const QPainterPath device = LogicalToDevice().map(area);
    if (!dib) {
        BrushObj brush;
        // Three operations can be done without a picture: black, white and the current brush. A
        // record with another operation draws nothing.
        if (rop == BLACKNESS)
            brush.color = 0;
        else if (rop == WHITENESS)
            brush.color = 0xFFFFFF;
        else if (rop == PATCOPY)
            brush = m_s.brush;
        else
            return;
        FillDevicePath(device, brush);
        return;
    }
    // Mirroring on both sides cancels out, so only a difference in sign flips the picture.
    const bool mirrorX = (dest.width() < 0) != (source.width() < 0);
    const bool mirrorY = (dest.height() < 0) != (source.height() < 0);
    source = source.normalized();
    // Only the part of the source inside the picture is drawn, into the matching part of the
    // destination: a source reaching far past the picture costs no more than the picture.
    const QRectF inside = source & QRectF(0, 0, dib->width, dib->height);
    if (inside.isEmpty())
        return;
    const QRectF whole = dest.normalized();
    // The source's pixels to logical units, mirrored as the record asks.
    const double sx = whole.width() / source.width(), sy = whole.height() / source.height();
    // For a source from 0 to 10 and a destination from 100 to 120 the scale is 2. Unmirrored, x
    // goes to 100 + 2x; mirrored it goes to 120 - 2x, so column 0 lands on the right edge.
    const QTransform toLogical(mirrorX ? -sx : sx, 0, 0, mirrorY ? -sy : sy,
                               mirrorX ? whole.left() + source.right() * sx : whole.left() - source.left() * sx,
                               mirrorY ? whole.top() + source.bottom() * sy : whole.top() - source.top() * sy);
    const QTransform toDevice = toLogical * LogicalToDevice();
    QPainter& p = Painter();
    // Only the part the device and the clip leave is read, and no more finely than the device
    // shows it.
    QRect part = inside.toAlignedRect() & QRect(0, 0, dib->width, dib->height);
    // The visible part can be traced back exactly when the mapping only moves and scales. A turned
    // or sheared picture is read whole.
    if (toDevice.type() <= QTransform::TxScale && toDevice.isInvertible()) {
        QRectF visible(0, 0, m_dc->GetDeviceCaps(HORZRES), m_dc->GetDeviceCaps(VERTRES));
        if (p.hasClipping())
            visible &= p.clipBoundingRect();
        visible &= toDevice.mapRect(QRectF(part));
        if (visible.isEmpty())
            return;
        // The visible area goes back to source pixels and is rounded outwards, so partly visible
        // pixels at the edge are kept. Zoomed in on one corner, this leaves the pixels of that
        // corner to decode.
        part &= toDevice.inverted().mapRect(visible).toAlignedRect();
        if (part.isEmpty())
            return;
    }
    // The lengths of one source pixel's sides on the device, which also hold under rotation.
    const double across = std::hypot(toDevice.m11(), toDevice.m12()), down = std::hypot(toDevice.m21(), toDevice.m22());
    // A device pixel's worth of rounding in the scales takes no further sample.
    const QSize size(int(std::clamp(std::ceil(part.width() * across - 1e-6), 1.0, double(part.width()))),
                     int(std::clamp(std::ceil(part.height() * down - 1e-6), 1.0, double(part.height()))));
    const QImage picture = Samples(*dib, part, size, mirrorX, mirrorY);
    if (picture.isNull())
        return;
    p.save();
    // Without support for raster operations in the paint engine the picture is drawn as a plain
    // copy, whatever the record asks for.
    if (p.paintEngine() && p.paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
        switch (rop) {
        case SRCAND: p.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
        case SRCPAINT: p.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
        case SRCINVERT: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
        case NOTSRCCOPY: p.setCompositionMode(QPainter::RasterOp_NotSource); break;
        default: break;
        }
    }
    // The metafile's mapping goes in front of whatever transform the painter has, which stays in
    // force. The save and restore around it keep this and the composition mode from reaching later
    // records.
    p.setTransform(LogicalToDevice() * p.transform());
    // mapRect gives an upright rectangle and loses the mirroring, which is why the samples have to
    // come mirrored already.
    p.drawImage(toLogical.mapRect(QRectF(part)), picture);
    p.restore();
}

// Lays the string out in logical units around the origin, then maps the outline and fills it with
// the text colour. `dx` may be empty or shorter than the text. `rect` is used for the opaque
// background and for clipping, as the options ask, and may be null.
void Player::Text(QPointF reference, const std::u16string& text, const std::vector<double>& dx, UINT options,
                  const QRectF* rect)
{
    if (m_pathOpen || !Drawing() || text.empty())
        return;
    LOGFONTW lf = m_s.font.logFont;
    // A font height of 0 leaves the choice to the platform; here it becomes 12 units of character
    // height, as a negative value gives the height without the internal leading.
    if (lf.lfHeight == 0)
        lf.lfHeight = -12;
    // A font taller than 100000 device pixels is not laid out. The height is widened before abs,
    // since the smallest 32-bit value has no positive counterpart.
    if (std::abs(qint64(lf.lfHeight)) * DeviceScale() > 1e5 || lf.lfHeight == INT32_MIN)
        return;
    const LxFont font(lf);
    if (!font.IsValid())
        return;
    const QTransform t = LogicalToDevice();
    if (options & ETO_OPAQUE && rect) {
        QPainterPath box;
        box.addRect(rect->normalized());
        BrushObj bk;
        bk.color = m_s.bkColor;
        FillDevicePath(t.map(box), bk);
    }
    std::vector<WORD> glyphs(text.begin(), text.end());
    std::vector<int> advances(text.size());
    double total = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Advances in the record win. Characters beyond them take the font's own, or 0 if the font
        // cannot give metrics.
        if (i < dx.size()) {
            advances[i] = int(std::lround(dx[i]));
        } else {
            GLYPHMETRICS gm;
            advances[i] = font.GetGlyphOutline(text[i], GGO_METRICS, &gm) == GDI_ERROR ? 0 : gm.gmCellIncX;
        }
        total += advances[i];
    }
    TEXTMETRICW tm;
    font.GetTextMetrics(&tm);
    const bool updateCp = m_s.textAlign & TA_UPDATECP;
    if (updateCp)
        reference = m_s.position;
    double x = 0, y = 0;
    // Masking with 6 gives 0 for left, 2 for right and 6 for centre. A total of 80 starts the run
    // at -80 for right and at -40 for centre.
    const UINT horizontal = m_s.textAlign & TA_CENTER;
    if (horizontal == TA_CENTER)
        x = -total / 2;
    else if (horizontal == TA_RIGHT)
        x = -total;
    // The run is placed by its baseline. Aligned at the top the baseline lies one ascent below the
    // reference, aligned at the bottom one descent above it, and with TA_BASELINE on it.
    const UINT vertical = m_s.textAlign & TA_BASELINE;
    if (vertical == 0)
        y = tm.tmAscent;
    else if (vertical == TA_BOTTOM)
        y = -tm.tmDescent;
    if (updateCp)
        m_s.position = reference + QPointF(horizontal == TA_RIGHT ? -total : total, 0);
    LxGlyphRun run;
    run.glyphs = glyphs.data();
    run.advances = advances.data();
    run.count = int(glyphs.size());
    run.glyphIndices = false;
    // The escapement turns counter-clockwise; the glyphs stay upright whichever way the
    // mapping's y axis runs.
    const int angle = int((3600 - (lf.lfEscapement % 3600)) % 3600);
    const QPainterPath local = LxTextDraw::RunPath(font, run, QPointF(x, y), angle);
    // Only the scaling and turning part applies to the outline. The translation comes from mapping
    // the reference point, so the flip below turns the glyphs about their own origin and does not
    // move the text.
    QTransform linear(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
    // With the y axis pointing up the mapping would draw the glyphs upside down; flipping them
    // beforehand cancels that.
    if (t.m22() < 0 && t.m11() > 0)
        linear = QTransform::fromScale(1, -1) * linear;
    const QPointF origin = t.map(reference);
    QPainterPath device = (linear * QTransform::fromTranslate(origin.x(), origin.y())).map(local);
    QPainter& p = Painter();
    if (options & ETO_CLIPPED && rect) {
        QPainterPath box;
        box.addRect(rect->normalized());
        p.setClipPath(t.map(box), p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    p.fillPath(device, ToColor(m_s.textColor));
}

bool Player::SaveDC()
{
    // Saving deeper than the limit counts as damage, which bounds the memory that a chain of save
    // records can take.
    if (int(m_saved.size()) >= LxMetafile::MaxSaveDepth)
        return false;
    m_saved.push_back(m_s);
    return true;
}

// Negative numbers count back from the latest save and positive ones count from the first. With
// three saved, -1 means the third and 1 the first; 0 is out of range and ignored. The restored
// state and all saved after it are dropped.
bool Player::RestoreDC(int which)
{
    const int depth = int(m_saved.size());
    const int target = which < 0 ? depth + which : which - 1;
    if (target < 0 || target >= depth)
        return true;  // nothing to restore: ignored as the platform does
    m_s = m_saved[size_t(target)];
    m_saved.resize(size_t(target));
    return true;
}

void Player::SelectStock(quint32 stock)
{
    switch (stock) {
    case 0: m_s.brush = MakeBrush(BS_SOLID, 0xFFFFFF); break;
    case 1: m_s.brush = MakeBrush(BS_SOLID, 0xC0C0C0); break;
    case 2: m_s.brush = MakeBrush(BS_SOLID, 0x808080); break;
    case 3: m_s.brush = MakeBrush(BS_SOLID, 0x404040); break;
    case 4: m_s.brush = MakeBrush(BS_SOLID, 0); break;
    case 5: m_s.brush = MakeBrush(BS_NULL, 0); break;
    case 6: m_s.pen = MakePen(PS_SOLID, 0, 0xFFFFFF); break;
    case 7: m_s.pen = MakePen(PS_SOLID, 0, 0); break;
    case 8: m_s.pen = MakePen(PS_NULL, 0, 0); break;
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: m_s.font = FontObj{}; break;
    default: break;
    }
}

// Copies the object into the state, so a later delete or reuse of the slot does not change what is
// selected. An empty slot selects nothing. A region takes the place of the current clip. The
// caller has to check the index.
void Player::SelectObject(size_t index)
{
    const Obj& o = m_objects[index];
    if (const auto* pen = std::get_if<PenObj>(&o))
        m_s.pen = *pen;
    else if (const auto* brush = std::get_if<BrushObj>(&o))
        m_s.brush = *brush;
    else if (const auto* font = std::get_if<FontObj>(&o))
        m_s.font = *font;
    else if (const auto* region = std::get_if<RegionObj>(&o))
        CombineClip(m_frame.map(region->path), RGN_COPY);
}

// Create records of standard metafiles carry no index; the new object takes the lowest free slot,
// and later records count on that. After slot 1 of three is deleted, the next object becomes
// number 1 again.
int Player::FreeWmfSlot() const
{
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (std::holds_alternative<std::monostate>(m_objects[i]))
            return int(i);
    }
    return -1;
}

// Reads pairs of 32-bit or 16-bit coordinates. The count is tested before it sizes anything, so a
// false count cannot cause a large allocation.
bool Player::ReadPoints(Reader& r, qint64 offset, qint64 count, bool wide, std::vector<QPointF>& out)
{
    const qint64 size = wide ? 8 : 4;
    if (count < 0 || count > LxMetafile::MaxPoints || !r.Has(offset, count * size))
        return false;
    out.resize(size_t(count));
    for (qint64 i = 0; i < count; ++i) {
        const qint64 o = offset + i * size;
        out[size_t(i)] = wide ? QPointF(r.I32(o), r.I32(o + 4)) : QPointF(r.I16(o), r.I16(o + 2));
    }
    return true;
}

// Reads a region as a list of rectangles: a header with its own size first and the count at byte
// 8, then 16 bytes for each rectangle. `size` is the length the record claims, and it must hold
// all of them. An earlier failed read in the same record makes this fail as well.
QPainterPath Player::EmfRegion(Reader& r, qint64 offset, qint64 size, bool& ok)
{
    QPainterPath path;
    const quint32 headerSize = r.U32(offset), count = r.U32(offset + 8);
    if (r.bad || headerSize < 32 || headerSize > size || count > quint32(LxMetafile::MaxPoints)
        || qint64(headerSize) + qint64(count) * 16 > size || !r.Has(offset, size)) {
        ok = false;
        return path;
    }
    for (quint32 i = 0; i < count; ++i) {
        const qint64 o = offset + headerSize + qint64(i) * 16;
        path.addRect(QRectF(QPointF(r.I32(o), r.I32(o + 4)), QPointF(r.I32(o + 8), r.I32(o + 12))).normalized());
    }
    // Overlapping rectangles stay filled under the winding rule; the default rule would punch
    // holes where two of them meet.
    path.setFillRule(Qt::WindingFill);
    ok = !r.bad;
    return path;
}

// Succeeds only on reaching an end record; a chain that just runs out is damaged. Since a size of
// at least 8 is required, each round moves forward.
bool Player::PlayEmf()
{
    qint64 offset = m_first;
    // Starts at 1 because the header, already read, counts as a record.
    qint64 records = 1;
    while (offset < m_end) {
        if (m_end - offset < 8)
            return false;
        const quint32 type = qFromLittleEndian<quint32>(m_data + offset);
        const quint32 size = qFromLittleEndian<quint32>(m_data + offset + 4);
        // Sizes include the 8 bytes of type and size and are whole groups of 4 bytes. The size is
        // compared with what remains, so the sum of offset and size is never formed with a size
        // too large.
        if (size < 8 || size % 4 || size > m_end - offset || ++records > LxMetafile::MaxRecords)
            return false;
        if (type == EMR_EOF)
            return true;
        if (type == EMR_HEADER)
            return false;
        Reader r(m_data + offset, size);
        // An open path grows by at most a point per word of the records that add to it.
        if (m_pathOpen)
            m_pathPoints += size / 4;
        m_record = offset;
        g_recordsPlayed.Add();
        // A handler may return true after reading past its record, so `bad` is looked at here for
        // all of them.
        if (!EmfRecord(type, r) || r.bad || m_pathPoints > LxMetafile::MaxPoints)
            return false;
        offset += size;
    }
    return false;
}

// Offsets count from the record's first byte, so the parameters begin at 8. False means damage and
// ends the run, while values that are merely odd, such as an unknown mapping mode, are passed
// over. Handlers update the state in a check as well, because later records may depend on it.
bool Player::EmfRecord(quint32 type, Reader& r)
{
    const auto point = [&](qint64 o) { return QPointF(r.I32(o), r.I32(o + 4)); };
    const auto rect = [&](qint64 o) { return QRectF(point(o), point(o + 8)); };
    switch (type) {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: {
        const bool wide = type < EMR_POLYBEZIER16;
        // Turns a 16-bit type into its 32-bit twin: 86 - 85 + 2 = 3, the polygon.
        const quint32 kind = wide ? type : type - EMR_POLYBEZIER16 + EMR_POLYBEZIER;
        std::vector<QPointF> pts;
        if (!ReadPoints(r, 28, r.U32(24), wide, pts))
            return false;
        if (kind == EMR_POLYBEZIERTO || kind == EMR_POLYLINETO)
            PolyTo(pts, kind == EMR_POLYBEZIERTO);
        else
            Lines(pts, kind == EMR_POLYGON, kind == EMR_POLYGON, kind == EMR_POLYBEZIER);
        return true;
    }
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16: {
        const bool wide = type == EMR_POLYPOLYLINE || type == EMR_POLYPOLYGON;
        const bool polygon = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
        const quint32 polys = r.U32(24), total = r.U32(28);
        if (polys > LxMetafile::MaxPolygons || total > LxMetafile::MaxPoints || !r.Has(32, qint64(polys) * 4))
            return false;
        std::vector<QPointF> pts;
        if (!ReadPoints(r, 32 + qint64(polys) * 4, total, wide, pts))
            return false;
        QPainterPath path;
        qint64 at = 0;
        for (quint32 i = 0; i < polys; ++i) {
            const quint32 n = r.U32(32 + qint64(i) * 4);
            // The counts of the single figures must fit into the total whose points were read;
            // without this test the loop below would run past them.
            if (n > total - at)
                return false;
            for (quint32 k = 0; k < n; ++k)
                k ? path.lineTo(pts[size_t(at + k)]) : path.moveTo(pts[size_t(at + k)]);
            if (polygon && n)
                path.closeSubpath();
            at += n;
        }
        Shape(path, polygon, true);
        return true;
    }
    case EMR_SETWINDOWEXTEX: m_s.windowExt = QSizeF(r.I32(8), r.I32(12)); return true;
    case EMR_SETWINDOWORGEX: m_s.windowOrg = point(8); return true;
    case EMR_SETVIEWPORTEXTEX: m_s.viewportExt = QSizeF(r.I32(8), r.I32(12)); m_s.viewportSet = true; return true;
    case EMR_SETVIEWPORTORGEX: m_s.viewportOrg = point(8); m_s.viewportSet = true; return true;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
        const qint32 xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
        // A zero divisor leaves the extent as it is. Otherwise 1000 scaled by 1 over 2 becomes
        // 500, in doubles and without rounding.
        if (!xd || !yd)
            return true;
        QSizeF& ext = type == EMR_SCALEWINDOWEXTEX ? m_s.windowExt : m_s.viewportExt;
        ext = QSizeF(ext.width() * xn / xd, ext.height() * yn / yd);
        return true;
    }
    case EMR_SETMAPMODE: {
        const quint32 mode = r.U32(8);
        if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC)
            m_s.mapMode = int(mode);
        return true;
    }
    case EMR_SETBKMODE: m_s.bkMode = int(r.U32(8)); return true;
    case EMR_SETPOLYFILLMODE: m_s.fillMode = int(r.U32(8)); return true;
    case EMR_SETROP2: m_s.rop2 = int(r.U32(8)); return true;
    case EMR_SETTEXTALIGN: m_s.textAlign = r.U32(8); return true;
    case EMR_SETTEXTCOLOR: m_s.textColor = r.U32(8) & 0xFFFFFF; return true;
    case EMR_SETBKCOLOR: m_s.bkColor = r.U32(8) & 0xFFFFFF; return true;
    case EMR_SETARCDIRECTION: m_s.arcDirection = int(r.U32(8)); return true;
    case EMR_MOVETOEX:
        m_s.position = point(8);
        // In an open path a move starts a new figure, mapped at once because the path is kept in
        // device pixels.
        if (m_pathOpen)
            m_path.moveTo(LogicalToDevice().map(m_s.position));
        return true;
    case EMR_LINETO: LineTo(point(8)); return true;
    case EMR_RECTANGLE: case EMR_ELLIPSE: BoxShape(rect(8), type == EMR_RECTANGLE ? 0 : 1); return true;
    case EMR_ROUNDRECT: BoxShape(rect(8), 2, QSizeF(std::abs(double(r.I32(24))), std::abs(double(r.I32(28))))); return true;
    case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_ARCTO:
        ArcShape(rect(8), point(24), point(32),
                 type == EMR_ARC ? 0 : type == EMR_CHORD ? 1 : type == EMR_PIE ? 2 : 3);
        return true;
    case EMR_ANGLEARC: {
        const QPointF c = point(8);
        const double radius = r.U32(16), start = r.F32(20), sweep = r.F32(24);
        if (radius > 1e9)
            return false;
        QPainterPath path(m_s.position);
        const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
        // Draws a line from the current position to the start of the arc and then the arc. The
        // clamp to ten turns bounds the number of curve pieces that a record can produce.
        path.arcTo(box, start, std::clamp(sweep, -3600.0, 3600.0));
        m_s.position = path.currentPosition();
        Shape(path, false, true);
        return true;
    }
    case EMR_SAVEDC: return SaveDC();
    case EMR_RESTOREDC: return RestoreDC(r.I32(8));
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
        const QTransform x(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
        // Setting the transform is treated as mode 4 of the modify record, which replaces the old
        // one.
        const quint32 mode = type == EMR_SETWORLDTRANSFORM ? 4 : r.U32(32);
        if (mode == 1)
            m_s.world = QTransform();
        else if (mode == 2)
            m_s.world = x * m_s.world;
        else if (mode == 3)
            m_s.world = m_s.world * x;
        else if (mode == 4)
            m_s.world = x;
        return true;
    }
    case EMR_SELECTOBJECT: {
        const quint32 index = r.U32(8);
        // The top bit marks a stock object, which has no slot in the table: 0x80000005 selects
        // stock object 5, the null brush.
        if (index & 0x80000000u)
            SelectStock(index & 0x7FFFFFFFu);
        else if (!EmfObjectIndex(index))
            return false;
        else
            SelectObject(index);
        return true;
    }
    case EMR_DELETEOBJECT: {
        const quint32 index = r.U32(8);
        // Deleting a stock object does nothing.
        if (index & 0x80000000u)
            return true;
        if (!EmfObjectIndex(index))
            return false;
        m_objects[index] = std::monostate{};
        return true;
    }
    case EMR_CREATEPEN: {
        const quint32 index = r.U32(8);
        if (!EmfObjectIndex(index))
            return false;
        // The width is stored as a point whose y, at byte 20, is skipped; the colour follows at
        // 24.
        m_objects[index] = MakePen(r.U32(12), double(r.I32(16)), r.U32(24) & 0xFFFFFF);
        return true;
    }
    case EMR_EXTCREATEPEN: {
        const quint32 index = r.U32(8);
        const quint32 entries = r.U32(48);
        if (!EmfObjectIndex(index) || entries > 16 || !r.Has(52, qint64(entries) * 4))
            return false;
        PenObj pen = MakePen(r.U32(28), double(r.U32(32)), r.U32(40) & 0xFFFFFF, true);
        for (quint32 i = 0; i < entries; ++i)
            pen.dashes.push_back(r.U32(52 + 4 * qint64(i)));
        m_objects[index] = pen;
        return true;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        const quint32 index = r.U32(8);
        if (!EmfObjectIndex(index))
            return false;
        BrushObj brush = MakeBrush(r.U32(12), r.U32(16) & 0xFFFFFF, int(r.U32(20)));
        // Styles that this record cannot describe fully, and hatches beyond the last one, fall
        // back to a solid brush in the given colour.
        if (brush.style != BS_SOLID && brush.style != BS_NULL && brush.style != BS_HATCHED)
            brush.style = BS_SOLID;
        if (brush.style == BS_HATCHED && brush.hatch > int(HS_DIAGCROSS))
            brush.style = BS_SOLID;
        m_objects[index] = brush;
        return true;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
        const quint32 index = r.U32(8);
        if (!EmfObjectIndex(index))
            return false;
        const auto dib = ReadDib(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28));
        if (!dib)
            return false;
        BrushObj brush{BS_DIBPATTERNPT, 0, 0, Pattern(*dib), type == EMR_CREATEMONOBRUSH};
        m_objects[index] = brush;
        return true;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        const quint32 index = r.U32(8);
        // The 92 bytes cover numbers, flags and face name, so the pointer used below cannot be
        // null.
        if (!EmfObjectIndex(index) || !r.Has(12, 92))
            return false;
        FontObj f;
        LOGFONTW& lf = f.logFont;
        lf.lfHeight = r.I32(12), lf.lfWidth = r.I32(16), lf.lfEscapement = r.I32(20);
        lf.lfOrientation = r.I32(24), lf.lfWeight = r.I32(28);
        const uchar* b = r.Ptr(32, 8);
        lf.lfItalic = b[0], lf.lfUnderline = b[1], lf.lfStrikeOut = b[2], lf.lfCharSet = b[3];
        lf.lfOutPrecision = b[4], lf.lfClipPrecision = b[5], lf.lfQuality = b[6], lf.lfPitchAndFamily = b[7];
        for (int i = 0; i < LF_FACESIZE; ++i)
            lf.lfFaceName[i] = r.U16(40 + 2 * i);
        // Ends the name even if the record fills all of its characters.
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        m_objects[index] = f;
        return true;
    }
    case EMR_INTERSECTCLIPRECT: ClipRect(rect(8), false); return true;
    case EMR_EXCLUDECLIPRECT: ClipRect(rect(8), true); return true;
    case EMR_OFFSETCLIPRGN: {
        if (m_s.hasClip) {
            const QTransform t = LogicalToDevice();
            // The offset is a distance, so the mapped origin is taken off again; otherwise the
            // translation of the mapping would be added to the clip too.
            const QPointF d = t.map(point(8)) - t.map(QPointF(0, 0));
            m_s.clip.translate(d);
        }
        return true;
    }
    case EMR_EXTSELECTCLIPRGN: {
        const quint32 bytes = r.U32(8), mode = r.U32(12);
        if (bytes == 0) {
            // Copying an absent region takes the clip away. With other modes an absent region
            // changes nothing.
            if (mode == RGN_COPY)
                m_s.hasClip = false;
            return true;
        }
        bool ok = true;
        const QPainterPath region = EmfRegion(r, 16, bytes, ok);
        if (!ok)
            return false;
        CombineClip(m_frame.map(region), int(mode));
        return true;
    }
    case EMR_FILLRGN:
    case EMR_PAINTRGN: {
        const quint32 bytes = r.U32(24);
        const bool fill = type == EMR_FILLRGN;
        const quint32 brushIndex = fill ? r.U32(28) : 0;
        if (fill && !(brushIndex & 0x80000000u) && !EmfObjectIndex(brushIndex))
            return false;
        bool ok = true;
        // A fill record names its brush at byte 28, which pushes the region to 32; a paint record
        // uses the selected brush and has the region at 28.
        const QPainterPath region = EmfRegion(r, fill ? 32 : 28, bytes, ok);
        if (!ok)
            return false;
        if (!Drawing() || m_pathOpen)
            return true;
        BrushObj brush = m_s.brush;
        if (fill) {
            if (brushIndex & 0x80000000u) {
                // SelectStock puts its brush into the state, so the selected brush is set aside
                // and put back after the copy.
                const BrushObj saved = m_s.brush;
                SelectStock(brushIndex & 0x7FFFFFFFu);
                brush = m_s.brush;
                m_s.brush = saved;
            } else if (const auto* b = std::get_if<BrushObj>(&m_objects[brushIndex])) {
                brush = *b;
            }
        }
        // Region coordinates are metafile device units, so they pass through the frame mapping but
        // neither the world nor the page transform.
        FillDevicePath(m_frame.map(region), brush);
        return true;
    }
    case EMR_BEGINPATH:
        m_pathOpen = true, m_pathDone = false, m_path = QPainterPath(), m_pathPoints = 0;
        return true;
    case EMR_ENDPATH: m_pathOpen = false, m_pathDone = true; return true;
    case EMR_ABORTPATH: m_pathOpen = false, m_pathDone = false, m_path = QPainterPath(); return true;
    case EMR_CLOSEFIGURE: if (m_pathOpen) m_path.closeSubpath(); return true;
    case EMR_FLATTENPATH: case EMR_WIDENPATH: return true;
    case EMR_FILLPATH: case EMR_STROKEPATH: case EMR_STROKEANDFILLPATH: case EMR_SELECTCLIPPATH: {
        if (!m_pathDone)
            return true;
        // The path is taken out of the player before use, so it serves one record; a second fill
        // finds no finished path and does nothing. It is in device pixels already and must not be
        // mapped again.
        QPainterPath path = m_path;
        path.setFillRule(m_s.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        m_pathDone = false, m_path = QPainterPath();
        if (type == EMR_SELECTCLIPPATH) {
            CombineClip(path, int(r.U32(8)));
            return true;
        }
        if (!Drawing())
            return true;
        if (type != EMR_STROKEPATH)
            FillDevicePath(path, m_s.brush);
        if (type != EMR_FILLPATH && (m_s.pen.style & PS_STYLE_MASK) != PS_NULL)
            Painter().strokePath(path, DevicePen());
        return true;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
        const QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
        const DWORD rop = r.U32(40);
        // Length of the fixed fields, which end 8 bytes later in the stretching form, where the
        // size of the source follows.
        const qint64 tail = type == EMR_STRETCHBLT ? 108 : 100;
        if (r.Size() < tail)
            return false;
        const quint32 offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
        if (cbBmi == 0) {
            Blit(dest, nullptr, {}, rop);
            return true;
        }
        const auto dib = ReadDib(r, offBmi, cbBmi, offBits, cbBits);
        if (!dib)
            return false;
        // The plain copy has no source size of its own and takes that of the destination.
        const QSizeF src = type == EMR_STRETCHBLT ? QSizeF(r.I32(100), r.I32(104)) : dest.size();
        return Picture(dest, *dib, QRectF(QPointF(r.I32(44), r.I32(48)), src), rop);
    }
    case EMR_STRETCHDIBITS: {
        if (r.Size() < 80)
            return false;
        const auto dib = ReadDib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60));
        if (!dib)
            return false;
        const QRectF dest(r.I32(8 + 16), r.I32(12 + 16), r.I32(72), r.I32(76));
        // The source's y counts from the bottom row of a bottom-up picture.
        const qint64 ySrc = r.I32(36), cySrc = r.I32(44);
        // For a bottom-up bitmap of height 100, a source 30 high at y = 10 begins at row 100 - 10
        // - 30 = 60 from the top.
        const qint64 top = dib->bottomUp ? dib->height - ySrc - cySrc : ySrc;
        return Picture(dest, *dib, QRectF(r.I32(32), double(top), r.I32(40), double(cySrc)), r.U32(68));
    }
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA: {
        const QPointF reference = point(36);
        const quint32 chars = r.U32(44), offString = r.U32(48), options = r.U32(52), offDx = r.U32(72);
        const bool wide = type == EMR_EXTTEXTOUTW;
        if (chars > 65536 || !r.Has(offString, qint64(chars) * (wide ? 2 : 1)))
            return false;
        std::u16string text(chars, u'\0');
        for (quint32 i = 0; i < chars; ++i)
            text[i] = wide ? char16_t(r.U16(offString + 2 * qint64(i))) : char16_t(r.Ptr(offString + i, 1)[0]);
        std::vector<double> dx;
        // With ETO_PDY each character has a pair of distances, 8 bytes in all, of which the
        // horizontal one is read.
        const qint64 step = options & ETO_PDY ? 8 : 4;
        if (offDx && chars) {
            if (!r.Has(offDx, qint64(chars) * step))
                return false;
            for (quint32 i = 0; i < chars; ++i)
                dx.push_back(r.I32(offDx + qint64(i) * step));
        }
        const QRectF box = rect(56);
        Text(reference, text, dx, options, &box);
        return true;
    }
    default:
        // Comments (the extension's records among them) and records we do not draw.
        return true;
    }
}

// Sizes count 16-bit words and include the 6 bytes of size and function, so 3 is the smallest. As
// in the enhanced chain, success takes an end record.
bool Player::PlayWmf()
{
    qint64 offset = m_first;
    qint64 records = 0;
    while (m_end - offset >= 6) {
        const quint32 words = qFromLittleEndian<quint32>(m_data + offset);
        const quint16 function = qFromLittleEndian<quint16>(m_data + offset + 4);
        if (words < 3 || qint64(words) * 2 > m_end - offset || ++records > LxMetafile::MaxRecords)
            return false;
        if (function == META_EOF)
            return true;
        // The reader starts behind those 6 bytes, so the offsets in WmfRecord are those of the
        // parameters.
        Reader r(m_data + offset + 6, qint64(words) * 2 - 6);
        if (m_pathOpen)
            m_pathPoints += words / 2;
        m_record = offset;
        g_recordsPlayed.Add();
        if (!WmfRecord(function, r) || r.bad || m_pathPoints > LxMetafile::MaxPoints)
            return false;
        offset += qint64(words) * 2;
    }
    return false;
}

// `s16(i)` reads the i-th 16-bit parameter, and `rect` and `point` take such an index, not a byte
// offset. Extents, scales and corner sizes are stored with y before x as well.
bool Player::WmfRecord(quint16 function, Reader& r)
{
    const auto s16 = [&](int i) { return double(r.I16(2 * qint64(i))); };
    // Rectangles and points are stored last coordinate first.
    const auto rect = [&](int i) { return QRectF(QPointF(s16(i + 3), s16(i + 2)), QPointF(s16(i + 1), s16(i))); };
    const auto point = [&](int i) { return QPointF(s16(i + 1), s16(i)); };
    // Puts an object into the lowest free slot. A full table means that the metafile creates more
    // objects than its header announced, which counts as damage.
    const auto newObject = [&](Obj o) {
        const int slot = FreeWmfSlot();
        if (slot < 0)
            return false;
        m_objects[size_t(slot)] = std::move(o);
        return true;
    };
    switch (function) {
    case META_SETMAPMODE: {
        const int mode = r.U16(0);
        if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC)
            m_s.mapMode = mode;
        return true;
    }
    case META_SETBKMODE: m_s.bkMode = r.U16(0); return true;
    case META_SETROP2: m_s.rop2 = r.U16(0); return true;
    case META_SETPOLYFILLMODE: m_s.fillMode = r.U16(0); return true;
    case META_SETSTRETCHBLTMODE: return true;
    case META_SETTEXTALIGN: m_s.textAlign = r.U16(0); return true;
    case META_SETTEXTCOLOR: m_s.textColor = r.U32(0) & 0xFFFFFF; return true;
    case META_SETBKCOLOR: m_s.bkColor = r.U32(0) & 0xFFFFFF; return true;
    case META_SETWINDOWORG: m_s.windowOrg = point(0); return true;
    case META_SETWINDOWEXT: m_s.windowExt = QSizeF(s16(1), s16(0)); return true;
    case META_SETVIEWPORTORG: m_s.viewportOrg = point(0); m_s.viewportSet = true; return true;
    case META_SETVIEWPORTEXT: m_s.viewportExt = QSizeF(s16(1), s16(0)); m_s.viewportSet = true; return true;
    case META_OFFSETWINDOWORG: m_s.windowOrg += point(0); return true;
    case META_OFFSETVIEWPORTORG: m_s.viewportOrg += point(0); return true;
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT: {
        const double yd = s16(0), yn = s16(1), xd = s16(2), xn = s16(3);
        if (!xd || !yd)
            return true;
        QSizeF& ext = function == META_SCALEWINDOWEXT ? m_s.windowExt : m_s.viewportExt;
        ext = QSizeF(ext.width() * xn / xd, ext.height() * yn / yd);
        return true;
    }
    case META_MOVETO: m_s.position = point(0); return true;
    case META_LINETO: LineTo(point(0)); return true;
    case META_POLYGON:
    case META_POLYLINE: {
        std::vector<QPointF> pts;
        if (!ReadPoints(r, 2, r.I16(0), false, pts))
            return false;
        Lines(pts, function == META_POLYGON, function == META_POLYGON, false);
        return true;
    }
    case META_POLYPOLYGON: {
        const qint64 polys = r.U16(0);
        if (polys > LxMetafile::MaxPolygons || !r.Has(2, polys * 2))
            return false;
        qint64 total = 0;
        // The sum is kept in 64 bits and held to the limit by ReadPoints, which reads all figures'
        // points in one go.
        for (qint64 i = 0; i < polys; ++i)
            total += r.U16(2 + 2 * i);
        std::vector<QPointF> pts;
        if (!ReadPoints(r, 2 + polys * 2, total, false, pts))
            return false;
        QPainterPath path;
        qint64 at = 0;
        for (qint64 i = 0; i < polys; ++i) {
            const qint64 n = r.U16(2 + 2 * i);
            for (qint64 k = 0; k < n; ++k)
                k ? path.lineTo(pts[size_t(at + k)]) : path.moveTo(pts[size_t(at + k)]);
            if (n)
                path.closeSubpath();
            at += n;
        }
        Shape(path, true, true);
        return true;
    }
    case META_RECTANGLE: case META_ELLIPSE: BoxShape(rect(0), function == META_RECTANGLE ? 0 : 1); return true;
    // Words 0 and 1 hold the corner's height and width, so the box starts at word 2.
    case META_ROUNDRECT: BoxShape(rect(2), 2, QSizeF(std::abs(s16(1)), std::abs(s16(0)))); return true;
    case META_ARC: case META_PIE: case META_CHORD:
        // Stored backwards: the end point first, then the start point, then the box.
        ArcShape(rect(4), point(2), point(0), function == META_ARC ? 0 : function == META_CHORD ? 1 : 2);
        return true;
    case META_SAVEDC: return SaveDC();
    case META_RESTOREDC: return RestoreDC(r.I16(0));
    case META_SELECTOBJECT:
    case META_DELETEOBJECT: {
        const quint16 index = r.U16(0);
        if (!CheckIndex(index))
            return false;
        if (function == META_SELECTOBJECT)
            SelectObject(index);
        else
            m_objects[index] = std::monostate{};
        return true;
    }
    case META_CREATEPENINDIRECT:
        return newObject(MakePen(r.U16(0), double(r.I16(2)), r.U32(6) & 0xFFFFFF));
    case META_CREATEBRUSHINDIRECT: {
        BrushObj brush = MakeBrush(r.U16(0), r.U32(2) & 0xFFFFFF, r.U16(6));
        if (brush.style != BS_SOLID && brush.style != BS_NULL && brush.style != BS_HATCHED)
            brush.style = BS_SOLID;
        if (brush.style == BS_HATCHED && brush.hatch > int(HS_DIAGCROSS))
            brush.style = BS_SOLID;
        return newObject(brush);
    }
    case META_CREATEFONTINDIRECT: {
        FontObj f;
        LOGFONTW& lf = f.logFont;
        lf.lfHeight = r.I16(0), lf.lfWidth = r.I16(2), lf.lfEscapement = r.I16(4), lf.lfOrientation = r.I16(6);
        lf.lfWeight = r.I16(8);
        const uchar* b = r.Ptr(10, 8);
        if (!b)
            return false;
        lf.lfItalic = b[0], lf.lfUnderline = b[1], lf.lfStrikeOut = b[2], lf.lfCharSet = b[3];
        lf.lfQuality = b[6], lf.lfPitchAndFamily = b[7];
        // The face name may be cut short by the end of the record, so each character is tested on
        // its own.
        for (int i = 0; i < LF_FACESIZE - 1 && r.Has(18 + i, 1); ++i) {
            const uchar c = r.Ptr(18 + i, 1)[0];
            if (!c)
                break;
            lf.lfFaceName[i] = c;
        }
        return newObject(f);
    }
    case META_DIBCREATEPATTERNBRUSH: {
        // A packed picture follows: header, colour table, rows.
        const qint64 size = r.Size() - 4;
        const qint64 header = r.U32(4);
        const quint16 bits = r.U16(4 + 14);
        const quint32 used = r.U32(4 + 32);
        // A packed picture does not say where its rows begin; that follows from the header and the
        // table. With 8 bits and no count given, 40 + 256 * 4 = 1064 bytes come before them.
        const qint64 colors = bits <= 8 ? (used ? used : qint64(1) << bits) : 0;
        const qint64 info = header + colors * 4;
        if (r.bad || header < 40 || info > size || colors > 256)
            return false;
        const auto dib = ReadDib(r, 4, info, 4 + info, size - info);
        if (!dib)
            return false;
        return newObject(MakeBrush(BS_DIBPATTERNPT, 0, 0, Pattern(*dib), false));
    }
    case META_CREATEPALETTE:
    case META_CREATEPATTERNBRUSH:
    case META_CREATEREGION:
        // Kept as empty objects so that later indices stay where the metafile counts them.
        return newObject(RegionObj{});
    case META_INTERSECTCLIPRECT: ClipRect(rect(0), false); return true;
    case META_EXCLUDECLIPRECT: ClipRect(rect(0), true); return true;
    case META_TEXTOUT: {
        const qint64 count = r.I16(0);
        // Text of odd length is padded to a whole word: 5 characters from byte 2 end at 7, and the
        // reference point starts at 8, y first.
        if (count < 0 || !r.Has(2, count + 4 + (count & 1)))
            return false;
        std::u16string text;
        for (qint64 i = 0; i < count; ++i)
            text.push_back(char16_t(r.Ptr(2 + i, 1)[0]));
        const qint64 at = 2 + count + (count & 1);
        Text(QPointF(r.I16(at + 2), r.I16(at)), text, {}, 0, nullptr);
        return true;
    }
    case META_EXTTEXTOUT: {
        const QPointF reference(r.I16(2), r.I16(0));
        const qint64 count = r.I16(4);
        const UINT options = r.U16(6);
        qint64 at = 8;
        QRectF box;
        // The rectangle is in the record only with one of these options; without it the text
        // starts 8 bytes earlier.
        if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
            box = QRectF(QPointF(r.I16(8), r.I16(10)), QPointF(r.I16(12), r.I16(14)));
            at += 8;
        }
        if (count < 0 || !r.Has(at, count))
            return false;
        std::u16string text;
        for (qint64 i = 0; i < count; ++i)
            text.push_back(char16_t(r.Ptr(at + i, 1)[0]));
        at += count + (count & 1);
        std::vector<double> dx;
        // The distances are optional here. If the record ends before them, Text falls back to the
        // font's own advances.
        if (r.Has(at, count * 2))
            for (qint64 i = 0; i < count; ++i)
                dx.push_back(r.I16(at + 2 * i));
        Text(reference, text, dx, options, (options & (ETO_OPAQUE | ETO_CLIPPED)) ? &box : nullptr);
        return true;
    }
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT:
    case META_STRETCHDIB: {
        const DWORD rop = r.U32(0);
        // Parameter words after the operation; the forms without a picture carry one more.
        const int words = function == META_DIBBITBLT ? 6 : function == META_DIBSTRETCHBLT ? 8 : 9;
        const qint64 pictureAt = 4 + 2 * qint64(words);
        // The plain copy has its picture at byte 4 + 2 * 6 = 16, so a record with at most 18 bytes
        // of parameters has none. STRETCHDIB is left out of the test, as it has no form without a
        // picture.
        const bool noPicture = function != META_STRETCHDIB && r.Size() <= pictureAt + 2;
        QRectF dest, source;
        if (function == META_DIBBITBLT) {
            // In the form without a picture an extra word stands between the source and the
            // destination, which moves the latter by one.
            const int o = noPicture ? 5 : 4;
            const double h = s16(o), w = s16(o + 1);
            dest = QRectF(s16(o + 3), s16(o + 2), w, h);
            source = QRectF(s16(3), s16(2), w, h);
        } else {
            // STRETCHDIB has one more word after the operation, so its source starts at word 3
            // instead of 2.
            const int o = function == META_STRETCHDIB ? 3 : 2;
            const int d = o + 4 + (noPicture ? 1 : 0);
            source = QRectF(s16(o + 3), s16(o + 2), s16(o + 1), s16(o));
            dest = QRectF(s16(d + 3), s16(d + 2), s16(d + 1), s16(d));
        }
        if (noPicture) {
            Blit(dest, nullptr, {}, rop);
            return true;
        }
        const qint64 size = r.Size() - pictureAt;
        const qint64 header = r.U32(pictureAt);
        const quint16 bits = r.U16(pictureAt + 14);
        const quint32 used = r.U32(pictureAt + 32);
        const qint64 colors = bits <= 8 ? (used ? used : qint64(1) << bits) : 0;
        // Finds where the rows start, as for the pattern brush, with 12 more bytes when colour
        // masks follow a 40-byte header.
        const qint64 info = header + colors * 4 + (r.U32(pictureAt + 16) == 3 && header == 40 ? 12 : 0);
        if (r.bad || header < 40 || colors > 256 || info > size)
            return false;
        const auto dib = ReadDib(r, pictureAt, info, pictureAt + info, size - info);
        if (!dib)
            return false;
        // The source's y counts from the bottom row here; at height 100 a source 30 high at 10
        // moves to 60 from the top.
        if (function == META_STRETCHDIB && dib->bottomUp)
            source.moveTop(dib->height - source.top() - source.height());
        return Picture(dest, *dib, source, rop);
    }
    default:
        return true;
    }
}

}  // namespace

// Looks at the first bytes and nothing more, so a kind other than None does not mean that the
// header or the records are sound. The enhanced type alone is a common number, hence the second
// test for the signature at byte 40.
int LxMetafile::KindOf(QByteArrayView data)
{
    if (data.size() < 4)
        return None;
    const quint32 first = qFromLittleEndian<quint32>(data.data());
    if (first == PlaceableKey)
        return Placeable;
    if (first == EMR_HEADER && data.size() >= 44 && std::memcmp(data.data() + 40, " EMF", 4) == 0)
        return Enhanced;
    return None;
}

LxMetafile::Charge LxMetafile::SetCharge(Charge charge)
{
    return LxReplaceable<Charge, LxMetafile>::Replace(std::move(charge));
}

// Walks the metafile with no device, through the same handlers as a play. The charge function is
// asked last, for the whole pixel total, and can refuse the metafile; it is not called when there
// are no pictures, and with no function set a sound chain passes.
bool LxMetafile::CheckChain(QByteArrayView data)
{
    if (KindOf(data) == None)
        return false;
    Player walker(nullptr, data);
    if (!walker.Run(nullptr))
        return false;
    const Charge& charge = LxReplaceable<Charge, LxMetafile>::Get();
    return walker.PicturePixels() == 0 || !charge || charge(walker.PicturePixels());
}

// The units depend on the kind: a placeable frame is in its own units with their number per inch,
// an enhanced one in 0.01 mm. For the latter `unitsPerInch` is left untouched, and `frame` is
// written on success only.
bool LxMetafile::GetFrame(QByteArrayView data, QRectF& frame, int* unitsPerInch)
{
    Reader r(reinterpret_cast<const uchar*>(data.data()), data.size());
    switch (KindOf(data)) {
    case Placeable: {
        const QRectF box(QPointF(r.I16(6), r.I16(8)), QPointF(r.I16(10), r.I16(12)));
        const quint16 inch = r.U16(14);
        if (r.bad || inch == 0)
            return false;
        frame = box;
        if (unitsPerInch)
            *unitsPerInch = inch;
        return true;
    }
    case Enhanced: {
        const QRectF box(QPointF(r.I32(24), r.I32(28)), QPointF(r.I32(32), r.I32(36)));
        if (r.bad)
            return false;
        frame = box;
        return true;
    }
    default: return false;
    }
}

// With a bare view nothing can hold the bytes, so the decodes of this play are not shared. False
// can come after part of the picture has been drawn.
bool LxMetafile::Play(LxDC& dc, QByteArrayView data, const LxRect& dest)
{
    if (KindOf(data) == None)
        return false;
    Player player(&dc, data);
    return player.Run(&dest);
}

// Takes the array itself because cached decodes keep a share of its bytes. As long as `decodes`
// holds the images, another play of the same bytes at the same sizes finds them in the table.
bool LxMetafile::Play(LxDC& dc, const QByteArray& data, const LxRect& dest, Decodes& decodes)
{
    if (KindOf(data) == None) {
        decodes.Clear();
        return false;
    }
    Player player(&dc, data, &data);
    const bool complete = player.Run(&dest);
    // Handed over even if the play broke off, as what was decoded up to then can serve the next
    // one.
    decodes.Keep(player.TakeDecoded());
    return complete;
}
