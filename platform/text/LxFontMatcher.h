// Face matching in place of font creation: a font record's face, weight, italic flag and
// character set become a fontconfig match, with the file that draws it and whether bold or
// italic must be synthesised. The record itself is never changed: a face that is not
// installed keeps its name in the record and is drawn by the matched face.
#pragma once

#include "platform/text/LxTextTypes.h"

#include <QString>

struct LxFontMatch {
    QString file;
    int index = 0;
    QString face;            // the installed face that draws the record
    LONG weight = FW_NORMAL;  // of that face
    bool italic = false;
    bool faceFound = false;   // the record's face is installed
    bool synthBold = false;
    bool synthItalic = false;
    BYTE charset = ANSI_CHARSET;  // the record's character set, or the face's first one for DEFAULT_CHARSET
    bool IsValid() const { return !file.isEmpty(); }
};

class LxFontMatcher {
public:
    // Matches are remembered per face, weight, italic flag and character set.
    static LxFontMatch Match(const LOGFONTW& lf);
    static void Reset();

    // The face name of a record without the leading '@' of vertical writing.
    static QString FaceName(const LOGFONTW& lf);
    static bool IsVerticalFace(const LOGFONTW& lf) { return lf.lfFaceName[0] == u'@'; }
};
