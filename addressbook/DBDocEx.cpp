/*
 * Runs the contact document: it keeps three sort keys per address book, feeds them to the contact
 * query, and ties the contact form, photos, imports and backups to the open database. A document
 * made with an owner loads the sorts from the profile, and the destructor writes them back while
 * the merge link is set. UseBookSort picks the active keys, which OpenRecordset hands to the
 * query. Form edits are saved before the base class commits, and the form is reloaded before the
 * base class refreshes. A restore closes the database, replaces its file, reopens it and queries
 * again.
 */
#include "addressbook/DBDocEx.h"

#include "addressbook/ContactBackup.h"
#include "addressbook/ContactDatabase.h"
#include "addressbook/ContactFileFilter.h"
#include "addressbook/ContactImport.h"
#include "addressbook/ContactWorkProgress.h"
#include "addressbook/DBInputDlg.h"
#include "addressbook/DBMergeEx.h"
#include "addressbook/DBViewEx.h"
#include "addressbook/DBOutlookReader.h"
#include "database/DBCtl.h"
#include "layout/DataFolders.h"
#include "layout/ProcessValues.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxVariant.h"
#include "platform/framework/WinApp.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

IMPLEMENT_DYNCREATE(CDBDocEx, CDBDoc)

namespace {

const QString kDocExSection = QStringLiteral("Database");

// Book and key count from 0 in the code but from 1 in the profile: book 0 with key 2 is stored as
// SortField13.
QString SortFieldKey(int book, int key) { return QStringLiteral("SortField%1%2").arg(book + 1).arg(key + 1); }
QString SortDirectionKey(int book, int key) { return QStringLiteral("SortDirection%1%2").arg(book + 1).arg(key + 1); }

} // namespace

CDBDocEx::CDBDocEx() = default;

CDBDocEx::CDBDocEx(CDBMergeEx* owner)
{
    // The link has to be set first, because CurrentBook asks it for the table name.
    SetMergeLink(owner);
    GetContactColumnNames(m_lstColumns);
    LoadBookSorts(GetDefaultSortColumn(), true);
    const int book = CurrentBook();
    // CurrentBook gives -1 for a table that is not among the books; the first book's sort is used
    // then.
    UseBookSort(book < 0 ? 0 : book);
}

CDBDocEx::~CDBDocEx()
{
    // The other documents (the migration's reader) remember nothing.
    if (!GetMergeLink())
        return;
    // What is stored is m_aBookSort. The active m_sortKeys and m_sortDirections are not copied
    // back here, so a change made only to them is not remembered by this destructor.
    LxProfile& profile = LxProfile::Instance();
    for (int key = 0; key < 3; ++key)
        for (int book = 0; book < kBooks; ++book)
            profile.WriteProfileString(kDocExSection, SortFieldKey(book, key), m_aBookSort[book].fields[key]);
    for (int key = 0; key < 3; ++key)
        for (int book = 0; book < kBooks; ++book)
            profile.WriteProfileInt(kDocExSection, SortDirectionKey(book, key), m_aBookSort[book].directions[key]);
}

int CDBDocEx::CurrentBook() const
{
    if (!GetMergeLink())
        return -1;
    QStringList books;
    GetBookNames(books);
    return int(books.indexOf(GetMergeLink()->GetTableName()));
}

void CDBDocEx::LoadBookSorts(const QString& defaultColumn, bool check)
{
    const LxProfile& profile = LxProfile::Instance();
    const QString columns = LxResourceStrings::LoadString(CnStr::ContactColumns);
    for (int key = 0; key < 3; ++key) {
        for (int book = 0; book < kBooks; ++book) {
            QString& name = m_aBookSort[book].fields[key];
            name =
                profile.GetProfileString(kDocExSection, SortFieldKey(book, key), key == 0 ? defaultColumn : QString());
            // An empty name is contained in any text, so an unset second or third key passes the
            // check. A name the column list no longer contains falls back to the default column
            // for the first key and to none for the others.
            if (check && !columns.contains(name))
                name = key == 0 ? defaultColumn : QString();
        }
    }
    for (int key = 0; key < 3; ++key)
        for (int book = 0; book < kBooks; ++book)
            m_aBookSort[book].directions[key] =
                int16_t(profile.GetProfileInt(kDocExSection, SortDirectionKey(book, key), key == 0 ? -1 : 0));
}

