/*
 * Holds one picture block in memory, works out its kind, size and natural frame, and answers
 * queries about it. Three rectangles place it: m_rect is the visible frame, m_rcPlacement is where
 * the whole picture lies in layout units, and m_rcSource is the visible part in the picture's own
 * units. File and bitmap loads go through SetImageData, which drops what was drawn from the old
 * block, then UpdateOriginalData, which renews the bytes to store. Frame changes then pass through
 * SetFrame, which keeps the three rectangles consistent, while turning has its own path in Rotate
 * and RotateGeometry.
 */
#include "graphics/BitmapObj.h"

#include "platform/DibHelpers.h"
#include "graphics/ImageFileHelpers.h"
#include "graphics/ImageFileLoader.h"
#include "graphics/PreparedImage.h"
#include "layout/GeometryHelpers.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/drawing/DecorationDrawing.h"
#include "layout/drawing/HandleGeometry.h"
#include "layout/files/LxArchiveLayout.h"
#include "platform/Archive.h"
#include "platform/ImageFileData.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxMessageBox.h"
#include "platform/LxMetafile.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/PathHelpers.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QtEndian>

#include <cstdlib>

IMPLEMENT_SERIAL(CBitmapObj, CImageObj, VERSIONABLE_SCHEMA | 42)

const QString CBitmapObj::kEffectNames = QStringLiteral("NONE,GLAYSCALE,MONO,INVERT,SEPIA,WATERMARK,PHOTO");
const QString CBitmapObj::kClipShapeNames =
    QStringLiteral("RECTANGLE,ELLIPSE,ZIGZAGGED,SCALLOPED,BANNER,EXPLOSION,STAR,HEART");

namespace {

constexpr UINT kTypeNameString = 6501;
constexpr int kTrimmingMode = 2;
constexpr int kTrimmingHandleImage = 5;
constexpr int kMinTrimmedSide = 50;
constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
constexpr UINT kCapsAlways = 0x02 | 0x08 | 0x2000;
constexpr UINT kCapsRaster = 0x20 | 0x80;

LxSize g_screenDpi;

DWORD Dword(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// A copy of the block cut to its size by kind; null when the data is unusable.
QByteArray UsableData(const QByteArray& data)
{
    const qint64 size = CBitmapObj::GetDataSize(data);
    if (size <= 0)
        return QByteArray();
    // A block of the exact size is shared as it is; only one with trailing bytes is copied,
    // without them.
    return data.size() == size ? data : data.left(qsizetype(size));
}

QString FileNamePart(const QString& path)
{
    return path.mid(FindFileName(path));
}

// The picture that an older layout saved as one picture holds in place of a page's objects.
LxObjPtr MakePagePicture(const QImage& bitmap, LxSize dimension, const RECT& rect)
{
    auto picture = MakeLxObj<CBitmapObj>();
    if (!picture->SetFromBitmapHandle(bitmap, rect.TopLeft(), rect.BottomRight(), dimension))
        return nullptr;
    return picture;
}

// The constant exists for the side effect of its initializer: the comma expression registers the
// maker during static initialization and then yields true.
const bool kPagePictureMaker = (LxArchiveLayout::SetPagePictureMaker(&MakePagePicture), true);

}  // namespace

CBitmapObj::CBitmapObj() { m_pen.lopnStyle = PS_NULL; }

CBitmapObj::CBitmapObj(const RECT& rect) : CImageObj(rect)
{
    m_pen.lopnStyle = PS_NULL;
    // Without trimming the whole picture lies in the frame: a turn before any picture was
    // fitted must not collapse the frame onto an empty placement.
    m_rcPlacement = m_rect;
}

CBitmapObj::~CBitmapObj() { FreeImageData(); }

void CBitmapObj::SetScreenResolution(LxSize dpi) { g_screenDpi = dpi; }

void CBitmapObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(kTypeNameString);
}

// ---- Picture data --------------------------------------------------------------------------

int CBitmapObj::GetImageKind(const QByteArray& data)
{
    // Only the leading bytes are looked at, so a kind says nothing about the block being complete;
    // GetDataSize decides that. Each test checks the length first because Dword reads four bytes
    // without a check of its own.
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M')
        return KindBitmap;
    if (data.size() >= 4 && Dword(data, 0) == kPlaceableKey)
        return KindPlaceable;
    if (data.size() >= 4 && Dword(data, 0) == 1)
        return KindEnhanced;
    return KindNone;
}

