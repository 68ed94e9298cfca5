// The process-wide "ANSI code page" and conversions between UTF-16 and the platform's
// single- and double-byte code pages (1252, 932, 936, 949, 950, 1250..1258, 874), over ICU.
#pragma once

#include <QByteArray>
#include <QString>

class LxCodePage {
public:
    static constexpr int CP_ACP = 0;
    static constexpr int CP_UTF8 = 65001;

    // The ANSI code page chosen from the interface language (English: 1252).
    static int Ansi();
    static void SetAnsi(int codePage);
    // The code page that goes with a font character set (0 ANSI, 128 932, 129 949, ...);
    // 0 for character sets without one.
    static int FromCharset(int charset);

    // Unconvertible characters become '?' (the platform's default character); *usedDefault
    // tells whether that happened. CP_ACP means the ANSI code page.
    static QByteArray FromUnicode(QStringView text, int codePage = CP_ACP, bool* usedDefault = nullptr);
    static QString ToUnicode(QByteArrayView bytes, int codePage = CP_ACP);
    // True when the code page is a double-byte one and the byte leads a two-byte character.
    static bool IsLeadByte(int codePage, unsigned char byte);
    static bool IsSupported(int codePage);
};

// The conversions under the names the rest of the program calls them by. Characters the code
// page cannot hold become the default character; *usedDefault says whether that happened.
QByteArray WideToMultiByte(const QString& wide, bool* usedDefault, int codePage);
QString MultiByteToWide(const QByteArray& narrow, int codePage);
// In the ANSI code page; empty (never null) when the conversion fails.
QString AnsiToWideString(const QByteArray& narrow);
QByteArray WideToAnsiString(const QString& wide);
