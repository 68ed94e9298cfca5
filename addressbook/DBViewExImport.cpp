// The contact grid's commands that move contacts in and out of the contact database.
#include "addressbook/DBViewEx.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include "addressbook/ContactDatabase.h"
#include "addressbook/ContactFileFilter.h"
#include "addressbook/ContactWorkProgress.h"
#include "addressbook/DBDelimiterReplaceDlg.h"
#include "addressbook/DBDocEx.h"
#include "addressbook/DBImportDlg.h"
#include "addressbook/DBInputDlg.h"
#include "database/DBCsvExport.h"
#include "database/DBCtl.h"
#include "database/VSFlexGrid.h"
#include "layout/DataFolders.h"
#include "layout/ProcessValues.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxFormat.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxCsvReader.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/WaitCursor.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kFolderSlot = 1;
constexpr UINT IDS_CSV_FILTER = 17815;
constexpr UINT IDS_CONTACT_FILE_FILTER = 20322;
constexpr UINT IDS_EXPORT_TITLE = 1321;
constexpr UINT IDS_VIEWEX_IMPORTED = 20304;
constexpr UINT IDS_VIEWEX_NO_CONTACTS = 20305;
constexpr UINT IDS_VIEWEX_NOTHING_MATCHES = 20306;
constexpr UINT IDS_VIEWEX_BACKED_UP = 20307;
constexpr UINT IDS_VIEWEX_RESTORED = 20308;
constexpr UINT IDS_VIEWEX_UNREADABLE = 20309;
constexpr UINT IDS_VIEWEX_IMPORTED_ONE = 20312;
constexpr UINT IDS_VIEWEX_UNREADABLE_ONE = 20313;
// Enough of a file to tell text from a picture or a program.
constexpr qint64 kViewExSniffBytes = 4096;
// The grid's mark and row-number columns and the last three fields (ImageExt, INDEX,
// Temporary) are not exported.
constexpr int kColumnsNotExported = 6;

LxFileRequest FileRequest(bool open, UINT filter, const QString& suffix)
{
    LxFileRequest request;
    request.open = open;
    request.defaultSuffix = suffix;
    request.filters = ContactFileFilters(LxResourceStrings::LoadString(filter));
    SetDialogInitialFolder(kFolderSlot, QString(), request);
    return request;
}

CDBDocEx* ContactDocument(const CDBViewEx& view) { return dynamic_cast<CDBDocEx*>(view.GetDBDocument()); }

// The outcome of a command that ends without a message goes to the main window's status bar.
void ShowViewExText(const CDBViewEx& view, const QString& text)
{
    CFrameWnd* top = view.GetParentFrame();
    while (top && top->GetParentFrame())
        top = top->GetParentFrame();
    if (top)
        top->SetMessageText(text);
}

void ShowViewExStatus(const CDBViewEx& view, UINT id, const QStringList& args = {})
{
    ShowViewExText(view, LxFormat::Message(LxResourceStrings::LoadString(id), args));
}

// A sentence that gives a count: the singular one for 1.
QString CountSentence(UINT many, UINT one, int count)
{
    return LxFormat::Message(LxResourceStrings::LoadString(count == 1 ? one : many), {QString::number(count)});
}

// A NUL character is in no text file: the file is a picture, a program or the like.
bool IsTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;  // the delimiter dialog says it cannot be opened
    return !LxCsvReader::Decode(file.read(kViewExSniffBytes)).contains(QChar(0));
}

}  // namespace

template <class Import>
void CDBViewEx::RunImport(const QString& path, const Import& import)
{
    CDBDocEx* doc = ContactDocument(*this);
    if (m_pInputDlg)
        m_pInputDlg->SaveContact();
    const int formLink = doc->m_bFormLink;
    doc->m_bFormLink = 0;
    const int before = doc->GetCtl()->GetRecordCount();
    {
        CWaitCursor wait;
        CContactWorkProgress progress(0, QFileInfo(path).fileName());
        // The dialogs that led here are closed: the window shows without them from the start.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        import(*doc);
        CContactWorkProgress::Pump();
        RefreshRows();
        if (CVSFlexGrid* grid = GetGrid(); grid && grid->GetRows() > 1)
            grid->SetRow(1);
        RestoreMarks();
        RestoreColumnWidths();
        // Sorting the book for the grid read all its pages through the file's mapping; the rows
        // shown are read again as they are needed.
        doc->GetCtl()->ReleaseMemory();
        doc->m_bFormLink = formLink;
        if (m_pInputDlg) {
            m_pInputDlg->LoadContact();
            m_pInputDlg->UpdateNavigation();
        }
    }
    const int added = std::max(0, doc->GetCtl()->GetRecordCount() - before);
    QString text = CountSentence(IDS_VIEWEX_IMPORTED, IDS_VIEWEX_IMPORTED_ONE, added);
    if (const int unreadable = doc->GetUndecodableValues(); unreadable > 0)
        text += QLatin1Char(' ') + CountSentence(IDS_VIEWEX_UNREADABLE, IDS_VIEWEX_UNREADABLE_ONE, unreadable);
    ShowViewExText(*this, text);
}

