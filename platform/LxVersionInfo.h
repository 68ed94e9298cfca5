// The version block of a module: the fixed version numbers, the language and code page of
// its string table and the named values ("CompanyName", "FileVersion", ...).
#pragma once

#include "platform/LxTypes.h"

#include <QString>
#include <utility>
#include <vector>

struct LxVersionInfo {
    WORD fileVersion[4] = {0, 0, 0, 0};
    WORD productVersion[4] = {0, 0, 0, 0};
    WORD language = 0; // the translation entry, e.g. 0x0809
    WORD codePage = 0; // 1200 for UTF-16
    std::vector<std::pair<QString, QString>> strings;

    bool IsValid() const { return language != 0; }
    // The named value; empty when absent.
    QString Value(const QString& key) const;
};
