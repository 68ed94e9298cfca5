// The metrics of "the screen font" that arranged text scales its glyphs and offsets with:
// the default single-byte face at one fixed size, so that what one machine writes another
// reads back the same. Only ratios of these metrics are used.
#pragma once

#include "platform/text/LxTextTypes.h"

class CArrangeScreenFont {
public:
    // False when no installed face can draw the default face.
    static bool GetMetrics(TEXTMETRICW& metrics);
    // (ascent - external leading) / height x 100, truncated; 0 without metrics.
    static int AscentRatio();
};
