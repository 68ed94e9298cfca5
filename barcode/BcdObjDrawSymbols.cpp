// Drawing of the symbols with geometry of their own: MaxiCode hexagons per printer resolution,
// the bars of the postal customer barcode and the rows of GS1 DataBar.
#include "barcode/BcdObj.h"

#include "barcode/BcdPlacer.h"
#include "barcode/BcdPrinterSupport.h"
#include "platform/LxDC.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <iterator>
#include <vector>

namespace {
namespace bcdsymbols {

// MaxiCode geometry by printer resolution: hexagon pitch, row pitch, pen, bullseye radii; the
// hexagon as rows of (x offset, width), one device unit high.
struct MaxiGeometry {
    int resolution, pitch, rowPitch, pen, radii[3];
};
// The last entry doubles as the fallback of MaxiGeometryOf, so the 720 geometry has to stay at the
// end of the table.
constexpr MaxiGeometry kMaxiGeometries[] = {
    {180, 6, 5, 5, {6, 15, 24}},   {200, 7, 6, 5, {7, 17, 28}},    {203, 7, 6, 5, {7, 17, 28}},
    {300, 10, 9, 8, {10, 26, 42}}, {360, 12, 11, 9, {12, 31, 50}}, {720, 25, 22, 19, {24, 62, 100}},
};
// In each table twice the offset plus the width gives the pitch of that resolution, for example 3
// + 4 + 3 = 10 at 300, so neighbouring hexagons tile without overlapping. The number of rows
// exceeds the row pitch, because the rows of the symbol interlock.
struct HexRow {
    int offset, width;
};
constexpr HexRow kHex180[] = {{2, 2}, {1, 4}, {0, 6}, {0, 6}, {0, 6}, {0, 6}, {1, 4}, {2, 2}};
constexpr HexRow kHex203[] = {{2, 3}, {1, 5}, {0, 7}, {0, 7}, {0, 7}, {0, 7}, {1, 5}, {2, 3}};
constexpr HexRow kHex300[] = {{4, 2},  {3, 4},  {1, 8},  {0, 10}, {0, 10}, {0, 10},
                              {0, 10}, {0, 10}, {0, 10}, {1, 8},  {3, 4},  {4, 2}};
constexpr HexRow kHex360[] = {{5, 2},  {4, 4},  {2, 8},  {1, 10}, {0, 12}, {0, 12}, {0, 12}, {0, 12},
                              {0, 12}, {0, 12}, {0, 12}, {1, 10}, {2, 8},  {4, 4},  {5, 2}};
// The first corner is repeated at the end to close the outline. DrawMaxiCode splits its collected
// points by the size of this table, so each hexagon must add exactly these seven points.
constexpr LxPoint kHex720[] = {{12, 1}, {24, 8}, {24, 21}, {12, 28}, {1, 21}, {1, 8}, {12, 1}};
constexpr int kMaxiColumns = 30;
constexpr int kMaxiRows = 33;
constexpr int kHexPen720 = 2;

// The outline of a hexagon of the 720 geometry from the point of its grid cell.
void AddHexagon720(std::vector<LxPoint>& points, int x, int y, bool rotated)
{
    for (const LxPoint& p : kHex720)
        points.push_back(rotated ? LxPoint(x + p.y, y + p.x) : LxPoint(x + p.x, y + p.y));
}

// A resolution without an entry gets the 720 geometry. DrawMaxiCodeHexagon falls back to the 720
// outline in the same way, and the two must agree or the hexagons would not fit their grid.
const MaxiGeometry& MaxiGeometryOf(int resolution)
{
    for (const MaxiGeometry& g : kMaxiGeometries)
        if (g.resolution == resolution)
            return g;
    return kMaxiGeometries[std::size(kMaxiGeometries) - 1];
}

// At these angles the symbol runs along the device's vertical axis, so callers swap the horizontal
// and vertical scales and extents.
bool SymbolSideways(int angle)
{
    return angle == 90 || angle == 270;
}

// Customer barcode, in base units.
constexpr double kCustomerBar = 4;
constexpr double kCustomerMargin = 16;
// The four edges give bars of three heights: 25 units from 16 to 41, 17 units when one end is
// shortened, and 9 units from 24 to 33.
constexpr double kBarTop = 16, kBarMiddleTop = 24, kBarMiddleBottom = 33, kBarBottom = 41;

// GS1 DataBar, in base units.
constexpr double kRssMargin = 46;
constexpr double kRssTextBand = 21;
constexpr double kRssPrintMargins = 92;
constexpr int kRssStackedKind = 2;
// The marker takes the value that would otherwise mean a dark run of 127 modules, so a dark run in
// one cell can reach 126 at most.
constexpr int kRowEnd = 255;
constexpr int kCellListHeader = 4;

// GS1 Composite: the row step of the two-dimensional part at bar width index 0 on printers
// of more than 225 dpi, and the separator scale of the EAN/UPC kinds.
constexpr int kCompositeFineStep = 6;
constexpr int kCompositeFirstEanUpc = 14, kCompositeLastEanUpc = 21;
constexpr int kEanUpcSeparatorScale = 2;

}  // namespace bcdsymbols
}  // namespace

