// Writes a postal-code dictionary from the national postal-code list in its published CSV
// layout (code in column 3, prefecture, municipality and town area in columns 7 to 9).
#pragma once

#include <QString>

class CPostalListBuilder {
public:
    // Builds the dictionary `out` from the list; never replaces an existing file and leaves
    // nothing behind when it fails. False with the reason.
    static bool Build(const QString& listPath, const QString& out, QString& error);
};
