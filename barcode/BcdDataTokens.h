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
// GS1 data whose parentheses the encoders' GS1 parsing takes as the delimiters of its element
// strings: it begins with "(" and has no FNC1 mark (0xD1, "[FNC1]") of its own. Stripped, a
// variable-length element would swallow the next one.
bool KeepsGs1Parentheses(QByteArrayView text);
QByteArray PrefixAi01(const QByteArray& text);

// Text that the object's ANSI strings cannot hold (beyond the ANSI code page for
// two-dimensional protocols, beyond U+00FF for linear ones) is kept in them as UTF-8 behind a
// byte order mark: nothing typed or merged is lost, and ANSI text stays byte for byte.
bool IsUtf8StoredData(QByteArrayView bytes);
QByteArray Utf8StoredData(const QString& text);
// The stored bytes of two-dimensional text: ANSI when the ANSI code page holds it.
QByteArray StoredTwoDimensionalData(const QString& text);
// The text of stored bytes, ANSI or marked UTF-8.
QString TextOfStoredData(QByteArrayView bytes);
// Byte positions in stored data where the characters of UTF-8 data begin (the mark's length).
qsizetype StoredDataOffset(QByteArrayView bytes);

// The bytes a two-dimensional symbol takes of the text: the characters' own bytes when every
// one is in U+0000-U+00FF (what readers assume of a symbol without an ECI), else UTF-8, and
// `utf8` tells which.
QByteArray SymbolBytes(const QString& text, bool* utf8);
