// Wide text to the ANSI code page into bounded room, cut on a character boundary (never in
// the middle of a double-byte or multi-byte character).
#pragma once

#include <QByteArray>
#include <QStringView>

// The text in the ANSI code page, at most maxBytes long (no terminator counted).
QByteArray WideToAnsiLimited(QStringView text, int maxBytes);

// Converts into a caller buffer of `size` bytes and terminates it; answers the bytes written
// with the terminator. With a null buffer and size 0 it answers the size needed; a buffer
// with size 0 is left alone (answer 0).
int WideToAnsiBuffer(char* buffer, QStringView wide, int size);