// With `fills` the row rectangles are only appended, and the caller must paint them; without it
// they are painted here. The 720 outline ignores `fills` and is drawn at once in either case.
void CBcdObj::DrawMaxiCodeHexagon(LxDC* pDC, int x, int y, int resolution, bool rotated, std::vector<LxRect>* fills)
{
    using bcdsymbols::HexRow;
    // Rotation swaps the roles of x and y. Row 2 of the 300 table, {1, 8}, at x = 100, y = 50
    // becomes (101, 52)-(109, 53) upright and (102, 51)-(103, 59) rotated.
    const auto rows = [&](const HexRow* table, size_t count) {
        std::vector<LxRect> own;
        std::vector<LxRect>& out = fills ? *fills : own;
        for (size_t i = 0; i < count; ++i) {
            const int across = int(i);
            if (rotated)
                out.emplace_back(x + across, y + table[i].offset, x + across + 1, y + table[i].offset + table[i].width);
            else
                out.emplace_back(x + table[i].offset, y + across, x + table[i].offset + table[i].width, y + across + 1);
        }
        if (!fills)
            pDC->PatBltRects(own, PATCOPY);
    };
    switch (resolution) {
    case 180: rows(bcdsymbols::kHex180, std::size(bcdsymbols::kHex180)); return;
    case 200:
    case 203: rows(bcdsymbols::kHex203, std::size(bcdsymbols::kHex203)); return;
    case 300: rows(bcdsymbols::kHex300, std::size(bcdsymbols::kHex300)); return;
    case 360: rows(bcdsymbols::kHex360, std::size(bcdsymbols::kHex360)); return;
    default: break;
    }
    std::vector<LxPoint> points;
    bcdsymbols::AddHexagon720(points, x, y, rotated);
    // The outline is drawn in the text colour, and the previous pen is put back so that the
    // caller's selection survives.
    const LxPen previous = pDC->SelectPen(LxPen(PS_SOLID, bcdsymbols::kHexPen720, pDC->GetTextColor()));
    pDC->Polygon(points.data(), int(points.size()));
    pDC->SelectPen(previous);
}

