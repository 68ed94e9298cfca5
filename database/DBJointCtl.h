// The joined-field templates of one table of one data file.
#pragma once

#include "database/DBJointFld.h"

#include <memory>

class CLayoutPackage;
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
    // The record: file path, table name, WORD count and the templates. Reading appends.
    void Serialize(CArchive& ar) override;
    // A "database:dbTable": its "name" and a "database:dbField" per template. The path is
    // read from the "database:database" element two levels up and never written.
    void ExchangeXml(CLayoutPackage* package, LxXmlElement element, BOOL store);

    QString jointTable;  // the table that described the templates (not persisted)
    QString filePath;
    QString tableName;
    std::vector<std::unique_ptr<CDBJointFld>> fields;
};