// Answers the size that the block declares for itself, or 0 when the block is not usable. Extra
// bytes after the picture are accepted, and UsableData cuts them off.
qint64 CBitmapObj::GetDataSize(const QByteArray& data)
{
    qint64 size = 0;
    switch (GetImageKind(data)) {
    case KindBitmap: {
        const auto info = GetDibInfoHeader(LxPackedDib(data));
        size = info ? GetDibFileSize(&*info) : 0;
        // The rows must be there and check as a picture.
        if (size > 0 && size <= data.size() && !LxPackedDib(data.left(qsizetype(size))).Check())
            size = 0;
        break;
    }
    case KindPlaceable:
        // The file size stands at offset 28 in 16-bit words and does not count the 22-byte
        // placeable header, so a value of 1000 means 22 + 2000 = 2022 bytes. The 32 bytes asked
        // for are just enough to read that field.
        size = data.size() >= 32 ? 22 + 2 * qint64(Dword(data, 28)) : 0;
        break;
    case KindEnhanced:
        // An enhanced metafile header holds the size of the whole file in bytes at offset 48, so
        // 52 bytes must be there to read it.
        size = data.size() >= 52 ? qint64(Dword(data, 48)) : 0;
        break;
    default:
        return 0;
    }
    // A declared size larger than the data means a truncated block and gives 0. The 64-bit
    // arithmetic above keeps a huge declared size from wrapping into a small one.
    return size > 0 && size <= data.size() ? size : 0;
}

qint64 CBitmapObj::PictureArea(const QByteArray& data)
{
    if (GetImageKind(data) != KindBitmap)
        return 0;
    // Only a block whose rows are there is worked on.
    const auto layout = LxPackedDib(data).Check();
    return layout ? qint64(layout->width) * layout->height : 0;
}

// The unit depends on the kind: pixels for a bitmap, 1/720 inch for both metafile kinds.
// NaturalFrameSize brings them to one unit. Without usable data the answer is a default square,
// not zero.
LxSize CBitmapObj::GetImageSize() const
{
    const QByteArray& d = m_imageData;
    switch (GetDataSize(d) > 0 ? GetImageKind(d) : int(KindNone)) {
    case KindBitmap: {
        const auto info = GetDibInfoHeader(LxPackedDib(d));
        // The height is negative in a DIB whose rows run from the top down, hence the absolute
        // value. The header can be used without a test because GetDataSize above 0 has already
        // needed it.
        return LxSize(info->biWidth, std::abs(info->biHeight));
    }
    case KindPlaceable: {
        const auto s16 = [&](int at) { return int(qFromLittleEndian<qint16>(d.constData() + at)); };
        // The placeable header gives its box in units of its own and the number of those units per
        // inch. A box 2880 wide at 1440 per inch becomes 2880 * 720 / 1440 = 1440, which is two
        // inches. Zero units per inch would divide by zero and gives an empty size instead.
        const int inch = qFromLittleEndian<quint16>(d.constData() + 14);
        if (inch == 0)
            return LxSize(0, 0);
        return LxSize(LONG(qint64(s16(10) - s16(6)) * 720 / inch), LONG(qint64(s16(12) - s16(8)) * 720 / inch));
    }
    case KindEnhanced: {
        // The frame of an enhanced metafile is in 0.01 mm, 2540 to the inch: a width of 5080
        // becomes 5080 * 720 / 2540 = 1440.
        const auto l = [&](int at) { return qint64(qint32(Dword(d, at))); };
        return LxSize(LONG((l(32) - l(24)) * 720 / 2540), LONG((l(36) - l(28)) * 720 / 2540));
    }
    default:
        return LxSize(kDefaultNaturalSize, kDefaultNaturalSize);
    }
}

int CBitmapObj::GetPrinterResolution() const
{
    if (!m_pDocument || !m_pDocument->GetCurrentPage())
        return 360;
    const SIZE res = m_pDocument->GetCurrentSheet()->GetPrinterResolution();
    // The lower of the two resolutions stands for both axes, so a 600 by 1200 printer counts as
    // 600. The fallback of 360 also covers an object without a document or a current page.
    const int value = std::min(res.cx, res.cy);
    return value > 0 ? value : 360;
}

