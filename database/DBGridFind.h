// What the grid's searches decide before they run: whether a search text can also match
// number, currency and date fields, and whether any searched field is one.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

#include <cstdint>
#include <vector>

class CDBCtl;

class CDBGridFind {
public:
    // Every character is a digit of the user's locale, one of its separators or its minus
    // sign, or the text is part of its currency symbol or AM/PM marks, or the text reads as
    // a number, an amount or a date there. Full-width forms count as their half-width ones.
    static BOOL IsNumericText(const QString& text);
    // A field of the list has a number, currency or date type.
    static BOOL HasNumericField(CDBCtl* ctl, const std::vector<int32_t>& fields);
};
