/*
 * Holds the state of one open data source and carries commands between the views, the merge link
 * and the CDBCtl that owns the recordset. OpenFile connects to a file, after which Requery opens
 * the chosen table with the current sort keys and filter and falls back step by step when that
 * fails. Views do not watch the recordset, so moves and edits have to be followed by RefreshViews
 * or PostUpdate. Posted notices carry a number instead of a pointer and are checked against the
 * live documents on delivery. Undo keeps a single step, recorded before a write.
 */
#include "database/DBDoc.h"

#include "database/DBCtl.h"
#include "database/DBFormView.h"
#include "database/DBMerge.h"
#include "database/DBLbdToCsv.h"
#include "database/DBView.h"
#include "database/JetVersion.h"
#include "database/VSFlexGrid.h"
#include "platform/LxCodePage.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/LxClipboardFormats.h"
#include "platform/framework/Wnd.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"
#include "resources/CnStringIds.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtEndian>

#include <unordered_map>

IMPLEMENT_DYNCREATE(CDBDoc, CDocument)

namespace {

constexpr UINT IDS_BAD_EXTENSION = 17692;

// The live documents by handle. Handles are never used twice, so a message that outlives
// its document finds nothing. User-interface thread only.
std::unordered_map<LPARAM, CDBDoc*>& LiveDocuments()
{
    // Being local to the function, the map is built on first use, so it exists whenever the first
    // document registers.
    static std::unordered_map<LPARAM, CDBDoc*> documents;
    return documents;
}

LPARAM NewHandle()
{
    // The first handle is 1, so 0 does not belong to any document.
    static LPARAM next = 0;
    return ++next;
}

bool DocExtensionIs(const QString& extension, const char* name)
{
    return extension.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool IsTextSource(const QString& extension)
{
    return DocExtensionIs(extension, "csv") || DocExtensionIs(extension, "txt");
}

// Any engine after 4.0, or 4.0 from build 3714 on.
BOOL JetIsRecent()
{
    DWORD ms = 0;
    DWORD ls = 0;
    if (!GetJetVersion(ms, ls))
        return FALSE;
    // High and low word are joined as decimal numbers: 4.0 gives 40000, which is not above the
    // limit, while 4.1 gives 40001 and is. For 4.0 the next line decides in the same way, where
    // build 3714 gives 37140000.
    if (uint64_t(ms >> 16) * 10000 + (ms & 0xFFFF) > 40000)
        return TRUE;
    return uint64_t(ls >> 16) * 10000 + (ls & 0xFFFF) >= 37140000;
}

// The file's owner may not write it: the read-only attribute of other systems.
bool IsReadOnlyFile(const QFileInfo& info)
{
    return !(info.permissions() & QFileDevice::WriteOwner);
}

} // namespace

// Only an existing idx file qualifies, in any letter case. A directory of that name and a file its
// owner may not write do not.
BOOL CDBDoc::IsWritableDatabaseFile(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || path.mid(dot).compare(QLatin1String(".idx"), Qt::CaseInsensitive) != 0)
        return FALSE;
    const QFileInfo info(path);
    return info.isFile() && !IsReadOnlyFile(info);
}

CDBDoc::CDBDoc() : m_handle(NewHandle()), m_ctl(std::make_unique<CDBCtl>(this))
{
    LiveDocuments()[m_handle] = this;
    ResetState();
    // Static, so the format is registered once for the whole process however many documents are
    // made.
    static const UINT format = LxClipboardFormats::Register(QStringLiteral("LxeMerge"));
    m_clipboardFormat = format;
    m_jetRecent = JetIsRecent();
}

CDBDoc::~CDBDoc()
{
    // The order matters. The handle goes first, so a notice still queued finds no document. The
    // merge link is told while m_ctl still exists. m_ctl goes last but by hand, while the document
    // it was given at construction still has its other members.
    LiveDocuments().erase(m_handle);
    if (m_mergeLink)
        m_mergeLink->DocumentDestroyed(this);
    m_ctl.reset();
}

// Returns null for a document that is gone, which is how a delayed message learns that its sender
// no longer lives.
CDBDoc* CDBDoc::FromHandle(LPARAM handle)
{
    const auto it = LiveDocuments().find(handle);
    return it == LiveDocuments().end() ? nullptr : it->second;
}

BOOL CDBDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    ResetState();
    return TRUE;
}