// Copies one book's sort into the active keys; the order of the contacts changes only when
// OpenRecordset next passes them on. The book must be a valid index, which is why the callers here
// turn -1 into 0 first.
void CDBDocEx::UseBookSort(int book)
{
    for (int key = 0; key < 3; ++key) {
        m_sortKeys[key] = m_aBookSort[book].fields[key];
        m_sortDirections[key] = m_aBookSort[book].directions[key];
    }
}

void CDBDocEx::ResetState()
{
    CDBDoc::ResetState();
    // The profile's values replace those in m_aBookSort, and this time the names are taken without
    // checking them against the column list.
    LoadBookSorts(GetDefaultSortColumn(), false);
    const int book = CurrentBook();
    UseBookSort(book < 0 ? 0 : book);
}

BOOL CDBDocEx::OpenFile(const QString& path, BOOL readOnly)
{
    int16_t directions[3];
    // The active directions are carried across the base class call and put back whether or not the
    // file opened, so opening a file cannot change them.
    std::copy(std::begin(m_sortDirections), std::end(m_sortDirections), directions);
    const BOOL opened = CDBDoc::OpenFile(path, readOnly);
    std::copy(std::begin(directions), std::end(directions), m_sortDirections);
    return opened;
}

BOOL CDBDocEx::OpenRecordset(const QString& filter)
{
    // Counted up before the query is opened, so the number moves even if opening fails. SavePhoto
    // does the same ahead of its own checks.
    ++m_nPhotoGeneration;
    return GetCtl()->OpenContactQuery(GetTable(), m_lstColumns, m_sortKeys[0], m_sortDirections[0], m_sortKeys[1],
                                      m_sortDirections[1], m_sortKeys[2], m_sortDirections[2], filter);
}

bool CDBDocEx::IsContactCommand(UINT id)
{
    switch (id) {
    case CnCmd::FindAlso:
    case CnCmd::Copy:
    case CnCmd::Cut:
    case CnCmd::Paste:
    case CnCmd::SelectAll:
    case CnCmd::Undo:
    case CnCmd::NextPane:
    case CnCmd::PreviousPane: return true;
    default:
        // Both ends of the range belong to it.
        return id >= 40099 && id <= 40999;
    }
}

