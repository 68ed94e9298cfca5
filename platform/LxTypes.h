// Fixed-width value types and numeric constants of the platform records that layouts,
// archives and drawing code are written against. Field widths match the stored records.
#pragma once

#include <cstdint>
#include <algorithm>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using COLORREF = uint32_t;
using WCHAR = char16_t;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Packs red into the low byte, green above it and blue third, so RGB(255, 153, 51) is 0x3399FF.
// Each channel is cut to 8 bits rather than clamped: 256 becomes 0 and -1 becomes 255.
constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(uint8_t(r)) | (COLORREF(uint8_t(g)) << 8) | (COLORREF(uint8_t(b)) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
// The top byte is masked off here as in the other two getters, so flags kept there do not disturb
// a channel.
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
constexpr WORD LOWORD(DWORD v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return WORD(v >> 16); }
// The high word is widened before the shift, since a plain WORD would be promoted to a signed int.
// MAKELONG(0x0809, 0x04B0) is 0x04B00809, and LOWORD and HIWORD take it apart again.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return DWORD(lo) | (DWORD(hi) << 16); }
// RGB leaves the top byte zero, so no colour made by it can equal this marker.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct LxSize {
    LONG cx = 0;
    LONG cy = 0;
    constexpr LxSize() = default;
    constexpr LxSize(LONG x, LONG y) : cx(x), cy(y) {}
    constexpr bool operator==(const LxSize&) const = default;
};

// A position, as opposed to the extent in LxSize: adding or subtracting a size moves the point,
// while the difference of two points is a size, negative where the second lies further right or
// down.
struct LxPoint {
    LONG x = 0;
    LONG y = 0;
    constexpr LxPoint() = default;
    constexpr LxPoint(LONG px, LONG py) : x(px), y(py) {}
    constexpr bool operator==(const LxPoint&) const = default;
    constexpr LxPoint operator+(const LxSize& s) const { return {x + s.cx, y + s.cy}; }
    constexpr LxPoint operator-(const LxSize& s) const { return {x - s.cx, y - s.cy}; }
    constexpr LxSize operator-(const LxPoint& p) const { return {x - p.x, y - p.y}; }
    constexpr void Offset(LONG dx, LONG dy) { x += dx; y += dy; }
};

// A rectangle with the platform's semantics: right and bottom are exclusive for hit
// tests, and unnormalised rectangles (right < left) are legal values that keep their sign.
struct LxRect {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    constexpr LxRect() = default;
    constexpr LxRect(LONG l, LONG t, LONG r, LONG b) : left(l), top(t), right(r), bottom(b) {}
    // The size is added to the origin without a correction, because right and bottom are
    // exclusive: origin 10 and width 20 give right 30.
    constexpr LxRect(const LxPoint& p, const LxSize& s) : left(p.x), top(p.y), right(p.x + s.cx), bottom(p.y + s.cy) {}
    // The corners are taken as given and not sorted; call NormalizeRect when they may come in any
    // order, as after a drag.
    constexpr LxRect(const LxPoint& a, const LxPoint& b) : left(a.x), top(a.y), right(b.x), bottom(b.y) {}
    constexpr bool operator==(const LxRect&) const = default;

