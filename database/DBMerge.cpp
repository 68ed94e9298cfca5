/*
 * Links the objects of a layout to the columns of a database table, walks the records to print and
 * produces their texts. SetMergeList takes on a document and registers the link with it;
 * OpenDatabase then opens the file, selects the table and moves to the current record. Between
 * BeginPrintRange and EndPrintRange the moves and bookmarks use the control's print copy, and
 * column lookups are cached. The link is stored as a binary record or as XML, and loading restores
 * the names, fields and position but does not open the database.
 */
#include "database/DBMerge.h"

#include "database/DBCsvExport.h"
#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/DBView.h"
#include "layout/LxObj.h"
#include "layout/LxObjCodes.h"
#include "database/DBArchive.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxArchiveLayout.h"
#include "platform/LxCodePage.h"
#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxStorage.h"
#include "platform/LxStream.h"
#include "platform/db/LxColumnType.h"
#include "platform/framework/Wnd.h"

#include <QFile>
#include <QFileInfo>

#include <typeinfo>

IMPLEMENT_DYNCREATE(CDBMerge, CObject)

namespace {

bool EndsWith(const QString& text, const char* suffix)
{
    return text.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// The link's own fields are of one type: its exact match needs no walk of the hierarchy.
const CDBMergeField* AsDBMergeField(const LxMergeField* field)
{
    if (field && typeid(*field) == typeid(CDBMergeField))
        return static_cast<const CDBMergeField*>(field);
    return dynamic_cast<const CDBMergeField*>(field);
}

bool EndsWithLineBreak(const QString& text)
{
    const qsizetype n = text.size();
    return n >= 2 && text[n - 2] == QLatin1Char('\r') && text[n - 1] == QLatin1Char('\n');
}

// Removes the spaces at the end of the text.
void ChopSpaces(QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == QLatin1Char(' '))
        --n;
    text.truncate(n);
}

QString LineBreaks(QString literal)
{
    // The template holds a backslash and an "n" as two characters. Each pair becomes CR LF, the
    // form that EndsWithLineBreak and the removal of empty lines look for.
    return literal.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
}

} // namespace

CDBMerge::CDBMerge() = default;

// The document is told only if it still points here, since another link may have taken it over. It
// is not deleted.
CDBMerge::~CDBMerge()
{
    Clear();
    if (m_document && m_document->GetMergeLink() == this)
        m_document->SetMergeLink(nullptr);
}

// The pointer is only compared, not followed, so a document may call it while it is being
// destroyed. The link keeps its lists, path and table and merely has no source any more.
void CDBMerge::DocumentDestroyed(CDBDoc* document)
{
    if (m_document == document)
        m_document = nullptr;
    if (m_joint.document == document)
        m_joint.document = nullptr;
    for (auto& list : m_lists) {
        if (list->document == document)
            list->document = nullptr;
    }
}

void CDBMerge::SetNotifyWindow(CWnd* window)
{
    // The handle is kept and not the window object, so the link holds no pointer to a CWnd.
    m_notifyWindow = window ? window->GetSafeHwnd() : nullptr;
}

// Destroys the fields together with their lists, so pointers held by layout objects end here
// unless the fields were moved out first, as SetMergeList does. The document, the joint templates,
// the access mode and the link type stay as they are, and callers that need other values set them
// afterwards.
void CDBMerge::Clear()
{
    m_lists.clear();
    m_offeredNames.clear();
    m_currentRecord = 1;
    m_linkedTable.clear();
    m_databasePath.clear();
    m_mergeTable.clear();
    m_cellWidths.RemoveAll();
    m_rangeActive = FALSE;
    ForgetTemplates();
    // The cache is keyed by the address of a field, and a new field could get the address of a
    // destroyed one.
    m_fieldColumns.clear();
    m_containsFieldName = 1;
    m_mergeTableType = TypeNone;
    m_serverName.clear();
}

bool CDBMerge::HasOpenConnection() const
{
    return m_document && m_document->GetCtl()->IsConnected();
}

bool CDBMerge::IsSourceOpen() const
{
    return m_document && m_document->GetCtl()->IsConnected() && m_document->GetCtl()->IsRecordsetOpen();
}

// Needs a document; the callers of TrackPosition have tested IsSourceOpen before. During a range
// the position comes from the print copy, otherwise from the control's ordinary position.
int CDBMerge::RangePosition()
{
    CDBCtl* ctl = m_document->GetCtl();
    return m_rangeActive ? ctl->GetPrintPosition() : ctl->GetPosition();
}

void CDBMerge::TrackPosition()
{
    const int position = RangePosition();
    // A negative position is no record, so the last known one stays.
    if (position >= 0)
        m_currentRecord = position;
}

// ---- Lists and fields

CDBMergeList* CDBMerge::AddMergeList(const CDBMergeList* list)
{
    // The link holds one list at most, and adding replaces it. The old list is freed before the
    // new one is copied, so the argument must not be a list this link owns. A null argument just
    // empties the link.
    m_lists.clear();
    if (!list)
        return nullptr;
    auto copy = std::make_unique<CDBMergeList>();
    copy->CopyFrom(*list);
    m_lists.push_back(std::move(copy));
    return m_lists.back().get();
}

CDBMergeList* CDBMerge::GetCurrentMergeList() const
{
    if (m_mergeTable.isEmpty() || m_lists.empty())
        return nullptr;
    for (const auto& list : m_lists) {
        if (list->mergeTable == m_mergeTable)
            return list.get();
    }
    // When no list bears the name of the merge table, the last one serves.
    return m_lists.back().get();
}

LxMergeField* CDBMerge::GetMergeField(int index)
{
    // Indexes count within the last list, and an index outside it gives null.
    if (m_lists.empty() || index < 0 || index >= int(m_lists.back()->fields.size()))
        return nullptr;
    return m_lists.back()->fields[size_t(index)].get();
}

LxMergeField* CDBMerge::FindMergeField(const QString& name)
{
    if (m_lists.empty())
        return nullptr;
    for (const auto& f : m_lists.back()->fields) {
        if (f->name == name)
            return f.get();
    }
    return nullptr;
}

int CDBMerge::IndexOfMergeField(const LxMergeField* field)
{
    if (m_lists.empty() || !field)
        return -1;
    const auto& fields = m_lists.back()->fields;
    // The pointer is compared with the list's own before it is followed, so one that is not in the
    // list gives -1 without being read.
    bool listed = false;
    for (const auto& f : fields)
        listed = listed || f.get() == field;
    if (!listed)
        return -1;
    // The answer is the first field with the same source text, not the field itself: in City,
    // Name, City the third field gives 0.
    const QString source = field->GetSourceText();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i]->GetSourceText() == source)
            return int(i);
    }
    return -1;
}

