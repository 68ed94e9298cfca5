// A 1-bit image spelt out row by row: '1' sets the pixel's bit, any other character clears it.
#pragma once

#include "platform/LxBitmap.h"

#include <QImage>

#include <string>
#include <vector>

inline QImage MonoFromRows(const std::vector<std::string>& rows)
{
    QImage mono = LxBitmap::CreateMono(int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < int(rows[0].size()); ++x)
            mono.setPixel(x, y, rows[size_t(y)][size_t(x)] == '1' ? 1 : 0);
    return mono;
}
