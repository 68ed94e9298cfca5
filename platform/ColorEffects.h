// Pixel effects on packed DIBs: the colour effect with gamma and brightness of an image's
// effect, contrast and brightness settings, and the photo enhancement that stretches a
// photograph's tones by its histogram, lifts them with a tone curve and greys the result.
#pragma once

#include "platform/LxPackedDib.h"

struct _PHOTO_ENHANCE {
    int nMidMethod = 0;       // 0 peak, 1 mean, 2 median, 3 half range
    int nTargetMid = 0;       // output level of the mid point
    double dHighClip = 0;     // percent of samples clipped at the bright end
    double dLowClip = 0;      // percent of samples clipped at the dark end
    int nRegionLeft = 0;      // measuring region, percent of width and height
    int nRegionTop = 0;
    int nRegionWidth = 0;
    int nRegionHeight = 0;
    int nFilter = 0;          // 1 applies the 5 x 5 filter
    int nFilterCentre = 0;    // centre weight of the filter
    int nGreyMode = 0;        // 1 greys the source before measuring, 2 greys the result
    int nCurveOn = 0;         // 1 applies the tone curve
    int nCurveIndex = 0;      // 20, 40, 60, 80, else the default curve
    int nRegionRows = 0;      // 0 all rows of the region, 1 its lower third, 2 its upper third
};

// Changes the pixels of a 24-bit picture, or the colour table of any other, in place: the
// effect's colour change, then the gamma step (skipped for exactly 1.0), then the brightness
// offset. A block that does not check is left as it is.
void ApplyColorEffectToDib(LxPackedDib& dib, UINT effect, double gamma, int offset);

// Fills the record from preset 0..8; any other index leaves it untouched.
void InitPhotoEnhanceParams(int preset, _PHOTO_ENHANCE& params);

// A new 24-bit picture with enhanced tones; none when the input is not an uncompressed 24-bit
// picture that checks or memory runs out. A histogram that cannot be stretched (a flat
// picture, an empty measuring region) gives an unchanged copy. The region's width and height
// may be shortened in the record so that the region stays inside the picture.
LxPackedDib PhotoEnhanceDib(const LxPackedDib& dib, _PHOTO_ENHANCE& params);
