// Shaping and placement of one script item in place of the platform's script processor, into
// the arrays the text engine keeps:
// - glyphs: glyph indices, or the item's UTF-16 code units when fNoGlyphIndex is set;
// - logical clusters, one per character: left to right, the index of the cluster's first
//   glyph; right to left, glyphs are in visual order and the entry is the cluster's highest
//   glyph index;
// - visual attributes: cluster start (the glyph the cluster's entries point at), diacritic,
//   zero width, and unsafe to break (HarfBuzz's flag; every glyph of an item with a glyph
//   the font lacks);
// - advances and offsets (du along the run, dv up), integers in layout units.
// Simple scripts are shaped without kerning and ligatures; in a vertical ('@') font the
// upright characters take their vertical forms.
#pragma once

#include "platform/text/LxTextTypes.h"

class LxFont;
class LxScriptCache;

// Characters the font has no glyph for are shaped in the installed face that covers them, as
// the desktop links fonts; their glyphs come back as glyph ids of the font (see
// LxFontInstance::FallbackGlyph), so measuring and drawing need not know. Off: the font's own
// glyphs only, to learn what the face itself covers.
enum class LxFaceLinking { On, Off };

// E_INVALIDARG for bad arguments or an invalid font, E_OUTOFMEMORY when the glyphs exceed
// maxGlyphs, USP_E_SCRIPT_NOT_IN_FONT when the item's script is complex and neither the font
// nor a linked face has a glyph for any of its letters (shape again with eScript
// SCRIPT_UNDEFINED: the letters then take the missing glyph, 0).
HRESULT LxScriptShape(const LxFont& font, LxScriptCache* cache, const WCHAR* chars, int length, int maxGlyphs,
                      SCRIPT_ANALYSIS* sa, WORD* glyphs, WORD* logClust, SCRIPT_VISATTR* visAttrs, int* glyphCount,
                      LxFaceLinking linking = LxFaceLinking::On);

// Advances and offsets of shaped glyphs: those of the shaping in `cache` when it shaped
// these glyphs in this font, else the glyphs' own advances. `abc` (optional) receives the
// total advance in abcB.
HRESULT LxScriptPlace(const LxFont& font, const LxScriptCache* cache, const WORD* glyphs, int glyphCount,
                      const SCRIPT_VISATTR* visAttrs, const SCRIPT_ANALYSIS* sa, int* advances, GOFFSET* offsets, ABC* abc);

// Properties of a script number (eScript); unknown numbers get those of SCRIPT_UNDEFINED.
const SCRIPT_PROPERTIES& LxScriptGetProperties(WORD eScript);

// The font's blank, default (missing), invalid and kashida glyphs.
HRESULT LxScriptGetFontProperties(const LxFont& font, SCRIPT_FONTPROPERTIES* properties);