// Answers the pixels per inch at which a bitmap gets its natural size. The profile setting picks
// the source: 0 the doubled screen resolution, 1 the printer, 2 the resolution stored in the
// bitmap, anything else a fixed 360.
LxSize CBitmapObj::GetImageResolution() const
{
    const int setting = LxProfile::Instance().GetProfileInt(QStringLiteral("Layout Settings"), QStringLiteral("ImageSize"), 0);
    switch (setting) {
    case 0: {
        LxSize dpi = g_screenDpi;
        if (dpi.cx <= 0 || dpi.cy <= 0) {
            dpi = LxSize(96, 96);
            // A screen can be asked only when a GUI application is running; otherwise 96 stays,
            // which doubles to 192.
            if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::primaryScreen()) {
                const QScreen* screen = QGuiApplication::primaryScreen();
                dpi = LxSize(qRound(screen->logicalDotsPerInchX()), qRound(screen->logicalDotsPerInchY()));
            }
        }
        return LxSize(dpi.cx * 2, dpi.cy * 2);
    }
    case 1: {
        const int p = GetPrinterResolution();
        return LxSize(p, p);
    }
    case 2: {
        if (GetImageKind() == KindBitmap) {
            const auto info = GetDibInfoHeader(LxPackedDib(m_imageData));
            // The header counts pixels per metre, so 3780 becomes 3780 * 254 / 10000 = 96 per
            // inch. A bitmap without a positive value on both axes falls through to the printer
            // resolution.
            if (info && info->biXPelsPerMeter > 0 && info->biYPelsPerMeter > 0)
                return LxSize(LONG(qint64(info->biXPelsPerMeter) * 254 / 10000),
                              LONG(qint64(info->biYPelsPerMeter) * 254 / 10000));
        }
        const int p = GetPrinterResolution();
        return LxSize(p, p);
    }
    default:
        return LxSize(360, 360);
    }
}

void CBitmapObj::FreeImageData()
{
    // ForgetGrey is handed the blocks themselves, so both calls must come before the blocks are
    // cleared.
    CPreparedImage::ForgetGrey(m_imageData);
    CPreparedImage::ForgetGrey(m_effectCache);
    // What was made to draw the old picture is never drawn again.
    m_prepared.Clear();
    m_thumbnail.Clear();
    m_imageData.clear();
    m_effectCache.clear();
    m_monoCache.clear();
    m_originalBytes.clear();
}

// Leaves m_originalBytes and m_monoCache alone; the load paths here call UpdateOriginalData next
// to renew them. Unusable data leaves the object with an empty picture, so LoadPicture tests its
// data before it comes here.
void CBitmapObj::SetImageData(QByteArray data)
{
    CPreparedImage::ForgetGrey(m_imageData);
    CPreparedImage::ForgetGrey(m_effectCache);
    m_prepared.Clear();
    m_thumbnail.Clear();
    m_imageData = UsableData(data);
    m_effectCache.clear();
    m_nGreyTest = 0;
}

// The whole picture in the coordinates that m_rcSource uses, with the origin at its top left
// corner.
RECT CBitmapObj::ImageRect() const
{
    const LxSize size = GetImageSize();
    return RECT(0, 0, size.cx, size.cy);
}

bool CBitmapObj::LoadPicture(const QString& path, bool show, QByteArray& jpegBytes)
{
    CImageFileLoader loader(path, show);
    const QByteArray data = UsableData(loader.Load(show));
    if (data.isNull()) {
        // A picture over the size limit is a good file that this program cannot hold.
        if (loader.TooLarge())
            LxMessageBox::ShowId(CnStr::NotEnoughMemory, MB_OK | MB_ICONEXCLAMATION);
        else
            LxMessageBox::ShowFormat(CnStr::UnreadablePicture, {FileNamePart(path)}, MB_OK);
        return false;
    }
    // The JPEG bytes come from the file just decoded, never from a name read later.
    if (IsJpegFormat(loader.Format())) {
        // The file is opened a second time for its raw bytes, and their format is detected again.
        // If they are no longer a JPEG, jpegBytes stays empty and UpdateOriginalData keeps the
        // decoded picture instead.
        CImageFileData file(path, nullptr);
        if (IsJpegFormat(DetectImageDataFormat(file.data)))
            jpegBytes = file.data;
    }
    SetImageData(data);
    return true;
}

