// Grid column widths a merge link remembers for one data file and table.
#pragma once

#include "platform/LxXmlElement.h"

#include <QString>

class CArchive;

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

    // Two empty Unicode strings (whatever the format version), DWORD count and the widths;
    // a list read back has no path or table.
    void Serialize(CArchive& ar);
    // "cellWidths" of the "database:database" element: the widths separated by spaces. The
    // path and table come from "databasePath" and "databaseLinkTable" of the element above.
    void ExchangeXml(LxXmlElement element, bool store);

    QString tableName;
    QString databasePath;
    std::vector<int32_t> widths;
};