// Draws each symbol of the series as hexagons and then its bullseye. Positions are kept as along
// and across offsets in the symbol's own direction, and the placer turns them into device
// coordinates for the angle.
void CBcdObj::DrawMaxiCode(LxDC* pDC, const RECT& rect, int resolution)
{
    using namespace bcdsymbols;
    const MaxiGeometry& g = MaxiGeometryOf(resolution);
    const bool rotated = SymbolSideways(m_nAngle);
    BcdPlacer placer(pDC, rect, m_nAngle);
    const int count = std::clamp(int(m_nSymbolCount), 1, kMaxSeries);
    // The joint space counts in row pitches and never falls below two device units: at 300 a space
    // of 3 gives 27, and a space of 0 gives 2.
    const int gap = std::max(2, g.rowPitch * m_maxiCode.JointSpace);
    const bool vertical = m_maxiCode.JointVert != 0;
    // A cell's point is where its hexagon's box starts, whatever corner the angle starts from.
    const int hexAlong = g.pitch, hexAcross = resolution == 180 || resolution == 200 || resolution == 203 ? 8
                                              : resolution == 300                                         ? 12
                                              : resolution == 360                                         ? 15
                                                                                                          : 29;
    int along = g.pitch, across = g.rowPitch;
    // This is the middle of the hexagon in column 14 of row 16. At 300 the centre is 10 + 145 =
    // 155 along and 9 + 150 = 159 across; that cell starts at 150 and 153 and measures 10 by 12.
    // The constant is slightly above 16 2/3, so that truncation does not lose a unit.
    int centreAlong = along + int(std::trunc(29.0 * g.pitch / 2)),
        centreAcross = across + int(std::trunc(16.666666667 * g.rowPitch));
    const LxBrush hollow = LxBrush::Null();
    // A symbol's hexagons are filled at once, before its bullseye: a printer's as rows, and
    // on a vector device the outlined ones of the 720 geometry as one shape. An image takes
    // those one by one, as they always were.
    std::vector<LxRect> fills;
    // The test uses the geometry found, not the resolution passed in, so a resolution that fell
    // back to 720 is collected as outlines too.
    const bool oneShape = g.resolution == 720 && !pDC->IsImage();
    std::vector<LxPoint> outlines;
    for (int i = 0; i < count; ++i) {
        // A symbol missing from the list has no rows, but its bullseye is still drawn and its
        // place in the series is kept.
        const int rows = size_t(i) < m_symbols.size() ? std::min(m_symbols[size_t(i)].Height(), kMaxiRows) : 0;
        for (int k = 0; k < rows; ++k) {
            // Odd rows move by half a pitch to sit between the hexagons of the row above; the half
            // is truncated, so a pitch of 7 shifts by 3.
            const int shift = k % 2 ? g.pitch / 2 : 0;
            for (int j = 0; j < kMaxiColumns; ++j) {
                if (!ModuleAt(i, j, k))
                    continue;
                const int a0 = along + j * g.pitch + shift, c0 = across + k * g.rowPitch;
                // The whole box is placed, not just its starting point, because at some angles
                // another corner becomes the left top one. Its across size equals the row count of
                // the hexagon's table, or 29 for the outline, whose corners reach 28.
                const RECT box = placer.Place(a0, a0 + hexAlong, c0, c0 + hexAcross);
                if (oneShape)
                    AddHexagon720(outlines, box.left, box.top, rotated);
                else
                    DrawMaxiCodeHexagon(pDC, box.left, box.top, resolution, rotated, &fills);
            }
        }
        pDC->PatBltRects(fills, PATCOPY);
        // Emptied for the next symbol, which would otherwise paint these rows again.
        fills.clear();
        if (!outlines.empty()) {
            const int corners = int(std::size(kHex720));
            // One entry per hexagon tells PolyPolygon where each outline ends: 21 points make
            // three polygons of seven.
            const std::vector<int> counts(outlines.size() / size_t(corners), corners);
            const LxPen previous = pDC->SelectPen(LxPen(PS_SOLID, kHexPen720, pDC->GetTextColor()));
            pDC->PolyPolygon(outlines.data(), counts.data(), int(counts.size()));
            pDC->SelectPen(previous);
            outlines.clear();
        }
        const RECT centre = placer.Place(centreAlong, centreAlong, centreAcross, centreAcross);
        const LxPen previousPen = pDC->SelectPen(LxPen(PS_SOLID, g.pen, pDC->GetTextColor()));
        // The rings are drawn from the smallest to the largest, so a filling brush would cover the
        // inner ones.
        const LxBrush previousBrush = pDC->SelectBrush(hollow);
        for (int radius : g.radii)
            pDC->Ellipse(RECT(centre.left - radius, centre.top - radius, centre.left + radius, centre.top + radius));
        pDC->SelectBrush(previousBrush);
        pDC->SelectPen(previousPen);
        if (vertical) {
            // The cells and the centre must advance by the same amount. 33 pitches plus a
            // truncated third equals 100 pitches divided by 3 for any whole pitch: at 300 both
            // give 300 plus the gap.
            across += kMaxiRows * g.rowPitch + g.rowPitch / 3 + gap;
            centreAcross += 100 * g.rowPitch / 3 + gap;
        } else {
            along += kMaxiColumns * g.pitch + gap;
            centreAlong += kMaxiColumns * g.pitch + gap;
        }
    }
}

