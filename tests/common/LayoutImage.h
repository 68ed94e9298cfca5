// An image painted in layout units (1/720 inch) at a given resolution, origin at its corner,
// on white: what the rendering tests compare with their goldens.
#pragma once

#include "platform/LxDC.h"

#include <QImage>

#include <functional>

inline QImage PaintLayoutImage(const QSize& size, int dpi, const std::function<void(LxDC&)>& paint)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, dpi, dpi);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(dpi, dpi);
    paint(dc);
    return image;
}
