// A pen as drawing code selects it into a device context: a logical pen (style, width in
// logical units, colour) or an extended pen that names its own type, end caps and joins.
#pragma once

#include "platform/LxTypes.h"

class LxPen {
public:
    // The default pen of a fresh device context: solid, black, one device pixel.
    LxPen() = default;
    // A logical pen: width 0 is one device pixel whatever the mapping; wider pens scale with
    // the mapping and have round caps and joins.
    LxPen(UINT style, int width, COLORREF color);
    explicit LxPen(const LOGPEN& logPen);
    // An extended pen: PS_COSMETIC pens are one device pixel wide; PS_GEOMETRIC pens scale
    // with the mapping and take their caps and joins from the style bits.
    static LxPen Extended(UINT style, int width, COLORREF color);
    static LxPen Null() { return LxPen(PS_NULL, 0, 0); }

    UINT Style() const { return m_style & PS_STYLE_MASK; }
    UINT FullStyle() const { return m_style; }
    int Width() const { return m_width; }
    COLORREF Color() const { return m_color; }
    bool IsNull() const { return Style() == PS_NULL; }
    bool IsExtended() const { return m_extended; }
    bool IsGeometric() const { return !m_extended || (m_style & PS_TYPE_MASK) == PS_GEOMETRIC; }
    UINT EndCap() const { return m_extended ? (m_style & PS_ENDCAP_MASK) : PS_ENDCAP_ROUND; }
    UINT Join() const { return m_extended ? (m_style & PS_JOIN_MASK) : PS_JOIN_ROUND; }
    LOGPEN ToLogPen() const;

    bool operator==(const LxPen&) const = default;

private:
    UINT m_style = PS_SOLID;
    int m_width = 0;
    COLORREF m_color = 0;
    bool m_extended = false;
};
