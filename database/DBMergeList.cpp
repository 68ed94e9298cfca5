#include "database/DBMergeList.h"

#include "database/DBDoc.h"

void CDBMergeList::RemoveAll()
{
    fields.clear();
    databasePath.clear();
    mergeTable.clear();
    document = nullptr;
}

CDBMergeField* CDBMergeList::AddField(const CDBMergeField& field, BOOL alwaysAdd)
{
    if (!alwaysAdd) {
        for (auto& f : fields) {
            const bool same = field.joined ? field.jointField && f->jointField == field.jointField
                                           : f->fieldName == field.fieldName;
            if (same) {
                ++f->useCount;
                return f.get();
            }
        }
    }
    auto copy = std::make_unique<CDBMergeField>();
    copy->CopyFrom(field);
    ++copy->useCount;
    fields.push_back(std::move(copy));
    return fields.back().get();
}

void CDBMergeList::CopyFrom(const CDBMergeList& other)
{
    for (const auto& f : other.fields) {
        auto copy = std::make_unique<CDBMergeField>();
        copy->CopyFrom(*f);
        fields.push_back(std::move(copy));
    }
    document = other.document;
    databasePath = other.databasePath;
    mergeTable = other.mergeTable;
}

void CDBMergeList::TakeOver(CDBMergeList& other)
{
    if (&other == this)
        return;
    RemoveAll();
    databasePath = other.databasePath;
    mergeTable = other.mergeTable;
    document = other.document;
    for (auto& f : other.fields)
        fields.push_back(std::move(f));
    other.fields.clear();
}

BOOL CDBMergeList::SetFromDocument(CDBDoc* doc)
{
    if (!doc)
        return FALSE;
    RemoveAll();
    databasePath = doc->GetPath();
    mergeTable = doc->GetTable();
    document = doc;
    return TRUE;
}
