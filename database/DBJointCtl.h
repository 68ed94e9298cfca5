// The joined-field templates of one table of one data file.
#pragma once

#include "database/DBJointFld.h"

#include <memory>
#include <vector>

class CDBJointCtl : public CObject {
    DECLARE_DYNCREATE(CDBJointCtl)
public:
    CDBJointCtl() = default;
    CDBJointCtl(const QString& path, const QString& table, const QString& joint)
        : jointTable(joint), filePath(path), tableName(table)
    {
    }

    CDBJointFld* AddField(const QString& text, int16_t joined, int32_t removeEmptyLine);

    QString jointTable;  // the table that described the templates (not persisted)
    QString filePath;
    QString tableName;
    std::vector<std::unique_ptr<CDBJointFld>> fields;
};
