// Records and constants of the text layer: font enumeration, text and glyph metrics, script
// items, shaping results. They keep the field names and numeric constants the text engine is
// written against; they live in memory only (no stored record uses them), so their sizes are
// our own. Every length is in layout units (1/720 inch) at ppem = the font's size.
#pragma once

#include "platform/LxTypes.h"

#include <cstdint>

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_INVALIDARG = int32_t(0x80070057);
constexpr HRESULT E_OUTOFMEMORY = int32_t(0x8007000E);
constexpr HRESULT E_FAIL = int32_t(0x80004005);
// The font has no glyphs for the item's (complex) script.
constexpr HRESULT USP_E_SCRIPT_NOT_IN_FONT = int32_t(0x80040200);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Font types reported by enumeration.
constexpr DWORD RASTER_FONTTYPE = 0x0001, DEVICE_FONTTYPE = 0x0002, TRUETYPE_FONTTYPE = 0x0004;

// Enumeration precisions reported for outline fonts.
constexpr BYTE OUT_STROKE_PRECIS = 3, CLIP_STROKE_PRECIS = 2;

// Font language information.
constexpr DWORD GCP_DBCS = 0x0001, FLI_GLYPHS = 0x00040000;

// Glyph outline formats and flags.
constexpr UINT GGO_METRICS = 0, GGO_NATIVE = 2, GGO_GLYPH_INDEX = 0x0080;
constexpr int GDI_ERROR = -1;

// Bits of TEXTMETRICW::tmPitchAndFamily. Note the platform's inverted meaning of the first:
// TMPF_FIXED_PITCH is set for a VARIABLE-pitch font.
constexpr BYTE TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_TRUETYPE = 0x04, TMPF_DEVICE = 0x08;

constexpr int LF_FULLFACESIZE = 64;

struct ENUMLOGFONTEXW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE] = {};
    WCHAR elfStyle[LF_FACESIZE] = {};
    WCHAR elfScript[LF_FACESIZE] = {};
};

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    WCHAR tmFirstChar = 0;
    WCHAR tmLastChar = 0;
    WCHAR tmDefaultChar = 0;
    WCHAR tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

struct PANOSE {
    BYTE bFamilyType = 0, bSerifStyle = 0, bWeight = 0, bProportion = 0, bContrast = 0, bStrokeVariation = 0,
         bArmStyle = 0, bLetterform = 0, bMidline = 0, bXHeight = 0;
};

// The outline metrics without the name strings (which nothing reads).
struct OUTLINETEXTMETRICW {
    UINT otmSize = sizeof(OUTLINETEXTMETRICW);
    TEXTMETRICW otmTextMetrics;
    BYTE otmFiller = 0;
    PANOSE otmPanoseNumber;
    UINT otmfsSelection = 0;
    UINT otmfsType = 0;
    int otmsCharSlopeRise = 1;
    int otmsCharSlopeRun = 0;
    int otmItalicAngle = 0;  // tenths of a degree, counter-clockwise from vertical
    UINT otmEMSquare = 0;    // design units
    int otmAscent = 0;
    int otmDescent = 0;
    UINT otmLineGap = 0;
    UINT otmsCapEmHeight = 0;
    UINT otmsXHeight = 0;
    LxRect otmrcFontBox;  // y up: top > bottom
    int otmMacAscent = 0;
    int otmMacDescent = 0;
    UINT otmMacLineGap = 0;
    UINT otmusMinimumPPEM = 0;
    LxPoint otmptSubscriptSize;
    LxPoint otmptSubscriptOffset;
    LxPoint otmptSuperscriptSize;
    LxPoint otmptSuperscriptOffset;
    UINT otmsStrikeoutSize = 0;
    int otmsStrikeoutPosition = 0;
    int otmsUnderscoreSize = 0;
    int otmsUnderscorePosition = 0;
};

// Black box and cell increment of one glyph; the origin is the black box's top-left corner
// relative to the pen, y up.
struct GLYPHMETRICS {
    UINT gmBlackBoxX = 0;
    UINT gmBlackBoxY = 0;
    LxPoint gmptGlyphOrigin;
    int16_t gmCellIncX = 0;
    int16_t gmCellIncY = 0;
    bool operator==(const GLYPHMETRICS&) const = default;
};

