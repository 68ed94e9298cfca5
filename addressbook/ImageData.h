// The picture of the user-information preview: an image object that lives outside any
// layout and is drawn fitted into a rectangle.
#pragma once

#include "graphics/BitmapObj.h"

class CImageData : public CBitmapObj {
public:
    CImageData() = default;

    // Image data that begins as a bitmap, a placeable metafile or an enhanced metafile.
    BOOL HasDrawableImage() const;
    // The largest rectangle of the picture's aspect ratio inside `rect`, centred.
    static LxRect FittedRect(LxSize image, const LxRect& rect);
    void DrawFitted(LxDC* pDC, const LxRect& rect);
};