void CBcdObj::DrawCustomerBarcode(LxDC* pDC, const RECT& rect, double scaleX, double scaleY)
{
    using namespace bcdsymbols;
    const uint8_t* codes = m_pCustomerCodes.get();
    if (!codes)
        return;
    const bool sideways = SymbolSideways(m_nAngle);
    // `a` scales along the bars' sequence and `b` along their height, whichever device axis each
    // falls on.
    const double a = sideways ? scaleY : scaleX, b = sideways ? scaleX : scaleY;
    // The added 0.3 rounds up only from a fraction of about 0.7: a scale of 0.7 gives 3.1 and a
    // bar of 3, while 0.6 gives 2.7 and a bar of 2.
    const int bar = int(std::trunc(kCustomerBar * a + 0.3));
    BcdPlacer placer(pDC, rect, m_nAngle);
    int along = int(std::trunc(kCustomerMargin * a));
    // The count is in codes, two to a byte, so the limit is twice the byte size.
    const int count = std::clamp(int(m_nCustomerCount), 0, 2 * kCustomerCodeBytes);
    const auto across = [b](double units) { return int(std::trunc(units * b)); };
    for (int i = 0; i < count; ++i) {
        // The high half of a byte comes first: 0x12 yields code 1 and then code 2.
        const int code = (codes[i / 2] >> (i % 2 ? 0 : 4)) & 0x0F;
        double top = 0, bottom = 0;
        switch (code) {
        case 1: top = kBarTop, bottom = kBarBottom; break;
        case 2: top = kBarTop, bottom = kBarMiddleBottom; break;
        case 3: top = kBarMiddleTop, bottom = kBarBottom; break;
        case 4: top = kBarMiddleTop, bottom = kBarMiddleBottom; break;
        // Any other code is skipped without advancing, so it leaves no gap between the bars.
        default: continue;
        }
        placer.Fill(along, along + bar, across(top), across(bottom));
        // The space after a bar is as wide as the bar itself.
        along += 2 * bar;
    }
}

void CBcdObj::DrawRss(LxDC* pDC, const RECT& rect, double scaleX, double scaleY)
{
    const bool sideways = bcdsymbols::SymbolSideways(m_nAngle);
    const double a = sideways ? scaleY : scaleX, b = sideways ? scaleX : scaleY;
    const int width = m_moduleCounts.empty() ? 0 : int(m_moduleCounts[0]);
    // Whether the text fits is decided once, from the frame's height across the bars, because
    // DrawRssRecord must leave room for exactly the text drawn afterwards.
    const bool text = RssTextShown(m_rss, sideways ? rect.right - rect.left : rect.bottom - rect.top, b);
    // Printing can move the symbol within its frame, so the text follows the returned rectangle
    // and not the original one.
    const RECT drawn = DrawRssRecord(pDC, rect, a, b, m_rss, width, text);
    if (text)
        DrawRssText(pDC, drawn, scaleX, scaleY);
}

