// Sets the bound of the page drawings that start while it lives (LxDC::SetPageWorkBound), so
// that a test reaches it with a small page.
#pragma once

#include "platform/LxDC.h"

class PageWorkBound {
public:
    explicit PageWorkBound(qint64 steps) : m_previous(LxDC::SetPageWorkBound(steps)) {}
    ~PageWorkBound() { LxDC::SetPageWorkBound(m_previous); }
    PageWorkBound(const PageWorkBound&) = delete;
    PageWorkBound& operator=(const PageWorkBound&) = delete;

private:
    qint64 m_previous;
};
