// One column of a table as the catalogue describes it, and as a new table declares it.
#pragma once

#include "platform/db/LxVariant.h"

#include <QString>

#include <cstdint>

struct LxCatalogColumn {
    QString name;
    int adoType = 202;
    int32_t definedSize = 0;
    bool nullable = true;
    LxVariant defaultValue;  // VT_EMPTY when the column has none
    bool autoIncrement = false;
    bool primaryKey = false;
};
