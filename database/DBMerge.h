// The merge link between one layout document and one data source: which file and table the
// layout's merge fields come from, the list of those fields, their binding to layout
// objects, the joined-field templates, and the texts and values of the current record or,
// while a print range is active, of the record being printed (the print copy's row).
#pragma once

#include "database/DBCellWidthList.h"
#include "database/DBJoint.h"
#include "database/DBMergeList.h"
#include "layout/LxMergeLink.h"
#include "platform/Object.h"
#include "platform/framework/LxWindowMessages.h"

#include <QHash>
#include <QStringList>

class CDBDoc;
class CWnd;
class LxStream;


class CDBMerge : public CObject, public LxMergeLink {
    DECLARE_DYNCREATE(CDBMerge)
public:
    // What an object that loses its field is left accepting.
    static constexpr UINT UnboundMask = 0x402FF;
    static constexpr int TypeNone = 0, TypeTable = 1, TypeQuery = 2;

    CDBMerge();
    ~CDBMerge() override;
    CDBMerge(const CDBMerge&) = delete;
    CDBMerge& operator=(const CDBMerge&) = delete;

    // ---- The layout's interface ----
    LxMergeField* GetMergeField(int index) override;
    int IndexOfMergeField(const LxMergeField* field) override;
    LxMergeField* FindMergeField(const QString& name) override;
    // The display text of the field, trimmed.
    QString GetMergeFieldText(LxMergeField* field, int recordOffset) override;
    // The four-argument text (the ANSI form in the ANSI code page); escapes and right-to-left
    // text are the address book's.
    QString GetMergeFieldTextEx(LxMergeField* field, int recordOffset, int formatMode, BOOL trim,
                                BOOL dropRightToLeft) override;
    QByteArray GetMergeFieldTextA(LxMergeField* field, int recordOffset, int formatMode, BOOL trim, int escapeMode,
                                  BOOL allowSubstitutes, BOOL dropRightToLeft) override;
    QString GetFieldName(int index) override;
    // Back to unbound, except for the document, the joined tables, version, type and SSPI.
    void Clear() override;
    bool HasDatabaseDocument() const override { return m_document != nullptr; }
    bool HasOpenConnection() const override;
    int GetLinkCount() const override { return m_lists.empty() ? 0 : 1; }
    int GetRecordCount() override;
    int GetPosition() override;
    LxVariant GetFieldValue(LxMergeField* field, int recordOffset) override;
    LxVariant GetFieldValueByIndex(int column, int recordOffset) override;
    BOOL SetObjectField(CLxObj* object, LxMergeField* field) override;
    LxMergeField* AddColumnField(const QString& name) override;

    // ---- The layout files ----
    // WORD version 3, the list or DWORD 1, the joined tables, the header flag and the grid
    // widths. Versions 1 to 3 read; any other raises the archive's bad index.
    void Serialize(CArchive& ar) override;
    bool ReadInlineRecord(CArchive& ar) override;
    BOOL ReadStream(LxStorage* root) override;
    BOOL WriteStream(LxStorage* root) override;
    // The "database:database" element under the body; nothing is written without a list.
    BOOL ExchangeXml(CLayoutPackage* package, LxXmlElement body, int mode) override;

    // ---- The print range ----
    int GetPrintRecordCount(const _PRINT_RECORD_RANGE& range) override;
    BOOL BeginPrintRange(const _PRINT_RECORD_RANGE& range) override;
    BOOL MoveToRangeStart() override;
    BOOL MoveToRangeEnd() override;
    BOOL MoveNextInRange() override;
    BOOL MovePrevInRange() override;
    BOOL IsBeforeRange() override;
    BOOL IsAfterRange() override;
    void EndPrintRange() override;
    BOOL IsRangeActive() const { return m_rangeActive; }