// Shares an equal field or adds a copy to the current list. The caller's object is only read, so
// it may be a local variable, and the pointer returned belongs to the list. Without a document or
// a current list nothing is added and null comes back.
CDBMergeField* CDBMerge::AddMergeField(const CDBMergeField* field)
{
    if (!field || !m_document)
        return nullptr;
    CDBMergeList* list = GetCurrentMergeList();
    if (!list)
        return nullptr;
    for (auto& f : list->fields) {
        // Joined fields are equal when they point to the same template, and a null template
        // matches nothing. Plain fields are compared by column name.
        const bool same = field->joined ? field->jointField && f->jointField == field->jointField
                                        : f->fieldName == field->fieldName;
        if (same) {
            ++f->useCount;
            return f.get();
        }
    }
    CDBMergeField copy;
    copy.CopyFrom(*field);
    // A copy must not bring along the uses of its source, so its count starts again before the
    // list takes it.
    copy.useCount = 0;
    return list->AddField(copy, TRUE);
}

BOOL CDBMerge::ReleaseMergeField(CDBMergeField* field)
{
    if (!field)
        return FALSE;
    // The count stops at 1. A release alone therefore does not bring a field down to the 0 that
    // PurgeUnusedFields removes, and pointers to it stay valid.
    if (field->useCount > 1)
        --field->useCount;
    return TRUE;
}

void CDBMerge::PurgeUnusedFields()
{
    // Destroys the removed fields, so no object may still point to a field whose count is 0.
    for (auto& list : m_lists)
        std::erase_if(list->fields, [](const auto& f) { return f->useCount <= 0; });
}

LxMergeField* CDBMerge::AddColumnField(const QString& name)
{
    for (qsizetype i = 0; i < m_offeredNames.size(); ++i) {
        const QString& entry = m_offeredNames[i];
        QString bare = entry;
        bare.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        // An offered name equal to the argument makes a plain field. One that is equal only after
        // its brackets are removed makes a joined field: "First Last" finds "[First] [Last]". The
        // first match in the order offered is taken.
        const bool plain = entry == name;
        if (!plain && bare != name)
            continue;
        CDBMergeField field;
        field.joined = plain ? 0 : 1;
        // For a joined field this is the template text. Its template pointer is still null here
        // and is filled in by AttachJoinedFields, which matches on this text.
        field.fieldName = entry;
        field.fieldPosition = int16_t(i);
        field.fieldType = adVarWChar;
        return AddMergeField(&field);
    }
    return nullptr;
}

void CDBMerge::AttachJoinedFields()
{
    for (const auto& table : m_joint.tables) {
        // Templates described for another file are passed over; path and table must both match
        // exactly.
        if (table->filePath != m_databasePath)
            continue;
        CDBMergeList* list = nullptr;
        for (const auto& l : m_lists) {
            if (l->mergeTable == table->tableName) {
                list = l.get();
                break;
            }
        }
        if (!list)
            continue;
        for (const auto& joint : table->fields) {
            for (auto& f : list->fields) {
                // The field gets a bare pointer to a template that the joint tables own, so it is
                // good only as long as those tables are.
                if (f->joined == 1 && f->fieldName == joint->templateText)
                    f->jointField = joint.get();
            }
        }
    }
}

// ---- Binding

BOOL CDBMerge::SetMergeList(const CDBMergeList& list)
{
    // A list without a document unlinks everything and reports failure.
    if (!list.document) {
        Clear();
        return FALSE;
    }
    if (m_lists.empty() || list.databasePath != m_databasePath || list.mergeTable != m_mergeTable) {
        // The layout's objects point to the fields of the old source: the fields move to the
        // new list, where they read the columns of their names, so that none is left dangling
        // until the objects are bound again.
        std::vector<std::unique_ptr<CDBMergeField>> held;
        // The fields are taken out before Clear, which would destroy them with their lists.
        for (auto& old : m_lists) {
            for (auto& f : old->fields)
                held.push_back(std::move(f));
        }
        // With no list yet there is no Clear, so a current record or header setting made earlier
        // is kept.
        if (!m_lists.empty())
            Clear();
        CDBMergeList* added = AddMergeList(&list);
        for (auto& f : held)
            added->fields.push_back(std::move(f));
        // Set after Clear, which empties both.
        m_databasePath = list.databasePath;
        m_mergeTable = list.mergeTable;
    }
    // The previous document must let go of the link before the pointer to it is overwritten, but
    // only if it still points here.
    if (m_document && m_document != list.document && m_document->GetMergeLink() == this)
        m_document->SetMergeLink(nullptr);
    m_document = list.document;
    m_joint.document = m_document;
    m_document->SetMergeLink(this);
    m_linkedTable = m_document->GetTable();
    return TRUE;
}

BOOL CDBMerge::AttachDocument(CDBDoc* document, CWnd* window)
{
    if (!document || !window)
        return FALSE;
    CDBMergeList list;
    list.SetFromDocument(document);
    SetNotifyWindow(window);
    const BOOL result = SetMergeList(list);
    // Comes after SetMergeList, because a change of source runs Clear, which puts this back to 1.
    m_containsFieldName = document->GetHeaderRow();
    return result;
}

BOOL CDBMerge::GetMergeList(CDBMergeList& out)
{
    // The fields stay with their owner: the out list only forgets them.
    for (auto& f : out.fields)
        static_cast<void>(f.release());
    out.fields.clear();
    out.databasePath = m_databasePath;
    out.mergeTable = m_mergeTable;
    out.document = m_document;
    return m_document != nullptr;
}

// Gives up the source: the document is detached and deleted and the link cleared. Whoever opened
// the document must not use its pointer afterwards. The result is FALSE in every case, so that
// callers can return it directly.
BOOL CDBMerge::FailOpen()
{
    CDBDoc* doc = m_document;
    // The pointers are dropped before the delete, so that a call back into the link during
    // destruction finds no document.
    m_document = nullptr;
    m_joint.document = nullptr;
    if (doc) {
        doc->SetMergeLink(nullptr);
        delete doc;
    }
    Clear();
    return FALSE;
}

