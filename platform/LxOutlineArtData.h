// The compiled-in tables of the outline artwork: items made of coloured shapes, shapes made of
// polygons, polygons of points in a box of 0..kLxArtBox on both axes. lxartgen writes them at
// build time; the artwork layer checks every index before it uses one.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kLxArtBox = 1000;

struct LxArtItemEntry {
    int32_t category;
    int32_t item;
    int32_t flags;
    int32_t firstShape;
    int32_t shapeCount;
};

struct LxArtShapeEntry {
    uint32_t color;
    int32_t firstPolygon;
    int32_t polygonCount;
};

struct LxArtPolygonEntry {
    int32_t firstPoint;
    int32_t pointCount;
};

extern const LxArtItemEntry kLxArtItems[];
extern const size_t kLxArtItemCount;
extern const LxArtShapeEntry kLxArtShapes[];
extern const size_t kLxArtShapeCount;
extern const LxArtPolygonEntry kLxArtPolygons[];
extern const size_t kLxArtPolygonCount;
// x, y pairs; the count is of points.
extern const int32_t kLxArtPoints[];
extern const size_t kLxArtPointCount;
