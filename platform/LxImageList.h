// A list of equal-size images drawn with one colour left out (the mask colour becomes
// transparent when an image is added), as toolbars, handles and trees use them.
#pragma once

#include "platform/LxTypes.h"

#include <QImage>
#include <vector>

class QPainter;
class QPoint;

class LxImageList {
public:
    // Starts an empty list of cx x cy images; false for a size that is not positive.
    bool Create(int cx, int cy, int initial = 0);
    void DeleteImageList();
    bool IsCreated() const { return m_created; }

    // Cuts the strip into as many whole cx-wide images as it holds and appends them, with
    // pixels of the mask colour made transparent. Returns the index of the first image added,
    // -1 when the list is not created or the strip holds no whole image.
    int Add(const QImage& strip, COLORREF mask);
    // Replaces one image with the top-left cx x cy of the given image.
    bool Replace(int index, const QImage& image, COLORREF mask);

    int GetImageCount() const { return int(m_images.size()); }
    LxSize GetImageSize() const { return {m_cx, m_cy}; }
    // The stored image (32-bit with alpha); null for an index outside the list.
    QImage GetImage(int index) const;
    // Draws the image with its top-left corner at the point; false for a bad index.
    bool Draw(QPainter& painter, int index, const QPoint& at) const;

private:
    QImage MaskedCell(const QImage& source, int x, COLORREF mask) const;

    bool m_created = false;
    int m_cx = 0;
    int m_cy = 0;
    std::vector<QImage> m_images;
};

// Replaces the list's images with the bitmap resource cut into `count` equal images (0 or
// less: square images, as many as the bitmap's width holds); with `mirror` every image is
// flipped horizontally. Grey 0xC0C0C0 is the transparent colour. False when the bitmap
// cannot be loaded or the images would have no size.
bool LoadImageListBitmap(LxImageList& list, UINT bitmapId, bool mirror, int count);
