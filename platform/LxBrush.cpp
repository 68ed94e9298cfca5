/*
 * Builds brush values through static factories that set style, colour, hatch and pattern together.
 * Input that cannot make a brush, such as an unhandled style, an out-of-range hatch or a null
 * image, gives the null brush instead of an error.
 */
#include "platform/LxBrush.h"

#include "platform/LxBitmap.h"

LxBrush::LxBrush(const LOGBRUSH& logBrush)
{
    switch (logBrush.lbStyle) {
    case BS_SOLID:
        *this = Solid(logBrush.lbColor);
        break;
    case BS_HATCHED:
        *this = Hatched(int(logBrush.lbHatch), logBrush.lbColor);
        break;
    default:
        *this = Null();
        break;
    }
}

LxBrush LxBrush::Solid(COLORREF color)
{
    LxBrush b;
    b.m_style = BS_SOLID;
    // Drops the high byte, so 0x02FF0000 and 0x00FF0000 give brushes that compare equal.
    b.m_color = color & 0xFFFFFF;
    return b;
}

LxBrush LxBrush::Null()
{
    LxBrush b;
    b.m_style = BS_NULL;
    b.m_color = 0;
    return b;
}

LxBrush LxBrush::Hatched(int hatchStyle, COLORREF color)
{
    if (hatchStyle < int(HS_HORIZONTAL) || hatchStyle > int(HS_DIAGCROSS))
        return Null();
    LxBrush b;
    b.m_style = BS_HATCHED;
    b.m_color = color & 0xFFFFFF;
    b.m_hatch = hatchStyle;
    return b;
}

LxBrush LxBrush::Pattern(const QImage& pattern)
{
    if (pattern.isNull())
        return Null();
    LxBrush b;
    b.m_style = BS_PATTERN;
    b.m_color = 0;
    b.m_pattern = LxBitmap::IsMono(pattern) ? pattern : pattern.convertToFormat(QImage::Format_RGB32);
    return b;
}

LxBrush LxBrush::Halftone()
{
    // Built once so that halftone brushes share one image cache key, which operator== compares.
    static const QImage cell = LxBitmap::HalftoneCell();
    return Pattern(cell);
}

LOGBRUSH LxBrush::ToLogBrush() const
{
    LOGBRUSH lb;
    lb.lbStyle = m_style;
    lb.lbColor = m_color;
    lb.lbHatch = m_style == BS_HATCHED ? uint32_t(m_hatch) : 0;
    return lb;
}
