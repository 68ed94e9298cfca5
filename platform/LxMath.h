// Integer arithmetic helpers with the platform's exact results.
#pragma once

#include <cstdint>

// (a * b) / c with a 64-bit product, rounded half away from zero; -1 when c is 0 or the
// result does not fit 32 bits. Many stored layout formulas depend on these exact results.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// A 64-bit sum or product brought back into 32 bits, at the nearer end of the range.
constexpr int32_t SaturateInt(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : int32_t(value);
}

// The part [t0, t1] of the segment from a to b that lies in the box from (left, top) to
// (right, bottom); false when none. Outlines far larger than the page are cut with it to what
// can be drawn.
bool ClipSegmentToBox(double ax, double ay, double bx, double by, double left, double top, double right, double bottom,
                      double& t0, double& t1);