int CBitmapObj::LoadFromFile(const QString* path)
{
    QString chosen;
    if (!path) {
        if (!ChooseImageFile(chosen))
            return 0;
    } else {
        chosen = *path;
    }
    if (chosen.isEmpty())
        return 0;
    QByteArray jpeg;
    if (!LoadPicture(chosen, true, jpeg))
        return 0;
    // The name is kept only once the picture it names is in place.
    m_strOriginalName = chosen;
    return UpdateOriginalData(TRUE, jpeg);
}

int CBitmapObj::LoadFromPath(const QString& path)
{
    QByteArray jpeg;
    if (path.isEmpty() || !LoadPicture(path, false, jpeg))
        return 0;
    m_strOriginalName = path;
    const int result = UpdateOriginalData(TRUE, jpeg);
    const int kind = GetImageKind();
    bool colour = kind == KindBitmap;
    if (colour) {
        const auto info = GetDibInfoHeader(LxPackedDib(m_imageData));
        colour = info && info->biBitCount != 1;
    }
    // A metafile or a 1-bit bitmap goes back to neutral settings, because the object may still
    // carry effects, a clip shape or a transparent colour from an earlier picture. A 1-bit bitmap
    // keeps its angle, since it can still be turned.
    if (!colour) {
        m_nBrightness = m_nContrast = 50;
        m_nEffect = CnCmd::EffectNone;
        m_bTrimming = 0;
        m_nClipShape = Rectangle;
        m_bTransparent = 0;
        if (kind != KindBitmap)
            m_nAngle = 0;
    }
    // The new pixels are unturned while the object still carries its angle. Rotate does nothing
    // when the angle stays the same, so the angle is set to 0 first: with 90 it then sees a change
    // from 0 to 90 and makes one quarter turn.
    if (kind == KindBitmap && m_nAngle != 0) {
        const int angle = m_nAngle;
        m_nAngle = 0;
        Rotate(angle);
    }
    // A turn can swap the picture's sides, so the source is set again to the whole of the present
    // picture before the frame is applied.
    m_rcSource = ImageRect();
    SetFrame(m_rect.TopLeft(), m_rect.BottomRight(), 1);
    return result;
}

int CBitmapObj::SetFromBitmapHandle(const QImage& bitmap, POINT topLeft, POINT bottomRight, LxSize dimension)
{
    const LxPackedDib dib = CreateDibFromBitmap(bitmap, dimension);
    // Nothing has been changed up to here, so a bitmap that cannot be converted leaves the object
    // as it was.
    if (dib.IsNull())
        return 0;
    SetImageData(dib.Bytes());
    // No fitting here: the caller gives the frame, and the picture is stretched to it.
    UpdateOriginalData(FALSE);
    m_rect = RECT(topLeft, bottomRight);
    m_rcPlacement = m_rect;
    m_rcSource = ImageRect();
    SetFrame(topLeft, bottomRight, 1);
    m_bTrimming = 0;
    return 1;
}

int CBitmapObj::UpdateOriginalData(BOOL fit, const QByteArray& jpegBytes)
{
    // The original bytes are replaced even when the zero-size test below makes the answer 0.
    m_originalBytes = !jpegBytes.isEmpty() ? jpegBytes : UsableData(m_imageData);
    m_monoCache.clear();
    const LxSize size = GetImageSize();
    if (size.cx == 0 || size.cy == 0)
        return 0;
    // An existing source rectangle is kept, so a trimming survives unless the caller asks for a
    // fit.
    if (RECT(m_rcSource).IsRectEmpty())
        m_rcSource = ImageRect();
    if (fit)
        FitFrameToImage();
    return 1;
}

bool CBitmapObj::NaturalFrameSize(LxSize& size) const
{
    // Metafile sizes are already in layout units and are returned as they are. Bitmap pixels are
    // converted: 600 pixels at 360 per inch give 600 * 720 / 360 = 1200. When the answer is false,
    // size still holds pixels and must not be used.
    size = GetImageSize();
    if (GetImageKind() != KindBitmap || GetDataSize() == 0)
        return true;
    const LxSize res = GetImageResolution();
    if (res.cx == 0 || res.cy == 0)
        return false;
    size = LxSize(MulDiv(size.cx, 720, res.cx), MulDiv(size.cy, 720, res.cy));
    return true;
}

