// A blank white page image for drawing tests to paint on and compare with.
#pragma once

#include <QImage>

inline QImage WhiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}