// A null path opens the database already named in the link, which then needs a list. The early
// returns leave the document alone, but from OpenFile on a failure goes through FailOpen and
// deletes it.
BOOL CDBMerge::OpenDatabase(const QString* path, BOOL moveToCurrent)
{
    if (path) {
        m_databasePath = *path;
        m_joint.SetFilePath(*path);
    } else if (m_lists.empty()) {
        return FALSE;
    }
    if (!m_document)
        return FALSE;
    m_joint.document = m_document;
    m_document->SetHeaderRow(m_containsFieldName);
    // Only the part after the last slash must have a dot: "/data/book.old/list" is refused
    // although its folder has one. Without a slash the whole path is the name.
    const QString fileName = m_databasePath.mid(m_databasePath.lastIndexOf(QLatin1Char('/')) + 1);
    if (!fileName.contains(QLatin1Char('.')))
        return FALSE;
    // Read-only is the rule. A file type that can be written is opened for writing unless the
    // user's setting says otherwise.
    BOOL readOnly = TRUE;
    if (CDBDoc::IsWritableDatabaseFile(m_databasePath))
        readOnly = LxProfile::Instance().GetProfileInt(QStringLiteral("Layout Settings"), QStringLiteral("DBReadOnly"),
                                                       0) != 0;
    if (!m_document->OpenFile(m_databasePath, readOnly))
        return FailOpen();
    CDBCtl* ctl = m_document->GetCtl();
    // A version 1 link was stored without its templates, and Serialize leaves them empty, so they
    // are read from the database itself.
    if (m_linkVersion == 1 && EndsWith(m_databasePath, "mdb"))
        ctl->ReadJoinControl(m_joint, m_databasePath);
    m_document->SetTable(m_mergeTable);
    m_linkedTable = m_mergeTable;
    if (m_mergeTable != u"XMLfile") {
        // A kind stored with the layout wins; the document is asked only when there is none. If
        // the result is neither table nor query, opening fails.
        const int kind = m_mergeTableType != TypeNone ? m_mergeTableType : m_document->GetTableKind(m_mergeTable);
        if (kind == TypeTable) {
            const bool workbook =
                EndsWith(m_databasePath, "xls") || EndsWith(m_databasePath, "xlsx") || EndsWith(m_databasePath, "xlsm");
            // In a workbook "Sheet1$" gets kind 0 as an ordinary table does, while a name without
            // the "$" gets 2.
            m_document->SetSourceKind(workbook && !m_mergeTable.endsWith(QLatin1Char('$')) ? 2 : 0);
        } else if (kind == TypeQuery) {
            m_document->SetSourceKind(1);
        } else {
            return FailOpen();
        }
    }
    // The caller gets an open file with its table selected, but no query has been run and no
    // record chosen.
    if (!moveToCurrent)
        return TRUE;
    if (!m_document->Requery()) {
        // The control is reached through the document, so it is closed before FailOpen deletes
        // that.
        ctl->Close();
        return FailOpen();
    }
    // The table may have shrunk since the position was stored: record 120 of a table that now has
    // 80 becomes record 1.
    if (ctl->GetRecordCount() < m_currentRecord)
        m_currentRecord = 1;
    ctl->MoveToPosition(m_currentRecord);
    return TRUE;
}

BOOL CDBMerge::IsLinkedTo(CDBDoc* document)
{
    if (m_lists.empty() || !m_document || document != m_document)
        return FALSE;
    // The linked table is brought up to date even when the answer is FALSE. The document may have
    // switched to another table, and the link then no longer fits it.
    m_linkedTable = document->GetTable();
    return document->GetTable() == m_mergeTable && document->GetPath() == m_databasePath;
}

BOOL CDBMerge::IsLinkedTo(CDocument* document)
{
    return IsLinkedTo(dynamic_cast<CDBDoc*>(document));
}

BOOL CDBMerge::BindObjectField(CLxObj* object, const QString& fieldName, int, BOOL joined)
{
    // The type follows from the column (or from the joined flag) when the field is bound.
    CDBMergeField built;
    built.fieldName = fieldName;
    built.joined = joined ? 1 : 0;
    return SetObjectField(object, &built);
}

BOOL CDBMerge::SetObjectField(CLxObj* object, LxMergeField* field)
{
    if (!object)
        return FALSE;
    // The object states which kinds of field it takes, and the type of the new field is checked
    // against that. A field that does not fit leaves the object and its old binding untouched.
    const UINT mask = UINT(object->Query(LxQuery::MergeKinds, 0, nullptr));
    if (!field) {
        ReleaseObjectField(object);
        object->SetMergeField(nullptr, UnboundMask);
        object->m_nRecordOffset = 0;
        return TRUE;
    }
    auto* dbField = dynamic_cast<CDBMergeField*>(field);
    if (!dbField || !AcceptsFieldType(mask, GetMergeFieldType(dbField)))
        return FALSE;
    // The new field is added before the old one is released. Binding a field of count 1 again goes
    // to 2 and back to 1; the other way round the release would stop at 1 and the count would
    // climb to 2.
    CDBMergeField* bound = AddMergeField(dbField);
    ReleaseObjectField(object);
    if (bound) {
        object->SetMergeField(bound, mask);
    } else {
        // With no list to take the field, the object ends up unbound, and the call still returns
        // TRUE.
        object->SetMergeField(nullptr, UnboundMask);
        object->m_nRecordOffset = 0;
    }
    return TRUE;
}

void CDBMerge::ReleaseObjectField(CLxObj* object)
{
    // The mark an imported older layout leaves is no field of ours.
    if (auto* old = dynamic_cast<CDBMergeField*>(object->m_pMergeField))
        ReleaseMergeField(old);
}

// ---- The source

int CDBMerge::GetFieldCount()
{
    // -1 tells a missing document from a table without columns.
    return m_document ? m_document->GetCtl()->GetFieldCount() : -1;
}

QString CDBMerge::GetFieldName(int index)
{
    return m_document ? m_document->GetCtl()->GetFieldName(index) : QString();
}

int CDBMerge::GetFieldType(const QString& fieldName)
{
    return m_document ? m_document->GetCtl()->GetFieldTypeByName(fieldName) : 0;
}

int CDBMerge::GetMergeFieldType(const CDBMergeField* field)
{
    if (!m_document || !field)
        return 0;
    // A joined field has no column of its own and counts as text.
    if (field->joined)
        return adVarWChar;
    return m_document->GetCtl()->GetFieldTypeByName(field->GetSourceText());
}

BOOL CDBMerge::HasField(const QString& fieldName)
{
    return m_document && m_document->GetCtl()->FindFieldIndex(fieldName) >= 0;
}

