// How a picture enters and leaves the image object other than through files and documents:
// the clipboard and drag and drop, a data-source column merged record by record, the
// return-address picture, and the picture record of the oldest layout format.
#include "graphics/BitmapObj.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include "platform/DibHelpers.h"
#include "layout/GeometryHelpers.h"
#include "layout/LxMergeField.h"
#include "layout/LxMergeLink.h"
#include "layout/drawing/HandleGeometry.h"
#include "layout/files/LxPictureBudget.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxMetafile.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/PathHelpers.h"
#include "platform/db/LxVariant.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QtEndian>

#include <cmath>

namespace {

constexpr UINT kFormatEnhanced = 14, kFormatMetafile = 3, kFormatDib = 8, kFormatBitmap = 2;
// The order is the preference when several formats are offered: metafiles, which scale, come
// before bitmaps.
constexpr UINT kAcceptOrder[] = {kFormatEnhanced, kFormatMetafile, kFormatDib, kFormatBitmap};
// Index into the display map list, counted from 0, so the list needs at least 31 entries to name
// this column.
constexpr int kPhotoColumnEntry = 30;
constexpr int kPlaceableWidth = 3000;
constexpr int kPlaceableInch = 1000;
// With 2540 units to the inch one unit is 0.01 mm, the unit RenderData uses for the box.
constexpr int kExportInch = 2540;
constexpr WORD kSetWindowExt = 0x020C;
constexpr int kMaxPictureSide = 2048;

// Either name is accepted on the way in; RenderData offers the first of each pair.
const QString kMimeEmf[] = {QStringLiteral("image/x-emf"), QStringLiteral("image/emf")};
const QString kMimeWmf[] = {QStringLiteral("image/x-wmf"), QStringLiteral("image/wmf")};
const QString kMimeBmp = QStringLiteral("image/bmp");
const QString kMimePng = QStringLiteral("image/png");

QString OfferedMime(const QMimeData* data, UINT format)
{
    auto first = [data](const QString* names, int count) {
        for (int i = 0; i < count; ++i)
            if (data->hasFormat(names[i]))
                return names[i];
        return QString();
    };
    switch (format) {
    case kFormatEnhanced:
        return first(kMimeEmf, 2);
    case kFormatMetafile:
        return first(kMimeWmf, 2);
    case kFormatDib:
        return data->hasFormat(kMimeBmp) ? kMimeBmp : QString();
    case kFormatBitmap:
        // This answer only says that an image is there. ImportData fetches it through imageData(),
        // not by this name.
        return data->hasImage() ? QStringLiteral("image") : QString();
    default:
        return QString();
    }
}

}  // namespace

// A wanted format of 0 takes the first of kAcceptOrder on offer, any other value just that format.
// The result is 0 if there is no data or no match, which ImportData takes as a refusal.
UINT CBitmapObj::AcceptedClipboardFormat(const QMimeData* data, UINT wanted)
{
    if (!data)
        return 0;
    for (UINT format : kAcceptOrder)
        if ((wanted == 0 || wanted == format) && !OfferedMime(data, format).isEmpty())
            return format;
    return 0;
}