void CBitmapObj::FitFrameToImage()
{
    LxSize size;
    if (!NaturalFrameSize(size))
        return;
    // Without a saved rectangle the frame keeps its top left corner and takes the natural size.
    // With one, the picture is fitted into that rectangle and placed by m_byAnchor.
    RECT frame(m_rect.left, m_rect.top, m_rect.left + size.cx, m_rect.top + size.cy);
    const bool saved = !RECT(m_rcSaved).IsRectEmpty();
    if (saved) {
        RECT fitted, placed;
        FitAspectRect(m_rcSaved, frame, fitted, 0);
        AlignRectAtAnchor(placed, m_rcSaved, fitted, m_byAnchor);
        frame = placed;
    }
    m_rcPlacement = frame;
    // A fit always shows the whole picture again, so any earlier cropping is lost here.
    m_rcSource = ImageRect();
    SetFrame(frame.TopLeft(), frame.BottomRight(), 1);
    if (saved) {
        RECT placed;
        AlignRectAtAnchor(placed, m_rcSaved, m_rect, m_byAnchor);
        SetFrame(placed.TopLeft(), placed.BottomRight(), 1);
    }
}

// ---- Copying and style ---------------------------------------------------------------------

void CBitmapObj::CopyFrom(const CBitmapObj& other)
{
    if (&other == this)
        return;
    m_rcSaved = other.m_rcSaved;
    m_rcPlacement = other.m_rcPlacement;
    m_rcSource = other.m_rcSource;
    // The blocks are shared: every change to a picture writes a new block or detaches its own
    // copy first, so neither object's changes reach the other (an undo copy costs no pixels).
    m_imageData = UsableData(other.m_imageData);
    m_originalBytes = other.m_originalBytes;
    m_monoCache.clear();
    // The full mask copies the base style as well as the picture settings, and CopyStyle also
    // empties the effect cache, so the copy makes its own effect.
    CopyStyle(&other, 0xFFFFFFFFu);
    CopyBaseFrom(other);
}

LxObjPtr CBitmapObj::Clone()
{
    auto copy = MakeLxObj<CBitmapObj>(m_rect);
    copy->CopyFrom(*this);
    return copy;
}

int CBitmapObj::CopyStyle(const CLxObj* source, UINT mask)
{
    // The top bit of a partial mask leaves out the base style: 0x80000001 copies only the picture
    // settings, while the full mask copies both. The picture settings below do not depend on the
    // mask, only on the source being another picture object.
    if (mask == 0xFFFFFFFFu || !(mask & 0x80000000u))
        CLxObj::CopyStyle(source, mask);
    if (const auto* other = dynamic_cast<const CBitmapObj*>(source); other && other != this) {
        m_nEffect = other->m_nEffect;
        m_nBrightness = other->m_nBrightness;
        m_nContrast = other->m_nContrast;
        m_nPhotoIndex = other->m_nPhotoIndex;
        m_bTrimming = other->m_bTrimming;
        m_nClipShape = other->m_nClipShape;
        m_bTransparent = other->m_bTransparent;
        m_clrTransparent = other->m_clrTransparent;
        m_mono = other->m_mono;
        m_bFirstMerge = other->m_bFirstMerge;
        m_effectCache.clear();
    }
    return 1;
}

UINT CBitmapObj::GetCapabilities(UINT mask) const
{
    const int kind = GetImageKind();
    // An object without a picture counts as raster, so it offers the same commands as a bitmap.
    // With a mask of 0xFFFF a bitmap answers 0x20AA and a metafile 0x200A.
    const bool raster = m_imageData.isEmpty() || kind == KindBitmap;
    return mask & (kCapsAlways | (raster ? kCapsRaster : 0));
}

