// Pieces of the page drawing that the document's DrawSheet and DrawObjects share: the shape
// of the label (plain, round, rounded, holed) with the sheet's areas, the clip of the label
// shape, shape fills and outlines, and captions drawn with translucent colour.
#pragma once

#include "platform/LxRegion.h"
#include "platform/LxTypes.h"
#include "platform/text/LxFont.h"

#include <QPainterPath>
#include <QString>

#include <vector>

class CLayoutSheet;
class LxDC;

// The paper, the label and the sheet's four areas of the current page, in layout units,
// with the label's shape.
struct LxSheetShape {
    RECT paper;
    RECT label;
    RECT printArea;    // outlined as the printable area
    RECT minArea;      // round labels clip to its ellipse; cut lines lie in it
    RECT printArea2;   // what the page background receives
    RECT holeArea;     // the centre hole
    bool round = false;
    bool rounded = false;
    int corner = 0;    // corner size of a rounded label
    bool hole = false;
    bool ellipticHole = false;

    // From the sheet with the paper and label rectangles the document computed.
    static LxSheetShape Measure(const CLayoutSheet& sheet, const RECT& paper, const RECT& label);
};

// What the steps of the sheet drawing share: the label shape and its areas in device pixels,
// the colours and the cut lines of the page.
struct LxSheetDrawing {
    LxSheetShape shape;
    RECT paperDev;
    RECT labelDev;
    RECT printDev;
    RECT holeDev;
    int cornerDev = 0;           // corner size of a rounded label, device pixels
    bool portrait = false;       // the length runs along y
    int split = 1;               // labels across
    int splitLength = 0;         // the label's extent across the splits, device pixels
    COLORREF back = 0;           // the background the sheet is drawn on
    COLORREF grey = 0;           // guides, shaded to stand out from the background
    COLORREF shadow = 0;         // the document's shadow colour
    COLORREF outline = 0;        // the label's outline
    int cutCount = 0;
    std::vector<int> cuts;       // device positions of the cut lines
    std::vector<RECT> segments;  // the label of each cut segment, device pixels
};

namespace LxPageDrawing {

// The steps of the sheet drawing, one per sheet-draw flag, in the order the sheet is drawn.
// All but the first run with the device context in device units.
// The paper in the background colour.
void FillPaper(LxDC& dc, const LxSheetDrawing& s);
// The centre hole in a grey a shade from the background.
void DrawCentreHole(LxDC& dc, const LxSheetDrawing& s);
// The printable-area outline (without cut lines), the divisions between labels across, and
// the corner marks of the printer-margin box.
void DrawPrintableArea(LxDC& dc, const LxSheetDrawing& s);
// The label outline, with the outline shadow behind it and the edges of continuous tape
// running on beyond it when asked.
void DrawLabelOutline(LxDC& dc, const LxSheetDrawing& s, bool withShadow, bool tapeEdges);
// The cut lines with their marks when asked, and with the segments outlined when the
// printable area is drawn too.
void DrawCutLines(LxDC& dc, const LxSheetDrawing& s, bool marks, bool segmentOutlines);
// A translucent shadow of the label shape moved by the device offset.
void DrawTranslucentShadow(LxDC& dc, const LxSheetDrawing& s, int dx, int dy);

// A rectangle in device pixels, normalised.
RECT ToDevice(const LxDC& dc, const RECT& rect);

// Saves the device context's state, then sets it to device pixels with both origins at 0;
// answers the saved state for RestoreDC.
int SaveInDeviceUnits(LxDC& dc);

// The device region of the label that objects are drawn in: the ellipse of the minimum-margin
// area within the label for round labels, else the label, less the hole when there is one.
// `label` is in layout units and may have been widened by the caller.
LxRegion LabelClip(const LxDC& dc, const LxSheetShape& shape, const RECT& label);

// The outline path of a shape over a device rectangle: ellipse, rounded rectangle with the
// corner size, or the rectangle.
QPainterPath ShapePath(const RECT& device, bool round, int corner);

// Lightness of a colour as the hue-lightness-saturation model counts it (0..255).
int Lightness(COLORREF colour);

// A caption in a font of `height` device pixels (weight `weight`) of the desktop's dialog
// face, shaped once when it is made; its width and line height in device pixels.
class Caption {
public:
    Caption(const QString& text, int height, int weight = 400);
    int Width() const { return m_width; }
    int LineHeight() const { return m_lineHeight; }
    // Fills the text with its top-left corner at (x, y), turned by `angle` tenths of a
    // degree as the text layer counts it (2700: reading upwards), in translucent colour.
    void Draw(LxDC& dc, double x, double y, int angle, COLORREF colour, int alpha) const;

private:
    LxFont m_font;
    std::vector<WORD> m_glyphs;
    std::vector<int> m_advances;
    int m_width = 0;
    int m_ascent = 0;
    int m_lineHeight = 0;
};

// The device height of the desktop's dialog font.
constexpr int GuiFontHeight = 11;

}  // namespace LxPageDrawing