BOOL CDBDoc::OnOpenDocument(const QString& path)
{
    return CDocument::OnOpenDocument(path) ? TRUE : FALSE;
}

// Forgets the source and its sorting but does not touch the connection held by m_ctl, nor m_filter
// and m_fileName.
void CDBDoc::ResetState()
{
    for (FilterDialogSettings& s : m_filterSettings)
        s = FilterDialogSettings();
    ClearKeys();
    m_extension.clear();
    m_path.clear();
    m_table.clear();
    m_sourceKind = 0;
    m_previousSourceKind = 0;
    m_previousTable.clear();
    m_header = TRUE;
    m_formStartColumn = 0;
    m_formAnchorColumn = -1;
    m_undoField.clear();
}

// Names and directions are cleared together. Either one missing is enough for TableQueryText to
// leave a key out.
void CDBDoc::ClearKeys()
{
    for (int i = 0; i < 3; ++i) {
        m_sortKeys[i].clear();
        m_sortDirections[i] = 0;
    }
}

// ---- Notifications

void CDBDoc::NotifyDataChanged(WPARAM wParam)
{
    if (!m_mergeLink)
        return;
    const HWND window = m_mergeLink->GetNotifyWindow();
    if (!window)
        return;
    // A value of 0 is sent at once, so the receiver has handled it when this returns. Other values
    // are queued and arrive after the caller has finished.
    if (wParam == 0) {
        if (CWnd* wnd = CWnd::FromHandle(window))
            wnd->SendMessage(CnMsg::DataChanged, 0, m_handle);
        return;
    }
    // Without an application object there is no queue to post to, and the notice is dropped.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Delivered in turn with the other posted messages, and only while both ends live.
    QMetaObject::invokeMethod(
        app,
        [window, handle = m_handle, wParam] {
            // Window and document may both be destroyed while the notice waits. The lambda
            // therefore holds copies of the handles, not the document itself, and looks both up
            // again.
            CWnd* wnd = CWnd::FromHandle(window);
            if (wnd && FromHandle(handle))
                wnd->SendMessage(CnMsg::DataChanged, wParam, handle);
        },
        Qt::QueuedConnection);
}

void CDBDoc::RefreshViews()
{
    // The grid cannot watch the recordset: it follows here, after every completed move.
    if (CDBView* view = GetGridView())
        view->FollowRecordset();
    if (auto* f = CDBFormView::FindFormView(this))
        f->LoadRecord();
    // Comes last and is sent directly, so the merge window finds grid and form already on the new
    // row.
    NotifyDataChanged(0);
}

void CDBDoc::CommitFormEdits()
{
    if (auto* f = CDBFormView::FindFormView(this))
        f->CommitEdits();
}

// Queues the notice, so it can be called in the middle of an edit without the receiver running
// before the edit is complete.
void CDBDoc::PostUpdate()
{
    NotifyDataChanged(1);
}

// The argument is not read; it only selects this overload, which refreshes the grid's current row
// before the notice is queued.
void CDBDoc::PostUpdate(int)
{
    // The grid cannot watch the recordset: the changed (current) row is read again here.
    CDBView* view = GetGridView();
    if (CVSFlexGrid* grid = view ? view->GetGrid() : nullptr; grid && m_ctl && m_ctl->IsRecordsetOpen())
        grid->GetModel()->RowChanged(m_ctl->GetPosition());
    PostUpdate();
}

// ---- Undo record

void CDBDoc::RecordUndo(const QString& fieldName)
{
    // To be called before the field is written, since it reads the value that Undo will put back.
    // Without a bookmark the row is left empty, which makes Undo do nothing. An empty field name
    // stands for an added row.
    LxVariant bookmark;
    if (m_ctl->GetBookmark(bookmark, FALSE))
        m_undoRow = bookmark;
    else
        m_undoRow.Clear();
    m_undoField = fieldName;
    LxVariant value;
    if (m_ctl->GetFieldValueByBstr(fieldName, 0, value, FALSE))
        m_undoValue = value;
}

void CDBDoc::ClearUndo()
{
    m_undoField.clear();
    m_undoRow.Clear();
}

// ---- Opening and querying

