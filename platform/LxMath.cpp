/*
 * Scales integers through a 64-bit product and cuts a line segment to a box, without any shared
 * state.
 */
#include "platform/LxMath.h"

#include <algorithm>
#include <limits>

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    const int64_t p = int64_t(a) * int64_t(b);
    const bool negative = (p < 0) != (c < 0);
    const uint64_t up = p < 0 ? uint64_t(-(p + 1)) + 1 : uint64_t(p);
    const uint64_t uc = c < 0 ? uint64_t(-(int64_t(c))) : uint64_t(c);
    // Adding half the divisor before dividing rounds the magnitude: 5 * 1 / 2 gives (5 + 1) / 2 =
    // 3, and -5 gives -3 once the sign is back.
    const uint64_t q = (up + uc / 2) / uc;  // half away from zero on the magnitude
    if (negative) {
        if (q > uint64_t(std::numeric_limits<int32_t>::max()) + 1)
            return -1;
        return int32_t(-int64_t(q));
    }
    if (q > uint64_t(std::numeric_limits<int32_t>::max()))
        return -1;
    return int32_t(q);
}

bool ClipSegmentToBox(double ax, double ay, double bx, double by, double left, double top, double right, double bottom,
                      double& t0, double& t1)
{
    t0 = 0;
    t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - left, right - ax, ay - top, bottom - ay};
    // Each pass handles one side. A zero p means the segment runs parallel to it, so only q
    // decides. For x from 0 to 10 and sides at 2 and 5, t0 becomes 0.2 and t1 0.5.
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return false;
    }
    return true;
}
