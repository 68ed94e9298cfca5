// One character of a symbol font (a pictogram) stretched to fill its frame in both
// directions, turned in quarter turns with the object.
#pragma once

#include "layout/LxObj.h"

class LxFont;

class CSymbolObj : public CLxObj {
    DECLARE_SERIAL(CSymbolObj)
public:
    CSymbolObj();
    explicit CSymbolObj(const RECT& rect);

    void CopyFrom(const CSymbolObj& other);
    // Builds the symbol's font at `size` layout units and sets the frame to the glyph's black
    // box across and the font's height up, by the angle. Answers the font record.
    LOGFONTW FitFrameToGlyph(LOGFONTW& font, int size);
    // The record of the symbol's font at a height (negative: character height).
    LOGFONTW SymbolFont(int height) const;

    void Serialize(CArchive& ar) override;
    void GetTypeName(QString& name) const override;
    UINT GetCapabilities(UINT mask) const override;
    LxObjPtr Clone() override;
    int Query(int code, intptr_t param, void* out) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    QString m_strFontName;
    int32_t m_nCode = 0;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;

private:
    // The glyph of the character in the font (symbol-encoded faces keep 0x20-0xFF at
    // U+F020-U+F0FF); 0 when it has none.
    WORD Glyph(const LxFont& font) const;
};