BOOL CDBDoc::OpenFile(const QString& path, BOOL readOnly)
{
    // A missing extension is refused before any state changes, as CDBCtl::Open needs it to know
    // the kind of source.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        LxMessageBox::ShowId(IDS_BAD_EXTENSION, MB_OK);
        return FALSE;
    }
    // The remembered table is dropped first; otherwise Requery could fall back to a table of the
    // file opened before.
    m_previousTable.clear();
    m_previousSourceKind = 0;
    m_path = path;
    m_fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    m_extension = path.mid(dot + 1);
    for (int16_t& d : m_sortDirections)
        d = 0;
    m_sourceKind = 0;
    m_table.clear();
    const QFileInfo info(path);
    // A missing file fails without a message here, while a failed open below shows one.
    if (!info.exists())
        return FALSE;
    // The file's own permission outranks what the caller asked for.
    if (IsReadOnlyFile(info))
        readOnly = TRUE;
    if (!m_ctl->Open(path, m_fileName, m_extension, m_header, readOnly)) {
        LxMessageBox::ShowId(CnStr::FileNotOpened, MB_OK);
        return FALSE;
    }
    // A text source has one table, named like the file, so it can be queried straight away. For
    // other sources m_table stays empty until a table is chosen.
    if (IsTextSource(m_extension))
        m_table = m_fileName;
    return TRUE;
}

BOOL CDBDoc::OpenRecordset(const QString& filter)
{
    // Only source kind 1 opens as a stored query; other values are passed as a table.
    return m_ctl->OpenTable(m_table, m_sortKeys[0], m_sortDirections[0], m_sortKeys[1], m_sortDirections[1],
                            m_sortKeys[2], m_sortDirections[2], m_sourceKind == 1 ? 1 : 0, filter);
}

// Called only after a successful open, so the remembered state is one that Requery can return to.
void CDBDoc::RememberQuery()
{
    m_previousTable = m_table;
    m_previousSourceKind = m_sourceKind;
    m_previousFilter = m_filter;
}

// Tries the current filter, then the filter of the last success, then no keys and no filter, and
// at last the table that opened before. TRUE means that m_table is open, though perhaps without
// the wanted filter or sorting.
BOOL CDBDoc::Requery()
{
    // The undo record holds a bookmark of the recordset that is being replaced.
    ClearUndo();
    if (DocExtensionIs(m_extension, "xml")) {
        // A persisted rowset is its one table; keys and filter do not apply.
        if (!m_ctl->OpenTable(QStringLiteral("XMLfile"), {}, 0, {}, 0, {}, 0, 0, {}))
            return FALSE;
        RememberQuery();
        return TRUE;
    }
    BOOL opened = OpenRecordset(m_filter);
    // A filter the source rejects is the likely cause, so the one that last worked is tried. With
    // an empty filter this step is skipped.
    if (!opened && !m_filter.isEmpty()) {
        m_filter = m_previousFilter;
        opened = OpenRecordset(m_filter);
    }
    // A sort key may name a column this table lacks, so the table is tried once more without keys
    // and filter.
    if (!opened && IsSorted()) {
        ClearKeys();
        m_filter.clear();
        opened = OpenRecordset(m_filter);
    }
    if (!opened) {
        // Nothing has opened since OpenFile, so there is no table to go back to.
        if (m_previousTable.isEmpty())
            return FALSE;
        // Back to the last table that opened; the caller still hears of the failure.
        ClearKeys();
        m_filter.clear();
        m_table = m_previousTable;
        m_sourceKind = m_previousSourceKind;
        OpenRecordset(m_filter);
        return FALSE;
    }
    RememberQuery();
    return TRUE;
}

// Replaces the three keys by a single one, with the directions TableQueryText expects: -1
// ascending, 1 descending.
BOOL CDBDoc::SortByColumn(int fieldIndex, BOOL descending)
{
    if (!m_ctl->IsRecordsetOpen())
        return FALSE;
    m_sortDirections[1] = m_sortDirections[2] = 0;
    m_sortDirections[0] = descending ? 1 : -1;
    // The name has to be fetched while the recordset is open; further down it is closed.
    m_sortKeys[0] = m_ctl->GetFieldName(fieldIndex);
    m_sortKeys[1].clear();
    m_sortKeys[2].clear();
    if (m_sortKeys[0].isEmpty())
        return FALSE;
    // Requery ignores the keys for this kind of source, so the open rowset is sorted in place.
    if (DocExtensionIs(m_extension, "xml"))
        return m_ctl->SortBy(m_sortKeys[0], m_sortKeys[1], m_sortKeys[2], m_sortDirections[0], m_sortDirections[1],
                             m_sortDirections[2]);
    // The recordset stays as it was, so the new key is withdrawn; it would otherwise claim an
    // order the rows do not have.
    if (!m_ctl->CloseRecordset()) {
        m_sortDirections[0] = 0;
        m_sortKeys[0].clear();
        return FALSE;
    }
    // The TRUE below says that the source was queried again, not that the sorting held: Requery
    // may have dropped the keys. Callers who need to know must look at the keys.
    Requery();
    return TRUE;
}

