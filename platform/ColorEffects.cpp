/*
 * Recolours packed DIBs in two independent ways. The colour effect folds gamma and brightness into
 * one 256-entry table and runs pixels or colour-table entries through an effect and then that
 * table, in place. The photo enhancement takes a histogram of a region, derives a dark, a middle
 * and a bright level from it, and maps the source through the resulting table into a new picture.
 * Filter, tone curve and greying then work on that new picture, each on the result of the step
 * before, so their order matters.
 */
#include "platform/ColorEffects.h"

#include "resources/CnCommandIds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The default tone curve: steep at first, flat towards white.
constexpr BYTE DefaultCurve[256] = {
    48, 54, 61, 100, 107, 130, 137, 144, 147, 151, 154, 157, 160, 162, 164, 165,
    167, 169, 171, 172, 174, 176, 176, 177, 178, 179, 180, 181, 182, 183, 183, 184,
    185, 186, 187, 188, 189, 189, 190, 191, 192, 192, 193, 194, 194, 195, 195, 196,
    196, 197, 198, 198, 199, 199, 200, 200, 201, 202, 202, 203, 203, 204, 204, 205,
    206, 206, 207, 207, 208, 208, 209, 209, 209, 210, 210, 210, 211, 211, 211, 212,
    212, 213, 213, 213, 214, 214, 214, 215, 215, 215, 216, 216, 216, 217, 217, 218,
    218, 218, 219, 219, 219, 220, 220, 220, 221, 221, 222, 222, 222, 223, 223, 223,
    224, 224, 224, 224, 225, 225, 225, 225, 226, 226, 226, 226, 227, 227, 227, 228,
    228, 228, 228, 229, 229, 229, 229, 230, 230, 230, 230, 231, 231, 231, 231, 232,
    232, 232, 232, 233, 233, 233, 233, 234, 234, 234, 234, 235, 235, 235, 235, 236,
    236, 236, 236, 237, 237, 237, 237, 238, 238, 238, 239, 239, 239, 239, 240, 240,
    240, 240, 240, 241, 241, 241, 241, 241, 241, 242, 242, 242, 242, 242, 243, 243,
    243, 243, 243, 244, 244, 244, 244, 244, 245, 245, 245, 245, 245, 246, 246, 246,
    246, 246, 247, 247, 247, 247, 247, 248, 248, 248, 248, 248, 249, 249, 249, 249,
    249, 250, 250, 250, 250, 250, 251, 251, 251, 251, 251, 252, 252, 252, 252, 252,
    253, 253, 253, 253, 253, 254, 254, 254, 254, 254, 255, 255, 255, 255, 255, 255
};

// A double as a byte: truncated towards zero and kept inside 0..255.
BYTE ToByte(double v)
{
    // The negated test also sends NaN to 0, so the cast to int sees only values between 0 and 255.
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : BYTE(int(v));
}

BYTE ClampByte(int v) { return BYTE(std::clamp(v, 0, 255)); }

// Gamma and brightness for one channel value, as one table for the whole call.
std::array<BYTE, 256> BuildChannelTable(double gamma, int offset)
{
    std::array<BYTE, 256> table;
    for (int c = 0; c < 256; ++c) {
        int v = c;
        if (gamma != 1.0) {
            // Level 0 is computed as 10, since a power of 0 would stay 0 for a positive gamma; at
            // gamma 0.5 black becomes 35.
            const double level = c == 0 ? 10 : c;
            // Both halves bend around 128, which stays put. With gamma 2, level 64 becomes 0.25 *
            // 128 = 32 and level 192 becomes 256 - 32 = 224, so a gamma above 1 raises the
            // contrast.
            v = level > 128 ? ToByte(256 - std::pow((256 - level) / 128, gamma) * 128)
                            : ToByte(std::pow(level / 128, gamma) * 128);
        }
        table[c] = ClampByte(v + offset);
    }
    return table;
}

// The effect's colour change of one blue, green, red triple.
void ChangeColor(UINT effect, BYTE& b, BYTE& g, BYTE& r)
{
    switch (effect) {
    case CnCmd::EffectGreyscale:
    case CnCmd::EffectSepia: {
        // The weights add up to 1000001, so white still gives 255000255 / 1000000 = 255 and the
        // sum fits an int.
        const int grey = (b * 114478 + g * 586611 + r * 298912) / 1000000;
        if (effect == CnCmd::EffectGreyscale) {
            b = g = r = BYTE(grey);
        } else {
            b = BYTE(grey * 145 / 255);
            g = BYTE(grey * 200 / 255);
            r = BYTE(grey * 240 / 255);
        }
        break;
    }
    case CnCmd::EffectInvert: b = BYTE(~b), g = BYTE(~g), r = BYTE(~r); break;
    // Any other effect keeps the colour; the caller still applies its gamma and brightness table.
    default:
        break;
    }
}

