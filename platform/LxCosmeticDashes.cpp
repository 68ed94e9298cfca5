/*
 * Maps a pen style to a static dash table, so the returned reference stays valid; a style not
 * listed gets the empty one.
 */
#include "platform/LxCosmeticDashes.h"

const std::vector<qreal>& LxCosmeticDashes(UINT style)
{
    static const std::vector<qreal> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3},
        alternate{1, 1};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    case PS_ALTERNATE: return alternate;
    default: return none;
    }
}