// Draws one record's run-length rows and returns the rectangle used. `a` and `b` are the scales
// along and across the bars, already swapped for the angle. `place` is false when the caller has
// positioned the frame itself, as DrawGs1Composite does.
RECT CBcdObj::DrawRssRecord(LxDC* pDC, const RECT& frame, double a, double b, const CBcdRssData& record, int width,
                            bool text, bool place)
{
    using namespace bcdsymbols;
    const int step = RssModuleStep(std::clamp(int(record.Width), 0, 3));
    const int module = int(std::trunc(step * a / 2));
    // A separator row is one module high, converted from the along scale to the across scale: a
    // module of 3 with `b` twice `a` gives 6.
    const int separator = int(std::trunc(module * b / a));
    const int margin = int(std::trunc(record.Margin ? kRssMargin * a : a));
    RECT rect = frame;
    if (place && pDC->IsPrinting())
        rect = PlaceAtAnchor(frame, int(std::trunc(record.Margin ? kRssPrintMargins * a : 2 * a)) + width * module,
                             SymbolSideways(m_nAngle) ? frame.right - frame.left : frame.bottom - frame.top);
    const QByteArray& cells = record.rowBytes;
    // A list shorter than its header draws nothing, yet the rectangle is still returned for the
    // caller's text.
    if (cells.size() < kCellListHeader)
        return rect;
    // The row count is stored low byte first, and zero counts as one row.
    int rows = uint8_t(cells[0]) | (uint8_t(cells[1]) << 8);
    if (rows == 0)
        rows = 1;
    const int extent = SymbolSideways(m_nAngle) ? rect.right - rect.left : rect.bottom - rect.top;
    int available = extent - 2 * int(std::trunc(b));
    if (text)
        available -= int(std::trunc(kRssTextBand * b));
    int full = available;
    if (rows > 2) {
        // Each further full row brings three separator rows. With 5 rows, 100 units and a
        // separator of 3, `k` is 1 and each full row gets (100 - 9) / 2 = 45. The stacked kind
        // always shares the space between two full rows.
        const int k = (rows - 1) / 4;
        full = record.Model == kRssStackedKind ? (available - separator * (rows - 2)) / 2
                                               : (available - separator * 3 * k) / (k + 1);
    }
    // A frame too small for its separators would give a negative height.
    full = std::max(full, 0);
    BcdPlacer placer(pDC, rect, m_nAngle);
    int across = int(std::trunc(b));
    qsizetype at = kCellListHeader;
    for (int row = 0; row < rows && at < cells.size(); ++row) {
        // Rows 0, 4, 8 and so on carry the full height; the stacked kind has its second full row
        // at index 2. This must match the division of the height above.
        const bool fullRow = row % 4 == 0 || (record.Model == kRssStackedKind && row == 2);
        const int height = fullRow ? full : separator;
        int along = margin;
        for (; at < cells.size(); ++at) {
            const int cell = uint8_t(cells[at]);
            // Tested before the run is decoded, since the marker also has the dark bit set. The
            // position steps past it, so the next row continues from there.
            if (cell == kRowEnd) {
                ++at;
                break;
            }
            // The low seven bits are the run in modules and the high bit makes it dark: 0x83 is
            // three dark modules, 0x05 five light ones.
            const int run = (cell & 0x7F) * module;
            if (cell & 0x80)
                placer.Fill(along, along + run, across, across + height);
            along += run;
        }
        across += height;
    }
    return rect;
}

