// Placing the modules of a barcode symbol: lengths measured along the modules and across them
// become device rectangles of the frame at the symbol's angle, filled with the selected brush.
#pragma once

#include "platform/LxDC.h"
#include "platform/LxTypes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Places lengths measured along the modules and across them from the corner where a symbol
// starts at its angle: at 0 from the top-left, at 90 down from the top-right, at 180 leftward
// from the bottom-right, at 270 up from the bottom-left. The fills are kept and made in one
// pass, at the latest when the placer goes: all of them take the same brush, so their order
// changes no pixel. Fills that lie wholly outside the clip are not kept.
class BcdPlacer {
public:
    BcdPlacer(LxDC* dc, const RECT& rect, int angle) : m_dc(dc), m_rect(rect), m_angle(angle)
    {
        LxRect box;
        m_visible = dc->GetClipBox(box) != NULLREGION;
        if (m_visible) {
            // The box is in logical units, rounded: a margin of a few device pixels keeps every
            // fill that could reach it.
            const int margin = 2 * std::max({dc->DPtoLPX(1), dc->DPtoLPY(1), 1});
            m_clipBox = box.Normalized();
            m_clipBox.InflateRect(margin, margin);
        }
    }
    ~BcdPlacer() { Flush(); }
    BcdPlacer(const BcdPlacer&) = delete;
    BcdPlacer& operator=(const BcdPlacer&) = delete;

    void Fill(int along0, int along1, int across0, int across1)
    {
        if (along1 <= along0 || across1 <= across0 || !m_visible)
            return;
        const RECT r = Place(along0, along1, across0, across1);
        if (r.right <= m_clipBox.left || r.left >= m_clipBox.right || r.bottom <= m_clipBox.top ||
            r.top >= m_clipBox.bottom)
            return;
        m_fills.push_back(r);
    }
    // Makes the fills kept so far; before anything else is drawn over them.
    void Flush()
    {
        if (!m_fills.empty())
            m_dc->PatBltRects(m_fills, PATCOPY);
        m_fills.clear();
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
    void FillRow(int along, int width, int count, int across0, int across1, const Dark& dark)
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

    // The same for a row of bits, least significant first within each byte.
    void FillBits(int along, int width, int count, int across0, int across1, const uint8_t* bits)
    {
        FillRow(along, width, count, across0, across1, [bits](int x) { return (bits[x / 8] >> (x % 8)) & 1; });
    }

private:
    LxDC* m_dc;
    RECT m_rect;
    int m_angle;
    bool m_visible = false;
    LxRect m_clipBox;
    std::vector<LxRect> m_fills;
};
