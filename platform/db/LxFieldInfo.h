// What the data layer knows of one field of a recordset or one column of a table.
#pragma once

#include <QString>

#include <cstdint>

// ADO field attribute bits.
constexpr int32_t adFldMayDefer = 0x2;
constexpr int32_t adFldUpdatable = 0x4;
constexpr int32_t adFldUnknownUpdatable = 0x8;
constexpr int32_t adFldFixed = 0x10;
constexpr int32_t adFldIsNullable = 0x20;
constexpr int32_t adFldMayBeNull = 0x40;
constexpr int32_t adFldLong = 0x80;
constexpr int32_t adFldRowID = 0x100;
constexpr int32_t adFldKeyColumn = 0x8000;

struct LxFieldInfo {
    QString name;
    int adoType = 202;
    int32_t definedSize = 0;
    int32_t attributes = 0;
    QString baseTable;
    QString baseColumn;
    bool autoIncrement = false;
};