BOOL CDBDocEx::OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo)
{
    // In MFC routing, code 0 is the command itself and -1 the request to update its menu item or
    // button. For both, the application is asked first, and what it does not handle takes the base
    // class's usual route.
    if ((nCode == 0 || nCode == -1) && IsContactCommand(nID)) {
        if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
    return CDBDoc::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- The contact form

CDBInputDlg* CDBDocEx::GetContactForm() const
{
    auto* view = dynamic_cast<CDBViewEx*>(GetGridView());
    CDBInputDlg* form = view ? view->GetInputDlg() : nullptr;
    // The form counts as absent until its first field exists, and also while m_bFormTransfer is
    // set. The latter keeps CommitFormEdits, RefreshViews and PostUpdate from saving or reloading
    // the form in the middle of a transfer.
    return form && form->GetField(0) && !m_bFormTransfer ? form : nullptr;
}

void CDBDocEx::CommitFormEdits()
{
    // The form's edits have to reach the record before the base class commits it.
    if (CDBInputDlg* form = GetContactForm())
        form->SaveContact();
    CDBDoc::CommitFormEdits();
}

void CDBDocEx::RefreshViews()
{
    if (CDBInputDlg* form = GetContactForm()) {
        form->LoadContact();
        form->UpdateNavigation();
    }
    CDBDoc::RefreshViews();
}

void CDBDocEx::PostUpdate()
{
    if (CDBInputDlg* form = GetContactForm())
        form->LoadContact();
    CDBDoc::PostUpdate();
}

// ---- Photos and stamps

BOOL CDBDocEx::SavePhoto(const uint8_t* bytes, int size, int imageKind)
{
    ++m_nPhotoGeneration;
    CDBCtl* ctl = GetCtl();
    const int image = ctl->FindFieldIndex(GetContactColumnOfDisplay(ContactDisplay::Image));
    const int kind = ctl->FindFieldIndex(GetContactColumnOfDisplay(ContactDisplay::ImageExt));
    // A size of 0 is accepted even with a null pointer, and stores an empty photo.
    if (image < 0 || kind < 0 || size < 0 || (size > 0 && !bytes))
        return FALSE;
    if (!ctl->SetFieldBinary(image, std::vector<uint8_t>(bytes, bytes + size)))
        return FALSE;
    // The kind is written only after the bytes were accepted, so a refused photo leaves the old
    // kind in place.
    return ctl->SetFieldValue(kind, LxVariant::I4(imageKind));
}

BOOL CDBDocEx::LoadPhoto(std::vector<uint8_t>& bytes, int& imageKind)
{
    CDBCtl* ctl = GetCtl();
    const int image = ctl->FindFieldIndex(GetContactColumnOfDisplay(ContactDisplay::Image));
    const int kind = ctl->FindFieldIndex(GetContactColumnOfDisplay(ContactDisplay::ImageExt));
    if (image < 0 || !ctl->GetFieldBinary(image, bytes))
        return FALSE;
    LxVariant value;
    // At this return the bytes may already be filled while imageKind is untouched, so both count
    // only when the result is TRUE.
    if (kind < 0 || !ctl->GetFieldValue(kind, 0, value, FALSE))
        return FALSE;
    // A kind that does not convert to a number, such as an empty field, reads as 0.
    imageKind = int(value.ToInt64().value_or(0));
    return TRUE;
}

void CDBDocEx::StampField(int displayIndex, const LxVariant& value)
{
    // Writing fills the undo record: the user's own last edit is put back after it.
    const QString undoField = GetUndoFieldName();
    const LxVariant undoValue = GetUndoValue();
    const LxVariant undoRow = GetUndoRow();
    GetCtl()->SetFieldValueByName(GetContactColumnOfDisplay(displayIndex), value);
    // The undo record is put back whether or not the write succeeded.
    RestoreUndo(undoField, undoValue, undoRow);
}

void CDBDocEx::BumpPrintCount()
{
    LxVariant value;
    if (!GetCtl()->GetFieldValueByName(GetContactColumnOfDisplay(ContactDisplay::PrintCount), 0, value, FALSE))
        return;
    // An empty count is first set to 0, and the following call makes it 1. A value of any type
    // other than VT_I4 is left alone.
    if (value.IsEmptyOrNull())
        StampField(ContactDisplay::PrintCount, LxVariant::I4(0));
    else if (value.vt() == VT_I4)
        StampField(ContactDisplay::PrintCount, LxVariant::I4(int32_t(value.IntValue() + 1)));
}

void CDBDocEx::StampLastDate()
{
    StampField(ContactDisplay::LastDate, LxVariant::Date(QDateTime::currentDateTime()));
}

// ---- Imports

// The undo record names a row of the query before the import: undoing it afterwards would
// change or delete another contact, so it goes.
int CDBDocEx::ImportCsv(const QString& path, QChar delimiter, BOOL firstLineHasNames)
{
    CContactImport import(*GetCtl());
    import.SetNotifyWindow(GetMergeLink() ? GetMergeLink()->GetNotifyWindow() : nullptr, GetHandle());
    const int records = import.ImportCsv(m_mapImportFields, path, delimiter, firstLineHasNames);
    // Clears the count that an earlier Outlook import may have left.
    m_nUndecodableValues = 0;
    ClearUndo();
    return records;
}

int CDBDocEx::ImportOutlook(const QString& sourcePath)
{
    CContactImport import(*GetCtl());
    import.SetNotifyWindow(GetMergeLink() ? GetMergeLink()->GetNotifyWindow() : nullptr, GetHandle());
    CDBOutlookReader reader(sourcePath);
    const int records = import.ImportOutlook(m_mapImportFields, reader);
    // The reader's count is taken only when contacts came in; an import that brought none reports
    // 0.
    m_nUndecodableValues = records > 0 ? reader.UndecodableValues() : 0;
    ClearUndo();
    return records;
}

// ---- Backup and restore

namespace {

constexpr UINT IDS_BACKUP_NAMES = 20200;
constexpr UINT IDS_BACKUP_FAILED = 20320;
constexpr UINT IDS_RESTORE_FAILED = 20321;
constexpr UINT IDS_BACKING_UP = 20310;
constexpr UINT IDS_RESTORING = 20311;
constexpr int kBackupFolderSlot = 1;

// The backup dialog's request: default name and extension and the filter of string 20200.
LxFileRequest BackupRequest(bool open)
{
    // The string is one comma-separated list: the file name, the extension, then the filter. As
    // the filter may hold commas itself, its pieces are joined again: a,b,c,d gives the name a,
    // the extension b and the filter c,d.
    const QStringList items = LxResourceStrings::LoadString(IDS_BACKUP_NAMES).split(u',');
    LxFileRequest request;
    request.open = open;
    if (!open)
        request.fileName = items.value(0);
    request.defaultSuffix = items.value(1);
    request.filters = ContactFileFilters(items.mid(2).join(u','));
    SetDialogInitialFolder(kBackupFolderSlot, QString(), request);
    return request;
}

}  // namespace

BOOL CDBDocEx::Backup()
{
    LxFileRequest request = BackupRequest(false);
    if (!LxFilePrompt::Ask(request))
        return FALSE;
    // Remembered before the work starts, so the folder is kept even if the backup fails.
    RememberDialogFolder(kBackupFolderSlot, request.fileName);
    return BackupTo(request.fileName);
}

BOOL CDBDocEx::BackupTo(const QString& target)
{
    // Not passed on to the backup: while it lives it is the current progress object that Pump
    // reaches.
    CContactWorkProgress progress(IDS_BACKING_UP, QFileInfo(target).fileName());
    QString error;
    if (!CContactBackup::Backup(GetPath(), target, error)) {
        LxMessageBox::ShowFormat(IDS_BACKUP_FAILED, {error}, MB_OK);
        return FALSE;
    }
    return TRUE;
}

int CDBDocEx::Restore()
{
    LxFileRequest request = BackupRequest(true);
    if (!LxFilePrompt::Ask(request))
        return 0;
    RememberDialogFolder(kBackupFolderSlot, request.fileName);
    return RestoreFrom(request.fileName);
}

// Everything that can fail early, the check and the preparation, comes before the database is
// closed, so up to then a failure leaves it open as it was. Cancelling in Restore and the failures
// here give 0; otherwise the result is that of Requery.
int CDBDocEx::RestoreFrom(const QString& backupPath)
{
    CContactWorkProgress progress(IDS_RESTORING, QFileInfo(backupPath).fileName());
    CDBCtl* ctl = GetCtl();
    QStringList fields;
    // Without an open query the list stays empty and is passed on that way.
    if (ctl->IsRecordsetOpen()) {
        for (int i = 0; i < ctl->GetFieldCount(); ++i)
            fields << ctl->GetFieldName(i);
    }
    const CContactBackup::Kind kind = CContactBackup::Check(backupPath, fields);
    if (kind == CContactBackup::Kind::Bad) {
        LxMessageBox::ShowFormat(CnStr::BadFormat, {QFileInfo(backupPath).fileName()}, MB_OK);
        return 0;
    }
    const QString path = GetPath();
    QString error;
    const QString prepared = CContactBackup::PrepareRestore(backupPath, kind, path, fields, error);
    if (prepared.isEmpty()) {
        LxMessageBox::ShowFormat(IDS_RESTORE_FAILED, {error}, MB_OK);
        return 0;
    }
    // The table name is read before closing, to select the same book again after the file is
    // reopened.
    const QString table = GetTable();
    const BOOL closed = ctl->CloseRecordset() && ctl->Close();
    // A journal left beside the file would be replayed into the restored one.
    bool done = closed && !CContactBackup::HasJournal(path);
    // Covers both a database that would not close and a journal that is still there; the message
    // then names the database file.
    if (!done)
        error = QDir::toNativeSeparators(path);
    if (done) {
        CContactBackup::Step("restore:closed");
        done = CContactBackup::CommitRestore(prepared, path, error);
    } else {
        // The prepared file is not going to be used, so it is removed here.
        CContactBackup::RemoveTemporary(prepared);
    }
    if (done) {
        // The restored books start unfiltered; their sort keys stay.
        SetFilter(QString());
        m_filterSettings[0] = FilterDialogSettings();
        for (int book = 0; book < kBooks; ++book) {
            m_aBookFilter[book] = BookFilter();
            m_aBookFilterText[book].clear();
        }
    }
    // Reopened whether or not the new file went in: a failure leaves the old contacts open.
    const BOOL reopened = OpenFile(path, FALSE);
    // The book can only be selected again once the file is open, and before Requery reads from it.
    if (reopened)
        SetTable(table);
    if (!done) {
        // The old contacts are queried again before the message appears, so the views have them
        // back behind it.
        if (reopened)
            Requery();
        LxMessageBox::ShowFormat(IDS_RESTORE_FAILED, {error}, MB_OK);
        return 0;
    }
    if (!reopened)
        return 0;
    CContactBackup::Step("restore:reopened");
    return Requery();
}