// Offset of a glyph from its pen position: du along the run, dv up.
struct GOFFSET {
    LONG du = 0;
    LONG dv = 0;
    bool operator==(const GOFFSET&) const = default;
};

struct ABC {
    int abcA = 0;
    UINT abcB = 0;
    int abcC = 0;
};

struct SCRIPT_VISATTR {
    WORD uJustification : 4;
    WORD fClusterStart : 1;  // the glyph the cluster's logical-cluster entries point at
    WORD fDiacritic : 1;
    WORD fZeroWidth : 1;
    // Text cut before this glyph's cluster must be shaped again on both sides: the pieces
    // shaped alone may take other glyphs or positions.
    WORD fUnsafeToBreak : 1;
    WORD fShapeReserved : 8;
    SCRIPT_VISATTR()
        : uJustification(0), fClusterStart(0), fDiacritic(0), fZeroWidth(0), fUnsafeToBreak(0), fShapeReserved(0)
    {
    }
};

struct SCRIPT_STATE {
    WORD uBidiLevel : 5;
    WORD fOverrideDirection : 1;
    WORD fInhibitSymSwap : 1;
    WORD fCharShape : 1;
    WORD fDigitSubstitute : 1;
    WORD fInhibitLigate : 1;
    WORD fDisplayZWG : 1;
    WORD fArabicNumContext : 1;  // digits before any letter take the native form (context digits)
    WORD fGcpClusters : 1;
    WORD fReserved : 1;
    WORD fEngineReserved : 2;
    SCRIPT_STATE()
        : uBidiLevel(0), fOverrideDirection(0), fInhibitSymSwap(0), fCharShape(0), fDigitSubstitute(0), fInhibitLigate(0),
          fDisplayZWG(0), fArabicNumContext(0), fGcpClusters(0), fReserved(0), fEngineReserved(0)
    {
    }
};

// eScript is our script number: the ICU script code, with 0 (common) standing for "no script"
// (SCRIPT_UNDEFINED). digitZero is set on items whose ASCII digits are shaped as the native
// digits starting at that character.
struct SCRIPT_ANALYSIS {
    WORD eScript : 10;
    WORD fRTL : 1;
    WORD fLayoutRTL : 1;
    WORD fLinkBefore : 1;
    WORD fLinkAfter : 1;
    WORD fLogicalOrder : 1;
    WORD fNoGlyphIndex : 1;  // "glyphs" of the item are its UTF-16 code units
    SCRIPT_STATE s;
    char16_t digitZero = 0;
    SCRIPT_ANALYSIS() : eScript(0), fRTL(0), fLayoutRTL(0), fLinkBefore(0), fLinkAfter(0), fLogicalOrder(0), fNoGlyphIndex(0) {}
};

constexpr WORD SCRIPT_UNDEFINED = 0;

struct SCRIPT_ITEM {
    int iCharPos = 0;
    SCRIPT_ANALYSIS a;
};

struct SCRIPT_CONTROL {
    WORD fContextDigits : 1;
    WORD fReserved : 15;
    char16_t digitZero = 0;  // the national digit zero recorded for the user locale; 0: none
    SCRIPT_CONTROL() : fContextDigits(0), fReserved(0) {}
};

constexpr DWORD SCRIPT_DIGITSUBSTITUTE_CONTEXT = 0, SCRIPT_DIGITSUBSTITUTE_NONE = 1,
                SCRIPT_DIGITSUBSTITUTE_NATIONAL = 2, SCRIPT_DIGITSUBSTITUTE_TRADITIONAL = 3;

struct SCRIPT_DIGITSUBSTITUTE {
    DWORD DigitSubstitute = SCRIPT_DIGITSUBSTITUTE_NONE;
    char16_t NationalZero = u'0';  // the locale's native digit zero (the nine digits follow it)
    bool operator==(const SCRIPT_DIGITSUBSTITUTE&) const = default;
};

struct SCRIPT_PROPERTIES {
    bool fNumeric = false;
    bool fComplex = false;  // needs shaping beyond one glyph per character
    BYTE bCharSet = DEFAULT_CHARSET;
};

struct SCRIPT_FONTPROPERTIES {
    int cBytes = sizeof(SCRIPT_FONTPROPERTIES);
    WORD wgBlank = 0;
    WORD wgDefault = 0;
    WORD wgInvalid = 0;
    WORD wgKashida = 0xFFFF;
    int iKashidaWidth = 0;
};
