// Where the layout view puts a page on the screen: the scale at a zoom, the client position
// of the layout origin, the scrollable area and the pick tolerances. Pure arithmetic over the
// client size, the screen's logical resolution, the zoom and the sheet, so that it can be
// checked without a window; the view fills one from its state whenever it maps.
#pragma once

#include "platform/LxTypes.h"

struct LxViewMapping {
    static constexpr int kUnitsPerInch = 720;
    // Room left and above the layout origin at a positive zoom, in pixels.
    static constexpr int kMarginX = 72;
    static constexpr int kMarginY = 48;
    // Two inches of room right of and below the paper, and at least an A4 width by 5 inches.
    static constexpr int kExtraUnits = 1440;
    static constexpr int kMinWidthUnits = 5954;
    static constexpr int kMinHeightUnits = 3600;
    static constexpr int kTolerancePixels = 5;

    // ---- Inputs --------------------------------------------------------------------------
    LxSize client;            // client area in pixels
    int dpiX = 96;            // logical pixels per inch of the screen
    int dpiY = 96;
    int zoom = 1000;          // per mille; 1 the document's 1:1 size, <= 0 fit
    int oneToOneZoom = 1000;  // what zoom 1 stands for
    LxSize paper;             // W and H: the paper rectangle's size in layout units
    // With a background theme in force: its draw rectangle in layout units, and where its
    // corner lies relative to the label (draw origin minus the label's offset inside it).
    bool themed = false;
    LxRect theme;
    LxPoint themeCorner;
    LxPoint scroll;           // scroll position in pixels

    // ---- Results -------------------------------------------------------------------------
    // The zoom in effect (per mille); a fit answers what it scales to.
    int ResolveZoom() const;
    // The viewport extent for a window extent of 720 x 720; false (nothing to map) when the
    // client area is empty.
    bool ViewportExtent(LxSize& extent) const;
    // The client position of layout (0, 0), the scroll position taken off.
    LxPoint ViewportOrigin(const LxSize& extent) const;
    // Scroll area in pixels, page and line sizes.
    void ScrollSizes(LxSize& total, LxSize& page, LxSize& line) const;
    // 5 pixels in layout units at the effective zoom.
    LxSize Tolerances() const;

    // Layout units to pixels and back under an extent (rounded half away from zero).
    static LONG ToDevice(LONG units, LONG extent);
    static LONG ToLayout(LONG pixels, LONG extent);

private:
    // The theme's width and height where one is in force, else the paper's.
    LxSize ThemeOrPaper() const;
    // The fit scale: pixels per inch that make the paper (and theme) fill the client.
    int FitScale() const;
};

// The background's top colour: the profile colour with its luma taken to 70 %.
COLORREF DarkenBackgroundColor(COLORREF color);
