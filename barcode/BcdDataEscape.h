// The escaped form of barcode data in the layout files and the INI export: a backslash and
// one letter of "0123456789ABCDEFGHIJKLMNOPQRSTUVWabcd" for the characters a line of text
// cannot carry, in the variant of the data's family.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class BcdDataEscape {
public:
    // Linear data (0-12, 18): bytes 176-207 and 209-212 by their letter from 176; control
    // bytes stay. The other ANSI data (postal, two-dimensional): control bytes by their letter,
    // "[NUL]" as code 0 and "[FNC1]" as "a"; double-byte characters are copied whole.
    static QByteArray Escape(QByteArrayView data, bool linear);
    // QR Code and Micro QR text: control characters, "[NUL]" and "[FNC1]" as in the ANSI
    // two-dimensional variant.
    static QString EscapeWide(const QString& data);
};