// Answers either the constant curve or the caller's array, filled here, so `shifted` must live as
// long as the result is used. Index 40 maps 0 to 40 and everything from 215 up to 255.
const BYTE* ToneCurve(int index, std::array<BYTE, 256>& shifted)
{
    if (index != 20 && index != 40 && index != 60 && index != 80)
        return DefaultCurve;
    for (int k = 0; k < 256; ++k)
        shifted[k] = BYTE(std::min(255, k + index));
    return shifted.data();
}

} // namespace

void ApplyColorEffectToDib(LxPackedDib& dib, UINT effect, double gamma, int offset)
{
    const auto l = dib.Check();
    if (!l)
        return;
    const std::array<BYTE, 256> table = BuildChannelTable(gamma, offset);
    // The effect must come before the table: inverting 0 and then adding 10 gives 255, the other
    // order gives 245.
    auto apply = [&](BYTE* bgr) {
        ChangeColor(effect, bgr[0], bgr[1], bgr[2]);
        bgr[0] = table[bgr[0]], bgr[1] = table[bgr[1]], bgr[2] = table[bgr[2]];
    };
    if (l->bitCount == 24) {
        for (int y = 0; y < l->height; ++y) {
            BYTE* p = dib.StoredRow(*l, y);
            for (int x = 0; x < l->width; ++x, p += 3)
                apply(p);
        }
        return;
    }
    BYTE* entries = dib.Data() + l->tableOffset;
    // Table entries are four bytes in blue, green, red order; the fourth byte stays as it is.
    for (int i = 0; i < l->colors; ++i)
        apply(entries + 4 * i);
}

void InitPhotoEnhanceParams(int preset, _PHOTO_ENHANCE& params)
{
    if (preset < 0 || preset > 8)
        return;
    // The remainder by 3 picks the middle tone, the quotient the clipping and the curve: preset 5
    // gives 191, 5 percent and curve 40.
    static constexpr int TargetMid[3] = {127, 159, 191};
    static constexpr double Clip[3] = {1, 5, 10};
    static constexpr int Curve[3] = {60, 40, 20};
    params.nMidMethod = 1;
    params.nTargetMid = TargetMid[preset % 3];
    params.dHighClip = params.dLowClip = Clip[preset / 3];
    params.nRegionLeft = params.nRegionTop = 25;
    params.nRegionWidth = params.nRegionHeight = 50;
    params.nFilter = 0;
    params.nFilterCentre = 32;
    params.nGreyMode = 2;
    params.nCurveOn = 1;
    params.nCurveIndex = Curve[preset / 3];
    params.nRegionRows = 0;
}