int CBitmapObj::TakeLegacyImageData(const LegacyImage& legacy)
{
    m_rcPlacement = legacy.placement;
    m_rcSource = legacy.source;
    m_nEffect = legacy.effect;
    m_nBrightness = legacy.brightness;
    m_nContrast = legacy.contrast;
    m_nPhotoIndex = legacy.photoIndex;
    m_bTrimming = legacy.trimming;
    m_nClipShape = legacy.clipShape;
    m_bTransparent = legacy.transparent;
    m_clrTransparent = legacy.transparentColor;
    m_mono = legacy.mono;
    SetImageData(legacy.imageData);
    // The older bytes are taken only when there are some; otherwise m_originalBytes keeps its
    // present value. The frame itself is not set here.
    if (!legacy.originalBytes.isEmpty())
        m_originalBytes = legacy.originalBytes;
    return 1;
}

// ---- Geometry ------------------------------------------------------------------------------

void CBitmapObj::SetFrame(POINT topLeft, POINT bottomRight, int mode)
{
    // Without trimming the placement is simply the frame. With trimming one rectangle is worked
    // out from the others: a trimming drag keeps the placement and changes the source, while a
    // move or resize keeps the source and changes the placement.
    const RECT frame(topLeft, bottomRight);
    if (!m_bTrimming) {
        m_rcPlacement = frame;
    } else {
        const int kind = GetDataSize() > 0 ? GetImageKind() : int(KindNone);
        const RECT image = ImageRect();
        // For a 100 by 100 picture placed at (0,0)-(1000,1000), dragging the left edge to 200
        // gives the source (20,0)-(100,100). In the other direction, a source of (25,0)-(75,100)
        // in a frame (0,0)-(500,1000) gives the placement (-250,0)-(750,1000). m_rcPlacement must
        // therefore still be the old one when the source is worked out.
        if (mode == kTrimmingMode && kind == KindBitmap)
            m_rcSource = MapRectBetweenRects(frame, m_rcPlacement, image);
        else if (kind != KindNone)
            m_rcPlacement = MapRectBetweenRects(image, m_rcSource, frame);
        else
            m_rcPlacement = frame;
        // The photo effect is made only for a region of the picture, so a cached one may not cover
        // what the new frame shows.
        if (m_nEffect == CnCmd::EffectPhoto)
            m_effectCache.clear();
    }
    m_rect = frame;
}

BOOL CBitmapObj::SetRect(const RECT& rect)
{
    SetFrame(rect.TopLeft(), rect.BottomRight(), 1);
    return TRUE;
}

BOOL CBitmapObj::SetRectAnchored(const RECT& rect, int mode, int anchor)
{
    if (mode != 4)
        return CImageObj::SetRectAnchored(rect, mode, anchor);
    // Mode 4 also records the frame in m_rcSaved, the rectangle that FitFrameToImage later fits
    // new pictures into.
    SetFrame(rect.TopLeft(), rect.BottomRight(), 1);
    m_rcSaved = m_rect;
    return TRUE;
}

BOOL CBitmapObj::Offset(int dx, int dy)
{
    // The placement must move together with the frame or a trimmed picture would slide under it.
    // The source is relative to the picture and stays. The sums are made in 64 bits so that they
    // are clamped rather than wrapped.
    m_rcPlacement = RECT(ClampToLong(int64_t(m_rcPlacement.left) + dx), ClampToLong(int64_t(m_rcPlacement.top) + dy),
                         ClampToLong(int64_t(m_rcPlacement.right) + dx),
                         ClampToLong(int64_t(m_rcPlacement.bottom) + dy));
    CLxObj::Offset(dx, dy);
    return TRUE;
}

