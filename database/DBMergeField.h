// One merge field of a layout's field list: the column it reads and what the source said of
// that column when the list was made.
#pragma once

#include <QString>

#include <cstdint>

class CDBJointFld;

class CDBMergeField {
public:
    QString name;
    int32_t joined = 0;  // 1: the field is a joined field
    int32_t useCount = 0;
    QString fieldName;
    uint16_t fieldType = 0;  // ADO data type
    int32_t fieldSize = 0;   // defined size
    int32_t fieldAttributes = 0;
    int16_t fieldPosition = 0;  // index in the recordset
    CDBJointFld* jointField = nullptr;
};
