// The stored form of a contact's photo and its drawing into the contact form's photo frame.
// The Image column holds a BMP file image ("BM"), a placeable metafile or an enhanced
// metafile; ImageExt holds 0, or level x 16 + 1 when the photo is shown with the photo
// enhancement preset of that level. The bytes are never changed by the enhancement.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace ContactPhoto {

constexpr int kMaxLevel = 8;
// The no-photo picture, also shown for a photo whose header does not tell the truth.
constexpr unsigned kNoPhotoBitmap = 594;
// Metafile photos are played into a picture whose longer side is this many pixels.
constexpr int kMetafileSide = 240;
// A bitmap photo is stored with at most this many pixels on its longer side: a phone's
// 12-megapixel picture would otherwise cost its contact 36 MB.
constexpr int kMaxStoredSide = 1024;

// The stored kind of a photo shown with the enhancement at `level`.
constexpr int EnhancedKind(int level) { return level * 16 + 1; }
// The preset level an ImageExt value asks for: 0 to 8, or -1 when the photo is drawn as
// stored (no enhance flag, or a level outside the presets).
int EnhanceLevel(int imageKind);

// A "BM" photo whose pixels can be adjusted: positive width and height, not one bit.
bool IsAdjustable(const QByteArray& photo);

// The bytes to store for a photo taken from a file or a camera: a bitmap longer than
// kMaxStoredSide on a side scaled down to fit, aspect kept, smoothly, its resolution scaled
// with it; any other photo (a smaller bitmap, a metafile) as it is.
QByteArray FitForStoring(const QByteArray& photo);

// The photo frame of `size` pixels: white, then the photo fitted into it keeping its aspect
// ratio (a metafile stretched over it), the no-photo picture for an empty or lying photo, or
// nothing more for a bitmap header with no width or height.
QImage RenderFrame(const QByteArray& photo, int imageKind, QSize size);

}  // namespace ContactPhoto
