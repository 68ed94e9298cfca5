// Placing the modules of a barcode symbol: lengths measured along the modules and across them
// become device rectangles of the frame at the symbol's angle, filled with the selected brush.
#pragma once

#include "platform/LxDC.h"
#include "platform/LxTypes.h"

// Places lengths measured along the modules and across them from the corner where a symbol
// starts at its angle: at 0 from the top-left, at 90 down from the top-right, at 180 leftward
// from the bottom-right, at 270 up from the bottom-left.
class BcdPlacer {
public:
    BcdPlacer(LxDC* dc, const RECT& rect, int angle) : m_dc(dc), m_rect(rect), m_angle(angle) {}
    void Fill(int along0, int along1, int across0, int across1) const
    {
        if (along1 <= along0 || across1 <= across0)
            return;
        const RECT r = Place(along0, along1, across0, across1);
        m_dc->PatBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
    }
    RECT Place(int along0, int along1, int across0, int across1) const
    {
        const RECT& f = m_rect;
        switch (m_angle) {
        case 90: return RECT(f.right - across1, f.top + along0, f.right - across0, f.top + along1);
        case 180: return RECT(f.right - along1, f.bottom - across1, f.right - along0, f.bottom - across0);
        case 270: return RECT(f.left + across0, f.bottom - along1, f.left + across1, f.bottom - along0);
        default: return RECT(f.left + along0, f.top + across0, f.left + along1, f.top + across1);
        }
    }

    // Fills the dark modules of one row, each run of neighbours as one rectangle.
    template <class Dark>
    void FillRow(int along, int width, int count, int across0, int across1, const Dark& dark) const
    {
        int start = -1;
        for (int x = 0; x <= count; ++x) {
            const bool on = x < count && dark(x);
            if (on && start < 0) {
                start = x;
            } else if (!on && start >= 0) {
                Fill(along + start * width, along + x * width, across0, across1);
                start = -1;
            }
        }
    }

private:
    LxDC* m_dc;
    RECT m_rect;
    int m_angle;
};
