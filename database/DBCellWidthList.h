// Grid column widths a merge link remembers for one data file and table.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class CDBCellWidthList {
public:
    virtual ~CDBCellWidthList() = default;
    void RemoveAll()
    {
        tableName.clear();
        databasePath.clear();
        widths.clear();
    }

    QString tableName;
    QString databasePath;
    std::vector<int32_t> widths;
};
