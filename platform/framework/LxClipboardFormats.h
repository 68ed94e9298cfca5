// Clipboard and drag-and-drop formats registered by name. Each name gets a number from
// 0xC000 up, the same for the whole run, and a MIME type under which its data travels
// between programs.
#pragma once

#include "platform/LxTypes.h"

#include <QByteArray>
#include <QString>

class QMimeData;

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

    // Whether a pasted or dropped data object offers the registered format.
    static bool IsDataAvailable(const QMimeData* data, UINT format);
    // The format's bytes as the data object holds them; empty when it offers none.
    static QByteArray GetData(const QMimeData* data, UINT format);
};
