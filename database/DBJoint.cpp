#include "database/DBJoint.h"

IMPLEMENT_DYNCREATE(CDBJoint, CObject)

void CDBJoint::RemoveAll()
{
    tables.clear();
    empty = 1;
}

void CDBJoint::SetFilePath(const QString& path)
{
    for (auto& table : tables)
        table->filePath = path;
}

CDBJointCtl* CDBJoint::FindTable(const QString& path, const QString& table) const
{
    for (const auto& t : tables) {
        if (t->filePath == path && t->tableName == table)
            return t.get();
    }
    return nullptr;
}

CDBJointCtl* CDBJoint::Append(std::unique_ptr<CDBJointCtl> table)
{
    tables.push_back(std::move(table));
    return tables.back().get();
}
