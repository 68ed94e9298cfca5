// The control tokens of barcode data ("[NUL]", "[FNC1]") and the byte helpers of the ANSI code
// page that the barcode builders and numbering share.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The class of a byte position of ANSI text, walked from its start: 1 a single-byte
// character, 2 the lead byte of a double-byte character, 3 its trail byte, 0 beyond the end.
int GetDbcsPosition(QByteArrayView text, qsizetype position);

// Whether the token starts at the position; in ANSI text every byte of the token must be a
// single-byte character.
bool IsNulTokenAt(QByteArrayView text, qsizetype position);
bool IsFnc1TokenAt(QByteArrayView text, qsizetype position);
bool IsNulTokenAtW(const QString& text, qsizetype position);

// The tokens of two-dimensional data as their encoders take them: "[NUL]" becomes a zero byte
// (not for GS1 Composite); for 788 "[FNC1]" becomes "@1" and "@" is doubled; for 789 "[FNC1]"
// becomes 1B 30 and 1B is doubled. `out` holds at least twice the data plus 1 bytes; the
// answer is the number of bytes written, a zero byte follows them.
int ConvertControlTokens(QByteArrayView data, char* out, int protocol);
QByteArray ConvertControlTokens(QByteArrayView data, int protocol);

QByteArray RemoveParentheses(const QByteArray& text);
QByteArray PrefixAi01(const QByteArray& text);