BOOL CDBMerge::SetBookmark(const LxVariant& bookmark)
{
    // While a range is active the flag directs the control to the print copy, here and in
    // GetBookmark.
    return m_document && m_document->GetCtl()->SetBookmark(m_rangeActive, bookmark);
}

BOOL CDBMerge::GetBookmark(LxVariant& bookmark)
{
    return m_document && m_document->GetCtl()->GetBookmark(bookmark, m_rangeActive);
}

void CDBMerge::RefreshGrid()
{
    if (m_document) {
        if (CDBView* view = m_document->GetGridView())
            view->Reload();
    }
}

BOOL CDBMerge::AddRecord(const QStringList& fieldNames, const std::vector<LxVariant>& values)
{
    if (!m_document)
        return FALSE;
    const BOOL added = m_document->GetCtl()->AddRecord(fieldNames, values);
    // The update is posted even when the record could not be added.
    m_document->PostUpdate();
    return added;
}

BOOL CDBMerge::ApplyCellWidths(CWnd* window)
{
    if (!window)
        return FALSE;
    SetNotifyWindow(window);
    if (!m_document)
        return FALSE;
    if (CDBMergeList* list = GetCurrentMergeList())
        list->document = m_document;
    // The stored widths are for one table of one file. If the link has moved to another they are
    // not applied, and the call succeeds all the same.
    if (m_cellWidths.databasePath == m_databasePath && m_cellWidths.tableName == m_mergeTable) {
        if (CDBView* view = m_document->GetGridView())
            view->ApplyColumnWidths(m_cellWidths.widths);
    }
    return TRUE;
}

void CDBMerge::SetCellWidths(const QString& path, const QString& table, const int32_t* widths, int count)
{
    // Nothing to store leaves the earlier widths in place.
    if (!widths || count <= 0)
        return;
    m_cellWidths.databasePath = path;
    m_cellWidths.tableName = table;
    m_cellWidths.widths.assign(widths, widths + count);
}

void CDBMerge::CaptureCellWidths()
{
    if (!m_document)
        return;
    CDBView* view = m_document->GetGridView();
    if (!view)
        return;
    std::vector<int32_t> widths;
    if (view->GetColumnWidths(widths))
        SetCellWidths(m_document->GetPath(), m_document->GetTable(), widths.data(), int(widths.size()));
}

BOOL CDBMerge::CreateDatabase(const QString& path, const QString& table, const QStringList& fieldNames,
                              const std::vector<int32_t>& fieldTypes, const QStringList& moreTables)
{
    return m_document && m_document->CreateDatabase(path, table, fieldNames, fieldTypes, moreTables);
}

int CDBMerge::GetRecordCount()
{
    return m_document ? m_document->GetCtl()->GetRecordCount() : -1;
}

int CDBMerge::GetPosition()
{
    return m_document ? m_document->GetCtl()->GetPosition() : -1;
}

void CDBMerge::Requery()
{
    if (m_document)
        m_document->GetCtl()->Requery();
}

// ---- Texts and values

int CDBMerge::FindColumn(const QString& name)
{
    // Upper and lower case count here, for names inside templates. Plain fields in a print range
    // go through FindColumnAnyCase. Both need a document, and both return the first match or -1.
    CDBCtl* ctl = m_document->GetCtl();
    const int count = ctl->GetFieldCount();
    for (int i = 0; i < count; ++i) {
        if (ctl->GetFieldName(i) == name)
            return i;
    }
    return -1;
}