namespace {

// The caller makes sure that the array reaches to at + 2.
void PutWord(QByteArray& b, int at, WORD v)
{
    qToLittleEndian<quint16>(v, b.data() + at);
}

// Writes the key, box and units of a placeable header and its checksum (the XOR of the ten
// WORDs before it).
void WritePlaceableHeader(QByteArray& b, int right, int bottom, int inch)
{
    qToLittleEndian<quint32>(LxMetafile::PlaceableKey, b.data());
    PutWord(b, 4, 0);
    PutWord(b, 6, 0);
    PutWord(b, 8, 0);
    // Box coordinates are signed 16-bit values, so larger ones stop at 32767 instead of turning
    // negative.
    PutWord(b, 10, WORD(std::clamp(right, 0, 32767)));
    PutWord(b, 12, WORD(std::clamp(bottom, 0, 32767)));
    PutWord(b, 14, WORD(inch));
    // RenderData writes this header over an existing one, so the reserved field has to be cleared
    // before the checksum takes it in.
    qToLittleEndian<quint32>(0, b.data() + 16);
    WORD sum = 0;
    // The ten words are bytes 0 to 19, so the sum comes after all other fields are written.
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<quint16>(b.constData() + 2 * i);
    PutWord(b, 20, sum);
}

// The window extent of a standard metafile: its first SetWindowExt record; 1 x 1 without.
LxSize WindowExtent(const QByteArray& wmf)
{
    // The header states its own length in words: nine words put the first record at byte 18.
    const qsizetype headerWords = wmf.size() >= 4 ? qFromLittleEndian<quint16>(wmf.constData() + 2) : 0;
    qsizetype at = headerWords * 2;
    while (at >= 18 && at + 6 <= wmf.size()) {
        const quint32 words = qFromLittleEndian<quint32>(wmf.constData() + at);
        const WORD function = qFromLittleEndian<quint16>(wmf.constData() + at + 4);
        // A record is at least three words, its size and its function. A smaller size could hold
        // the loop in place, and a larger one than the data left would lead past the end.
        if (words < 3 || qint64(words) * 2 > wmf.size() - at)
            break;
        if (function == 0)
            break;
        if (function == kSetWindowExt && words >= 5) {
            // Metafile records store their parameters in reverse, so the height comes before the
            // width.
            const int y = qFromLittleEndian<qint16>(wmf.constData() + at + 6);
            const int x = qFromLittleEndian<qint16>(wmf.constData() + at + 8);
            return LxSize(x, y);
        }
        at += qsizetype(words) * 2;
    }
    return LxSize(1, 1);
}

// A standard metafile behind a placeable header 3000 units wide at 1000 units per inch.
QByteArray PlaceableFromBare(const QByteArray& wmf)
{
    // A standard metafile header: type 1 or 2, nine WORDs.
    if (wmf.size() < 18 || qFromLittleEndian<quint16>(wmf.constData() + 2) != 9)
        return QByteArray();
    LxSize ext = WindowExtent(wmf);
    // A zero extent would divide by zero below; a square box stands in for it.
    if (ext.cx == 0 || ext.cy == 0)
        ext = LxSize(1, 1);
    // An extent of 400 x 300 gives 300 * 3000 / 400 = 2250, a box of 3 by 2.25 inches. Negative
    // extents, which flip an axis, count by their size.
    const int bottom = int(qint64(std::abs(ext.cy)) * kPlaceableWidth / std::abs(ext.cx));
    QByteArray out(LxMetafile::PlaceableHeaderSize, '\0');
    WritePlaceableHeader(out, kPlaceableWidth, bottom, kPlaceableInch);
    return out + wmf;
}

// A BMP file, or a bare DIB given its file header, expanded and checked.
QByteArray DibFromBmp(QByteArray bytes)
{
    if (bytes.size() >= LxPackedDib::InfoHeaderSize && !bytes.startsWith("BM")) {
        // The empty file header goes in front first so that the info header can be read at its
        // usual place; the real file header is then derived from it.
        LxPackedDib bare(QByteArray(LxPackedDib::FileHeaderSize, '\0') + bytes);
        const BITMAPINFOHEADER info = bare.InfoHeader();
        BITMAPFILEHEADER file;
        MakeDibFileHeader(info, file);
        bare.SetFileHeader(file);
        bytes = bare.Bytes();
    }
    LxPackedDib dib(bytes);
    const auto info = GetDibInfoHeader(dib);
    if (info && (info->biCompression == BI_RLE8 || info->biCompression == BI_RLE4 || info->biCompression == BI_BITFIELDS))
        dib = ExpandCompressedDib(std::move(dib));
    // The check follows the expansion, so it judges the uncompressed picture, and one that failed
    // to expand is turned away here as well.
    if (dib.IsNull() || !IsUsableBmpImage(dib))
        return QByteArray();
    return NormalizeImportedDib(dib).Bytes();
}

QByteArray PngOf(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

}  // namespace

// Takes the best picture on offer, or the one format asked for, and returns 1 if the object was
// changed. No data at all is a request to clear the picture and its name.
int CBitmapObj::ImportData(const QMimeData* data, UINT format, int)
{
    if (!data) {
        FreeImageData();
        m_strOriginalName.clear();
        return 1;
    }
    m_nGreyTest = 0;
    const UINT chosen = AcceptedClipboardFormat(data, format);
    if (chosen == 0)
        return 0;
    const QString mime = OfferedMime(data, chosen);
    m_pen.lopnStyle = PS_NULL;
    QByteArray picture;
    switch (chosen) {
    case kFormatEnhanced:
        picture = data->data(mime);
        // A metafile that fails its check returns before SetImageData, so the present picture
        // stays.
        if (GetImageKind(picture) != KindEnhanced || GetDataSize(picture) <= 0)
            return 0;
        break;
    case kFormatMetafile:
        picture = data->data(mime);
        // Metafiles may arrive without the placeable header; one is made so that the object has a
        // box to size the picture by.
        if (GetImageKind(picture) != KindPlaceable)
            picture = PlaceableFromBare(picture);
        if (GetImageKind(picture) != KindPlaceable || GetDataSize(picture) <= 0)
            return 0;
        break;
    case kFormatDib:
    case kFormatBitmap: {
        if (chosen == kFormatDib) {
            picture = DibFromBmp(data->data(mime));
        } else {
            const QImage image = qvariant_cast<QImage>(data->imageData());
            const LxPackedDib dib = image.isNull() ? LxPackedDib() : CreateDibFromBitmap(image);
            if (!dib.IsNull() && IsUsableBmpImage(dib))
                picture = NormalizeImportedDib(dib).Bytes();
        }
        // A rejected bitmap leaves the object without a picture.
        if (picture.isEmpty() || GetDataSize(picture) <= 0) {
            FreeImageData();
            return 0;
        }
        break;
    }
    default:
        return 0;
    }
    SetImageData(picture);
    UpdateOriginalData(TRUE);
    return 1;
}

// Offers the picture in its own format with a PNG beside it for programs that read no other. An
// object without a picture returns 1 and offers nothing.
int CBitmapObj::RenderData(UINT, QMimeData* out)
{
    if (!out)
        return 0;
    const qint64 size = GetDataSize();
    if (size <= 0)
        return 1;
    const QByteArray data = m_imageData.left(qsizetype(size));
    QImage shown;
    switch (GetImageKind()) {
    case KindBitmap:
        out->setData(kMimeBmp, data);
        shown = CPreparedImage::FromDib(data);
        break;
    case KindPlaceable: {
        // The box becomes the frame's extent in 0.01 mm, exchanged at a quarter turn.
        const RECT frame = m_rect.Normalized();
        const bool turned = m_nAngle == 90 || m_nAngle == 270;
        // Frames are measured in 720 units to the inch: a width of 1440 gives 1440 / 10 / 72 *
        // 2540 = 5080, or 2 inches.
        const int cx = int(std::trunc(double(turned ? frame.Height() : frame.Width()) / 10 / 72 * 2540));
        const int cy = int(std::trunc(double(turned ? frame.Width() : frame.Height()) / 10 / 72 * 2540));
        QByteArray placeable = data;
        // The header is written into a copy of the bytes, so the object's own picture keeps its
        // box.
        WritePlaceableHeader(placeable, cx, cy, kExportInch);
        out->setData(kMimeWmf[0], placeable);
        break;
    }
    case KindEnhanced:
        out->setData(kMimeEmf[0], data);
        break;
    default:
        return 1;
    }
    if (shown.isNull()) {
        // Metafiles travel with a picture of the frame at screen resolution beside them, at
        // most kMaxPictureSide pixels along its longer side.
        const RECT frame = m_rect.Normalized();
        // A side of 1440 units becomes 192 pixels. A frame of 30720 x 7680 would be 4096 x 1024
        // and is halved to 2048 x 512; very thin frames keep at least one pixel.
        int w = std::max(1, MulDiv(frame.Width(), 96, 720)), h = std::max(1, MulDiv(frame.Height(), 96, 720));
        if (std::max(w, h) > kMaxPictureSide) {
            const double scale = double(kMaxPictureSide) / std::max(w, h);
            w = std::max(1, int(w * scale));
            h = std::max(1, int(h * scale));
        }
        shown = QImage(w, h, QImage::Format_RGB32);
        if (shown.isNull())
            return 0;
        shown.fill(Qt::white);
        LxDC dc = LxDC::ForImage(shown, 96, 96);
        LxMetafile::Play(dc, data, LxRect(0, 0, w, h));
    }
    out->setData(kMimePng, PngOf(shown));
    return 1;
}

// Keeps the pointer and takes no copy of the field, so the field must outlive its use here.
int CBitmapObj::SetMergeField(LxMergeField* field, UINT)
{
    m_pMergeField = field;
    if (!m_pDocument)
        m_bFirstMerge = 1;
    return 1;
}

// Takes one record's picture and carries the turn and the trimming of the object over to it.
// Returns false if the budget or the data refuses it, and ApplyMergeRecord then clears the
// picture.
bool CBitmapObj::TakeMergedPicture(QByteArray data)
{
    const int turns = m_nAngle / 90 % 4;
    // The record's picture as taken in (and turned), and the image it is drawn through.
    if (GetImageKind(data) == KindBitmap && !LxPictureBudget::Charge((turns != 0 ? 3 : 2) * PictureArea(data)))
        return false;
    if (data.startsWith("BM"))
        data = NormalizeImportedDib(LxPackedDib(data)).Bytes();
    if (GetDataSize(data) <= 0)
        return false;
    // Both rectangles describe the previous record's picture and must be read before SetImageData
    // replaces it.
    const RECT oldSource = m_rcSource;
    const RECT oldImage = ImageRect();
    SetImageData(data);
    // The record's bitmap arrives unturned while the object keeps its angle, so the pixels are
    // turned to match. If that fails the bitmap stays as it came.
    if (turns != 0 && GetImageKind() == KindBitmap) {
        LxPackedDib turned = RotateDib(LxPackedDib(m_imageData), turns);
        if (!turned.IsNull())
            m_imageData = turned.Bytes();
    }
    const bool updated = UpdateOriginalData(TRUE) != 0;
    if (!updated)
        return false;
    const RECT image = ImageRect();
    if (!m_bFirstMerge && !RECT(oldImage).IsRectEmpty()) {
        // The visible part is mapped from the old image's rectangle to the new one, so trimming
        // carries on from record to record even if the picture sizes differ. Clipping keeps it
        // inside the new picture.
        RECT carried = MapRectBetweenRects(oldSource, oldImage, image);
        RECT clipped;
        clipped.IntersectRect(carried, image);
        m_rcSource = clipped;
        SetFrame(m_rect.TopLeft(), m_rect.BottomRight(), 1);
    } else {
        m_rcSource = image;
    }
    // From the next record on, the trimming is carried over instead of starting with the whole
    // picture.
    m_bFirstMerge = 0;
    return true;
}

void CBitmapObj::ApplyMergeRecord(LxMergeLink* link, BOOL)
{
    if (!m_pMergeField)
        return;
    m_strOriginalName = m_pMergeField->GetDisplayText();
    m_nGreyTest = 0;
    if (!link)
        return;
    const LxVariant value = link->GetFieldValue(m_pMergeField, m_nRecordOffset);
    if (value.IsEmptyOrNull()) {
        // Clearing also empties m_strOriginalName, so the display text set above does not remain
        // for an empty value.
        ImportData(nullptr, 0, 0);
        return;
    }
    if (value.IsByteArray()) {
        if (!TakeMergedPicture(value.BytesValue())) {
            FreeImageData();
            return;
        }
        const QStringList columns = LxResourceStrings::LoadStringList(CnStr::DisplayMap, QLatin1Char(','));
        // Without such an entry the column is -1 and the effect stays as it was.
        const int column = columns.size() > kPhotoColumnEntry ? columns[kPhotoColumnEntry].toInt() : -1;
        if (column >= 0) {
            const LxVariant option = link->GetFieldValueByIndex(column, m_nRecordOffset);
            if (option.vt() == VT_I4) {
                const int v = int(option.IntValue());
                // Bit 0 switches the Photo effect and the bits from 4 up give the preset: 49 means
                // Photo with preset 3, 48 no effect with index 3.
                m_nEffect = (v & 1) ? CnCmd::EffectPhoto : CnCmd::EffectNone;
                m_nPhotoIndex = v >> 4;
                m_effectCache.clear();
            }
        }
        // The charge depends on the effect, so it follows the option column.
        ChargeEffectWork();
        return;
    }
    if (GetDataSize() > 0)
        return;
    // Not a picture: an empty object takes the frame of a picture exactly one inch square.
    const LxSize res = GetImageResolution();
    if (res.cx <= 0 || res.cy <= 0)
        return;
    // As many pixels as the resolution has to the inch make a picture of one inch each way. It
    // serves to size the frame and is freed right after.
    const LxPackedDib placeholder = LxPackedDib::Create(int(res.cx), int(res.cy), 1, 2);
    if (placeholder.IsNull())
        return;
    m_imageData = placeholder.Bytes();
    FitFrameToImage();
    FreeImageData();
}

// Loads the return-address picture named in the profile and fits it into the present frame.
// Returns 0 if the object is no such field, otherwise 1 even when there is no file to load.
BOOL CBitmapObj::InsertUserInfo(BOOL clear)
{
    if (!IsUserInfoField())
        return 0;
    const QString path = LxProfile::Instance().GetProfileString(QStringLiteral("Settings\\ReturnAddress"),
                                                                QStringLiteral("ImgPath"), QString());
    if (!path.isEmpty() && FileExists(path)) {
        // Loading may change m_rect, so the old frame is kept first; the new one is fitted into it
        // and then aligned by the anchor, if there is one.
        const RECT old = m_rect.Normalized();
        LoadFromPath(path);
        RECT fitted;
        FitAspectRect(old, m_rect.Normalized(), fitted, 0);
        if (m_byAnchor != 0) {
            RECT placed;
            AlignRectAtAnchor(placed, old, fitted, m_byAnchor);
            fitted = placed;
        }
        SetRect(fitted);
    } else if (clear) {
        ImportData(nullptr, 0, 0);
    }
    return 1;
}

// Reads a two-colour picture record and returns how many bytes it took, or 0 if it is refused. The
// object's picture is replaced only after all checks have passed.
int CBitmapObj::ImportLegacy(QIODevice& file, int, QByteArrayView header)
{
    auto readDword = [&file](quint32& v) {
        char b[4];
        if (file.read(b, 4) != 4)
            return false;
        v = qFromLittleEndian<quint32>(b);
        return true;
    };
    quint32 skip = 0;
    if (!readDword(skip) || !readDword(skip))
        return 0;
    BYTE record[24];
    const int base = ReadLegacyRecord(file, header, record);
    if (base <= 0)
        return 0;
    quint32 n = 0;
    if (!readDword(skip) || !readDword(n))
        return 0;
    // The block must be in the record before anything is sized from it.
    if (qint64(n) > file.bytesAvailable())
        return 0;
    const QByteArray block = file.read(qint64(n));
    if (block.size() != qint64(n))
        return 0;
    // The bitmap starts 12 bytes into the block with 48 bytes of header and colours: a 40-byte
    // info header and two colour entries of 4 bytes each.
    constexpr int kInfoAt = 12, kHeaderAndTable = 48;
    if (n < quint32(kInfoAt + kHeaderAndTable))
        return 0;
    const quint32 s = qFromLittleEndian<quint32>(block.constData() + 8);
    // The stated size of the bits must lie inside the block, and the picture must fit it.
    if (qint64(s) + kHeaderAndTable > qint64(n) - kInfoAt)
        return 0;
    LxPackedDib dib(QByteArray(LxPackedDib::FileHeaderSize, '\0') + block.mid(kInfoAt, qsizetype(s) + kHeaderAndTable));
    BITMAPINFOHEADER info = dib.InfoHeader();
    // The rows must fit the stated size: 100 pixels at one bit take 16 bytes a row, so 50 rows
    // need 800. A negative height means top-down rows and counts by its size.
    if (info.biSize != 40 || info.biBitCount != 1 || info.biWidth <= 0 || info.biHeight == 0 ||
        DibStride(info.biWidth, 1) * std::abs(qint64(info.biHeight)) > qint64(s))
        return 0;
    BITMAPFILEHEADER fileHeader;
    MakeDibFileHeader(info, fileHeader);
    fileHeader.bfSize = DWORD(dib.Size());
    dib.SetFileHeader(fileHeader);
    if (!dib.Check())
        return 0;
    SetImageData(dib.Bytes());
    m_originalBytes = m_imageData;
    m_monoCache.clear();
    const RECT image = ImageRect();
    if (record[6] & 1) {
        const auto s16 = [](const void* p) { return int(qFromLittleEndian<qint16>(p)); };
        const int x = s16(block.constData() + 4), y = s16(block.constData() + 6);
        const RECT trim(s16(record + 16), s16(record + 18), s16(record + 20), s16(record + 22));
        // The block gives the corner and the record gives the size: corner 10, 20 with a trim of
        // 100, 50, 160, 90 makes the source 10, 20, 70, 60.
        RECT source(x, y, x + trim.right - trim.left, y + trim.bottom - trim.top);
        RECT clamped;
        // Clipping keeps the source inside the picture when the record names an area beyond it.
        clamped.IntersectRect(source.Normalized(), image);
        m_bTrimming = 1;
        m_nClipShape = Rectangle;
        m_rcSource = clamped;
    } else {
        m_bTrimming = 0;
        m_rcSource = image;
    }
    m_rcPlacement = m_rect;
    SetFrame(m_rect.TopLeft(), m_rect.BottomRight(), 1);
    // The 16 are the four DWORDs read here, two before the record and two after it.
    return base + int(n) + 16;
}
