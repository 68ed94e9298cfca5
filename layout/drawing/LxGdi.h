// A scoped selection of a layout object's drawing attributes: an object class makes one on
// the stack in its Draw, selects the object's colours, drawing mode, brush and pen into the
// device context (for the screen, for printers or for the monochrome mask pass), draws and
// restores. It owns the pattern cell, brush and pen it makes.
#pragma once

#include "platform/LxBrush.h"
#include "platform/LxPen.h"
#include "platform/LxTypes.h"

#include <QImage>

#include <optional>

class CLxObj;
class LxDC;

class CLxGdi {
public:
    CLxGdi() = default;
    ~CLxGdi() = default;
    CLxGdi(const CLxGdi&) = delete;
    CLxGdi& operator=(const CLxGdi&) = delete;

    // Selects the object's colours and drawing mode (inverted drawing becomes copying with
    // exchanged colours), its brush (pattern cells 0 and 1 as pattern brushes when
    // `usePatternCells` allows them; picture fills and other patterns are the classes' own)
    // and its pen (widths corrected by the tables of draw flags 0x80 and 0x100000). Remembers
    // the flags.
    void Select(LxDC* pDC, CLxObj* obj, DWORD flags, BOOL usePatternCells = TRUE);
    // Reselects the previous brush and pen and restores the colours and drawing mode.
    void Restore(LxDC* pDC);

    // A 1-bit bitmap in the two masked passes: 0 bits paint the text colour, 1 bits leave
    // what is there; only the first pass with draw flag 0x100.
    void BlitMasked(LxDC* pDC, int x, int y, int width, int height, const QImage& source, int sx, int sy);
    // The same, the source cell repeated over the area: whole cells only, from the first cell
    // position at or after the clip box (widened by one cell), up to the end of the area or of
    // the widened clip box.
    void TileBlitMasked(LxDC* pDC, int x, int y, int width, int height, const QImage& source, int sx, int sy,
                        int cellWidth, int cellHeight);

    DWORD Flags() const { return m_dwFlags; }

private:
    QImage m_bitmap;
    LxBrush m_brush;
    LxPen m_pen;
    std::optional<LxBrush> m_oldBrush;
    std::optional<LxPen> m_oldPen;
    int m_nOldRop = R2_COPYPEN;
    COLORREF m_clrOldText = 0;
    COLORREF m_clrOldBack = 0xFFFFFF;
    DWORD m_dwFlags = 0;
    bool m_bSaved = false;
};
