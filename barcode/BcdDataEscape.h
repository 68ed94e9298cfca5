// The escaped form of barcode data in the layout package's "lx:data" element: a backslash and
// one letter of "0123456789ABCDEFGHIJKLMNOPQRSTUVWabcd" stand for the bytes that the element's
// text must not carry as they are. Linear data escapes its high bytes 176-207 and 209-212;
// postal and two-dimensional data escapes control codes and the "[NUL]" and "[FNC1]" tokens;
// QR Code and Micro QR data does the same in wide text.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

enum class BcdEscapeFamily {
    Linear,  // 0-12 and 18 (and no protocol): ANSI text
    Ansi,    // postal and two-dimensional protocols kept as ANSI text
    Wide,    // 783 and 785
};

BcdEscapeFamily BcdEscapeFamilyOf(int protocol);

// ANSI data of the linear or the postal and two-dimensional family. Linear bytes 208 and
// 213-255 have no letter and stay as they are.
QByteArray EscapeBcdData(QByteArrayView data, bool linear);
// A backslash before a letter outside the rules is dropped with it; a last lone character is
// kept. In the postal and two-dimensional family a backslash that trails a lead byte of the
// ANSI code page starts no escape.
QByteArray UnescapeBcdData(QByteArrayView text, bool linear);

QString EscapeBcdDataW(const QString& data);
QString UnescapeBcdDataW(const QString& text);