int CDBMerge::FindColumnAnyCase(const QString& name)
{
    CDBCtl* ctl = m_document->GetCtl();
    const int count = ctl->GetFieldCount();
    for (int i = 0; i < count; ++i) {
        if (ctl->GetFieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString CDBMerge::ColumnText(int column, int recordOffset, int formatMode)
{
    QString text;
    m_document->GetCtl()->GetFieldText(column, recordOffset, formatMode, text, TRUE);
    return text;
}

QString CDBMerge::GetMergeFieldText(LxMergeField* field, int recordOffset)
{
    return GetMergeFieldText(AsDBMergeField(field), recordOffset, 0, TRUE);
}

QString CDBMerge::GetMergeFieldTextEx(LxMergeField* field, int recordOffset, int formatMode, BOOL trim, BOOL)
{
    return GetMergeFieldText(dynamic_cast<const CDBMergeField*>(field), recordOffset, formatMode, trim);
}

QByteArray CDBMerge::GetMergeFieldTextA(LxMergeField* field, int recordOffset, int formatMode, BOOL trim, int, BOOL,
                                        BOOL)
{
    return LxCodePage::FromUnicode(
        GetMergeFieldText(dynamic_cast<const CDBMergeField*>(field), recordOffset, formatMode, trim),
        LxCodePage::CP_ACP);
}

QString CDBMerge::GetMergeFieldText(const CDBMergeField* field, int recordOffset, int formatMode, BOOL trim)
{
    // The other text getters end up here. A missing field, a closed source or a position before
    // the first or after the last record gives an empty text.
    if (!field || !IsSourceOpen())
        return QString();
    CDBCtl* ctl = m_document->GetCtl();
    if (ctl->IsBOF() || ctl->IsEOF())
        return QString();
    TrackPosition();
    if (field->joined) {
        const QString text = GetJoinedFieldText(field, recordOffset, formatMode);
        // Only joined text is trimmed here; for a plain column the control does its own work, and
        // the trim argument is not passed on.
        return trim ? text.trimmed() : text;
    }
    if (field->fieldName.isEmpty())
        return QString();
    QString text;
    // Outside a print range the table may change between calls, so the column is looked up by name
    // each time.
    if (!m_rangeActive) {
        ctl->GetFieldTextByName(field->fieldName, recordOffset, formatMode, text, TRUE);
        return text;
    }
    // Every record of a job reads the same fields: their columns are looked up once.
    FieldColumn& known = KnownColumn(field);
    // The name the column was found under is most often the field's own string.
    const bool same = known.name.constData() == field->fieldName.constData() &&
                      known.name.size() == field->fieldName.size() && !known.name.isNull();
    // The lookup is repeated if the field has been given another name since. A name that was not
    // found keeps its -1, so it is not searched for again in the same job.
    if (!same && (known.name.isNull() || known.name != field->fieldName)) {
        known.name = field->fieldName;
        known.column = FindColumnAnyCase(known.name);
    }
    if (known.column >= 0)
        ctl->GetFieldText(known.column, recordOffset, formatMode, text, TRUE);
    return text;
}

CDBMerge::FieldColumn& CDBMerge::FindFieldColumn(const CDBMergeField* field)
{
    const size_t count = m_fieldColumns.size();
    // The search begins behind the last hit, since fields are usually read in the same order for
    // every record and the first try then succeeds. It wraps around: with 3 entries and a start of
    // 2 it tries 2, 0 and 1.
    const size_t start = m_nextFieldColumn < count ? m_nextFieldColumn : 0;
    for (size_t tried = 0; tried < count; ++tried) {
        const size_t i = start + tried < count ? start + tried : start + tried - count;
        if (m_fieldColumns[i].field == field) {
            m_nextFieldColumn = i + 1;
            return m_fieldColumns[i];
        }
    }
    m_fieldColumns.push_back(FieldColumn{field, QString(), -1});
    // One past the end, which makes the next search start at 0.
    m_nextFieldColumn = count + 1;
    return m_fieldColumns.back();
}

CDBMerge::SplitTemplate& CDBMerge::Split(const QString& text)
{
    // The same characters shared with the last one are the same template, found without hashing.
    if (m_lastSplit && text.constData() == m_lastTemplate.constData() && text.size() == m_lastTemplate.size())
        return *m_lastSplit;
    const auto known = m_templates.find(text);
    if (known != m_templates.end()) {
        // Keeping a copy holds the shared characters in memory, so the address compared above
        // cannot come to belong to another text.
        m_lastTemplate = text;
        m_lastSplit = &*known;
        return *known;
    }
    SplitTemplate split;
    qsizetype p = 0;
    // Each piece is a literal and the column name after it. "[First] [Last]\n[City]" splits into
    // an empty literal with First, a blank with Last, a line break with City, and a last empty
    // literal without a name. The loop runs once more at the very end of the text to produce that
    // last piece.
    while (p <= text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), p);
        TemplatePiece piece;
        piece.literal = LineBreaks(text.mid(p, open < 0 ? -1 : open - p));
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        if (close >= 0) {
            piece.name = text.mid(open + 1, close - open - 1);
            piece.named = true;
        }
        split.reserve += piece.literal.size() + (piece.named ? 16 : 0);
        split.pieces.push_back(std::move(piece));
        // No further bracket pair: the literal just added was the last. Text after a "[" that is
        // not closed is dropped, so "A [B" gives "A ".
        if (close < 0)
            break;
        p = close + 1;
    }
    m_lastTemplate = text;
    m_lastSplit = &*m_templates.emplace(text, std::move(split));
    return *m_lastSplit;
}

QString CDBMerge::GetJoinedFieldText(const CDBMergeField* field, int recordOffset, int formatMode)
{
    // Outside the range the text is empty and not that of the nearest record.
    if (!field || !field->jointField || !IsSourceOpen() || IsBeforeRange() || IsAfterRange())
        return QString();
    SplitTemplate& split = Split(field->jointField->templateText);
    if (!split.resolved) {
        for (TemplatePiece& piece : split.pieces)
            piece.column = piece.named ? FindColumn(piece.name) : -1;
        // Columns are kept only during a print range. Otherwise they are looked up for each text,
        // because the table may be another one by then.
        split.resolved = m_rangeActive;
    }
    QString result;
    // Room for the literals and a few values, so that the text is not grown value by value.
    result.reserve(split.reserve);
    for (const TemplatePiece& piece : split.pieces) {
        if (EndsWithLineBreak(result) &&
            (piece.literal.startsWith(QLatin1Char(',')) || piece.literal.startsWith(QLatin1Char('.')))) {
            // A comma or period that would begin the line after an empty value goes.
            const QString& literal = piece.literal;
            qsizetype i = 0;
            while (i < literal.size() && literal[i] == QLatin1Char(','))
                ++i;
            while (i < literal.size() && literal[i] == QLatin1Char('.'))
                ++i;
            while (i < literal.size() && literal[i].isSpace())
                ++i;
            // In "[Street]\n[City], [State]" with an empty City, the literal ", " follows a line
            // break. Its comma and blank are dropped, and the second line begins with the state.
            result += QStringView(literal).mid(i);
        } else {
            result += piece.literal;
        }
        if (piece.column < 0)
            continue;
        const QString value = ColumnText(piece.column, recordOffset, formatMode);
        if (value.isEmpty())
            ChopSpaces(result);
        else
            result += value;
    }
    if (result.contains(QLatin1Char('\r'))) {
        // Repeated until no two breaks touch, since one pass turns three breaks into two. A single
        // break at the start or end of the text stays.
        while (result.contains(QLatin1String("\r\n\r\n")))
            result.replace(QLatin1String("\r\n\r\n"), QLatin1String("\r\n"));
    }
    return result;
}

// Expands free text with the bracket syntax of the templates, but splits it anew on each call and
// does not tidy up around empty values. An unknown column adds nothing, and an unclosed "[" ends
// the text there.
QString CDBMerge::ExpandFieldTokens(const QString& text, int recordOffset, int formatMode)
{
    if (!IsSourceOpen() || IsBeforeRange() || IsAfterRange() || text.isEmpty())
        return QString();
    QString result;
    qsizetype p = 0;
    while (p <= text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), p);
        result += LineBreaks(text.mid(p, open < 0 ? -1 : open - p));
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        const int column = FindColumn(text.mid(open + 1, close - open - 1));
        p = close + 1;
        if (column >= 0)
            result += ColumnText(column, recordOffset, formatMode);
    }
    return result;
}

LxVariant CDBMerge::GetFieldValue(LxMergeField* field, int recordOffset)
{
    const auto* dbField = dynamic_cast<const CDBMergeField*>(field);
    // An empty variant stands for no value, be it a foreign kind of field, a closed source or a
    // position outside the range.
    if (!dbField || dbField->fieldName.isEmpty() || !IsSourceOpen() || IsBeforeRange() || IsAfterRange())
        return LxVariant();
    TrackPosition();
    LxVariant value;
    if (!m_document->GetCtl()->GetFieldValueByName(dbField->fieldName, recordOffset, value, TRUE))
        return LxVariant();
    return value;
}

LxVariant CDBMerge::GetFieldValueByIndex(int column, int recordOffset)
{
    if (!IsSourceOpen() || IsBeforeRange() || IsAfterRange())
        return LxVariant();
    TrackPosition();
    LxVariant value;
    // After a failed read an empty variant is returned, not whatever the call may have left in the
    // value.
    if (!m_document->GetCtl()->GetFieldValue(column, recordOffset, value, TRUE))
        return LxVariant();
    return value;
}

// ---- The print range

