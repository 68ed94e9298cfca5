/*
 * Turns a contact's stored photo bytes into the picture shown in the photo frame, and shrinks
 * large bitmaps before they are stored. RenderFrame starts from a white frame and picks the path
 * by the bytes: empty gives the no-photo picture, a leading "BM" the bitmap path, anything else
 * the metafile path. Each path ends in DrawStretched or leaves the frame white. The enhancement is
 * computed at drawing time on a scaled copy, so the stored bytes stay as they are.
 */
#include "addressbook/ContactPhoto.h"

#include "platform/ColorEffects.h"
#include "platform/DibHelpers.h"
#include "platform/LxPackedDib.h"
#include "graphics/PreparedImage.h"
#include "platform/LxColor.h"
#include "platform/LxDC.h"
#include "platform/LxMetafile.h"
#include "platform/LxResources.h"
#include "platform/LxSysColor.h"

#include <QPainter>
#include <QtEndian>

#include <algorithm>

namespace ContactPhoto {

namespace {

// Byte offsets in a BMP file: the 14-byte file header comes first, so the info header's width lies
// at 14 + 4 = 18.
constexpr int kBitmapWidthAt = 18, kBitmapHeightAt = 22, kBitmapBitsAt = 28;

// Does no bounds check: callers first make sure that at + 4 bytes exist.
int32_t Long(const QByteArray& bytes, int at) { return qFromLittleEndian<qint32>(bytes.constData() + at); }

void DrawStretched(QImage& frame, const QRect& target, const QImage& picture)
{
    // A null picture leaves the frame as it was.
    if (picture.isNull() || target.isEmpty())
        return;
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaling down averages the source as a halftone stretch does.
    if (picture.width() > target.width() || picture.height() > target.height())
        painter.drawImage(target.topLeft(),
                          picture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        painter.drawImage(target, picture);
}

void DrawNoPhoto(QImage& frame)
{
    DrawStretched(frame, frame.rect(), LxResources::LoadBitmap(kNoPhotoBitmap));
}

// The largest rectangle of the photo's aspect ratio in the frame, centred along the spare axis.
QRect FittedTarget(QSize frame, int width, int height)
{
    const qint64 fw = frame.width(), fh = frame.height();
    // Compares the aspect ratios by cross-multiplying, in 64 bits. A 200x100 photo in a 100x100
    // frame gives 20000 >= 10000, so it takes the full width, with height 100 * 100 / 200 = 50 and
    // top 25.
    if (fh * width >= fw * height) {
        const int h = int(fw * height / width);
        return QRect(0, int((fh - h) / 2), int(fw), h);
    }
    const int w = int(fh * width / height);
    return QRect(int((fw - w) / 2), 0, w, int(fh));
}

void DrawBitmapPhoto(QImage& frame, const QByteArray& photo, int imageKind)
{
    if (photo.size() < kBitmapHeightAt + 4) {
        DrawNoPhoto(frame);
        return;
    }
    const int width = Long(photo, kBitmapWidthAt), height = Long(photo, kBitmapHeightAt);
    if (width <= 0 || height <= 0)
        return;
    const LxPackedDib dib(photo);
    // A header that states more bytes than the photo has gets the no-photo picture; one that
    // states fewer can still pass.
    const qint64 stated = dib.FileHeader().bfSize;
    const QImage picture = stated <= photo.size() && dib.Check() ? CPreparedImage::FromDib(photo) : QImage();
    if (picture.isNull()) {
        DrawNoPhoto(frame);
        return;
    }
    const QRect target = FittedTarget(frame.size(), picture.width(), picture.height());
    // A very thin photo can round to nothing: 1000x1 in a 100x100 frame gives height 0, and the
    // frame stays white.
    if (target.isEmpty())
        return;
    const int level = EnhanceLevel(imageKind);
    if (level < 0) {
        DrawStretched(frame, target, picture);
        return;
    }
    // The enhancement works on the picture at the size it is shown.
    const QImage shown = picture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    _PHOTO_ENHANCE params;
    InitPhotoEnhanceParams(level, params);
    // If the enhancement yields no picture, the unenhanced one is drawn instead.
    const QImage enhanced = CPreparedImage::FromDib(PhotoEnhanceDib(CreateDibFromBitmap(shown), params).Bytes());
    DrawStretched(frame, target, enhanced.isNull() ? shown : enhanced);
}

void DrawMetafilePhoto(QImage& frame, const QByteArray& photo)
{
    QRectF extent;
    if (!LxMetafile::CheckChain(photo) || !LxMetafile::GetFrame(photo, extent)) {
        DrawNoPhoto(frame);
        return;
    }
    double w = std::abs(extent.width()), h = std::abs(extent.height());
    if (extent.width() <= 0 || extent.height() <= 0)
        w = h = 1;
    QSize side(kMetafileSide, kMetafileSide);
    // The longer side gets 240 pixels, so an extent of 2:1 plays into 240x120; the minimum of 1
    // keeps a very thin one from giving an empty image.
    if (w >= h)
        side.setHeight(std::max(1, int(kMetafileSide * h / w)));
    else
        side.setWidth(std::max(1, int(kMetafileSide * w / h)));
    QImage played(side, QImage::Format_RGB32);
    if (played.isNull())
        return;
    played.fill(LxColor::ToQColor(GetSysColor(COLOR_WINDOW)));
    {
        // The inner block ends the device context before the image it draws into is read.
        LxDC dc = LxDC::ForImage(played, 96, 96);
        LxMetafile::Play(dc, photo, LxRect(0, 0, side.width(), side.height()));
    }
    // The frame takes the whole picture; the metafile's own aspect ratio is not kept here.
    DrawStretched(frame, frame.rect(), played);
}

}  // namespace

int EnhanceLevel(int imageKind)
{
    if (!(imageKind & 1))
        return -1;
    // Kind 49 has its low bit set and gives 49 >> 4 = level 3; 145 gives 9, which is outside the
    // presets. Bits 1 to 3 are ignored.
    const int level = imageKind >> 4;
    return level >= 0 && level <= kMaxLevel ? level : -1;
}

bool IsAdjustable(const QByteArray& photo)
{
    // The last field read below is the two-byte bit count at 28, so 30 bytes are enough.
    if (photo.size() < kBitmapBitsAt + 2 || !photo.startsWith("BM"))
        return false;
    const int planes = qFromLittleEndian<quint16>(photo.constData() + 26);
    const int bits = qFromLittleEndian<quint16>(photo.constData() + kBitmapBitsAt);
    return !(bits == 1 && planes == 1) && Long(photo, kBitmapWidthAt) > 0 && Long(photo, kBitmapHeightAt) > 0;
}

QByteArray FitForStoring(const QByteArray& photo)
{
    if (!photo.startsWith("BM"))
        return photo;
    const LxPackedDib dib(photo);
    const auto layout = dib.Check();
    if (!layout || (layout->width <= kMaxStoredSide && layout->height <= kMaxStoredSide))
        return photo;
    const QImage picture = CPreparedImage::FromDib(photo);
    if (picture.isNull())
        return photo;
    // 4000x3000 becomes 1024x768. 5000x1 would become 1024x0, so each side is kept at 1 or more.
    const QSize size =
        picture.size().scaled(kMaxStoredSide, kMaxStoredSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    LxPackedDib fitted = CreateDibFromBitmap(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    if (fitted.IsNull())
        return photo;
    // The same picture on fewer pixels: it keeps its size on paper.
    const BITMAPINFOHEADER source = dib.InfoHeader();
    BITMAPINFOHEADER info = fitted.InfoHeader();
    // Pixels per metre shrink with the pixel count: 8000 at a width of 4000 becomes 8000 * 1024 /
    // 4000 = 2048. The product is formed in 64 bits so that it cannot overflow.
    info.biXPelsPerMeter = LONG(qint64(source.biXPelsPerMeter) * size.width() / layout->width);
    info.biYPelsPerMeter = LONG(qint64(source.biYPelsPerMeter) * size.height() / layout->height);
    fitted.SetInfoHeader(info);
    return fitted.Bytes();
}

QImage RenderFrame(const QByteArray& photo, int imageKind, QSize size)
{
    // A negative side counts as 0, and a size with a zero side yields a null image, which is
    // returned as it is.
    QImage frame(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    if (frame.isNull())
        return frame;
    frame.fill(Qt::white);
    if (photo.isEmpty())
        DrawNoPhoto(frame);
    else if (photo.startsWith("BM"))
        DrawBitmapPhoto(frame, photo, imageKind);
    else
        DrawMetafilePhoto(frame, photo);
    return frame;
}

}  // namespace ContactPhoto