BOOL CDBDoc::ApplySort()
{
    // Works like SortByColumn but takes the keys already stored in m_sortKeys, up to three of
    // them.
    if (!m_ctl->IsRecordsetOpen())
        return FALSE;
    if (DocExtensionIs(m_extension, "xml"))
        return m_ctl->SortBy(m_sortKeys[0], m_sortKeys[1], m_sortKeys[2], m_sortDirections[0], m_sortDirections[1],
                             m_sortDirections[2]);
    if (!m_ctl->CloseRecordset()) {
        ClearKeys();
        return FALSE;
    }
    Requery();
    return TRUE;
}

BOOL CDBDoc::IsDatabaseFile()
{
    // Decides by exclusion: any connected source other than csv and xml counts, txt included.
    return m_ctl->IsConnected() && !DocExtensionIs(m_extension, "csv") && !DocExtensionIs(m_extension, "xml");
}

BOOL CDBDoc::GetSourceFileName(QString& name)
{
    name = m_fileName;
    return !name.isEmpty();
}

// Returns the first grid view, or null when the document is shown without one, so callers have to
// check.
CDBView* CDBDoc::GetGridView() const
{
    for (CView* view : GetViewList()) {
        if (auto* grid = dynamic_cast<CDBView*>(view))
            return grid;
    }
    return nullptr;
}

// ---- Searches of the index tabs

template <class Find>
void CDBDoc::FindNextWrapping(const Find& find)
{
    // Searches from the row after the current one to the end, then once more from the first row.
    // find must look from the current row onward and leave the recordset on its hit. Without a hit
    // the starting row is restored.
    const int count = m_ctl->GetRecordCount();
    if (count < 1)
        return;
    LxVariant start;
    m_ctl->GetBookmark(start, FALSE);
    // On the last row nothing follows, so the first pass already begins at the top.
    if (m_ctl->GetPosition() < count)
        m_ctl->MoveNext();
    else
        m_ctl->MoveFirst();
    if (find())
        return;
    // This pass is not cut off at the starting row, so when that row is the only match the search
    // ends on it again.
    m_ctl->MoveFirst();
    if (find())
        return;
    m_ctl->SetBookmark(FALSE, start);
}

void CDBDoc::FindNextByPrefix(const QString& fieldName, const QString& pattern)
{
    // A tab's text is a prefix taken as it stands (its "%" ends it): it is matched against
    // the folded values and never becomes part of a query.
    if (pattern.endsWith(QLatin1Char('%'))) {
        // Only the closing "%" is cut: "Sm%" looks for the prefix "Sm".
        const QStringList prefix{pattern.chopped(1)};
        FindNextWrapping([&] { return m_ctl->FindByPrefixes(fieldName, prefix); });
        return;
    }
    FindNextWrapping([&] { return m_ctl->FindLikeByName(fieldName, pattern); });
}

void CDBDoc::FindNextByOtherPrefix(const QString& fieldName, const QStringList& prefixes)
{
    FindNextWrapping([&] { return m_ctl->FindWithoutPrefix(fieldName, prefixes); });
}

// Returns 1 for a table, 2 for a saved query or view and 0 for an unknown name. Tables are
// searched first, so a table wins over a query of the same name.
int CDBDoc::GetTableKind(const QString& name)
{
    const bool text = IsTextSource(m_extension);
    const int count = m_ctl->GetTableCount();
    for (int i = 0; i < count; ++i) {
        QString listed = m_ctl->GetTableName(i);
        if (listed.isEmpty())
            continue;
        if (text) {
            // Text sources list their files with "#" in place of the dot. Only the last one is
            // turned back: "my#list#csv" becomes "my#list.csv".
            const qsizetype hash = listed.lastIndexOf(QLatin1Char('#'));
            if (hash >= 0)
                listed[hash] = QLatin1Char('.');
            if (listed.compare(name, Qt::CaseInsensitive) == 0)
                return 1;
        } else if (listed == name) {
            return 1;
        }
    }
    if (DocExtensionIs(m_extension, "mdb") || DocExtensionIs(m_extension, "accdb")) {
        const int procedures = m_ctl->GetProcedureCount();
        for (int i = 0; i < procedures; ++i) {
            if (m_ctl->GetProcedureName(i) == name)
                return 2;
        }
        QStringList views;
        m_ctl->GetViewNames(views);
        if (views.contains(name))
            return 2;
    }
    return 0;
}

