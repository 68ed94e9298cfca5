// The installed face that draws the characters a run's face has no glyphs for, as the desktop
// links fonts: fontconfig's sort by character coverage, then the run's own family, then the
// language of the characters' script, with the run's weight and slant. The candidates are
// sorted once per face, script, language and style; picking among them is a coverage test.
// Internal to the text layer; UI thread only.
#pragma once

#include "platform/text/LxTextTypes.h"

#include <QString>

struct LxFontFace;

class LxFontFallback {
public:
    struct Request {
        QString file;  // the run's face
        int index = 0;
        int script = 0;               // ICU script code of the characters; 0 when none
        BYTE charset = ANSI_CHARSET;  // the run's character set (decides the Han language)
        bool bold = false;
        bool italic = false;
        BYTE family = FF_DONTCARE;  // the run face's family bits: its generic family comes next
    };
    // The face that covers all of `chars`, else the one that covers most of them; null when
    // no installed face other than the run's covers any.
    static const LxFontFace* Find(const Request& request, const char32_t* chars, int count);
    // The ICU script of the first character of `chars` that has one; 0 when none does.
    static int ScriptOf(const char32_t* chars, int count);
    // Forgets the sorted candidates (the installed fonts were read again).
    static void Reset();
};
