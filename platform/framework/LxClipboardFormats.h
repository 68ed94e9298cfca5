// Clipboard and drag-and-drop formats registered by name. Each name gets a number from
// 0xC000 up, the same for the whole run, and a MIME type under which its data travels
// between programs.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

class LxClipboardFormats {
public:
    static constexpr UINT First = 0xC000;
    static constexpr UINT Last = 0xFFFF;

    // The name's number; a name registered before (in any case) keeps its number. 0 for an
    // empty name or when every number is taken.
    static UINT Register(const QString& name);
    // The name as first registered; empty for a number not registered.
    static QString Name(UINT format);
    // "application/x-cardeno-" and the name in lower case, percent-encoded; empty for a
    // number not registered.
    static QString MimeType(UINT format);
};