    // ---- The source ----
    int GetFieldCount() override;
    virtual int GetSSPI() { return m_SSPI; }
    virtual QString GetServerName() { return m_serverName; }
    int GetFieldType(const QString& fieldName) override;
    // 202 (text) for a joined field, else the ADO type of its column; 0 without one.
    virtual int GetMergeFieldType(const CDBMergeField* field);
    virtual BOOL HasField(const QString& fieldName);
    virtual BOOL SetBookmark(const LxVariant& bookmark);
    virtual BOOL GetBookmark(LxVariant& bookmark);
    virtual void RefreshGrid();
    // Adds the row, then posts 0xC12 (wParam 1).
    virtual BOOL AddRecord(const QStringList& fieldNames, const std::vector<LxVariant>& values);
    virtual BOOL ApplyCellWidths(CWnd* window);
    // The template's text: field values in place of the bracketed names, the space before
    // an empty value and a comma or period starting a line after one dropped, empty lines
    // removed.
    virtual QString GetJoinedFieldText(const CDBMergeField* field, int recordOffset, int formatMode);
    // The bracketed names of a free text replaced by the values, nothing trimmed.
    virtual QString ExpandFieldTokens(const QString& text, int recordOffset, int formatMode);
    // The link's data as a CSV file (the list's fields, or every column and the joined
    // templates).
    virtual BOOL ExportCsv(const QString& path, const CDBMergeList* list, BOOL includeJoined, BOOL unicode);
    virtual BOOL ExportAllCsv(const QString& path, BOOL unicode);
    // Links the list's document; another source or table starts a new list that keeps the
    // fields the layout's objects hold.
    virtual BOOL SetMergeList(const CDBMergeList& list);
    virtual BOOL AttachDocument(CDBDoc* document, CWnd* window);
    virtual BOOL GetMergeList(CDBMergeList& out);
    // Opens the data file (the given path, else the remembered one) in the document, chooses
    // the table and, with moveToCurrent, opens its rows on the remembered record. A failure
    // once the document was asked to open deletes the document and clears the link.
    virtual BOOL OpenDatabase(const QString* path, BOOL moveToCurrent);
    virtual BOOL IsLinkedTo(CDBDoc* document);
    BOOL IsLinkedTo(CDocument* document) override;
    BOOL BindObjectField(CLxObj* object, const QString& fieldName, int type, BOOL joined) override;
    // Format mode 0 display texts, 1 raw texts.
    virtual QString GetMergeFieldText(const CDBMergeField* field, int recordOffset, int formatMode, BOOL trim);
    virtual CDBMergeField* AddMergeField(const CDBMergeField* field);
    virtual void Requery();
    // Converts the database block of an oldest-format layout into a CSV file beside it
    // (after the user agrees) and opens that file as the link's source.
    BOOL ConvertOldDatabase(const QString& oldPath) override;
    // "folder/name" + n + ".csv" for the first n from 1 that names no file.
    static QString MakeUniqueCsvName(const QString& oldPath);

    CDBMergeList* AddMergeList(const CDBMergeList* list);
    CDBMergeList* GetCurrentMergeList() const;
    const QString& GetTableName() const { return m_mergeTable; }
    const QString& GetDatabasePath() const { return m_databasePath; }
    // Never lowers a use count below 1.
    BOOL ReleaseMergeField(CDBMergeField* field);
    void PurgeUnusedFields();
    void AttachJoinedFields() override;
    void SetCellWidths(const QString& path, const QString& table, const int32_t* widths, int count);
    void CaptureCellWidths();
    BOOL CreateDatabase(const QString& path, const QString& table, const QStringList& fieldNames,
                        const std::vector<int32_t>& fieldTypes, const QStringList& moreTables = {});