void CDBViewEx::OnImportCsv()
{
    CDBDocEx* doc = ContactDocument(*this);
    if (!doc)
        return;
    LxFileRequest request = FileRequest(true, IDS_CSV_FILTER, QStringLiteral("csv"));
    if (!LxFilePrompt::Ask(request, this))
        return;
    RememberDialogFolder(kFolderSlot, request.fileName);
    const QString name = QFileInfo(request.fileName).fileName();
    if (!IsTextFile(request.fileName)) {
        LxMessageBox::ShowFormat(CnStr::BadFormat, {name}, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CDBDelimiterReplaceDlg delimiter(this);
    delimiter.m_strPath = request.fileName;
    delimiter.m_bFirstLineNames = TRUE;
    if (delimiter.DoModal() != IDOK)
        return;
    std::vector<QStringList> first;
    if (QFile file(delimiter.m_strResultPath); file.open(QIODevice::ReadOnly))
        CDBDelimiterReplaceDlg::ReadRecords(file, delimiter.m_chDelimiter, 1, first);
    if (first.empty()) {
        ShowViewExStatus(*this, IDS_VIEWEX_NO_CONTACTS, {name});
        return;
    }
    // The mapping dialog proposes same-name fields only; without one its OK waits for a choice.
    QStringList contactFields;
    GetContactColumnNames(contactFields);
    const bool matches = std::any_of(contactFields.cbegin(), contactFields.cend(),
                                     [&first](const QString& field) { return first.front().contains(field); });
    if (!matches)
        ShowViewExStatus(*this, IDS_VIEWEX_NOTHING_MATCHES, {name});
    CDBImportDlg mapping(nullptr, CDBImportDlg::CsvFile);
    mapping.m_pDoc = doc;
    mapping.m_chDelimiter = delimiter.m_chDelimiter;
    mapping.m_strPath = delimiter.m_strResultPath;
    if (mapping.DoModal() != IDOK)
        return;
    RunImport(request.fileName, [&](CDBDocEx& d) {
        d.ImportCsv(delimiter.m_strResultPath, delimiter.m_chDelimiter, delimiter.m_bFirstLineNames);
    });
}

void CDBViewEx::OnImportOutlook()
{
    CDBDocEx* doc = ContactDocument(*this);
    if (!doc)
        return;
    // The mail program's contacts come from its exported files here: vCards or a data file.
    LxFileRequest request = FileRequest(true, IDS_CONTACT_FILE_FILTER, QString());
    if (!LxFilePrompt::Ask(request, this))
        return;
    RememberDialogFolder(kFolderSlot, request.fileName);
    QStringList books;
    GetBookNames(books);
    const int book = int(books.indexOf(doc->GetTable()));
    CDBImportDlg mapping(this, CDBImportDlg::Outlook);
    mapping.m_pDoc = doc;
    mapping.m_nBookCmd = CnCmd::FirstBook + std::max(0, book);
    if (mapping.DoModal() != IDOK)
        return;
    const QString path = request.fileName;
    RunImport(path, [&path](CDBDocEx& d) { d.ImportOutlook(path); });
}

void CDBViewEx::OnUpdateExportCsv(CCmdUI* pCmdUI) { OnUpdateHasRecords(pCmdUI); }

void CDBViewEx::OnExportCsv()
{
    CDBDocEx* doc = ContactDocument(*this);
    CVSFlexGrid* grid = GetGrid();
    if (!doc || !grid)
        return;
    LxFileRequest request = FileRequest(false, IDS_CSV_FILTER, QStringLiteral("csv"));
    request.title = LxResourceStrings::LoadString(IDS_EXPORT_TITLE);
    if (!LxFilePrompt::Ask(request, this))
        return;
    RememberDialogFolder(kFolderSlot, request.fileName);
    // The rows selected as whole rows, not the marked ones; grid row r is record r.
    const std::vector<int> selected = grid->GetSelectedRows();
    std::vector<int32_t> rows(selected.begin(), selected.end());
    std::vector<int32_t> columns;
    for (int c = 0; c <= grid->GetCols() - kColumnsNotExported; ++c)
        columns.push_back(c);
    CDBCsvExport exporter(nullptr, doc);
    exporter.ExportTable(request.fileName, &columns, rows.empty() ? nullptr : &rows, FALSE);
}

void CDBViewEx::OnBackupContacts()
{
    CDBDocEx* doc = ContactDocument(*this);
    if (doc && doc->Backup())
        ShowViewExStatus(*this, IDS_VIEWEX_BACKED_UP);
}

void CDBViewEx::OnRestoreContacts()
{
    CDBDocEx* doc = ContactDocument(*this);
    if (!doc || LxMessageBox::ShowId(CnStr::RestoreWarning, MB_YESNO, this) != IDYES)
        return;
    if (m_pInputDlg)
        m_pInputDlg->SaveContact();
    const int formLink = doc->m_bFormLink;
    doc->m_bFormLink = 0;
    if (!doc->Restore()) {
        doc->m_bFormLink = formLink;
        // A restore refused after the database was closed has reopened the old one.
        RefreshRows();
        return;
    }
    // The marks are INDEX values of the old file: there they name other contacts.
    for (std::unordered_set<int32_t>& marks : m_aBookMarks)
        marks.clear();
    DetachGrid();
    BindGrid();
    doc->GetCtl()->MoveFirst();
    FollowRecordset();
    doc->m_bFormLink = formLink;
    if (m_pInputDlg) {
        m_pInputDlg->LoadContact();
        m_pInputDlg->UpdateNavigation();
    }
    HighlightCurrentRow();
    // The layout and every other view show the restored contacts, not the ones before.
    PostDataChanged();
    ShowViewExStatus(*this, IDS_VIEWEX_RESTORED);
}
