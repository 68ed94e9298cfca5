// The count of dark pixels in a picture: what a test asks of a drawing that must show something,
// or nothing, without comparing it with a golden one.
#pragma once

#include <QColor>
#include <QImage>

inline int InkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}
