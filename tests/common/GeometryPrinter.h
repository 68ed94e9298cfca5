// Lets GoogleTest print rectangles and points as their coordinates in failure messages.
#pragma once

#include "platform/LxTypes.h"

#include <ostream>

inline void PrintTo(const LxRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

inline void PrintTo(const LxPoint& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}
