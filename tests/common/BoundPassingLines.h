// Wide lines of as many points as a line may hold, zigzagging between two heights over the given
// columns: their joins alone pass a page's drawing bound, so a test reaches the real bound with a
// small layout and knows where the ink of what was drawn before the stop can fall.
#pragma once

#include "graphics/PolyObj.h"

#include <vector>

// The caller owns the lines (a group or the document takes them).
inline std::vector<CPolyObj*> BoundPassingLines(int left, int width, int top, int bottom, COLORREF colour)
{
    std::vector<CPolyObj*> lines;
    for (int line = 0; line < 3; ++line) {
        auto* zigzag = new CPolyObj(RECT(0, 0, 0, 0));  // NOLINT(cppcoreguidelines-owning-memory)
        zigzag->m_pen = LOGPEN{PS_SOLID, {20, 20}, colour};
        for (int i = 0; i < CPolyObj::kMaxPoints; ++i)
            zigzag->m_points.push_back(POINT(left + i % width, i % 2 == 0 ? top : bottom + line * 10));
        zigzag->RecalcBounds(TRUE);
        lines.push_back(zigzag);
    }
    return lines;
}
