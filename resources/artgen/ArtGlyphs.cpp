/*
 * Paints small icons and cursors by name, and computes single bits of monochrome tiles. Draw finds
 * the name in the table behind Glyphs, saves the painter, runs the function found there and
 * restores the painter, so glyph functions may leave pen and brush changed. They place their
 * points as fractions of a Cell, which lets one glyph draw another inside a smaller sub-cell.
 * Later shapes cover earlier ones, so the order of calls within a glyph is part of the picture.
 * PatternBit, FillPatternBit and FrameTileBit use no painter: they are pure arithmetic on a
 * pattern number and a pixel position.
 */
#include "resources/artgen/ArtGlyphs.h"

#include <QHash>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <functional>

namespace ArtGlyphs {
namespace {

// Coordinates are given in a 0..1 square mapped onto the cell.
struct Cell {
    QRectF r;
    // Fractions are not clamped. In a 32 x 32 cell at (10, 20), the point (0.5, 0.25) becomes (26,
    // 28).
    QPointF operator()(double x, double y) const { return {r.left() + x * r.width(), r.top() + y * r.height()}; }
    // Takes two corners, not a corner and a size. Wrapping the result in Cell{} gives a sub-cell
    // in which another glyph can be drawn.
    QRectF Rect(double x0, double y0, double x1, double y1) const { return QRectF((*this)(x0, y0), (*this)(x1, y1)); }
    // Stroke width is a fourteenth of the shorter side, rounded and at least 1: a side of 32 gives
    // 2, a side of 16 gives 1. Glyphs in a sub-cell work this out from the sub-cell, so their
    // strokes may be thinner than those around them.
    double Line() const { return std::max(1.0, std::round(std::min(r.width(), r.height()) / 14.0)); }
};

// Keeps the points in the given order. The first point is not repeated at the end, because
// drawPolygon closes the shape itself while drawPolyline leaves it open.
QPolygonF Poly(const Cell& c, std::initializer_list<std::pair<double, double>> pts)
{
    QPolygonF poly;
    for (auto [x, y] : pts)
        poly << c(x, y);
    return poly;
}

// Sets the pen and nothing else, so the brush must be chosen separately before a filled shape is
// drawn. Mitred joins keep corners sharp at small sizes.
void Outline(QPainter& p, const Colours& k, const Cell& c, double scale = 1.0)
{
    p.setPen(QPen(k.ink, c.Line() * scale, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
}

// The tip comes first, then one side of the head, the shaft from y 0.35 to 0.65, and the other
// side of the head. The other three arrows are this outline mirrored or with x and y swapped, so a
// change of proportions belongs in all four.
void ArrowLeft(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(k.accent);
    p.drawPolygon(Poly(c, {{0.1, 0.5}, {0.5, 0.15}, {0.5, 0.35}, {0.9, 0.35}, {0.9, 0.65}, {0.5, 0.65}, {0.5, 0.85}}));
}

// ArrowLeft with each x replaced by 1 - x.
void ArrowRight(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(k.accent);
    p.drawPolygon(Poly(c, {{0.9, 0.5}, {0.5, 0.15}, {0.5, 0.35}, {0.1, 0.35}, {0.1, 0.65}, {0.5, 0.65}, {0.5, 0.85}}));
}

// ArrowLeft with x and y swapped, listed in the opposite direction round the outline.
void ArrowUp(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(k.accent);
    p.drawPolygon(Poly(c, {{0.5, 0.1}, {0.85, 0.5}, {0.65, 0.5}, {0.65, 0.9}, {0.35, 0.9}, {0.35, 0.5}, {0.15, 0.5}}));
}

// ArrowUp with each y replaced by 1 - y.
void ArrowDown(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(k.accent);
    p.drawPolygon(Poly(c, {{0.5, 0.9}, {0.85, 0.5}, {0.65, 0.5}, {0.65, 0.1}, {0.35, 0.1}, {0.35, 0.5}, {0.15, 0.5}}));
}

// Head and shoulders are both centred on x 0.46, a little left of the middle.
void Person(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(k.fill);
    p.drawEllipse(c.Rect(0.3, 0.1, 0.62, 0.45));
    QPainterPath body;
    body.moveTo(c(0.12, 0.92));
    // The curve does not reach its control points: its top is at 0.25 * 0.92 + 0.75 * 0.5 = 0.605,
    // which leaves a gap below the head, whose lower edge is at 0.45.
    body.cubicTo(c(0.12, 0.5), c(0.8, 0.5), c(0.8, 0.92));
    body.closeSubpath();
    p.setBrush(k.accent);
    p.drawPath(body);
}

// Here (x, y) is the centre and s half the arm length, all as fractions of the cell. The colour
// comes from the accent alone, so callers choose it by passing a Colours with another accent.
void Plus(QPainter& p, const Cell& c, const Colours& k, double x = 0.5, double y = 0.5, double s = 0.35)
{
    // Flat caps end the arms exactly at s, where square caps would lengthen them by half the pen
    // width. darker(150) divides the brightness by 1.5, so a green of 128 comes out near 85.
    p.setPen(QPen(k.accent.darker(150), c.Line() * 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(c(x - s, y), c(x + s, y));
    p.drawLine(c(x, y - s), c(x, y + s));
}

void Minus(QPainter& p, const Cell& c, const Colours& k, double x = 0.5, double y = 0.5, double s = 0.35)
{
    p.setPen(QPen(k.accent.darker(150), c.Line() * 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(c(x - s, y), c(x + s, y));
}

// The body is a fixed yellow; the Colours argument affects just the outline.
void Pencil(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(QColor(255, 255, 0));
    p.drawPolygon(Poly(c, {{0.2, 0.95}, {0.25, 0.75}, {0.8, 0.2}, {0.95, 0.35}, {0.4, 0.9}}));
}

void PersonPlus(QPainter& p, const Cell& c, const Colours& k)
{
    // The person is squeezed into the left 80 % to make room for the badge at the upper right.
    Person(p, Cell{c.Rect(0.0, 0.0, 0.8, 1.0)}, k);
    // Centre (0.78, 0.25) and half length 0.18 put the badge between 0.60 and 0.96 across and 0.07
    // and 0.43 down. Green stands in for the accent, which is the colour Plus reads.
    Plus(p, c, {k.ink, k.fill, QColor(0, 128, 0)}, 0.78, 0.25, 0.18);
}

void PersonEdit(QPainter& p, const Cell& c, const Colours& k)
{
    Person(p, Cell{c.Rect(0.0, 0.0, 0.8, 1.0)}, k);
    // Drawn after the person so that the pencil lies on top. In a 32 x 32 cell the pencil's
    // sub-cell is 16 wide and gets a stroke of 1, while the person's is 25.6 wide and gets 2.
    Pencil(p, Cell{c.Rect(0.5, 0.3, 1.0, 1.0)}, k);
}

void PersonDelete(QPainter& p, const Cell& c, const Colours& k)
{
    Person(p, Cell{c.Rect(0.0, 0.0, 0.8, 1.0)}, k);
    // This width comes from the full cell, not the person's narrower one, so the cross is at least
    // as heavy as the figure's outline.
    p.setPen(QPen(QColor(128, 0, 0), c.Line() * 2));
    p.drawLine(c(0.62, 0.1), c(0.95, 0.43));
    p.drawLine(c(0.95, 0.1), c(0.62, 0.43));
}

void Magnifier(QPainter& p, const Cell& c, const Colours& k)
{
    p.setPen(QPen(k.ink, c.Line() * 2));
    p.setBrush(k.fill);
    p.drawEllipse(c.Rect(0.1, 0.1, 0.65, 0.65));
    // The lens has its centre at 0.375 and radius 0.275, so its rim meets the diagonal near 0.57.
    // The handle starts just beyond that, and the double-width pen closes the gap.
    p.drawLine(c(0.6, 0.6), c(0.9, 0.9));
}

void Label(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(k.fill);
    // Both corner radii come from the width, so the corners stay circular when the cell is not
    // square.
    p.drawRoundedRect(c.Rect(0.08, 0.25, 0.92, 0.75), c.r.width() * 0.08, c.r.width() * 0.08);
    p.setPen(QPen(k.accent, c.Line()));
    p.drawLine(c(0.2, 0.42), c(0.7, 0.42));
    p.drawLine(c(0.2, 0.58), c(0.55, 0.58));
}

// Takes one colour instead of a Colours, so callers can use a fixed green, the ink or grey. The
// double width is measured on the cell passed in, which for most badges is a sub-cell.
void CheckMark(QPainter& p, const Cell& c, const QColor& colour)
{
    p.setPen(QPen(colour, c.Line() * 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(Poly(c, {{0.2, 0.5}, {0.42, 0.75}, {0.85, 0.2}}));
}

// The label is pushed into the lower 80 % and the tick takes the upper right quarter, overlapping
// the label's top edge.
void MediaCheck(QPainter& p, const Cell& c, const Colours& k)
{
    Label(p, Cell{c.Rect(0.0, 0.2, 1.0, 1.0)}, k);
    CheckMark(p, Cell{c.Rect(0.5, 0.0, 1.0, 0.5)}, QColor(0, 128, 0));
}

// Paint order gives the depth: the body covers the foot of the rear sheet between 0.40 and 0.45,
// and the front sheet then covers the body from 0.62 down.
void Printer(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(k.fill);
    p.drawRect(c.Rect(0.25, 0.1, 0.75, 0.45));
    p.setBrush(k.accent);
    p.drawRect(c.Rect(0.08, 0.4, 0.92, 0.75));
    p.setBrush(k.fill);
    p.drawRect(c.Rect(0.25, 0.62, 0.75, 0.92));
}

void Picture(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(QColor(0, 255, 255));
    p.drawRect(c.Rect(0.08, 0.15, 0.92, 0.85));
    p.setBrush(QColor(0, 128, 0));
    // The hills start and end on the frame's lower corners, so their base line coincides with the
    // frame and has to move with it.
    p.drawPolygon(Poly(c, {{0.08, 0.85}, {0.35, 0.45}, {0.55, 0.7}, {0.7, 0.55}, {0.92, 0.85}}));
    p.setBrush(QColor(255, 255, 0));
    p.drawEllipse(c.Rect(0.62, 0.22, 0.8, 0.4));
}

void SaveClose(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(k.fill);
    p.drawRect(c.Rect(0.1, 0.1, 0.9, 0.9));
    CheckMark(p, c, QColor(0, 128, 0));
}

void Folder(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(QColor(255, 255, 0));
    p.drawPolygon(Poly(c, {{0.05, 0.2}, {0.4, 0.2}, {0.48, 0.3}, {0.95, 0.3}, {0.95, 0.88}, {0.05, 0.88}}));
}

// The upper right corner is cut from (0.65, 0.05) to (0.85, 0.25). The pen is left on the accent
// colour at the end, so a glyph that draws on top must set its own.
void Document(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(k.fill);
    p.drawPolygon(Poly(c, {{0.2, 0.05}, {0.65, 0.05}, {0.85, 0.25}, {0.85, 0.95}, {0.2, 0.95}}));
    p.setPen(QPen(k.accent, c.Line()));
    for (double y : {0.4, 0.55, 0.7})
        p.drawLine(c(0.32, y), c(0.72, y));
}

void LayoutFile(QPainter& p, const Cell& c, const Colours& k)
{
    Document(p, c, k);
    // Document leaves the accent pen set, so the outline pen is restored before the block is
    // drawn.
    Outline(p, k, c);
    p.setBrush(k.accent);
    // Covers the text line at y 0.4 and leaves those at 0.55 and 0.7 visible below.
    p.drawRect(c.Rect(0.32, 0.3, 0.72, 0.5));
}

void CsvFile(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(k.fill);
    p.drawRect(c.Rect(0.12, 0.1, 0.88, 0.9));
    p.setPen(QPen(k.accent, c.Line()));
    // Three horizontal and two vertical lines divide the sheet into four rows and three columns of
    // nearly equal size.
    for (double y : {0.3, 0.5, 0.7})
        p.drawLine(c(0.12, y), c(0.88, y));
    for (double x : {0.37, 0.63})
        p.drawLine(c(x, 0.1), c(x, 0.9));
}

void Envelope(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(k.fill);
    p.drawRect(c.Rect(0.08, 0.22, 0.92, 0.78));
    p.setBrush(Qt::NoBrush);
    // An open polyline, so the flap shows as a V and adds no second line along the top edge.
    p.drawPolyline(Poly(c, {{0.08, 0.22}, {0.5, 0.55}, {0.92, 0.22}}));
}

void Sun(QPainter& p, const Cell& c, const Colours& k)
{
    p.setPen(QPen(k.ink, c.Line()));
    p.setBrush(QColor(255, 255, 0));
    p.drawEllipse(c.Rect(0.3, 0.3, 0.7, 0.7));
    for (int i = 0; i < 8; ++i) {
        // Eight rays 45 degrees apart. They run from radius 0.28 to 0.45, clear of the disc's
        // radius of 0.2; ray 0 goes from x 0.78 to 0.95.
        const double a = i * M_PI / 4;
        p.drawLine(c(0.5 + 0.28 * std::cos(a), 0.5 + 0.28 * std::sin(a)), c(0.5 + 0.45 * std::cos(a), 0.5 + 0.45 * std::sin(a)));
    }
}

void Moon(QPainter& p, const Cell& c, const Colours& k)
{
    QPainterPath moon;
    moon.addEllipse(c.Rect(0.15, 0.15, 0.85, 0.85));
    QPainterPath bite;
    bite.addEllipse(c.Rect(0.35, 0.05, 1.0, 0.7));
    p.setPen(QPen(k.ink, c.Line()));
    p.setBrush(QColor(128, 128, 0));
    // Subtracting the paths, rather than painting a second disc over the first, leaves the
    // background visible in the cut and lets the outline follow the crescent's inner edge.
    p.drawPath(moon.subtracted(bite));
}

void Contrast(QPainter& p, const Cell& c, const Colours& k, bool more)
{
    p.setPen(QPen(k.ink, c.Line()));
    p.setBrush(k.fill);
    const QRectF disc = c.Rect(0.08, 0.08, 0.72, 0.72);
    p.drawEllipse(disc);
    p.setBrush(k.ink);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. Starting at 90
    // and sweeping 180 inks the left half of the disc.
    p.drawPie(disc, 90 * 16, 180 * 16);
    // The sign sits in the lower right corner, green for more and dark red for less. It partly
    // overlaps the disc, so it is drawn last.
    if (more)
        Plus(p, c, {k.ink, k.fill, QColor(0, 128, 0)}, 0.78, 0.78, 0.18);
    else
        Minus(p, c, {k.ink, k.fill, QColor(128, 0, 0)}, 0.78, 0.78, 0.18);
}

void Camera(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(QColor(128, 128, 128));
    p.drawRect(c.Rect(0.08, 0.3, 0.92, 0.85));
    p.drawRect(c.Rect(0.35, 0.18, 0.65, 0.3));
    p.setBrush(k.fill);
    p.drawEllipse(c.Rect(0.33, 0.4, 0.67, 0.75));
}

void Home(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(k.accent);
    p.drawPolygon(Poly(c, {{0.5, 0.08}, {0.95, 0.5}, {0.05, 0.5}}));
    p.setBrush(k.fill);
    p.drawRect(c.Rect(0.18, 0.5, 0.82, 0.92));
}

void BoldGlyph(QPainter& p, const Cell& c, const Colours& k)
{
    QPainterPath b;
    b.moveTo(c(0.25, 0.1));
    b.lineTo(c(0.55, 0.1));
    // The two bowls meet at (0.55, 0.48). The lower one has control points further right, at 0.85
    // against 0.8, which makes it the wider.
    b.cubicTo(c(0.8, 0.1), c(0.8, 0.48), c(0.55, 0.48));
    b.cubicTo(c(0.85, 0.48), c(0.85, 0.9), c(0.55, 0.9));
    b.lineTo(c(0.25, 0.9));
    b.closeSubpath();
    p.setPen(QPen(k.ink, c.Line()));
    p.setBrush(k.ink);
    p.drawPath(b);
    // The holes in the letter are painted over in the fill colour, not cut out, and the ink pen
    // still strokes their edges.
    p.setBrush(k.fill);
    p.drawRect(c.Rect(0.42, 0.24, 0.52, 0.38));
    p.drawRect(c.Rect(0.42, 0.6, 0.55, 0.76));
}

void ItalicGlyph(QPainter& p, const Cell& c, const Colours& k)
{
    p.setPen(QPen(k.ink, c.Line() * 1.5));
    p.drawLine(c(0.55, 0.1), c(0.4, 0.9));
    p.drawLine(c(0.42, 0.1), c(0.72, 0.1));
    p.drawLine(c(0.25, 0.9), c(0.55, 0.9));
}

// Four text lines; `kind` 0 justify, 1 centre, 2 right, 3 equal length.
void Lines(QPainter& p, const Cell& c, const Colours& k, int kind)
{
    // Flat caps keep the strokes at their stated lengths, so the aligned edges line up.
    p.setPen(QPen(k.ink, c.Line(), Qt::SolidLine, Qt::FlatCap));
    const double ys[] = {0.2, 0.4, 0.6, 0.8};
    const double lengths[] = {0.8, 0.55, 0.7, 0.45};
    for (int i = 0; i < 4; ++i) {
        // The conditional applies to the whole "or" expression. Justified text gets full lines of
        // 0.8 except the last, which keeps its 0.45 as the end of a paragraph would.
        double len = (kind == 0 && i < 3) || kind == 3 ? 0.8 : lengths[i];
        // Centred lines are balanced about 0.5 and right-aligned ones end at 0.9. A length of 0.55
        // starts at 0.225 when centred and at 0.35 when right-aligned.
        double x0 = kind == 1 ? 0.5 - len / 2 : kind == 2 ? 0.9 - len : 0.1;
        if (kind == 3) {
            // Five dashes of 0.08 at steps of 0.17, the last running from 0.78 to 0.86. This case
            // uses neither len nor x0.
            for (int d = 0; d < 5; ++d)
                p.drawLine(c(0.1 + d * 0.17, ys[i]), c(0.18 + d * 0.17, ys[i]));
            continue;
        }
        p.drawLine(c(x0, ys[i]), c(x0 + len, ys[i]));
    }
}

// A block placed at the top (0), middle (1) or bottom (2) between two rules.
void VerticalAlign(QPainter& p, const Cell& c, const Colours& k, int where)
{
    p.setPen(QPen(k.ink, c.Line()));
    p.drawLine(c(0.1, 0.08), c(0.9, 0.08));
    p.drawLine(c(0.1, 0.92), c(0.9, 0.92));
    // The block is 0.28 high, so it spans 0.18 to 0.46, 0.36 to 0.64 or 0.54 to 0.82. The outer
    // positions both stay 0.1 away from the nearer rule.
    const double top = where == 0 ? 0.18 : where == 1 ? 0.36 : 0.54;
    p.setBrush(k.accent);
    p.setPen(Qt::NoPen);
    p.drawRect(c.Rect(0.25, top, 0.75, top + 0.28));
}

void Star(QPainter& p, const Cell& c, const Colours& k)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Screen y grows downwards, so -90 degrees is the top point. Steps of 36 degrees alternate
        // between the outer radius 0.45 and the inner radius 0.2.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double radius = i % 2 ? 0.2 : 0.45;
        // The centre is lowered to 0.52 because a star reaches further up than down: its tip is at
        // 0.07 and its lowest points are near 0.88.
        star << c(0.5 + radius * std::cos(a), 0.52 + radius * std::sin(a));
    }
    p.setPen(QPen(k.ink, c.Line()));
    p.setBrush(QColor(255, 255, 0));
    p.drawPolygon(star);
}

void Clock(QPainter& p, const Cell& c, const Colours& k)
{
    p.setPen(QPen(k.ink, c.Line()));
    p.setBrush(k.fill);
    p.drawEllipse(c.Rect(0.05, 0.05, 0.95, 0.95));
    // The hands point to twelve and three, the longer one upwards.
    p.drawLine(c(0.5, 0.5), c(0.5, 0.2));
    p.drawLine(c(0.5, 0.5), c(0.72, 0.5));
}

void Numbering(QPainter& p, const Cell& c, const Colours& k)
{
    // The pen stays 1 wide at any cell size, so the closely set strokes of the digits 1, 2 and 3
    // do not run together.
    p.setPen(QPen(k.ink, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(c.Rect(0.02, 0.05, 0.95, 0.9));
    p.drawLine(c(0.2, 0.3), c(0.2, 0.75));
    p.drawLine(c(0.35, 0.3), c(0.5, 0.3));
    p.drawLine(c(0.5, 0.3), c(0.35, 0.75));
    p.drawLine(c(0.35, 0.75), c(0.5, 0.75));
    p.drawLine(c(0.65, 0.3), c(0.8, 0.3));
    p.drawLine(c(0.8, 0.3), c(0.8, 0.75));
    p.drawLine(c(0.65, 0.52), c(0.8, 0.52));
    p.drawLine(c(0.65, 0.75), c(0.8, 0.75));
}

void MergeMark(QPainter& p, const Cell& c, const Colours& k)
{
    p.setPen(QPen(k.ink, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c.Rect(0.1, 0.05, 0.9, 0.35));
    p.drawLine(c(0.1, 0.2), c(0.1, 0.8));
    p.drawLine(c(0.9, 0.2), c(0.9, 0.8));
    // A start of 180 and a sweep of 180 degrees draw the lower half of the ellipse. With the full
    // ellipse on top and the two sides this gives a cylinder.
    p.drawArc(c.Rect(0.1, 0.6, 0.9, 0.95), 180 * 16, 180 * 16);
}

void IdCard(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(k.fill);
    p.drawRect(c.Rect(0.05, 0.2, 0.95, 0.8));
    Person(p, Cell{c.Rect(0.1, 0.28, 0.42, 0.72)}, k);
    // Person changes the pen and brush, so the pen for the text lines is chosen after it.
    p.setPen(QPen(k.accent, c.Line()));
    p.drawLine(c(0.5, 0.38), c(0.85, 0.38));
    p.drawLine(c(0.5, 0.52), c(0.85, 0.52));
    p.drawLine(c(0.5, 0.66), c(0.75, 0.66));
}

void Stamp(QPainter& p, const Cell& c, const Colours& k)
{
    Outline(p, k, c);
    p.setBrush(QColor(128, 0, 0));
    p.drawRect(c.Rect(0.4, 0.08, 0.6, 0.45));
    // The radius of 2 is in painter units and does not grow with the cell. The plate overlaps the
    // handle slightly, so no gap opens between them.
    p.drawRoundedRect(c.Rect(0.2, 0.42, 0.8, 0.62), 2, 2);
    p.setBrush(QColor(255, 0, 0));
    p.drawRect(c.Rect(0.12, 0.62, 0.88, 0.8));
}

void TestPrint(QPainter& p, const Cell& c, const Colours& k)
{
    Document(p, c, k);
    CheckMark(p, Cell{c.Rect(0.35, 0.45, 1.0, 1.0)}, QColor(0, 128, 0));
}

// Uses fixed light grey and none of the Colours, so it looks the same under any scheme. Without a
// pen, head and shoulders are plain areas with a gap between them.
void Silhouette(QPainter& p, const Cell& c, const Colours& k)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(192, 192, 192));
    p.drawEllipse(c.Rect(0.32, 0.15, 0.68, 0.55));
    QPainterPath body;
    body.moveTo(c(0.1, 1.0));
    body.cubicTo(c(0.1, 0.55), c(0.9, 0.55), c(0.9, 1.0));
    body.closeSubpath();
    p.drawPath(body);
}

// The downward triangle is the upward one with each y replaced by 1 - y, so both keep the same
// size and visual weight.
void SortArrow(QPainter& p, const Cell& c, const Colours& k, bool up)
{
    p.setPen(Qt::NoPen);
    p.setBrush(k.ink);
    if (up)
        p.drawPolygon(Poly(c, {{0.5, 0.2}, {0.85, 0.75}, {0.15, 0.75}}));
    else
        p.drawPolygon(Poly(c, {{0.5, 0.8}, {0.85, 0.25}, {0.15, 0.25}}));
}

// State 0 is empty, 1 ticked and 2 mixed. Mixed has a grey box with a darker grey tick, so it
// stays distinct from both others.
void CheckBox(QPainter& p, const Cell& c, const Colours& k, int state)
{
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.setBrush(state == 2 ? QColor(192, 192, 192) : Qt::white);
    // One unit is taken off because a pen 1 wide also paints along the right and bottom edges. A
    // 16 unit cell gets a rectangle from 0 to 15 and its border stays inside.
    p.drawRect(QRectF(c.r.left(), c.r.top(), c.r.width() - 1, c.r.height() - 1));
    if (state)
        CheckMark(p, Cell{c.Rect(0.1, 0.1, 0.9, 0.9)}, state == 2 ? QColor(128, 128, 128) : k.ink);
}

void Handle(QPainter& p, const Cell& c, const Colours& k, int shape)
{
    p.setPen(QPen(k.ink, 1));
    p.setBrush(shape == 1 ? k.accent : k.fill);
    const QRectF box = c.Rect(0.18, 0.18, 0.82, 0.82);
    // Shapes 0 and 1 are the same square and differ in the brush chosen above. Shape 2 is a
    // diamond, and any other value gives a circle.
    if (shape == 0 || shape == 1)
        p.drawRect(box);
    else if (shape == 2)
        p.drawPolygon(Poly(c, {{0.5, 0.1}, {0.9, 0.5}, {0.5, 0.9}, {0.1, 0.5}}));
    else
        p.drawEllipse(box);
}

// Kind 0 points right, 1 points down, and any other value gives a dot. There is no pen, so the
// accent area is the whole marker.
void Marker(QPainter& p, const Cell& c, const Colours& k, int kind)
{
    p.setPen(Qt::NoPen);
    p.setBrush(k.accent);
    if (kind == 0)
        p.drawPolygon(Poly(c, {{0.2, 0.1}, {0.85, 0.5}, {0.2, 0.9}}));
    else if (kind == 1)
        p.drawPolygon(Poly(c, {{0.1, 0.2}, {0.9, 0.2}, {0.5, 0.85}}));
    else
        p.drawEllipse(c.Rect(0.15, 0.15, 0.85, 0.85));
}

// Cursors: black line art on a white halo; the hot spot is the caller's.
QPen CursorPen(const Cell& c) { return QPen(Qt::black, std::max(1.0, c.r.width() / 32.0), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin); }

// Runs the same drawing twice, first with the wide white pen and then with the black one, so the
// cursor stays visible on dark and light backgrounds. The shape must use the pen it is given in
// both passes.
void DrawHaloed(QPainter& p, const Cell& c, const std::function<void(QPainter&, const QPen&)>& shape)
{
    QPen halo = CursorPen(c);
    halo.setColor(Qt::white);
    // Two extra units of width show as one on either side of the black line: a 32 wide cell gets a
    // black pen of 1 over a halo of 3.
    halo.setWidthF(halo.widthF() + 2);
    shape(p, halo);
    shape(p, CursorPen(c));
}

// The tip is exactly at the cell's upper left corner. The white body inside a black outline gives
// the contrast here, in place of a halo.
void CursorArrow(QPainter& p, const Cell& c)
{
    p.setBrush(Qt::white);
    p.setPen(CursorPen(c));
    p.drawPolygon(Poly(c, {{0.0, 0.0}, {0.0, 0.6}, {0.14, 0.47}, {0.25, 0.7}, {0.32, 0.67}, {0.22, 0.44}, {0.4, 0.44}}));
}

// Draws a haloed line with a head at both ends, for any direction. The end points must differ,
// because the direction is divided by their distance.
void DoubleArrow(QPainter& p, const Cell& c, double x0, double y0, double x1, double y1)
{
    DrawHaloed(p, c, [&](QPainter& q, const QPen& pen) {
        q.setPen(pen);
        // Filling with the pen's colour makes the heads solid white in the halo pass and solid
        // black in the second.
        q.setBrush(pen.color());
        q.drawLine(c(x0, y0), c(x1, y1));
        const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy), ux = dx / len, uy = dy / len;
        for (int end = 0; end < 2; ++end) {
            // s turns the offsets round at the far end so that both heads open towards the middle
            // of the line.
            const double tx = end ? x1 : x0, ty = end ? y1 : y0, s = end ? -1 : 1;
            // The head's base lies 0.18 back along the line and 0.1 to either side. For a line
            // from (0.05, 0.5) to (0.95, 0.5) the first head has its tip at (0.05, 0.5) and its
            // base corners at (0.23, 0.6) and (0.23, 0.4).
            q.drawPolygon(Poly(c, {{tx, ty},
                                  {tx + s * (0.18 * ux - 0.1 * uy), ty + s * (0.18 * uy + 0.1 * ux)},
                                  {tx + s * (0.18 * ux + 0.1 * uy), ty + s * (0.18 * uy - 0.1 * ux)}}));
        }
    });
}

using GlyphFn = std::function<void(QPainter&, const Cell&, const Colours&)>;

const QHash<QString, GlyphFn>& Glyphs()
{
    // Built once, on the first call, and then shared. An entry takes exactly painter, cell and
    // colours, so functions with a further parameter are wrapped in lambdas that fix it. Plus and
    // Minus need this too, since default arguments are lost through a function pointer. A new
    // glyph can be drawn by name once it has a row here.
    static const QHash<QString, GlyphFn> table = {
        {"arrowLeft", ArrowLeft},
        {"arrowRight", ArrowRight},
        {"arrowUp", ArrowUp},
        {"arrowDown", ArrowDown},
        {"person", Person},
        {"personPlus", PersonPlus},
        {"personEdit", PersonEdit},
        {"personDelete", PersonDelete},
        {"magnifier", Magnifier},
        {"label", Label},
        {"mediaCheck", MediaCheck},
        {"printer", Printer},
        {"picture", Picture},
        {"saveClose", SaveClose},
        {"folder", Folder},
        {"document", Document},
        {"layoutFile", LayoutFile},
        {"csvFile", CsvFile},
        {"envelope", Envelope},
        {"sun", Sun},
        {"moon", Moon},
        {"contrastMore", [](QPainter& p, const Cell& c, const Colours& k) { Contrast(p, c, k, true); }},
        {"contrastLess", [](QPainter& p, const Cell& c, const Colours& k) { Contrast(p, c, k, false); }},
        {"camera", Camera},
        {"home", Home},
        {"bold", BoldGlyph},
        {"italic", ItalicGlyph},
        {"justify", [](QPainter& p, const Cell& c, const Colours& k) { Lines(p, c, k, 0); }},
        {"centre", [](QPainter& p, const Cell& c, const Colours& k) { Lines(p, c, k, 1); }},
        {"right", [](QPainter& p, const Cell& c, const Colours& k) { Lines(p, c, k, 2); }},
        {"equalLength", [](QPainter& p, const Cell& c, const Colours& k) { Lines(p, c, k, 3); }},
        {"alignTop", [](QPainter& p, const Cell& c, const Colours& k) { VerticalAlign(p, c, k, 0); }},
        {"alignMiddle", [](QPainter& p, const Cell& c, const Colours& k) { VerticalAlign(p, c, k, 1); }},
        {"alignBottom", [](QPainter& p, const Cell& c, const Colours& k) { VerticalAlign(p, c, k, 2); }},
        {"star", Star},
        {"clock", Clock},
        {"numbering", Numbering},
        {"mergeMark", MergeMark},
        {"idCard", IdCard},
        {"stamp", Stamp},
        {"testPrint", TestPrint},
        {"silhouette", Silhouette},
        {"sortUp", [](QPainter& p, const Cell& c, const Colours& k) { SortArrow(p, c, k, true); }},
        {"sortDown", [](QPainter& p, const Cell& c, const Colours& k) { SortArrow(p, c, k, false); }},
        {"checkOff", [](QPainter& p, const Cell& c, const Colours& k) { CheckBox(p, c, k, 0); }},
        {"checkOn", [](QPainter& p, const Cell& c, const Colours& k) { CheckBox(p, c, k, 1); }},
        {"checkMixed", [](QPainter& p, const Cell& c, const Colours& k) { CheckBox(p, c, k, 2); }},
        {"check", [](QPainter& p, const Cell& c, const Colours&) { CheckMark(p, c, QColor(0, 128, 0)); }},
        {"plus", [](QPainter& p, const Cell& c, const Colours& k) { Plus(p, c, k); }},
        {"minus", [](QPainter& p, const Cell& c, const Colours& k) { Minus(p, c, k); }},
        {"handleSquare", [](QPainter& p, const Cell& c, const Colours& k) { Handle(p, c, k, 0); }},
        {"handleFilled", [](QPainter& p, const Cell& c, const Colours& k) { Handle(p, c, k, 1); }},
        {"handleDiamond", [](QPainter& p, const Cell& c, const Colours& k) { Handle(p, c, k, 2); }},
        {"handleRound", [](QPainter& p, const Cell& c, const Colours& k) { Handle(p, c, k, 3); }},
        {"markerRight", [](QPainter& p, const Cell& c, const Colours& k) { Marker(p, c, k, 0); }},
        {"markerDown", [](QPainter& p, const Cell& c, const Colours& k) { Marker(p, c, k, 1); }},
        {"markerDot", [](QPainter& p, const Cell& c, const Colours& k) { Marker(p, c, k, 2); }},

        // Cursors
        {"cursorCross",
         [](QPainter& p, const Cell& c, const Colours&) {
             DrawHaloed(p, c, [&](QPainter& q, const QPen& pen) {
                 q.setPen(pen);
                 q.drawLine(c(0.5, 0.1), c(0.5, 0.9));
                 q.drawLine(c(0.1, 0.5), c(0.9, 0.5));
             });
         }},
        {"cursorMove",
         [](QPainter& p, const Cell& c, const Colours&) {
             // The pointer fills the upper left and the two double arrows cross at (0.7, 0.7). The
             // second one's halo is painted over the first where they meet.
             CursorArrow(p, c);
             DoubleArrow(p, c, 0.45, 0.7, 0.95, 0.7);
             DoubleArrow(p, c, 0.7, 0.45, 0.7, 0.95);
         }},
        {"cursorCopy",
         [](QPainter& p, const Cell& c, const Colours&) {
             CursorArrow(p, c);
             p.setPen(CursorPen(c));
             p.setBrush(Qt::white);
             // The box with a plus sign sits at the lower right, clear of the pointer's tip.
             p.drawRect(c.Rect(0.5, 0.55, 0.9, 0.95));
             p.drawLine(c(0.7, 0.62), c(0.7, 0.88));
             p.drawLine(c(0.57, 0.75), c(0.83, 0.75));
         }},
        {"cursorZoom",
         [](QPainter& p, const Cell& c, const Colours&) {
             DrawHaloed(p, c, [&](QPainter& q, const QPen& pen) {
                 QPen thick = pen;
                 // Doubles the pen of the current pass, so the halo grows along with the line: in
                 // a 32 wide cell the widths are 6 and then 2.
                 thick.setWidthF(pen.widthF() * 2);
                 q.setPen(thick);
                 q.setBrush(Qt::white);
                 q.drawEllipse(c.Rect(0.05, 0.05, 0.6, 0.6));
                 q.drawLine(c(0.55, 0.55), c(0.9, 0.9));
             });
             // The plus lies on the white lens, so it needs no halo and is drawn once with the
             // thin pen after both passes.
             p.setPen(CursorPen(c));
             p.drawLine(c(0.2, 0.325), c(0.45, 0.325));
             p.drawLine(c(0.325, 0.2), c(0.325, 0.45));
         }},
        {"cursorHand",
         [](QPainter& p, const Cell& c, const Colours&) {
             p.setPen(CursorPen(c));
             p.setBrush(Qt::white);
             p.drawRoundedRect(c.Rect(0.25, 0.0, 0.42, 0.6), 2, 2);
             // The palm is drawn after the finger and covers its lower end, which joins the two.
             // The first of the strokes below continues the finger's right edge at x 0.42.
             p.drawRoundedRect(c.Rect(0.25, 0.4, 0.85, 0.95), 4, 4);
             for (double x : {0.42, 0.56, 0.7})
                 p.drawLine(c(x, 0.45), c(x, 0.6));
         }},
        {"cursorPencil",
         [](QPainter& p, const Cell& c, const Colours&) {
             p.setPen(CursorPen(c));
             p.setBrush(Qt::white);
             // The pencil's point is at the cell's lower left corner, (0, 1), not at the upper
             // left as in CursorArrow.
             p.drawPolygon(Poly(c, {{0.0, 1.0}, {0.08, 0.75}, {0.75, 0.08}, {0.92, 0.25}, {0.25, 0.92}}));
         }},
        {"cursorSizeDiagonal", [](QPainter& p, const Cell& c, const Colours&) { DoubleArrow(p, c, 0.15, 0.15, 0.85, 0.85); }},
        {"cursorSizeHorizontal", [](QPainter& p, const Cell& c, const Colours&) { DoubleArrow(p, c, 0.05, 0.5, 0.95, 0.5); }},
        {"cursorSizeVertical", [](QPainter& p, const Cell& c, const Colours&) { DoubleArrow(p, c, 0.5, 0.05, 0.5, 0.95); }},
        {"cursorRotate",
         [](QPainter& p, const Cell& c, const Colours&) {
             DrawHaloed(p, c, [&](QPainter& q, const QPen& pen) {
                 q.setPen(pen);
                 q.setBrush(Qt::NoBrush);
                 // Starts at 30 degrees and sweeps 270 anticlockwise, leaving a quarter open at
                 // the lower right. The arrowhead sits at the starting end, near (0.80, 0.33).
                 q.drawArc(c.Rect(0.15, 0.15, 0.85, 0.85), 30 * 16, 270 * 16);
                 q.setBrush(pen.color());
                 q.drawPolygon(Poly(c, {{0.8, 0.12}, {0.82, 0.38}, {0.6, 0.28}}));
             });
         }},
        {"cursorCrop",
         [](QPainter& p, const Cell& c, const Colours&) {
             DrawHaloed(p, c, [&](QPainter& q, const QPen& pen) {
                 q.setPen(pen);
                 // Two overlapping L shapes enclose the square from 0.25 to 0.75, with their arms
                 // running out to the cell's edges.
                 q.drawPolyline(Poly(c, {{0.25, 0.0}, {0.25, 0.75}, {1.0, 0.75}}));
                 q.drawPolyline(Poly(c, {{0.0, 0.25}, {0.75, 0.25}, {0.75, 1.0}}));
             });
         }},
        {"cursorText",
         [](QPainter& p, const Cell& c, const Colours&) {
             DrawHaloed(p, c, [&](QPainter& q, const QPen& pen) {
                 q.setPen(pen);
                 q.drawLine(c(0.5, 0.1), c(0.5, 0.9));
                 q.drawLine(c(0.35, 0.1), c(0.65, 0.1));
                 q.drawLine(c(0.35, 0.9), c(0.65, 0.9));
             });
         }},
        {"cursorColumn",
         [](QPainter& p, const Cell& c, const Colours&) {
             // Both ends of the arrow stay visible outside the two bars, which are drawn
             // afterwards as thin lines across its shaft.
             DoubleArrow(p, c, 0.05, 0.5, 0.95, 0.5);
             p.setPen(CursorPen(c));
             p.drawLine(c(0.44, 0.15), c(0.44, 0.85));
             p.drawLine(c(0.56, 0.15), c(0.56, 0.85));
         }},
        {"cursorRow",
         [](QPainter& p, const Cell& c, const Colours&) {
             // The same figure as for columns, with x and y exchanged.
             DoubleArrow(p, c, 0.5, 0.05, 0.5, 0.95);
             p.setPen(CursorPen(c));
             p.drawLine(c(0.15, 0.44), c(0.85, 0.44));
             p.drawLine(c(0.15, 0.56), c(0.85, 0.56));
         }},
        {"cursorNo",
         [](QPainter& p, const Cell& c, const Colours&) {
             DrawHaloed(p, c, [&](QPainter& q, const QPen& pen) {
                 QPen thick = pen;
                 thick.setWidthF(pen.widthF() * 2);
                 q.setPen(thick);
                 q.setBrush(Qt::NoBrush);
                 q.drawEllipse(c.Rect(0.15, 0.15, 0.85, 0.85));
                 // The ring crosses the diagonal near 0.253 and 0.747, so the bar stops just
                 // inside it and the thick pen joins them.
                 q.drawLine(c(0.27, 0.27), c(0.73, 0.73));
             });
         }},
        {"cursorPolygon",
         [](QPainter& p, const Cell& c, const Colours&) {
             DrawHaloed(p, c, [&](QPainter& q, const QPen& pen) {
                 q.setPen(pen);
                 // The cross hair leaves its middle open from 0.35 to 0.65 so that the pixel being
                 // pointed at can be seen.
                 q.drawLine(c(0.5, 0.0), c(0.5, 0.35));
                 q.drawLine(c(0.5, 0.65), c(0.5, 1.0));
                 q.drawLine(c(0.0, 0.5), c(0.35, 0.5));
                 q.drawLine(c(0.65, 0.5), c(1.0, 0.5));
             });
             p.setPen(CursorPen(c));
             p.setBrush(Qt::NoBrush);
             // A small four-sided outline at the lower right sets this cursor apart from the plain
             // cross. It starts at 0.6, in the space between two arms of the cross hair.
             p.drawPolygon(Poly(c, {{0.65, 0.65}, {0.95, 0.72}, {0.85, 0.95}, {0.6, 0.88}}));
         }},
    };
    return table;
}

} // namespace

// An unknown name returns false before the painter is touched, so the caller can fall back to
// something else. Names must match the table exactly, including case.
bool Draw(QPainter& p, const QString& name, const QRectF& r, const Colours& c)
{
    auto it = Glyphs().constFind(name);
    if (it == Glyphs().constEnd())
        return false;
    // Saving and restoring here is what allows glyph functions to change pen and brush without
    // putting them back.
    p.save();
    it.value()(p, Cell{r}, c);
    p.restore();
    return true;
}

// Expects n of 0 or more and positions within an 8 x 8 tile. Numbers from 12 up repeat the same
// patterns, except that the diamond grows.
bool PatternBit(int n, int x, int y)
{
    switch (n % 12) {
    case 0: return y % 2 == 0;                    // horizontal lines
    case 1: return x % 2 == 0;                    // vertical lines
    case 2: return (x + y) % 4 == 0;              // forward diagonal
    case 3: return (x - y + 8) % 4 == 0;          // backward diagonal
    case 4: return x % 4 == 0 || y % 4 == 0;      // grid
    case 5: return (x + y) % 4 == 0 || (x - y + 8) % 4 == 0; // diagonal cross
    case 6: return (x + y) % 2 == 0;              // chequer
    case 7: return x % 4 == 0 && y % 4 == 0;      // sparse dots
    case 8: return (x % 4 == 0 && y % 2 == 0) || (x % 4 == 2 && y % 2 == 1); // dense dots
    case 9: return y % 4 == 0 || (x % 8 == 0);    // bricks
    case 10: return (x / 4 + y / 4) % 2 == 0;     // large chequer
    // The distance is measured from the tile's centre at 3.5. With n = 11 the limit is 2 and four
    // pixels are set; with n = 23 it is 3 and twelve are set.
    default: return std::abs(x - 3.5) + std::abs(y - 3.5) < 2 + (n / 12); // diamonds
    }
}

bool FillPatternBit(int n, int x, int y)
{
    // Wraps any position into the 16 x 16 tile, negative ones included: x = 17 becomes 1 and x =
    // -1 becomes 15.
    x &= 15;
    y &= 15;
    // Tones are drawn on the 8 x 8 grid and doubled, so that both sizes keep their density.
    const int u = x / 2, v = y / 2;
    // Unlike PatternBit, numbers outside the list are not folded back; they give blank paper.
    // Cases that use u and v draw in 2 x 2 blocks, while those that use x and y keep lines one
    // pixel wide.
    switch (n) {
    case 0: return false;                                                   // paper
    case 1: return true;                                                    // solid ink
    // Sets 8 of the 64 cells in the 8 x 8 grid, which is the 12.5 %.
    case 2: return (u % 4 == 0 && v % 4 == 0) || (u % 4 == 2 && v % 4 == 2); // 12.5 % tone
    case 3: return u % 2 == 0 && v % 2 == 0;                                // 25 % tone
    case 4: return (u + v) % 2 == 0;                                        // 50 % tone
    case 5: return !(u % 2 == 1 && v % 2 == 1);                             // 75 % tone
    case 6: return y % 8 == 0;                                              // horizontal lines
    case 7: return x % 8 == 0;                                              // vertical lines
    case 8: return y % 4 == 0;                                              // close horizontal lines
    case 9: return x % 4 == 0;                                              // close vertical lines
    case 10: return (x + y) % 8 == 0;                                       // forward diagonals
    case 11: return (x - y + 16) % 8 == 0;                                  // backward diagonals
    case 12: return x % 8 == 0 || y % 8 == 0;                               // grid
    case 13: return (x + y) % 8 == 0 || (x - y + 16) % 8 == 0;              // diagonal grid
    // Mortar rows lie at y 0 and 8. The upright joint is at x 0 in the upper course and x 8 in the
    // lower, which staggers the bricks.
    case 14: return y % 8 == 0 || (y < 8 ? x == 0 : x == 8);                // bricks
    case 15: return v % 4 < 2;                                              // broad horizontal bands
    case 16: return u % 4 < 2;                                              // broad vertical bands
    case 17: return (u + v) % 4 < 2;                                        // broad forward diagonals
    // Adding 8 keeps the value positive, which matters because the test is "less than 2". For u -
    // v = -1 the remainder is 3 and the pixel stays clear; without the 8 it would be -1 and the
    // pixel would be set.
    case 18: return (u - v + 8) % 4 < 2;                                    // broad backward diagonals
    case 19: return (u / 4 + v / 4) % 2 == 0;                               // large chequer
    // Two families of diagonals, 16 pixels apart, cross at (8, 0) and (0, 8) and continue into the
    // neighbouring tiles.
    case 20: return (x + y) % 16 == 8 || (x - y + 16) % 16 == 8;            // diamonds
    // Arms of five pixels, from 2 to 6, cross at (4, 4) in each 8 x 8 quarter, so neighbouring
    // crosses do not touch.
    case 21: return (x % 8 == 4 && y % 8 >= 2 && y % 8 <= 6) || (y % 8 == 4 && x % 8 >= 2 && x % 8 <= 6); // crosses
    case 22: return y % 8 == 0 && x % 8 < 4;                                // dashes
    case 23: return (u % 4 == 0 && (v / 4) % 2 == 0) || (v % 4 == 0 && (u / 4) % 2 == 1); // basket weave
    default: return false;
    }
}

// Tells whether pixel (x, y) of a side x side frame tile is inked. The sheet and tile numbers
// together choose style and thickness, so the same arguments give the same tile again.
bool FrameTileBit(int sheet, int t, int side, int x, int y)
{
    // Each tile is a square frame: its corners and the middle thirds of its edges are copied
    // into the border of a frame object, so the ring must meet itself seamlessly.
    const int third = side / 3;
    // Distance to the nearest side, 0 on the outermost ring. Styles that test this value alone are
    // the same on all four sides.
    const int edge = std::min({x, y, side - 1 - x, side - 1 - y});
    // Divides by 2, 3 or 4 in turn as t rises: with side 24 a third is 8 and the thickness is 4, 2
    // or 2. It does not drop below 1.
    const int thickness = std::max(1, third / (2 + t % 3));
    // Tiles 0 to 4 of sheet 0 get styles 0 to 4 in order; sheet 1 starts at style 2, so
    // neighbouring sheets do not repeat the same sequence.
    const int style = (sheet * 7 + t) % 5;
    // Keeps the middle of the tile empty for all styles. With side 24, pixels 8 or more from the
    // edge are clear.
    if (edge >= third)
        return false;
    switch (style) {
    case 0: return edge < thickness;                                    // single line
    // With side 24 and thickness 2 the rings at distances 0 and 1 are inked, 2 and 3 are clear,
    // and 4 and 5 are inked.
    case 1: return edge < thickness || (edge >= 2 * thickness && edge < 3 * thickness); // double line
    // A solid outer line with beads inside it. For side 24 and thickness 2 the beads lie at
    // distances 4 to 6 and alternate along x + y in steps of two pixels.
    case 2: return edge < thickness || (edge < third - 1 && ((x + y) / std::max(1, thickness)) % 2 == 0 && edge >= 2 * thickness); // chain
    // Squares of the chosen thickness, stopping one ring short of the hollow middle.
    case 3: return edge < third - 1 && ((x / std::max(1, thickness)) + (y / std::max(1, thickness))) % 2 == 0; // chequer border
    // Style 4. With side 24 and thickness 2 there are solid rings at distances 0 and 6, and
    // diagonal hatching on every third x + y at distances 3 and 4, with a clear ring next to each
    // solid one.
    default: return edge == 0 || edge == third - 2 || (edge > thickness && edge < third - 3 && (x + y) % 3 == 0); // hatched band
    }
}

} // namespace ArtGlyphs