LxPackedDib PhotoEnhanceDib(const LxPackedDib& dib, _PHOTO_ENHANCE& p)
{
    const auto l = dib.Check();
    if (!l || l->bitCount != 24 || l->compression != BI_RGB)
        return {};
    const int w = l->width, h = l->height;
    const qint64 s = l->stride;

    std::array<BYTE, 256> shiftedCurve;
    const BYTE* curve = ToneCurve(p.nCurveIndex, shiftedCurve);

    // A fresh header: no resolution.
    LxPackedDib out = LxPackedDib::Create(w, h, 24, 0);
    if (out.IsNull())
        return {};

    // A left edge of 60 with a width of 50 leaves 40 in the caller's record. A left edge beyond
    // 100 makes the width negative, which is clamped to 0 below and ends in the unchanged copy.
    if (p.nRegionLeft + p.nRegionWidth > 100)
        p.nRegionWidth = 100 - p.nRegionLeft;
    if (p.nRegionTop + p.nRegionHeight > 100)
        p.nRegionHeight = 100 - p.nRegionTop;
    // Values outside 0..100 would put the region outside the picture.
    auto percent = [](int v) { return std::clamp(v, 0, 100); };
    const int x0 = int(double(percent(p.nRegionLeft)) * w / 100), y0 = int(double(percent(p.nRegionTop)) * h / 100);
    const int rw = int(double(percent(p.nRegionWidth)) * w / 100), rh = int(double(percent(p.nRegionHeight)) * h / 100);

    // Greying before measuring changes what is measured and what an unchanged copy holds,
    // never the caller's block: the tones are mapped from the caller's own colours.
    LxPackedDib measured = dib;
    if (p.nGreyMode == 1) {
        for (int y = 0; y < h; ++y) {
            BYTE* px = measured.StoredRow(*l, y);
            for (int x = 0; x < w; ++x, px += 3)
                px[0] = px[1] = px[2] = BYTE(int(0.3 * px[2] + 0.59 * px[1] + 0.11 * px[0]));
        }
    }
    auto unchanged = [&measured]() { return measured; };

    // Counts samples, not pixels: the three channels share one histogram.
    const qint64 n = qint64(rh) * rw * 3;
    if (n == 0)
        return unchanged();
    std::array<qint64, 256> hist{};
    int firstRow = y0, rows = rh;
    if (p.nRegionRows == 1)
        firstRow = y0 + 2 * (rh / 3), rows = rh / 3;
    else if (p.nRegionRows == 2)
        rows = rh / 3;
    for (int y = firstRow; y < firstRow + rows; ++y) {
        const BYTE* px = measured.BottomUpRow(*l, y) + qint64(x0) * 3;
        for (qint64 i = 0; i < qint64(rw) * 3; ++i)
            ++hist[px[i]];
    }

    const qint64 highCount = qint64(p.dHighClip * double(n) / 100);
    const qint64 lowCount = qint64(p.dLowClip * double(n) / 100);
    // Each walk stops one level past the last one counted, and the limit moves one further. If 255
    // and 254 together reach highCount, level ends at 253 and high is 252. A count that is never
    // reached leaves high at -2 or low at 257, which the check below catches.
    int level = 255;
    for (qint64 sum = 0; level >= 0 && sum < highCount; --level)
        sum += hist[level];
    const int high = level - 1;
    level = 0;
    for (qint64 sum = 0; level <= 255 && sum < lowCount; ++level)
        sum += hist[level];
    const int low = level + 1;
    if (high < 0 || low > 255 || low >= high)
        return unchanged();

    int mid = 0;
    switch (p.nMidMethod) {
    case 0:
        // Level 255 cannot become the peak, and the strict comparison gives a tie to the darker
        // level.
        for (int k = 1; k < 255; ++k)
            if (hist[k] > hist[mid])
                mid = k;
        break;
    case 1: {
        double mean = 0;
        for (int k = 0; k < 255; ++k)
            mean += double(hist[k]) / double(n) * k;
        mid = int(mean);
        break;
    }
    case 2: {
        mid = 255;
        qint64 running = 0;
        for (int k = 0; k < 256; ++k) {
            running += hist[k];
            if (running >= n / 2) {
                mid = k;
                break;
            }
        }
        break;
    }
    case 3:
        mid = (high - low) / 2;
        break;
    default:
        break;
    }
    // Reached when black is the peak, for instance, or when nMidMethod is unknown.
    if (mid == 0)
        return unchanged();

    std::array<BYTE, 256> map;
    // Two straight lines meet at mid. With low 20, mid 100, high 220 and target 159, level 60
    // gives 40 / 80 * 159 = 79 and level 160 gives 60 / 120 * 96 + 159 = 207.
    for (int k = 0; k < 256; ++k) {
        double v = 0;
        if (k < low)
            v = 0;
        else if (k > high)
            v = 255;
        else if (k < mid)
            v = mid != low ? double(k - low) / (mid - low) * p.nTargetMid : 0;
        else
            v = high != mid ? double(k - mid) / (high - mid) * (255 - p.nTargetMid) + p.nTargetMid : 0;
        map[k] = ToByte(v);
    }

    BYTE* bits = out.Data() + LxPackedDib::HeadersSize;
    for (int y = 0; y < h; ++y) {
        const BYTE* src = dib.BottomUpRow(*l, y);
        BYTE* dst = bits + y * s;
        for (qint64 i = 0; i < qint64(w) * 3; ++i)
            dst[i] = map[src[i]];
    }

    // The 16 cells on the rim of the 5 x 5 square weigh -1 each and the inner ring 0. A centre of
    // 32 leaves a sum of 16, so an even area keeps its level: (32v - 16v) / 16 = v.
    const int kernelSum = p.nFilterCentre - 16;
    // A kernel that sums to 0 has nothing to divide by: the filter is left out.
    if (p.nFilter == 1 && kernelSum != 0) {
        const qint64 row = qint64(w) * 3;
        // The kernel reaches two rows and two pixels past a sample, so this much zeroed margin on
        // both ends keeps its reads inside the copy. Filtering from a copy also keeps already
        // filtered samples out of the sums.
        const qint64 lead = 2 * row + 6;
        std::vector<BYTE> copy(size_t(lead + row * h + lead), 0);
        for (int y = 0; y < h; ++y)
            std::memcpy(copy.data() + lead + y * row, bits + y * s, size_t(row));
        for (int y = 0; y < h; ++y) {
            for (qint64 i = 0; i < row; ++i) {
                // Rows are packed without padding here, so past a side edge the kernel reads the
                // neighbouring row's pixels, in the same channel.
                const BYTE* c = copy.data() + lead + y * row + i;
                int sum = *c * p.nFilterCentre;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (dy == -2 || dy == 2 || dx == -2 || dx == 2)
                            sum -= c[dy * row + dx * 3];
                // Strong edges overshoot: 200 inside a rim of 100 gives (6400 - 1600) / 16 = 300,
                // clamped to 255.
                bits[y * s + i] = ClampByte(sum / kernelSum);
            }
        }
    }
    if (p.nCurveOn == 1) {
        for (int y = 0; y < h; ++y) {
            BYTE* px = bits + y * s;
            for (qint64 i = 0; i < qint64(w) * 3; ++i)
                px[i] = curve[px[i]];
        }
    }
    // Greying comes after the curve because it mixes channels the curve has already bent; swapping
    // the two would change the greys.
    if (p.nGreyMode == 2) {
        for (int y = 0; y < h; ++y) {
            BYTE* px = bits + y * s;
            for (int x = 0; x < w; ++x, px += 3)
                px[0] = px[1] = px[2] = BYTE(int(0.59 * px[1] + 0.3 * px[2] + 0.11 * px[0]));
        }
    }

    return out;
}
