/*
 * Normalises style, width and colour once, when a pen is built, so that the accessors and the
 * comparison can use the stored values as they are.
 */
#include "platform/LxPen.h"

LxPen::LxPen(UINT style, int width, COLORREF color)
    : m_style(style & PS_STYLE_MASK), m_width(width < 0 ? 0 : width), m_color(color & 0xFFFFFF)
{
    // Logical pens know no user styles and no alternate-pixel style.
    if (Style() > PS_INSIDEFRAME)
        m_style = PS_SOLID;
}

LxPen::LxPen(const LOGPEN& logPen) : LxPen(logPen.lopnStyle, logPen.lopnWidth.x, logPen.lopnColor) {}

LxPen LxPen::Extended(UINT style, int width, COLORREF color)
{
    LxPen pen;
    pen.m_extended = true;
    pen.m_style = style & (PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_TYPE_MASK);
    if ((style & PS_STYLE_MASK) > PS_ALTERNATE || (style & PS_STYLE_MASK) == PS_USERSTYLE)
        pen.m_style = (pen.m_style & ~PS_STYLE_MASK) | PS_SOLID;
    // A cosmetic pen asked for with width 5 is stored as 1, so cosmetic pens never differ by
    // width.
    pen.m_width = (pen.m_style & PS_TYPE_MASK) == PS_GEOMETRIC ? (width < 0 ? 0 : width) : 1;
    pen.m_color = color & 0xFFFFFF;
    return pen;
}

// An extended pen loses its type, caps and joins here.
LOGPEN LxPen::ToLogPen() const
{
    LOGPEN lp;
    lp.lopnStyle = Style();
    lp.lopnWidth = LxPoint(m_width, 0);
    lp.lopnColor = m_color;
    return lp;
}
