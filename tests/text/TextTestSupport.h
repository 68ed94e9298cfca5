// Shared pieces of the text object tests: a resolved font record, typing a string as setting a
// text does, and the characters of each run.
#pragma once

#include "text/TextObj.h"

#include <QString>
#include <QStringList>

inline CLxFontInfo TestFont(const char16_t* face, int size = 200)
{
    CLxFontInfo f;
    f.SetFaceName(face);
    f.logFont.lfWeight = FW_NORMAL;
    f.logFont.lfCharSet = ANSI_CHARSET;
    f.SetSize(size);
    f.Resolve();
    return f;
}

// Inserts a string character by character at the caret.
inline void TypeText(CTextObj& t, const QString& chars)
{
    WCHAR previous = 0xFFFF;
    for (QChar c : chars) {
        t.InsertChar(c.unicode(), nullptr, previous);
        previous = c.unicode();
    }
}

inline QStringList RunTexts(const CTextObj& t)
{
    QStringList out;
    for (const CLxString* run : t.RunPointers())
        out << run->GetString();
    return out;
}

// A combined-characters block: a few half-width characters that stand side by side in one
// cell of a vertical column, typed in the face; the column's layout lays it out.
inline CTextObj* MakeCombinedBlock(const CLxFontInfo& font, const QString& chars)
{
    auto* block = new CTextObj(RECT(0, 0, 100, 100));
    block->fontInfo = font;
    block->combinedChars = 1;
    TypeText(*block, chars);
    return block;
}
