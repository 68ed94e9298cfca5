// Number text in the C conventions, never the user's locale: everything that is stored
// (XML, INI, settings) goes through here.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

class LxNumber {
public:
    static QString FromInt(int64_t v);
    static QString FromUInt(uint64_t v);
    static QString FromHex(uint64_t v, int width = 0, bool upper = true);
    // Fixed notation with the given number of decimals ("%.*f" in the C locale).
    static QString FromDouble(double v, int decimals);
    // Shortest text that reads back to the same double.
    static QString FromDouble(double v);

    // Whole-text parses: no leading or trailing garbage, no blanks.
    static std::optional<int64_t> ToInt(QStringView text, int base = 10);
    static std::optional<double> ToDouble(QStringView text);

    // C-library style: skips leading white space, reads the longest valid prefix,
    // returns 0 when there is none; *used (if given) gets the number of characters consumed.
    static long StrToL(QStringView text, int* used = nullptr, int base = 10);
    static double StrToD(QStringView text, int* used = nullptr);
    static int Atoi(QStringView text) { return int(StrToL(text)); }
};