int CDBMerge::GetPrintRecordCount(const _PRINT_RECORD_RANGE& range)
{
    // Mode 0 counts the rows marked in the grid, mode 1 takes first to last by step, mode 2 is the
    // current record and mode 3 the whole table. First and last count from 0.
    switch (range.mode) {
    case 0: {
        CDBView* view = m_document ? m_document->GetGridView() : nullptr;
        if (!view)
            return 0;
        int marked = 0;
        const int rows = view->GetRows();
        // Grid row 0 is no record; row g shows the record at position g.
        for (int g = 1; g < rows; ++g)
            marked += view->IsRowMarked(g) ? 1 : 0;
        return marked;
    }
    case 1: {
        const int count = GetRecordCount();
        if (range.first < 0 || range.last < 0 || range.first >= count)
            return 0;
        const int last = std::min(range.last, count - 1);
        // A range ending before it starts holds nothing; a step below 1 is taken as 1.
        if (last < range.first)
            return 0;
        // With 8 records, first 2, last 9 and step 3, last is cut to 7 and (7 - 2) / 3 + 1 gives
        // 2, for records 2 and 5.
        return (last - range.first) / std::max(range.step, 1) + 1;
    }
    case 2: return 1;
    case 3: return std::max(GetRecordCount(), 0);
    default: return 0;
    }
}

BOOL CDBMerge::BeginPrintRange(const _PRINT_RECORD_RANGE& range)
{
    if (!IsSourceOpen() || range.mode < 0 || range.mode > 3)
        return FALSE;
    // A range that holds no record does not begin: the walk would print a row outside it.
    if (GetPrintRecordCount(range) < 1)
        return FALSE;
    CDBCtl* ctl = m_document->GetCtl();
    // The copy is opened after the checks, so a refused range leaves nothing to close.
    if (!ctl->OpenPrintCopy(TRUE))
        return FALSE;
    m_rangeMode = range.mode;
    m_rangeStep = std::max(range.step, 1);
    const int count = ctl->GetRecordCount();
    switch (range.mode) {
    case 0: {
        CDBView* view = m_document->GetGridView();
        const int rows = view->GetRows();
        for (int g = 1; g < rows; ++g) {
            if (view->IsRowMarked(g)) {
                // Grid rows count from 1 and the range from 0. The count above was at least 1, so
                // there is a grid, and a marked row is found.
                m_rangeFirst = g - 1;
                break;
            }
        }
        // The range runs to the end of the table, and the walk itself skips rows that are not
        // marked.
        m_rangeLast = count - 1;
        break;
    }
    case 1:
        m_rangeFirst = range.first;
        m_rangeLast = range.last;
        break;
    case 2:
        // The current record counts from 1, so record 5 makes a range from 4 to 4.
        m_rangeFirst = m_rangeLast = m_currentRecord - 1;
        break;
    default:
        m_rangeFirst = 0;
        m_rangeLast = count - 1;
        break;
    }
    m_rangeActive = TRUE;
    // The columns of the templates are looked up again for the job.
    ForgetTemplates();
    m_fieldColumns.clear();
    return TRUE;
}

BOOL CDBMerge::IsBeforeRange()
{
    // Without a range, a current record of -1 means before the first and -2, in IsAfterRange,
    // after the last.
    if (!m_rangeActive)
        return m_currentRecord == -1;
    // Positions count from 1 and the range from 0, so a range of 2 to 7 covers the positions 3 to
    // 8.
    return m_document && m_document->GetCtl()->GetPrintPosition() < m_rangeFirst + 1;
}

BOOL CDBMerge::IsAfterRange()
{
    if (!m_rangeActive)
        return m_currentRecord == -2;
    return m_document && m_document->GetCtl()->GetPrintPosition() > m_rangeLast + 1;
}

BOOL CDBMerge::MoveToRangeStart()
{
    if (!m_document)
        return FALSE;
    CDBCtl* ctl = m_document->GetCtl();
    // The range must have begun for its bounds to mean anything; otherwise the move goes to the
    // first record of the table.
    return m_rangeActive ? ctl->MovePrintToPosition(m_rangeFirst + 1) : ctl->MoveFirst();
}

BOOL CDBMerge::MoveToRangeEnd()
{
    if (!m_document)
        return FALSE;
    CDBCtl* ctl = m_document->GetCtl();
    return m_rangeActive ? ctl->MovePrintToPosition(m_rangeLast + 1) : ctl->MoveLast();
}

BOOL CDBMerge::MoveNextInRange()
{
    if (!m_document)
        return FALSE;
    CDBCtl* ctl = m_document->GetCtl();
    if (!m_rangeActive) {
        ctl->MoveNext();
        // FALSE here means that no range is being walked, not that the move failed.
        return FALSE;
    }
    // The last record of the range has the position m_rangeLast + 1, so a greater position than
    // m_rangeLast means the walk is already there or beyond.
    if (ctl->GetPrintPosition() > m_rangeLast)
        return FALSE;
    CDBView* view = m_document->GetGridView();
    if (m_rangeMode == 0 && !view)
        return FALSE;
    for (;;) {
        BOOL moved = ctl->PrintMoveNext();
        // With mode 1 and a step of 3 the record is moved on three times in all. A failed move
        // ends the steps early.
        for (int i = 1; m_rangeMode == 1 && moved && i < m_rangeStep; ++i)
            moved = ctl->PrintMoveNext();
        // A step that lands past the range's last row ends the walk there: that row
        // belongs to no label of the job.
        if (m_rangeMode != 0 || !moved)
            return moved && ctl->GetPrintPosition() <= m_rangeLast + 1;
        const int position = ctl->GetPrintPosition();
        // The mark is tested before the bound, so a marked row at the very end of the range is
        // still delivered.
        if (view->IsRowMarked(position))
            return TRUE;
        if (position > m_rangeLast)
            return FALSE;
    }
}

BOOL CDBMerge::MovePrevInRange()
{
    if (!m_document)
        return FALSE;
    CDBCtl* ctl = m_document->GetCtl();
    if (!m_rangeActive) {
        ctl->MovePrevious();
        return FALSE;
    }
    CDBView* view = m_document->GetGridView();
    if (ctl->GetPrintPosition() <= m_rangeFirst + 1 || !view)
        return FALSE;
    const BOOL moved = ctl->PrintMovePrevious();
    if (m_rangeMode != 0)
        return moved;
    for (;;) {
        const int position = ctl->GetPrintPosition();
        // The mark is tested before the bound here too. The range begins at the first marked row,
        // so going back can still reach that row.
        if (view->IsRowMarked(position))
            return TRUE;
        if (position <= m_rangeFirst + 1)
            return FALSE;
        ctl->PrintMovePrevious();
    }
}