BOOL CBitmapObj::MoveHandleTo(int handle, int x, int y, int mode)
{
    const bool bitmap = GetDataSize() > 0 && GetImageKind() == KindBitmap;
    if (mode != kTrimmingMode || !bitmap) {
        RECT r = m_rect;
        SetRectHandlePoint(handle, r, x, y);
        SetFrame(r.TopLeft(), r.BottomRight(), mode);
        return TRUE;
    }
    m_bTrimming = 1;
    RECT r = m_rect;
    // Handles are numbered row by row: 1 to 3 along the top, 4 and 5 at the left and right, 6 to 8
    // along the bottom. A corner moves two edges.
    const bool left = handle == 1 || handle == 4 || handle == 6;
    const bool right = handle == 3 || handle == 5 || handle == 8;
    const bool top = handle == 1 || handle == 2 || handle == 3;
    const bool bottom = handle == 6 || handle == 7 || handle == 8;
    // An edge stops at the placement, as there is no picture beyond it. Dragged past the opposite
    // edge, it is set 50 units before that edge: with the right edge at 400 and x at 450, left
    // becomes 350. The tests use m_rect, which does not change until SetFrame.
    if (left)
        r.left = x < m_rect.right ? std::max<LONG>(x, m_rcPlacement.left) : m_rect.right - kMinTrimmedSide;
    if (right)
        r.right = x > m_rect.left ? std::min<LONG>(x, m_rcPlacement.right) : m_rect.left + kMinTrimmedSide;
    if (top)
        r.top = y < m_rect.bottom ? std::max<LONG>(y, m_rcPlacement.top) : m_rect.bottom - kMinTrimmedSide;
    if (bottom)
        r.bottom = y > m_rect.top ? std::min<LONG>(y, m_rcPlacement.bottom) : m_rect.top + kMinTrimmedSide;
    SetFrame(r.TopLeft(), r.BottomRight(), mode);
    return TRUE;
}

void CBitmapObj::DrawHandles(LxDC* pDC, int mode)
{
    if (mode != kTrimmingMode) {
        CLxObj::DrawHandles(pDC, mode);
        return;
    }
    if (!pDC)
        return;
    for (int handle = 1; handle <= 8; ++handle)
        DrawHandleImage(GetHandlePoint(handle, mode), pDC, kTrimmingHandleImage);
}

void CBitmapObj::RotateGeometry(int newAngle, const RECT& imageBefore)
{
    // The turn is the difference from the present angle, so Rotate may store the new angle only
    // after this method has run.
    const int delta = int(int64_t(newAngle) - m_nAngle);
    POINT p[2] = {m_rcPlacement.TopLeft(), m_rcPlacement.BottomRight()};
    // The placement turns about the centre of the visible frame, so a trimmed picture stays
    // centred where the user sees it. Turned corners change roles, hence Normalized.
    RotatePointsAboutCenter(m_rect, p, 2, delta);
    m_rcPlacement = RECT(p[0], p[1]).Normalized();

    POINT s[2] = {m_rcSource.TopLeft(), m_rcSource.BottomRight()};
    RotatePointsAboutCenter(imageBefore, s, 2, delta);
    POINT i[2] = {imageBefore.TopLeft(), imageBefore.BottomRight()};
    RotatePointsAboutCenter(imageBefore, i, 2, delta);
    const RECT turnedImage = RECT(i[0], i[1]).Normalized();
    RECT source = RECT(s[0], s[1]).Normalized();
    // Turning about the centre moves the picture off its origin: a 200 by 100 picture turned once
    // lies at (50,-50)-(150,150). Shifting the source by (-50,50) puts it back into coordinates
    // that start at (0,0), as m_rcSource requires.
    source.OffsetRect(-turnedImage.left, -turnedImage.top);
    m_rcSource = source;
    const RECT image(0, 0, turnedImage.Width(), turnedImage.Height());
    // The frame comes last because it is derived from the other two: the part of the placement
    // that the turned source covers, or all of it without trimming.
    m_rect = m_bTrimming ? MapRectBetweenRects(m_rcSource, image, m_rcPlacement) : m_rcPlacement;
}

BOOL CBitmapObj::Rotate(int angle)
{
    if (angle == m_nAngle)
        return FALSE;
    // Must be taken before the pixels are replaced, since RotateGeometry needs the size from
    // before the turn.
    const RECT imageBefore = ImageRect();
    if (GetDataSize() > 0 && GetImageKind() == KindBitmap) {
        // Counts signed quarter turns: from 0 to 270 gives 3, from 90 to 0 gives -1. A full turn
        // or a step below 90 gives 0, and then the object, including its angle, stays as it was.
        const int turns = int((int64_t(angle) - m_nAngle) / 90 % 4);
        if (turns == 0)
            return FALSE;
        // The turned picture is made aside first, so a failure leaves the object unchanged. A
        // metafile skips this block: its data stays and only the geometry and angle change.
        LxPackedDib turned = RotateDib(LxPackedDib(m_imageData), turns);
        if (turned.IsNull())
            return FALSE;
        QByteArray effect;
        if (!m_effectCache.isEmpty()) {
            LxPackedDib e = RotateDib(LxPackedDib(m_effectCache), turns);
            effect = e.Bytes();
        }
        m_imageData = turned.Bytes();
        m_effectCache = effect;
        m_monoCache.clear();
    }
    RotateGeometry(angle, imageBefore);
    m_nAngle = angle;
    return TRUE;
}

