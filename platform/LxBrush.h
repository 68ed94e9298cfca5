// A brush as drawing code selects it into a device context: solid, hatched (8 x 8 device
// pixels in the brush colour over the background colour), a pattern bitmap, or none.
// A 1-bit pattern takes its colours from the device context when it is used: 0 bits the
// text colour, 1 bits the background colour.
#pragma once

#include "platform/LxTypes.h"

#include <QImage>

class LxBrush {
public:
    // The default brush of a fresh device context: solid white.
    LxBrush() = default;
    // Solid, null and hatched logical brushes; pattern styles need a bitmap and give the
    // null brush here.
    explicit LxBrush(const LOGBRUSH& logBrush);
    static LxBrush Solid(COLORREF color);
    static LxBrush Null();
    static LxBrush Hatched(int hatchStyle, COLORREF color);
    static LxBrush Pattern(const QImage& pattern);
    // The 50 % halftone brush: a 1-bit checkerboard pattern.
    static LxBrush Halftone();

    UINT Style() const { return m_style; }
    COLORREF Color() const { return m_color; }
    int Hatch() const { return m_hatch; }
    const QImage& PatternImage() const { return m_pattern; }
    bool IsNull() const { return m_style == BS_NULL; }
    LOGBRUSH ToLogBrush() const;

    bool operator==(const LxBrush& o) const
    {
        return m_style == o.m_style && m_color == o.m_color && m_hatch == o.m_hatch
               && m_pattern.cacheKey() == o.m_pattern.cacheKey();
    }

private:
    UINT m_style = BS_SOLID;
    COLORREF m_color = RGB(255, 255, 255);
    int m_hatch = 0;
    QImage m_pattern;
};