// Works without a document too, so the range state is reset even if the source has gone in the
// meantime. The caches are emptied because their columns were looked up for this job.
void CDBMerge::EndPrintRange()
{
    if (m_document) {
        m_document->GetCtl()->ClosePrintCopy();
        // A print reads every record of its range, photos too, through the file's mapping and
        // the page cache: they go back when it ends, not when the book is closed.
        m_document->GetCtl()->ReleaseMemory();
    }
    m_rangeMode = 0;
    m_rangeFirst = 0;
    m_rangeLast = 0;
    m_rangeActive = FALSE;
    ForgetTemplates();
    m_fieldColumns.clear();
}

// ---- The layout files

int CDBMerge::StoredCurrentRecord() const
{
    // A position within a sorted table would name another record once the sort is gone, and the
    // sort is not stored here, so 1 is written instead.
    return m_document && m_document->IsSorted() ? 1 : m_currentRecord;
}

bool CDBMerge::CaptureGrid()
{
    if (!m_document || !m_document->GetGridView())
        return false;
    CaptureCellWidths();
    // 1 stands for read-only and 2 for writable. Without a grid the method returns before this,
    // and the stored mode and widths stay as they were.
    m_accessMode = m_document->GetCtl()->IsReadOnly() ? 1 : 2;
    return true;
}

void CDBMerge::Serialize(CArchive& ar)
{
    const bool unicode = ar.GetFormatVersion() >= LxFormatVersion::Unicode;
    if (ar.IsStoring()) {
        ar << WORD(3);
        // The flag is 1 when there is no list. The names, the position and the lists are then left
        // out, and the reader skips them by the same flag.
        ar << DWORD(m_lists.empty() ? 1 : 0);
        if (!m_lists.empty()) {
            if (m_document)
                m_linkedTable = m_document->GetTable();
            WriteVersionedString(ar, m_databasePath);
            WriteVersionedString(ar, m_linkedTable);
            WriteVersionedString(ar, m_mergeTable);
            if (unicode)
                ar << DWORD(m_mergeTableType);
            ar << DWORD(StoredCurrentRecord());
            ar << WORD(m_lists.size());
            for (const auto& list : m_lists)
                list->Serialize(ar);
        }
        m_joint.Serialize(ar);
        ar << DWORD(m_containsFieldName);
        const bool grid = CaptureGrid();
        // The low byte tells whether column widths follow, and the next byte holds the access
        // mode: a writable grid gives 0x201.
        ar << DWORD(grid ? (DWORD(m_accessMode) << 8) | 1 : 0);
        if (grid)
            m_cellWidths.Serialize(ar);
        return;
    }
    WORD version = 0;
    ar >> version;
    // Tested before Clear, so an unknown version throws and leaves the link as it was.
    if (version < 1 || version > 3)
        AfxThrowArchiveException(CArchiveException::badIndex);
    Clear();
    m_linkVersion = version;
    DWORD empty = 0;
    ar >> empty;
    if (!empty) {
        m_databasePath = ar.ReadString();
        m_linkedTable = ar.ReadString();
        m_mergeTable = ar.ReadString();
        DWORD value = 0;
        if (unicode) {
            ar >> value;
            m_mergeTableType = int(value);
        }
        ar >> value;
        // The first version counted rows from 0.
        m_currentRecord = int(value) + (version == 1 ? 1 : 0);
        WORD count = 0;
        ar >> count;
        CheckStoredCount(ar, count, 4);  // two empty strings and a WORD
        for (WORD i = 0; i < count; ++i) {
            CDBMergeList list;
            list.Serialize(ar);
            // Each list replaces the one before, and the last stays. Earlier ones must still be
            // read to bring the archive to the data behind them.
            AddMergeList(&list);
        }
    }
    if (version >= 2)
        m_joint.Serialize(ar);
    else
        m_joint.RemoveAll();
    // For older versions the header setting remains the 1 that Clear gave it.
    if (version < 3)
        return;
    DWORD header = 0;
    DWORD gridFlags = 0;
    ar >> header >> gridFlags;
    m_containsFieldName = int(header);
    if (gridFlags & 0xFF) {
        // The second byte undoes the shift made when storing: 0x201 gives 2.
        m_accessMode = BYTE(gridFlags >> 8);
        m_cellWidths.Serialize(ar);
    }
}

bool CDBMerge::ReadInlineRecord(CArchive& ar)
{
    Serialize(ar);
    return true;
}

void CDBMerge::SerializeStream(LxStream& stream, UINT mode)
{
    CArchive ar(&stream, mode, 4096);
    try {
        Serialize(ar);
        // Closing writes out what is still buffered and may fail as well, so it belongs inside the
        // try block.
        ar.Close();
    } catch (...) {
        // The stream is left as it is and the caller hears of the failure.
        ar.Abort();
        throw;
    }
}

BOOL CDBMerge::WriteStream(LxStorage* root)
{
    if (!root)
        return FALSE;
    std::unique_ptr<LxStream> stream = root->CreateStream(
        LxArchiveLayout::MergeStreamName, LxStorage::modeCreate | LxStorage::modeReadWrite | LxStorage::shareExclusive);
    if (!stream)
        return FALSE;
    SerializeStream(*stream, CArchive::store);
    // The commit comes after the archive has been closed, when its whole content has reached the
    // stream. If writing throws, it is not reached.
    stream->Commit();
    return TRUE;
}

BOOL CDBMerge::ReadStream(LxStorage* root)
{
    if (!root)
        return FALSE;
    std::unique_ptr<LxStream> stream =
        root->OpenStream(LxArchiveLayout::MergeStreamName, LxStorage::modeRead | LxStorage::shareExclusive);
    if (!stream)
        return FALSE;
    // An empty stream is a success with nothing to read, and the link keeps its present state.
    if (stream->size() == 0)
        return TRUE;
    SerializeStream(*stream, CArchive::load);
    return TRUE;
}

namespace {

// The words stand in the order of their numbers, counted from 0: SQLSERVER is the 1 of kSqlServer.
// A new word may only be added at the end, or stored numbers and words no longer agree.
const QString kTypes = QStringLiteral("FILE,SQLSERVER,ADDRESSBOOK");
const QString kTableTypes = QStringLiteral("NONE,TABLE,QUERY");
constexpr int kSqlServer = 1;

} // namespace

