// The bands of one-pixel lines that a table's pen lays along its cell edges, gathered in
// device pixels and painted together. Drawn line by line, a pen wider than the page would
// cost a line per pixel row of the page for every edge, and even one fill per edge would
// cost a page per edge; gathered, the whole grid costs one fill of what it covers.
#pragma once

#include "platform/LxTypes.h"

#include <QRegion>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class LxDC;

class CTableEdgeBands {
public:
    // `count` lines side by side from `first` on across, each from `from` to `to` along and
    // leaving out its last pixel, as LineTo draws them in the context's current pen (one
    // pixel, any style) and drawing mode, on a transparent background. Coordinates are
    // device pixels; the context maps them 1:1. A drawing mode that does not give one colour
    // whatever lies under it paints the band at once.
    void Add(LxDC* pDC, bool horizontal, int64_t first, int count, int64_t from, int64_t to);
    // Paints what was gathered inside the device rectangle, before something else is painted
    // there, and forgets it.
    void PaintUnder(LxDC* pDC, const LxRect& device);
    // Paints everything gathered.
    void Paint(LxDC* pDC);

private:
    // Bands whose dashes fall on the same pixels: -1 for solid lines, else the direction of
    // the lines and where along them their pattern starts.
    using Kind = int;
    // Regions merged pairwise as they come, so that n bands cost n log n region steps, not n².
    struct Gathered {
        std::vector<std::pair<QRegion, int>> levels;
        QRegion Merged();
    };
    struct Style {
        COLORREF color = 0;
        std::vector<int> dashes;
        int period = 0;
        bool operator==(const Style&) const = default;
    };

    static Style PenStyle(const LxDC& dc, COLORREF color);
    static Kind KindOf(const Style& style, bool horizontal, int64_t from, int64_t to);
    // The pixels of the bands of a kind inside `area` that the pattern paints.
    static QRegion Dashes(const Style& style, Kind kind, const QRect& area);
    static void Fill(LxDC* pDC, const QRegion& region, COLORREF color, bool keepDrawingMode);
    // The gathered pixels inside `area` (all when null) that the pattern paints, taken out.
    QRegion Take(const QRect* area);

    Style m_style;
    std::map<Kind, Gathered> m_kinds;
    QRect m_bounds;
};
