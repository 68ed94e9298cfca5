// What the layout objects ask of their document's merge link. The merge link lives in the
// database layer above this one and implements this interface.
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QString>

class CArchive;
class CLayoutPackage;
class LxMergeField;
class LxVariant;
class LxStorage;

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
    // The field's value for the current record (the print copy's while a range is active) or
    // the record `recordOffset` away; empty without a value.
    virtual LxVariant GetFieldValue(LxMergeField* field, int recordOffset);
    virtual LxVariant GetFieldValueByIndex(int column, int recordOffset);
    // Empties the field lists (a document that deletes its contents).
    virtual void Clear() {}
    // A database document is attached, and its connection is open.
    virtual bool HasDatabaseDocument() const { return false; }
    virtual bool HasOpenConnection() const { return false; }

    // The link's share of the layout files. A link with no data source (count 0) is not
    // written; the defaults are those of such a link.
    // Above 0 while the layout is linked to a data source.
    virtual int GetLinkCount() const { return 0; }
    // Reads (mode 0) or writes the element "database:database" under the package body.
    virtual BOOL ExchangeXml(CLayoutPackage* /*package*/, LxXmlElement /*body*/, int /*mode*/) { return TRUE; }
    // The stream "Lumarix4 Database" of an older layout's compound file: FALSE when the stream
    // is missing (reading) or cannot be created (writing). Read errors pass as exceptions.
    virtual BOOL ReadStream(LxStorage* /*root*/) { return FALSE; }
    virtual BOOL WriteStream(LxStorage* /*root*/) { return FALSE; }
    // The link's record inside the oldest archive version; false when it cannot be read.
    virtual bool Serialize(CArchive& /*ar*/) { return false; }
};
