// One table of a workbook: a worksheet ("Name$") or a named range ("Name"), as rows of
// typed cells (null, text, double, Boolean, date) from the top-left of what it uses.
#pragma once

#include "platform/db/LxVariant.h"

#include <QString>

#include <vector>

struct LxWorkbookTable {
    QString name;
    std::vector<std::vector<LxVariant>> rows;
};
