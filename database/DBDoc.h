// The document of one open data source: it owns the connection and remembers what its views
// show (the source, the table or query, up to three sort keys, the filter) and one field
// edit to undo. Whenever the rows or the current row change it tells the merge link's
// notify window (the main frame) with message 0xC12, whose lParam names the document by a
// handle (FromHandle) that goes dead with it.
#pragma once

#include "database/DBCtlOwner.h"
#include "platform/db/LxVariant.h"
#include "platform/framework/Document.h"
#include "platform/framework/LxWindowMessages.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class CCmdUI;
class CDBCtl;
class CDBMerge;
class CDBView;
class QFileDevice;

class CDBDoc : public CDocument, public CDBCtlOwner {
    DECLARE_DYNCREATE(CDBDoc)
public:
    CDBDoc();
    ~CDBDoc() override;

    // The live document a message's lParam names; null once it is destroyed.
    static CDBDoc* FromHandle(LPARAM handle);
    // TRUE for an existing, writable contact database (".idx"): the only files a merge link may
    // open for writing. The other readers cannot write.
    static BOOL IsWritableDatabaseFile(const QString& path);
    LPARAM GetHandle() const { return m_handle; }

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const QString& path) override;

    // ---- The contract the address-book document overrides ----
    virtual BOOL ApplySort();
    // Sends 0xC12 (wParam 0) to the merge link's window.
    void RefreshViews() override;
    virtual BOOL SortByColumn(int fieldIndex, BOOL descending);
    // Opens the recordset with the table, keys and filter, falling back to the previous
    // filter, then to no keys and filter, then to the previous table (which answers FALSE).
    virtual BOOL Requery();
    virtual BOOL IsDatabaseFile();
    // Opens the source, not a recordset: the caller chooses the table and requeries.
    virtual BOOL OpenFile(const QString& path, BOOL readOnly);
    virtual BOOL GetSourceFileName(QString& name);
    // Posts 0xC12 (wParam 1) to the merge link's window.
    virtual void PostUpdate();
    void PostUpdate(int count) override;
    // The form view's fields go to the record before the recordset moves.
    void CommitFormEdits() override;
    virtual void ResetState();

    // ---- The connection's hooks ----
    QString GetCurrentTable() const override { return m_table; }
    // Keeps the current row, the field and its present value before the field changes.
    void RecordUndo(const QString& fieldName) override;
    void ClearUndo();

    CDBView* GetGridView() const;

    // ---- Commands the grid view routes here ----
    // Undoes the one field edit (the old value written back, its column made current) or,
    // for an added row, sends the delete command to the merge link's window.
    void Undo();
    // First, Previous, Next and Last of the record navigation.
    void OnUpdateRecordNav(CCmdUI* pCmdUI);
    void OnRecordNav(UINT id);
    void SetFilter(const QString& filter) { m_filter = filter; }
    const QString& GetFilter() const { return m_filter; }

    // The index tabs: the next row whose field matches the pattern (or begins with none of
    // the prefixes), wrapping once to the first row; the row stays when none does.
    void FindNextByPrefix(const QString& fieldName, const QString& pattern);
    void FindNextByOtherPrefix(const QString& fieldName, const QStringList& prefixes);
    // 1 a table of the source, 2 a stored query or view of an Access source, 0 neither.
    int GetTableKind(const QString& name);
    int FindAutoIncrementField(const QString& table);
    // The file-type filter (1 to 4) whose patterns hold the path's extension; -1 when none.
    static int GetImportFilterIndex(const QString& path);
    BOOL CreateDatabase(const QString& path, const QString& table, const QStringList& fieldNames,
                        const std::vector<int32_t>& fieldTypes, const QStringList& moreTables = {});
    // Converts the database block of an oldest-format layout (the open file) into the CSV
    // file and relinks this document and the merge link to it: 1 done, 0 not an old
    // layout, -1 failed.
    int ImportOldDatabase(QFileDevice& file, CDBMerge* mergeLink, const QString& csvPath);
    // Adds a row and posts 0xC12 (wParam 1), whether or not the add worked.
    BOOL AddEmptyRecord();

    CDBCtl* GetCtl() const { return m_ctl.get(); }
    CDBMerge* GetMergeLink() const { return m_mergeLink; }
    void SetMergeLink(CDBMerge* link) { m_mergeLink = link; }
    // Sends (wParam 0) or posts (wParam 1) 0xC12 to the merge link's notify window. A
    // posted message whose document is gone when it arrives is dropped.
    void NotifyDataChanged(WPARAM wParam);

    const QString& GetPath() const { return m_path; }
    const QString& GetTable() const { return m_table; }
    void SetTable(const QString& table) { m_table = table; }
    const QString& GetExtension() const { return m_extension; }
    int32_t GetSourceKind() const { return m_sourceKind; }
    void SetSourceKind(int32_t kind) { m_sourceKind = kind; }
    BOOL GetHeaderRow() const { return m_header; }
    void SetHeaderRow(BOOL header) { m_header = header; }
    BOOL IsJetRecent() const { return m_jetRecent; }
    // One of the three sort keys has a direction.
    bool IsSorted() const { return m_sortDirections[0] || m_sortDirections[1] || m_sortDirections[2]; }
    UINT GetClipboardFormat() const { return m_clipboardFormat; }
    const QString& GetUndoFieldName() const { return m_undoField; }
    const LxVariant& GetUndoValue() const { return m_undoValue; }
    const LxVariant& GetUndoRow() const { return m_undoRow; }

    QString m_sortKeys[3];
    int16_t m_sortDirections[3] = {0, 0, 0};  // 1 descending, -1 ascending, 0 none

    struct FilterDialogSettings {
        int32_t field = 0;
        int32_t condition = 0;
        QString value;
    };
    FilterDialogSettings m_filterSettings[3];
    int32_t m_formStartColumn = 0;
    int32_t m_formAnchorColumn = -1;

    // Puts back an undo record kept before a write of the program's own.
    void RestoreUndo(const QString& field, const LxVariant& value, const LxVariant& row)
    {
        m_undoField = field;
        m_undoValue = value;
        m_undoRow = row;
    }
    // The table of the last query that opened.
    const QString& GetPreviousTable() const { return m_previousTable; }

protected:
    // One attempt of Requery's chain: the table with the keys and the filter.
    virtual BOOL OpenRecordset(const QString& filter);

private:
    void RememberQuery();
    void ClearKeys();
    // Finds from the next row (or the first after the last), then once from the first row;
    // returns to the row it started from when neither finds.
    template <class Find>
    void FindNextWrapping(const Find& find);

    LPARAM m_handle;
    BOOL m_jetRecent = FALSE;
    QString m_previousTable;
    UINT m_clipboardFormat = 0;
    QString m_fileName;
    int32_t m_sourceKind = 0;
    int32_t m_previousSourceKind = 0;
    QString m_table;
    std::unique_ptr<CDBCtl> m_ctl;
    QString m_path;
    QString m_extension;
    BOOL m_header = TRUE;
    LxVariant m_undoValue;
    CDBMerge* m_mergeLink = nullptr;  // not owned
    QString m_undoField;
    LxVariant m_undoRow;
    QString m_filter;
    QString m_previousFilter;
};
