// What the layout objects ask of their document's merge link. The merge link lives in the
// database layer above this one and implements this interface.
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QByteArray>
#include <QString>

class CArchive;
class CDocument;
class CLayoutPackage;
class CLxObj;
class LxMergeField;
class LxVariant;
class LxStorage;

// The records a merged print job prints. Rows are 0-based; positions of the recordsets
// 1-based (row r stands at position r + 1).
struct _PRINT_RECORD_RANGE {
    int32_t mode = 3;   // 0 marked rows, 1 first to last every step-th, 2 current row, 3 all rows
    int32_t first = 0;
    int32_t last = 0;
    int32_t step = 1;
};

// Whether an object whose merge-capability mask (query 14) is `mask` takes a field of that
// ADO type.
BOOL AcceptsFieldType(UINT mask, int adoType);

// The address book's map of merge-field names to contact expressions, in the order the names
// were added: links that keep one offer it through LxMergeLink::GetExpressions.
class LxMergeExpressions {
public:
    virtual ~LxMergeExpressions() = default;
    virtual int GetExpressionCount() const = 0;
    // Empty when out of range.
    virtual QString GetExpressionName(int index) const = 0;
    virtual QString LookupExpression(const QString& name) const = 0;
    // The text holds a bracketed name of a field of the linked recordset; with
    // `registerField` that text is registered as a joined field.
    virtual BOOL CheckExpressionFields(const QString& text, BOOL registerField) = 0;
};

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
    // The same text for barcodes: format mode 0 display texts, 1 raw texts; `trim` drops the
    // blanks around a joined text; `dropRightToLeft` empties text with right-to-left script.
    // The ANSI form decodes the backslash escapes of joined templates (escape mode 1 the
    // standard table, 2 the one from 0xB0) and, without `allowSubstitutes`, is empty when a
    // character has no place in the ANSI code page. The defaults are GetMergeFieldText's
    // text, in the ANSI code page for the ANSI form.
    virtual QString GetMergeFieldTextEx(LxMergeField* field, int recordOffset, int formatMode, BOOL trim,
                                        BOOL dropRightToLeft);
    virtual QByteArray GetMergeFieldTextA(LxMergeField* field, int recordOffset, int formatMode, BOOL trim,
                                          int escapeMode, BOOL allowSubstitutes, BOOL dropRightToLeft);
    // The name of the index-th field of the linked recordset; empty when out of range.
    virtual QString GetFieldName(int index) = 0;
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
    // Reads the link's record inside the oldest archive version; false when this link cannot
    // (its length is known only to a link that reads it). Errors pass as exceptions.
    virtual bool ReadInlineRecord(CArchive& /*ar*/) { return false; }

    // ---- Records and values. The defaults are those of a link without a data source. ----
    // -1 without a data source.
    virtual int GetRecordCount() { return -1; }
    // The main recordset's 1-based position; -1 without a data source.
    virtual int GetPosition() { return -1; }
    // The field's value for the current record (the print copy's while a range is active) or
    // the record `recordOffset` away; empty without a value.
    virtual LxVariant GetFieldValue(LxMergeField* field, int recordOffset);
    virtual LxVariant GetFieldValueByIndex(int column, int recordOffset);
    // Binds the field to the object (none unbinds it); FALSE when the object cannot take it.
    virtual BOOL SetObjectField(CLxObj* /*object*/, LxMergeField* /*field*/) { return FALSE; }
    // Converts the database block of an imported oldest-format layout into a data file the
    // link then reads (the user is asked first); FALSE when nothing was converted.
    virtual BOOL ConvertOldDatabase(const QString& /*oldPath*/) { return FALSE; }
    // The field for an offered column name of an imported older layout; null when none.
    virtual LxMergeField* AddColumnField(const QString& /*name*/) { return nullptr; }

    // ---- Merge application and binding. The defaults are those of a link without a data
    // source. ----
    // The link follows that database document.
    virtual BOOL IsLinkedTo(CDocument* /*document*/) { return FALSE; }
    // The number of fields of the linked recordset, and the ADO type of one by name.
    virtual int GetFieldCount() { return 0; }
    virtual int GetFieldType(const QString& /*fieldName*/) { return 0; }
    // Builds a field (column name or joined template, type, joined flag) and binds the
    // object to the link's own copy of it (SetObjectField); FALSE when the object does not
    // take it.
    virtual BOOL BindObjectField(CLxObj* /*object*/, const QString& /*fieldName*/, int /*type*/, BOOL /*joined*/)
    {
        return FALSE;
    }
    // Attaches the joined fields to their templates again after a binding changed them.
    virtual void AttachJoinedFields() {}
    // The address book's expression map; null for other links.
    virtual LxMergeExpressions* GetExpressions() { return nullptr; }
    // While set, the document does not follow record moves. Off by default: nothing sets it.
    BOOL IsBlocking() const { return m_blocking; }
    void SetBlocking(BOOL blocking) { m_blocking = blocking; }

    // ---- The print range: GetPrintRecordCount, BeginPrintRange, MoveToRangeStart, then a
    // record per MoveNextInRange until it answers FALSE, then EndPrintRange. ----
    virtual int GetPrintRecordCount(const _PRINT_RECORD_RANGE& /*range*/) { return 0; }
    // FALSE when the range covers no record; the job then prints nothing.
    virtual BOOL BeginPrintRange(const _PRINT_RECORD_RANGE& /*range*/) { return FALSE; }
    virtual BOOL MoveToRangeStart() { return FALSE; }
    virtual BOOL MoveToRangeEnd() { return FALSE; }
    virtual BOOL MoveNextInRange() { return FALSE; }
    virtual BOOL MovePrevInRange() { return FALSE; }
    virtual BOOL IsBeforeRange() { return FALSE; }
    virtual BOOL IsAfterRange() { return FALSE; }
    virtual BOOL IsPastEnd() { return IsAfterRange(); }
    virtual void EndPrintRange() {}

private:
    BOOL m_blocking = FALSE;
};
