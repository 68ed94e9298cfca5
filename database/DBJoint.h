// The joined-field tables of a merge link, grouped by data file and table.
#pragma once

#include "database/DBJointCtl.h"

class CDBDoc;

class CDBJoint : public CObject {
    DECLARE_DYNCREATE(CDBJoint)
public:
    CDBJoint() = default;
    ~CDBJoint() override { RemoveAll(); }
    CDBJoint(const CDBJoint&) = delete;
    CDBJoint& operator=(const CDBJoint&) = delete;

    // Deletes every table with its templates; the list counts as empty again.
    void RemoveAll();
    void SetFilePath(const QString& path);
    // The first table of that file and table name (exact comparison); null when none.
    CDBJointCtl* FindTable(const QString& path, const QString& table) const;
    CDBJointCtl* Append(std::unique_ptr<CDBJointCtl> table);
    // With a document only the tables of its file are written; DWORD 1 when none is.
    void Serialize(CArchive& ar) override;
    // The "database:dbTables" element: a "database:dbTable" per table of the document's
    // file (every table without a document); reading replaces the tables.
    void ExchangeXml(CLayoutPackage* package, LxXmlElement element, BOOL store);

    int32_t empty = 1;
    std::vector<std::unique_ptr<CDBJointCtl>> tables;
    CDBDoc* document = nullptr;  // the owning link's document, not owned
};
