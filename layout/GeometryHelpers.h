// Rectangle arithmetic shared by every object family: proportional mapping, aspect fitting,
// quarter-turn rotation and the rounded-rectangle outline.
#pragma once

#include "platform/LxTypes.h"

class QPainterPath;

// Result of adding to a path: the status of the last call that failed.
enum LxPathStatus { LxPathOk = 0, LxPathInvalidParameter = 2 };

// A sum or difference made in 64 bits, brought within the range of LONG.
LONG ClampToLong(int64_t value);

// The middle of two coordinates, summed in 64 bits so that edges near the ends of the range do
// not overflow.
LONG MidCoordinate(LONG a, LONG b);

// Lengths and edges read from a file lie within this distance of the origin (about 2 km), so
// that the sizes, centres, margin sums and unions made of them stay within int.
constexpr int kMaxStoredCoordinate = 1 << 26;

// A length or edge read from a file, brought within kMaxStoredCoordinate.
LONG StoredLength(int64_t value);

// A rectangle from edges read from a file, each brought within kMaxStoredCoordinate.
LxRect StoredRect(int64_t left, int64_t top, int64_t right, int64_t bottom);

// Maps `rect` proportionally from the source frame into the target frame. An axis on which
// the source has no extent puts both edges on the target's centre; a source without any
// extent gives the target frame.
void MapRectToFrame(const LxRect& target, const LxRect& source, LxRect& rect);

// Scales each edge by num / den per axis, so that the far edge scales exactly rather than
// accumulating the rounding of position and size.
void ScaleRect(LxRect& out, const LxRect& rect, const LxSize& num, const LxSize& den);

// A rectangle from the drag rectangle's first corner, in the drag direction, with the
// reference's aspect ratio: the largest inside the drag extent (around == 0) or the smallest
// around it (around != 0).
void FitAspectRect(const LxRect& drag, const LxRect& reference, LxRect& out, int around);

// Moves the rectangle so that its centre is the reference's centre.
void CenterRectOn(const LxRect& reference, LxRect& rect);

// Shrinks the longer side to the shorter about the same centre, keeping each side's direction.
void MakeSquareRect(LxRect& rect);

// Turns the points by a quarter-turn multiple (90, 180, 270 or their negatives) about the
// rectangle's centre; with y growing downwards 90 turns clockwise. Other angles do nothing.
void RotatePointsAboutCenter(const LxRect& rect, LxPoint* points, int count, int angle);

// The bounding rectangle of both normalised rectangles; an all-zero `a` gives normalised `b`.
void UnionNormalizedRect(LxRect& out, const LxRect& a, const LxRect& b);

// Appends a rounded rectangle outline, counter-clockwise from the top of the left edge, to
// the path's current figure. Corner arcs that cannot be made (radius not positive) are left
// out and reported as LxPathInvalidParameter; the lines are added all the same.
LxPathStatus AddRoundRectPath(const LxRect& rect, QPainterPath& path, int radius);