    // Negative for an unnormalised rectangle; Height and Size pass the sign on in the same way.
    constexpr LONG Width() const { return right - left; }
    constexpr LONG Height() const { return bottom - top; }
    constexpr LxSize Size() const { return {Width(), Height()}; }
    constexpr LxPoint TopLeft() const { return {left, top}; }
    constexpr LxPoint BottomRight() const { return {right, bottom}; }
    // The division rounds towards zero, so edges -3 and 0 give -1 while 0 and 3 give 1. The sum of
    // two opposite edges must fit in 32 bits.
    constexpr LxPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // Empty as the platform defines it: no positive width or no positive height.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // Stricter than IsRectEmpty: a rectangle with all edges at 5 is empty but not null.
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // With edges 0 and 10 the point 9 is inside and 10 is not, so adjoining rectangles never both
    // claim a point. An unnormalised rectangle contains no point; normalise it first if it should.
    constexpr bool PtInRect(const LxPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    constexpr void SetRect(LONG l, LONG t, LONG r, LONG b) { left = l; top = t; right = r; bottom = b; }
    constexpr void SetRectEmpty() { left = top = right = bottom = 0; }
    constexpr void OffsetRect(LONG dx, LONG dy) { left += dx; right += dx; top += dy; bottom += dy; }
    constexpr void OffsetRect(const LxPoint& p) { OffsetRect(p.x, p.y); }
    constexpr void OffsetRect(const LxSize& s) { OffsetRect(s.cx, s.cy); }
    // Moves both opposite edges, so the width grows by twice dx. Negative values shrink, and
    // nothing stops the edges from crossing: width 4 with dx -3 ends as width -2.
    constexpr void InflateRect(LONG dx, LONG dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
    // Each side has its own amount, and positive always means outwards.
    constexpr void InflateRect(LONG l, LONG t, LONG r, LONG b) { left -= l; top -= t; right += r; bottom += b; }
    constexpr void DeflateRect(LONG dx, LONG dy) { InflateRect(-dx, -dy); }
    // The offsets are worked out before any edge moves, so the size, including its sign, is kept.
    constexpr void MoveToXY(LONG x, LONG y) { OffsetRect(x - left, y - top); }
    constexpr void NormalizeRect()
    {
        // The axes are sorted independently, so a rectangle inverted in only one direction has
        // just that pair swapped.
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    constexpr LxRect Normalized() const { LxRect r = *this; r.NormalizeRect(); return r; }
    // Intersection of two rectangles; an empty result is set to all zeros, as the platform does.
    constexpr bool IntersectRect(const LxRect& a, const LxRect& b)
    {
        // Built in a local so that a or b may be this very rectangle. Edges 0 to 10 and 5 to 20
        // meet in 5 to 10; rectangles that only touch, 0 to 10 and 10 to 20, give width 0 and
        // count as not intersecting.
        LxRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
        if (a.IsRectEmpty() || b.IsRectEmpty() || r.IsRectEmpty()) { SetRectEmpty(); return false; }
        *this = r;
        return true;
    }
    // Union ignoring empty rectangles; false when both are empty.
    constexpr bool UnionRect(const LxRect& a, const LxRect& b)
    {
        // An empty rectangle must not take part in the minimum and maximum below, or its position
        // alone would stretch the result.
        if (a.IsRectEmpty()) { if (b.IsRectEmpty()) { SetRectEmpty(); return false; } *this = b; return true; }
        if (b.IsRectEmpty()) { *this = a; return true; }
        // The result is the bounding box and covers any gap: 0 to 2 and 8 to 10 give 0 to 10. The
        // arguments are computed before SetRect stores them, so a or b may be this rectangle.
        SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom));
        return true;
    }
};

using RECT = LxRect;
using POINT = LxPoint;
using SIZE = LxSize;

// Pen styles.
constexpr UINT PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
               PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8, PS_STYLE_MASK = 0x0F;
constexpr UINT PS_ENDCAP_ROUND = 0x000, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00;
constexpr UINT PS_JOIN_ROUND = 0x0000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000;
// A pen style is one value made of separate fields: dash pattern, end cap, join and type.
// PS_GEOMETRIC | PS_JOIN_MITER | PS_DASH is 0x12001, and masking it with PS_JOIN_MASK gives
// PS_JOIN_MITER back. Compare a field only after masking, because the solid, round and cosmetic
// choices are all zero and cannot be tested as bits.
constexpr UINT PS_COSMETIC = 0x00000, PS_GEOMETRIC = 0x10000, PS_TYPE_MASK = 0xF0000;

// Brush styles and hatches.
constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5,
               BS_DIBPATTERNPT = 6, BS_PATTERN8X8 = 7;
constexpr UINT HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5;

// Binary raster operations (drawing modes).
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5, R2_NOT = 6,
              R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12,
              R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;

// Ternary raster operations of bitmap transfers and pattern fills.
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6, MERGEPAINT = 0x00BB0226,
                PATCOPY = 0x00F00021, PATINVERT = 0x005A0049, DSTINVERT = 0x00550009, BLACKNESS = 0x00000042,
                WHITENESS = 0x00FF0062;

// Background modes and mapping modes.
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
              MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;

// Polygon fill modes, stretch modes, region combination modes and region kinds.
constexpr int ALTERNATE = 1, WINDING = 2;
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
// An empty region is a valid result with its own non-zero kind; only zero means failure.
constexpr int RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;

// Device capability indices.
constexpr int HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14, LOGPIXELSX = 88, LOGPIXELSY = 90;

// Font weights, character sets and the other logical-font constants.
constexpr LONG FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500, FW_SEMIBOLD = 600,
               FW_BOLD = 700, FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, SHIFTJIS_CHARSET = 128, HANGUL_CHARSET = 129,
               GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136, OEM_CHARSET = 255, JOHAB_CHARSET = 130,
               HEBREW_CHARSET = 177, ARABIC_CHARSET = 178, GREEK_CHARSET = 161, TURKISH_CHARSET = 162,
               VIETNAMESE_CHARSET = 163, THAI_CHARSET = 222, EASTEUROPE_CHARSET = 238, RUSSIAN_CHARSET = 204,
               MAC_CHARSET = 77, BALTIC_CHARSET = 186;
constexpr BYTE OUT_DEFAULT_PRECIS = 0, OUT_TT_PRECIS = 4, OUT_TT_ONLY_PRECIS = 7, OUT_OUTLINE_PRECIS = 8;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0, CLIP_LH_ANGLES = 0x10;
constexpr BYTE DEFAULT_QUALITY = 0, DRAFT_QUALITY = 1, PROOF_QUALITY = 2, NONANTIALIASED_QUALITY = 3,
               ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2;
// The family occupies the high four bits and the pitch the low ones, so both share
// lfPitchAndFamily: FF_SWISS | VARIABLE_PITCH is 0x22.
constexpr BYTE FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30, FF_SCRIPT = 0x40,
               FF_DECORATIVE = 0x50;
// Counts UTF-16 units including the terminating zero, which leaves 31 for the name.
constexpr int LF_FACESIZE = 32;

// Equality compares both coordinates of lopnWidth, so leave the unused y at 0 or otherwise equal
// pens will differ.
struct LOGPEN {
    UINT lopnStyle = PS_SOLID;
    LxPoint lopnWidth;  // only x is used
    COLORREF lopnColor = 0;
    bool operator==(const LOGPEN&) const = default;
};

// Equality covers lbHatch for every style, even where a solid brush has no use for it.
struct LOGBRUSH {
    UINT lbStyle = BS_SOLID;
    COLORREF lbColor = 0;
    uint32_t lbHatch = 0;  // hatch style, or the caller's pattern handle
    bool operator==(const LOGBRUSH&) const = default;
};

// Five 4-byte fields, eight single bytes and 32 two-byte characters make 20 + 8 + 64 = 92 bytes
// without padding; changing a field's type or the face size trips the assertion below. Equality
// compares the whole face array, so units left over behind the terminator make two fonts differ.
// Fill the unused tail with zeros.
struct LOGFONTW {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[LF_FACESIZE] = {};
    bool operator==(const LOGFONTW&) const = default;
};
static_assert(sizeof(LOGFONTW) == 92, "LOGFONTW is stored field by field, but its size must match the record");

// Message box styles and results.
constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
               MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF;
// Several names share one value, so a switch over the masked icon can have only one label from
// each group.
constexpr UINT MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
               MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
               MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0;
// Buttons, icon and default button are separate fields of one style: MB_YESNO | MB_ICONQUESTION |
// MB_DEFBUTTON2 is 0x124, and each part is read through its own mask.
constexpr UINT MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;
