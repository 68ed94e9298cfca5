// A resolved font record of the benchmarks' fixed faces: a face at a size in layout units, in
// black.
#pragma once

#include "text/LxFontInfo.h"

inline CLxFontInfo BenchFontInfo(const char16_t* face, int size, BYTE charset = ANSI_CHARSET)
{
    CLxFontInfo f;
    f.SetFaceName(face);
    f.logFont.lfWeight = FW_NORMAL;
    f.logFont.lfCharSet = charset;
    f.SetSize(size);
    f.orgSize = size;
    f.Resolve();
    f.textColor = 0;
    return f;
}
