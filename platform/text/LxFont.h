// A font created from a font record (LOGFONTW), in place of the platform's logical fonts:
// matched to an installed face, realised at ppem = the record's size in layout units, with
// its text metrics and glyph outlines. A face beginning with '@' writes vertically: double-
// byte characters of the record's character set stand upright, the others lie sideways.
// Copies share the realised font; creating the same font again costs a cache lookup.
// The text layer keeps its caches unlocked: use it on the user-interface thread.
#pragma once

#include "platform/text/LxTextTypes.h"

#include <QString>

#include <memory>

class LxFontInstance;
class LxGlyphOutline;

class LxFont {
public:
    LxFont() = default;
    explicit LxFont(const LOGFONTW& lf);

    // False when no installed face can draw the record.
    bool IsValid() const { return m_instance != nullptr; }
    const LOGFONTW& LogFont() const { return m_logFont; }

    // The record's face name, whatever face draws it (layouts keep the names they came with).
    QString TextFace() const;
    // The installed face that draws the record, its file, and whether the record's face is
    // installed at all.
    QString DrawingFace() const { return *m_drawingFace; }
    // The installed face that draws a glyph: a linked face's for the characters this one lacks.
    QString DrawingFaceOf(UINT glyph) const;
    QString FilePath() const;
    bool FaceFound() const { return m_faceFound; }
    bool SyntheticBold() const;
    bool SyntheticItalic() const;
    bool IsVertical() const;
    // The em size (ppem) in layout units.
    int Size() const;

    bool GetTextMetrics(TEXTMETRICW* tm) const;
    bool GetOutlineTextMetrics(OUTLINETEXTMETRICW* otm) const;
    // FLI_GLYPHS: the font is addressed by glyph indices beyond its code page.
    DWORD GetFontLanguageInfo() const;
    // GetFontLanguageInfo of the font the record makes, without keeping the font: asked of
    // every run as it is itemised.
    static DWORD LanguageInfoOf(const LOGFONTW& lf);

    // Black box, cell increment and (when `outline` is given) the outline of a glyph:
    // `format` is GGO_METRICS or GGO_NATIVE, with GGO_GLYPH_INDEX when `glyph` is a glyph
    // index, else it is a character (a UTF-16 code unit or a code point). Synthetic bold and
    // italic are applied; in vertical writing an upright glyph is turned so that, drawn along
    // the line, it stands upright, centred on its cell. Returns the outline's point count
    // (0 for an empty glyph such as a space) or GDI_ERROR.
    int GetGlyphOutline(UINT glyph, UINT format, GLYPHMETRICS* gm, LxGlyphOutline* outline = nullptr) const;
    // Nominal glyph of each code point of `text` (a surrogate pair gives one glyph; 0 where
    // the font has none); returns the number of glyphs written, at most `maxGlyphs`.
    int GetGlyphIndices(const WCHAR* text, int length, WORD* glyphs, int maxGlyphs) const;

    // The realised font, for the text layer's own use.
    LxFontInstance* Instance() const { return m_instance.get(); }

    bool operator==(const LxFont& other) const { return m_instance == other.m_instance && m_logFont == other.m_logFont; }

private:
    void Create(const LOGFONTW& lf);

    std::shared_ptr<LxFontInstance> m_instance;
    LOGFONTW m_logFont;
    // Face names are kept once for the process: a font is made for every run measured, and
    // sharing a string costs an atomic count each way.
    const QString* m_drawingFace = &kNoFace;
    bool m_faceFound = false;

    static const QString kNoFace;
};
