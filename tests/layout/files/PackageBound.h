// Sets the object, cell, element and body size bounds of the layout reads that start while it
// lives (PackageLimits::SetBounds), so that a test reaches them with a small layout.
#pragma once

#include "layout/files/PackageLimits.h"

class PackageBound {
public:
    explicit PackageBound(const PackageLimits::Bounds& bounds) : m_previous(PackageLimits::SetBounds(bounds)) {}
    ~PackageBound() { PackageLimits::SetBounds(m_previous); }
    PackageBound(const PackageBound&) = delete;
    PackageBound& operator=(const PackageBound&) = delete;

private:
    PackageLimits::Bounds m_previous;
};