    CDBDoc* GetDocument() const { return m_document; }
    // The document is being destroyed: forget it everywhere.
    void DocumentDestroyed(CDBDoc* document);
    // The document becomes the link's (and its joined tables'), as a conversion leaves it.
    void AdoptDocument(CDBDoc* document);
    HWND GetNotifyWindow() const { return m_notifyWindow; }
    void SetNotifyWindow(CWnd* window);
    CDBJoint& GetJoint() { return m_joint; }
    const CDBCellWidthList& GetCellWidths() const { return m_cellWidths; }
    QStringList& OfferedFieldNames() { return m_offeredNames; }
    int GetCurrentRecord() const { return m_currentRecord; }
    void SetCurrentRecord(int record) { m_currentRecord = record; }
    int GetLinkVersion() const { return m_linkVersion; }
    void SetLinkVersion(int version) { m_linkVersion = version; }
    int GetMergeTableType() const { return m_mergeTableType; }
    void SetMergeTableType(int type) { m_mergeTableType = type; }
    int GetContainsFieldName() const { return m_containsFieldName; }
    void SetContainsFieldName(int header) { m_containsFieldName = header; }
    const QString& GetLinkedTable() const { return m_linkedTable; }

protected:
    // For links that make and hold their own document.
    void SetDocumentPointers(CDBDoc* document)
    {
        m_document = document;
        m_joint.document = document;
    }
    void SetTableName(const QString& table) { m_mergeTable = table; }
    void SetLinkedTable(const QString& table) { m_linkedTable = table; }
    // Deletes the document and clears the link; FALSE.
    BOOL DropDocument() { return FailOpen(); }
    void SetRangeMode(int32_t mode) { m_rangeMode = mode; }
    void ActivateRange(int32_t first, int32_t last, int32_t step)
    {
        m_rangeFirst = first;
        m_rangeLast = last;
        m_rangeStep = step;
        m_rangeActive = TRUE;
        ForgetTemplates();
        m_fieldColumns.clear();
    }

private:
    // The document's source is open with rows.
    bool IsSourceOpen() const;
    // Reads the position (the print copy's while a range is active) into currentRecord.
    void TrackPosition();
    int RangePosition();
    // The formatted value of the column at index for the row at the offset; empty when it
    // cannot be read.
    QString ColumnText(int column, int recordOffset, int formatMode);
    int FindColumn(const QString& name);
    // A joined template split once into its literals (line breaks in place), each but the
    // last followed by a column name; while a range is active the names' columns are kept,
    // since every record of the job asks for the same templates.
    struct TemplatePiece {
        QString literal;
        QString name;
        bool named = false;
        int column = -1;
    };
    struct SplitTemplate {
        std::vector<TemplatePiece> pieces;
        bool resolved = false;
        qsizetype reserve = 0;  // the room a joined text is given first
    };
    SplitTemplate& Split(const QString& text);
    // The column a plain field reads, by its name as the print copy looks names up (case
    // aside, the first); -1 for none.
    int FindColumnAnyCase(const QString& name);
    // Deletes the document and clears the link after a failed open.
    BOOL FailOpen();
    void ReleaseObjectField(CLxObj* object);
    // The record shown as it is saved: 1 while the document is sorted.
    int StoredCurrentRecord() const;
    // Before the widths are saved: the grid's widths and whether the source is read-only;
    // false without a document with a grid view.
    bool CaptureGrid();
    // Reads or writes the record through an archive over the stream.
    void SerializeStream(LxStream& stream, UINT mode);

    QStringList m_offeredNames;
    int m_linkVersion = 3;
    CDBJoint m_joint;
    CDBDoc* m_document = nullptr;
    QString m_databasePath;
    QString m_linkedTable;
    QString m_mergeTable;
    int m_currentRecord = 1;
    int m_type = 0;
    QString m_serverName;
    int m_SSPI = 1;
    int m_serverNameSet = 0;
    int m_containsFieldName = 1;
    int m_mergeTableType = TypeNone;
    BYTE m_accessMode = 0;
    std::vector<std::unique_ptr<CDBMergeList>> m_lists;
    BOOL m_rangeActive = FALSE;
    int32_t m_rangeMode = 0;
    int32_t m_rangeFirst = 0;
    int32_t m_rangeLast = 0;
    int32_t m_rangeStep = 0;
    HWND m_notifyWindow = nullptr;
    CDBCellWidthList m_cellWidths;
    QHash<QString, SplitTemplate> m_templates;
    // The template split last, as one layout's fields ask for the same one record by record.
    QString m_lastTemplate;
    SplitTemplate* m_lastSplit = nullptr;
    void ForgetTemplates()
    {
        m_templates.clear();
        m_lastSplit = nullptr;
    }
    // While a range is active, the column of each plain field read so far under its name,
    // in the order first read.
    struct FieldColumn {
        const CDBMergeField* field = nullptr;
        QString name;
        int column = -1;
    };
    std::vector<FieldColumn> m_fieldColumns;
    // Where the search for the next field begins: a job reads the same fields in the same
    // order record by record, so each is found where the last one left off.
    size_t m_nextFieldColumn = 0;
    FieldColumn& KnownColumn(const CDBMergeField* field)
    {
        if (m_nextFieldColumn < m_fieldColumns.size() && m_fieldColumns[m_nextFieldColumn].field == field)
            return m_fieldColumns[m_nextFieldColumn++];
        return FindFieldColumn(field);
    }
    // The field's entry, searched from where the last one was found, or a new one.
    FieldColumn& FindFieldColumn(const CDBMergeField* field);
};
