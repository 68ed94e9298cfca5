// The shapes of one outline artwork item, loaded for a device rectangle and drawn in one of
// four ways: fitted (picture parts), coloured (clip art), oriented (two-part pictures) and
// stretched (frame designs). A list lives for one drawing call; each drawing loads the item
// again at device resolution and clears the list at the end.
#pragma once

#include "graphics/PolyPolygon.h"

#include <QImage>

#include <memory>
#include <vector>

class LxDC;

class COutlineList {
public:
    explicit COutlineList(int category);
    ~COutlineList();
    COutlineList(const COutlineList&) = delete;
    COutlineList& operator=(const COutlineList&) = delete;

    // Loads the item for the device rectangle: an empty rectangle disables the list for good
    // and fails; an unknown item fails.
    BOOL Load(int item, const RECT& deviceRect, int angle);
    void Clear();
    // The first shape; none when disabled or empty.
    CPolyPolygon* GetFirst() const;
    // Maps every point from the shapes' common bounding box onto the rectangle of the last
    // load; FALSE for a box without width or height.
    BOOL ScaleToRect();

    // Each shape centred on its own in the rectangle, in the context's pen and brush.
    BOOL DrawFitted(LxDC* pDC, int item, int angle, const RECT& rect);
    // The item centred in the rectangle. Mode 1: light shapes in the background colour, dark
    // ones in the text colour; other modes: colour-0 shapes in `colorA`, others in `colorB`.
    BOOL DrawColored(LxDC* pDC, int item, int mode, int angle, COLORREF colorA, COLORREF colorB, const RECT& rect);
    // The first shape of each item placed by the angle; TRUE and nothing drawn when neither
    // item is above 0.
    BOOL DrawOriented(LxDC* pDC, int first, int second, int angle, const RECT& rect);
    // The first shape stretched over the rectangle; with `keepEnds` its two ends keep their
    // proportions and only the middle stretches.
    BOOL DrawStretched(LxDC* pDC, int item, const RECT& rect, int angle, BOOL keepEnds);

    BOOL IsEnabled() const { return m_bEnabled; }
    int GetCategory() const { return m_nCategory; }
    const std::vector<std::unique_ptr<CPolyPolygon>>& Shapes() const { return m_shapes; }

private:
    // The rectangle in device units, or FALSE when drawing cannot start.
    BOOL Begin(LxDC* pDC, const RECT& rect, RECT& device) const;

    RECT m_rect;
    std::vector<std::unique_ptr<CPolyPolygon>> m_shapes;
    BOOL m_bEnabled = TRUE;
    int m_nCategory = 0;
};

// Pattern bitmap `id` of the outline library: a 32-bit picture below 560, a 1-bit picture
// from 560 on. The graphics objects install it as the layout's library-pattern loader.
bool LoadOutlineLibraryBitmap(QImage& out, UINT id);