// ---- Queries -------------------------------------------------------------------------------

int CBitmapObj::Query(int code, intptr_t param, void* out)
{
    const bool hasData = !m_imageData.isEmpty();
    const int kind = hasData ? GetImageKind() : int(KindNone);
    switch (code) {
    case LxQuery::ImageDetail: {
        // With a data object: the first accepted format it offers.
        if (out)
            return int(AcceptedClipboardFormat(static_cast<const QMimeData*>(out), UINT(param)));
        // Without a data object, 0 asks for the preferred format, which is 14, and another value
        // comes back only if it is one of the accepted ones.
        if (param == 0)
            return 14;
        return (param == 14 || param == 3 || param == 8 || param == 2) ? int(param) : 0;
    }
    case LxQuery::IsRasterPicture:
    case LxQuery::IsBitmap:
        return 1;
    case LxQuery::DisplayRect: {
        if (!hasData)
            return CImageObj::Query(code, param, out);
        LxSize size;
        if (!NaturalFrameSize(size))
            return 0;
        RECT r(m_rect.left, m_rect.top, m_rect.left + size.cx, m_rect.top + size.cy);
        if (kind == KindBitmap && m_bTrimming) {
            // Scales the natural size down to the visible share: with a natural size of 1000 by
            // 500 and a source covering half the width, the answer is 500 by 500 at the frame's
            // top left corner.
            const RECT visible = MapRectBetweenRects(m_rcSource, ImageRect(), r);
            r = RECT(m_rect.left, m_rect.top, m_rect.left + visible.Width(), m_rect.top + visible.Height());
        }
        if (out)
            *static_cast<RECT*>(out) = r;
        return 1;
    }
    case LxQuery::MergeKinds:
        return 1024;
    case LxQuery::IsEmpty:
        if (!hasData) {
            const RECT r = m_rect.Normalized();
            // Without a picture, a frame with either side under 5 units counts as empty.
            return (r.Width() < 5 || r.Height() < 5) ? 1 : 0;
        }
        return CImageObj::Query(code, param, out);
    case LxQuery::ImageStatistics:
        if (!hasData)
            return 0;
        // A param of 0 asks only whether there is a picture. Other values give 0 for a 1-bit
        // bitmap, 2 for a bitmap with the photo effect and 1 for other bitmaps and for metafiles.
        if (param == 0)
            return 1;
        if (kind == KindBitmap) {
            const auto info = GetDibInfoHeader(LxPackedDib(m_imageData));
            if (info && info->biBitCount == 1)
                return 0;
            return m_nEffect == CnCmd::EffectPhoto ? 2 : 1;
        }
        return (kind == KindPlaceable || kind == KindEnhanced) ? 1 : 0;
    case LxQuery::PlaceholderState:
        // An object without a picture is a placeholder, and answers 2 unless a merge field is
        // attached, when the base class decides.
        return hasData ? CImageObj::Query(code, param, out) : Query(LxQuery::ContentExchangeable, param, out);
    case LxQuery::AcceptsClipboard: {
        if (!Query(LxQuery::PlaceholderState, 0, nullptr))
            return 0;
        if (param != 14 && param != 3 && param != 8 && param != 2)
            return 0;
        // For this code, out points to an int length. A length of 1 accepts the data whatever the
        // object holds; otherwise only an object without a file name accepts it.
        const int* length = static_cast<const int*>(out);
        if (length && *length == 1)
            return 1;
        if (m_strOriginalName.isEmpty())
            return 1;
        return 0;
    }
    case LxQuery::IniExportKind:
        // Moves bit 10 down to bit 1: a param with 0x400 set gives 2, one without it gives 0.
        return int((param >> 9) & 2);
    case LxQuery::ContentExchangeable:
        return m_pMergeField ? CImageObj::Query(code, param, out) : 2;
    case LxQuery::Supported:
        return 1;
    default:
        return CImageObj::Query(code, param, out);
    }
}
