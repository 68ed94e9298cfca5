// What an object that lays things along a path asks of the shape it uses as a guide, beyond
// the object contract. The graphics family implements it on its line, box and curve objects;
// the decorative families create those by class name and reach them only through this.
#pragma once

#include "platform/LxTypes.h"

#include <vector>

class LxGuideShape {
public:
    virtual ~LxGuideShape() = default;

    // The shape value of the class (polyline 1 or line 2; rectangle 0 or ellipse 2; sine 0
    // or arc 1).
    virtual int GetGuideShape() const = 0;
    virtual void SetGuideShape(int shape) = 0;
    // Appends a point in layout coordinates; shapes without points ignore it.
    virtual void AddGuidePoint(POINT /*point*/) {}
    // The base and minimum-maximum levels of a curve; other shapes have neither.
    virtual void SetGuideLevels(int /*base*/, int /*minMax*/) {}
    virtual void GetGuideLevels(int& base, int& minMax) const { base = minMax = 0; }
    // The points of a curve for a rectangle; the count written (0 for shapes that are no
    // curve). `points` has room for kGuideCurvePoints.
    static constexpr int kGuideCurvePoints = 100;
    virtual int GetGuideCurvePoints(POINT* /*points*/, const RECT& /*rect*/) const { return 0; }
    // The points as the shape shows them on its current frame; empty for shapes without points.
    virtual std::vector<POINT> GetGuideShownPoints() const { return {}; }
};