BOOL CDBMerge::ExchangeXml(CLayoutPackage* package, LxXmlElement body, int mode)
{
    const QString linkName = QStringLiteral("database:database");
    const QString listName = QStringLiteral("database:dbMergeFieldStyles");
    const QString tablesName = QStringLiteral("database:dbTables");
    if (mode) {
        // A link without a list writes no element, which reads back as a cleared link.
        if (m_lists.empty())
            return TRUE;
        LxXmlElement element = package->CreateElement(linkName, body);
        if (!element)
            return FALSE;
        SetEnumAttribute(QStringLiteral("type"), m_type, element, kTypes);
        if (m_type == kSqlServer && m_serverNameSet) {
            SetStringAttribute(QStringLiteral("serverName"), m_serverName, element);
            SetBoolAttribute(QStringLiteral("SSPI"), m_SSPI, element);
        }
        SetStringAttribute(QStringLiteral("databasePath"), m_databasePath, element);
        SetStringAttribute(QStringLiteral("mergeTable"), m_mergeTable, element);
        m_mergeTableType = m_document && m_document->GetSourceKind() == 1 ? TypeQuery : TypeTable;
        SetEnumAttribute(QStringLiteral("mergeTableType"), m_mergeTableType, element, kTableTypes);
        SetIntAttribute(QStringLiteral("currentRecord"), StoredCurrentRecord(), element);
        SetBoolAttribute(QStringLiteral("containsFieldName"), m_containsFieldName, element);
        for (const auto& list : m_lists)
            list->ExchangeXml(package, package->CreateElement(listName, element), TRUE);
        m_joint.ExchangeXml(package, package->CreateElement(tablesName, element), TRUE);
        if (m_document)
            SetBoolAttribute(QStringLiteral("readonly"), m_document->GetCtl()->IsReadOnly(), element);
        if (CaptureGrid())
            m_cellWidths.ExchangeXml(element, true);
        return TRUE;
    }
    // Clearing comes first, so a body without the element leaves an empty link and still counts as
    // success.
    Clear();
    const LxXmlElement element = GetChildElement(linkName, body, 0);
    if (!element)
        return TRUE;
    const int type = GetEnumAttribute(QStringLiteral("type"), element, kTypes, 0);
    // An address-book link is not one of ours: the link stays cleared.
    if (type > kSqlServer)
        return TRUE;
    m_type = type;
    if (type == kSqlServer) {
        m_serverName = GetStringAttribute(QStringLiteral("serverName"), element, QString());
        m_serverNameSet = m_serverName.isEmpty() ? 0 : 1;
        m_SSPI = GetBoolAttribute(QStringLiteral("SSPI"), element, TRUE);
    } else {
        m_serverName.clear();
    }
    m_databasePath = GetStringAttribute(QStringLiteral("databasePath"), element, QString());
    m_mergeTable = GetStringAttribute(QStringLiteral("mergeTable"), element, QString());
    // The XML form has no linked table of its own, so it starts out equal to the merge table.
    m_linkedTable = m_mergeTable;
    m_mergeTableType = GetEnumAttribute(QStringLiteral("mergeTableType"), element, kTableTypes, TypeNone);
    m_currentRecord = GetIntAttribute(QStringLiteral("currentRecord"), element, 1);
    m_containsFieldName = GetBoolAttribute(QStringLiteral("containsFieldName"), element, TRUE);
    // The link keeps the last list, as AddMergeList does; each is read in its place, not
    // copied there, as a list may hold hundreds of thousands of fields.
    for (LxXmlElement e = GetChildElement(listName, element, 0); e; e = e.NextOfSameName()) {
        auto list = std::make_unique<CDBMergeList>();
        list->ExchangeXml(package, e, FALSE);
        m_lists.clear();
        m_lists.push_back(std::move(list));
    }
    if (const LxXmlElement tables = GetChildElement(tablesName, element, 0))
        m_joint.ExchangeXml(package, tables, FALSE);
    else
        m_joint.RemoveAll();
    // A server link is treated as read-only whatever the attribute says, and a missing attribute
    // means read-only too.
    m_accessMode = type == kSqlServer || GetBoolAttribute(QStringLiteral("readonly"), element, TRUE) ? 1 : 2;
    m_cellWidths.ExchangeXml(element, false);
    return TRUE;
}

BOOL CDBMerge::ExportCsv(const QString& path, const CDBMergeList* list, BOOL includeJoined, BOOL unicode)
{
    CDBCsvExport exporter(this, m_document);
    return exporter.ExportMergeData(path, list, includeJoined, unicode);
}

BOOL CDBMerge::ExportAllCsv(const QString& path, BOOL unicode)
{
    return ExportCsv(path, nullptr, TRUE, unicode);
}

// ---- Old databases

void CDBMerge::AdoptDocument(CDBDoc* document)
{
    // Sets the pointers and nothing else. Unlike SetMergeList it does not register the link with
    // the document or build a list.
    m_document = document;
    m_joint.document = document;
}

QString CDBMerge::MakeUniqueCsvName(const QString& oldPath)
{
    const QFileInfo info(oldPath);
    // Only the last extension is cut off: "/a/my.book.old" gives "/a/my.book1.csv", then
    // "/a/my.book2.csv" if that exists, and so on to the first free number.
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n) + QStringLiteral(".csv");
        if (!QFileInfo::exists(name))
            return name;
    }
}

BOOL CDBMerge::ConvertOldDatabase(const QString& oldPath)
{
    if (!m_document)
        return FALSE;
    m_joint.document = m_document;
    const QString target = MakeUniqueCsvName(oldPath);
    QFile old(oldPath);
    const bool agreed = LxMessageBox::ShowFormat(17695, {oldPath, target}, MB_YESNO) == IDYES;
    // The tests run in order, so the old file is not opened unless the user agreed. A refusal is
    // handled like a failure, and FailOpen deletes the document.
    if (!agreed || !old.open(QIODevice::ReadOnly) || m_document->ImportOldDatabase(old, this, target) < 1)
        return FailOpen();
    // The link now names the CSV file. AttachJoinedFields compares the path of each template table
    // with this one, so it has to be set before that call.
    m_databasePath = target;
    // The converted file is opened read-only.
    if (!m_document->OpenFile(target, TRUE))
        return FailOpen();
    m_document->SetTable(m_mergeTable);
    m_linkedTable = m_mergeTable;
    m_document->SetHeaderRow(m_containsFieldName);
    if (!m_document->Requery()) {
        m_document->GetCtl()->Close();
        return FailOpen();
    }
    // Comes last, when the path is final and the import has had its chance to supply the fields
    // and templates to be matched.
    AttachJoinedFields();
    return TRUE;
}
