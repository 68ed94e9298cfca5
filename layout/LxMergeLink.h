// What the layout objects ask of their document's merge link. The merge link lives in the
// database layer above this one and implements this interface.
#pragma once

#include <QString>

class LxMergeField;

class LxMergeLink {
public:
    virtual ~LxMergeLink() = default;
    // The index-th field of the current merge-style field list; null when out of range.
    virtual LxMergeField* GetMergeField(int index) = 0;
    // Index of the field whose source text equals the given field's; -1 when none.
    virtual int IndexOfMergeField(const LxMergeField* field) = 0;
    // The field of the current merge-style list with that name; null when none.
    virtual LxMergeField* FindMergeField(const QString& name) = 0;
    // The field's text for the current record or the record `recordOffset` away from it.
    virtual QString GetMergeFieldText(LxMergeField* field, int recordOffset) = 0;
    // The name of the index-th field of the linked recordset; empty when out of range.
    virtual QString GetFieldName(int index) = 0;
    // Empties the field lists (a document that deletes its contents).
    virtual void Clear() {}
    // A database document is attached, and its connection is open.
    virtual bool HasDatabaseDocument() const { return false; }
    virtual bool HasOpenConnection() const { return false; }
};
