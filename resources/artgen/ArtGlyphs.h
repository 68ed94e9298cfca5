// Small line-art pictures for the resource library's bitmaps, icons and cursors, drawn with
// QPainter into a cell rectangle. All of it is our own drawing; no text is used, so the
// result does not depend on the fonts of the build machine.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace ArtGlyphs {

struct Colours {
    QColor ink = Qt::black;         // outlines
    QColor fill = Qt::white;        // inside of shapes
    QColor accent = QColor(0, 0, 128); // the part that tells pictures apart
};

// Draws the named picture into the rectangle; false for an unknown name.
bool Draw(QPainter& p, const QString& name, const QRectF& r, const Colours& c);

// Monochrome fill pattern number n (0-59) at (x, y) of an 8 x 8 cell: true for ink.
bool PatternBit(int n, int x, int y);

// The program's own fill patterns: kFillPatternCount patterns drawn on a 16 x 16 grid; true
// for ink. The 8 x 8 form of a pattern is the grid's even pixels, so both sizes show the same
// pattern and the large one draws its lines finer for high-resolution printers.
constexpr int kFillPatternCount = 24;
bool FillPatternBit(int n, int x, int y);

// Monochrome frame tile t of a tile sheet with tiles of `side` pixels: true for ink.
bool FrameTileBit(int sheet, int t, int side, int x, int y);

} // namespace ArtGlyphs
