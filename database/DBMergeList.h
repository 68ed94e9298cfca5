// The merge fields of one data source and table, in the order they were added.
#pragma once

#include "database/DBMergeField.h"
#include "platform/LxTypes.h"

#include <memory>
#include <vector>

class CDBDoc;
class CLayoutPackage;

class CDBMergeList {
public:
    CDBMergeList() = default;
    virtual ~CDBMergeList() { RemoveAll(); }
    CDBMergeList(const CDBMergeList&) = delete;
    CDBMergeList& operator=(const CDBMergeList&) = delete;

    // Deletes the fields and forgets the source.
    void RemoveAll();
    // Unless alwaysAdd, an equal field (same column for a plain field, same template for a
    // joined one) gains a use; otherwise a copy with one use more is appended.
    CDBMergeField* AddField(const CDBMergeField& field, BOOL alwaysAdd);
    // Appends copies of the other list's fields and takes its source.
    void CopyFrom(const CDBMergeList& other);
    // Takes the other list's source and its very fields, leaving it without them.
    void TakeOver(CDBMergeList& other);
    // The document's path and table; FALSE for none.
    BOOL SetFromDocument(CDBDoc* doc);
    // Path, table, WORD count and the fields; every field read is added, with one use more.
    void Serialize(CArchive& ar);
    // A "database:dbMergeFieldStyle" child per field; reading takes "databasePath" and
    // "mergeTable" of the element and adds every field with one use more.
    void ExchangeXml(CLayoutPackage* package, LxXmlElement element, BOOL store);
    // The "LxeMerge" clipboard and drag block: the archive record at format version 66.
    QByteArray WriteDragBlock();
    // FALSE (the list emptied) when the block is no such record.
    BOOL ReadDragBlock(const QByteArray& block);

    std::vector<std::unique_ptr<CDBMergeField>> fields;
    QString databasePath;
    QString mergeTable;
    CDBDoc* document = nullptr;  // not owned
};