// The index counts the fields of the open recordset, so table should be the one that is open. -1
// means that no such field was found.
int CDBDoc::FindAutoIncrementField(const QString& table)
{
    const int count = m_ctl->GetFieldCount();
    for (int i = 0; i < count; ++i) {
        const LxVariant v = m_ctl->GetColumnProperty(table, i, LxVariant::Str(QStringLiteral("AutoIncrement")));
        if (v.vt() == VT_BOOL && v.BoolValue())
            return i;
    }
    return -1;
}

// Returns the number of the first filter that lists the file's extension, counted from 1, or -1.
// For a filter "Text|*.csv;*.txt" the part after the bar is split at the semicolon, and "b.TXT"
// matches its second pattern.
int CDBDoc::GetImportFilterIndex(const QString& path)
{
    static constexpr UINT filterIds[4] = {17813, 17814, 17815, 17816};
    const QString extension = QFileInfo(path).suffix();
    for (int i = 0; i < 4; ++i) {
        QString filter;
        if (!LxResourceStrings::LoadString(filterIds[i], filter))
            continue;
        const QStringList parts = filter.split(QLatin1Char('|'));
        if (parts.size() < 2)
            continue;
        for (const QString& pattern : parts[1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype dot = pattern.lastIndexOf(QLatin1Char('.'));
            // A catch-all "*.*" leaves "*" after the dot, which equals no ordinary extension, so
            // it does not claim the file.
            if (dot >= 0 && !extension.isEmpty() && pattern.mid(dot + 1).compare(extension, Qt::CaseInsensitive) == 0)
                return i + 1;
        }
    }
    return -1;
}

BOOL CDBDoc::CreateDatabase(const QString& path, const QString& table, const QStringList& fieldNames,
                            const std::vector<int32_t>& fieldTypes, const QStringList& moreTables)
{
    return m_ctl->CreateDatabase(path, table, fieldNames, fieldTypes, moreTables);
}

BOOL CDBDoc::AddEmptyRecord()
{
    const BOOL added = m_ctl->AddEmptyRecord();
    // The notice goes out whether or not the row was added.
    PostUpdate();
    return added;
}

// Returns 0 when the file is not of the expected kind or its version is above 49, -1 when the
// conversion fails, and 1 on success. From the check of the target name on, the document already
// describes the csv file, even if -1 follows.
int CDBDoc::ImportOldDatabase(QFileDevice& file, CDBMerge* mergeLink, const QString& csvPath)
{
    CDBLbdToCsv converter(mergeLink);
    // Fields are picked out by byte offset, low byte first: 0 holds the offset of the first
    // record, 4 the mark, 6 the version, 58 the number of records, and 62 is non-zero when a block
    // follows them.
    char header[98];
    if (!ReadFileAt(file, 0, header, sizeof header) || qFromLittleEndian<uint16_t>(header + 4) != 0x524F)
        return 0;
    const uint16_t version = qFromLittleEndian<uint16_t>(header + 6);
    if (version > 49)
        return 0;
    // The block follows the object records.
    const qint64 headSize = version < 32 ? 82 : version < 49 ? 94 : 122;
    // Walks the records by their lengths to find where they end. Starting at 98 with lengths 200
    // and 150, the block is looked for at 448.
    qint64 offset = qFromLittleEndian<uint32_t>(header);
    const uint16_t records = qFromLittleEndian<uint16_t>(header + 58);
    QByteArray head(headSize, '\0');
    for (int i = 0; i < records && offset < file.size(); ++i) {
        // Only the length in the first four bytes is used, but reading the whole head makes a
        // record that is cut short end the walk.
        if (!ReadFileAt(file, offset, head.data(), headSize))
            break;
        const uint32_t length = qFromLittleEndian<uint32_t>(head.constData());
        // A length of 0 would leave the offset where it is, so it ends the walk.
        if (length == 0)
            break;
        offset += length;
    }
    m_path = csvPath;
    m_fileName = csvPath.mid(csvPath.lastIndexOf(QLatin1Char('/')) + 1);
    m_table = m_fileName;
    if (!m_fileName.endsWith(QLatin1String("csv"), Qt::CaseInsensitive))
        return -1;
    m_extension = QStringLiteral("csv");
    // Without a block there is nothing to convert, and the import goes on to build its table
    // entry.
    if (offset < file.size() && qFromLittleEndian<uint16_t>(header + 62) != 0) {
        if (!file.seek(offset) || !converter.Convert(file, csvPath))
            return -1;
    }
    auto table = std::make_unique<CDBJointCtl>(csvPath, m_fileName, QString());
    for (const CDBLbdToCsv::Column& column : converter.Columns()) {
        // Columns with a negative used are left out. Their names are code-page bytes and are
        // converted for the field list.
        if (column.used >= 0)
            table->AddField(LxCodePage::ToUnicode(column.name), 0, 1);
    }
    // Columns are entered with type 0 and templates with type 1, the same argument that
    // CDBCtl::ReadJoinControl fills from the TYPE column.
    for (const QString& text : converter.Templates())
        table->AddField(text, 1, 1);
    if (mergeLink) {
        mergeLink->AdoptDocument(this);
        mergeLink->GetJoint().Append(std::move(table));
        mergeLink->GetJoint().empty = 0;
    }
    m_mergeLink = mergeLink;
    return 1;
}

// ---- Undo and record navigation

void CDBDoc::Undo()
{
    // An empty row means that nothing was recorded or that the record has been used.
    if (m_undoRow.IsEmpty())
        return;
    CDBView* view = GetGridView();
    if (view) {
        // Redrawing is held back while the cursor jumps to the first row and on to the recorded
        // one, so the grid does not show the stop in between.
        view->SetRedraw(0);
        m_ctl->MoveFirst();
    }
    m_ctl->SetBookmark(FALSE, m_undoRow);
    if (view)
        view->SetRedraw(2);
    if (m_undoField.isEmpty()) {
        // An added row: the delete command removes it, with its confirmation, and clears the
        // undo record itself.
        if (m_mergeLink && m_mergeLink->GetNotifyWindow()) {
            if (CWnd* window = CWnd::FromHandle(m_mergeLink->GetNotifyWindow()))
                window->SendMessage(WM_COMMAND, CnCmd::DeleteRecord, 0);
        }
        return;
    }
    // Writing the value records an undo of its own: the record is cleared after it.
    const QString field = m_undoField;
    // Field and value are copied because writing the value runs RecordUndo's work again, which
    // overwrites both members while they are still needed.
    const LxVariant value = m_undoValue;
    m_ctl->SetFieldValueByName(field, value);
    if (view)
        view->SelectColumnByTitle(field);
    // Clears the record the write has just made, so a second Undo does not bring the undone value
    // back.
    ClearUndo();
    RefreshViews();
}

// Positions count from 1. With five rows, First and Previous are off on row 1, and Next and Last
// are off on row 5. Without an open recordset all four are off.
void CDBDoc::OnUpdateRecordNav(CCmdUI* pCmdUI)
{
    BOOL enable = FALSE;
    if (m_ctl->IsRecordsetOpen()) {
        const int position = m_ctl->GetPosition();
        switch (pCmdUI->m_nID) {
        case CnCmd::FirstRecord:
        case CnCmd::PreviousRecord: enable = position >= 2 && !m_ctl->IsBOF(); break;
        case CnCmd::NextRecord:
        case CnCmd::LastRecord: enable = position < m_ctl->GetRecordCount() && !m_ctl->IsEOF(); break;
        default: break;
        }
    }
    pCmdUI->Enable(enable);
}

void CDBDoc::OnRecordNav(UINT id)
{
    if (!m_ctl->IsRecordsetOpen())
        return;
    // Previous and Next test their limits again, since a command can arrive without the buttons
    // having been updated. First and Last need no such test, as repeating them stays on the same
    // row.
    const int position = m_ctl->GetPosition();
    switch (id) {
    case CnCmd::FirstRecord: m_ctl->MoveFirst(); break;
    case CnCmd::PreviousRecord:
        if (position > 1 && !m_ctl->IsBOF())
            m_ctl->MovePrevious();
        break;
    case CnCmd::NextRecord:
        if (position < m_ctl->GetRecordCount() && !m_ctl->IsEOF())
            m_ctl->MoveNext();
        break;
    case CnCmd::LastRecord: m_ctl->MoveLast(); break;
    default: break;
    }
}