// Stacks the two-dimensional part, the separator and the linear part in one rectangle. The
// separator and linear part go through DrawRssRecord with frames computed here, so their offsets
// depend on how that method insets its rows.
void CBcdObj::DrawGs1Composite(LxDC* pDC, const RECT& frame, double scaleX, double scaleY)
{
    using namespace bcdsymbols;
    const bool sideways = SymbolSideways(m_nAngle);
    const double a = sideways ? scaleY : scaleX, b = sideways ? scaleX : scaleY;
    const CBcdGs1CompositeData& c = m_gs1Composite;
    if (m_pdfBlocks.empty())
        return;
    const _PDFCELL& block = m_pdfBlocks.front();
    const int width2 = std::clamp(int(block.width), 0, 8 * _PDFCELL::RowBytes);
    const int rows = std::clamp(int(block.rows), 0, _PDFCELL::MaxRows);
    const int linearModules = m_moduleCounts.empty() ? 0 : int(m_moduleCounts[0]);
    const int index = std::clamp(int(c.Width), 0, 3);
    const int step = RssModuleStep(index);
    const int s = index == 0 && IsHighResolutionPrinter(m_pDocument) ? kCompositeFineStep : CompositeRowStep(index);
    // Both parts take the linear part's module along: the two-dimensional part's columns
    // line up with the bars below them, or the symbol does not read.
    const int module = int(std::trunc(step * a / 2));
    // A row is at least two units high. A step of 6, an aspect of 3 and a scale of 1 give 4.5 +
    // 0.3, truncated to 4.
    const int h = std::max(2, int(std::trunc(s * c.Aspect * b / 4 + 0.3)));
    const int margin = int(std::trunc(c.Margin ? kRssMargin * a : a));
    const int quiet = int(std::trunc(s * b / 2));
    const int G = c.Model >= kCompositeFirstEanUpc && c.Model <= kCompositeLastEanUpc ? kEanUpcSeparatorScale : 1;
    const int before2D = std::max(0, c.work[2]), beforeLinear = std::max(0, c.work[1]);

    const int E = sideways ? frame.right - frame.left : frame.bottom - frame.top;
    // Printed, the whole symbol is re-placed at once so that its parts keep their places
    // towards each other whatever the anchor and the angle.
    const int length = int(std::min<int64_t>(
        INT_MAX, 2 * margin + std::max(int64_t(linearModules) + beforeLinear, int64_t(width2) + before2D) * module));
    // The length covers the wider part with its own shift: 100 linear modules against 99 shifted
    // by 3 count as 102. It is computed in 64 bits and capped, so large counts cannot overflow.
    const RECT rect = pDC->IsPrinting() ? PlaceAtAnchor(frame, length, E) : frame;
    const int extent = sideways ? rect.right - rect.left : rect.bottom - rect.top;
    BcdPlacer placer(pDC, rect, m_nAngle);

    const int along2D = margin + before2D * module;
    // Each row ends where the next begins, both computed from the same whole height, so no light
    // line appears between them.
    for (int y = 0; y < rows; ++y)
        placer.FillRow(along2D, module, width2, quiet + y * h, quiet + (y + 1) * h,
                       [&](int x) { return block.Dark(x, y); });
    placer.Flush();
    const int Y = quiet + rows * h;

    const QByteArray& separatorCells = c.parts[1].rowBytes;
    const int R = separatorCells.size() >= 2 ? uint8_t(separatorCells[0]) | (uint8_t(separatorCells[1]) << 8) : 0;
    const int O = int(std::trunc(R * G * step * b / 2));
    // No margin is added here, unlike in `along2D`, because DrawRssRecord adds the record's margin
    // itself.
    const int lowerAlong = beforeLinear * module;
    const int rectLength = sideways ? rect.bottom - rect.top : rect.right - rect.left;
    // The separator's rows start where the two-dimensional rows end and the linear rows where
    // the separator's end, at every scale: each offset is truncated on its own.
    const int separatorTop = Y - int(std::trunc(G * b));
    const int linearTop = Y + O - int(std::trunc(b));
    const RECT linear =
        placer.Place(lowerAlong, std::max(lowerAlong, rectLength), linearTop, std::max(linearTop, extent));
    const CBcdRssData& first = c.parts[0];
    const bool text = RssTextShown(first, sideways ? linear.right - linear.left : linear.bottom - linear.top, b);
    DrawRssRecord(pDC, linear, a, b, first, linearModules, text, false);
    if (text)
        DrawRssRecordText(pDC, linear, scaleX, scaleY, first, linearModules);
    const RECT separator =
        placer.Place(lowerAlong, std::max(lowerAlong, rectLength), separatorTop, Y + O + int(std::trunc(G * b)));
    // Passing `G * b` as the across scale makes the separator rows twice as high for the EAN/UPC
    // kinds, while `a` keeps the modules' width unchanged.
    DrawRssRecord(pDC, separator, a, G * b, c.parts[1], linearModules, false, false);
}
