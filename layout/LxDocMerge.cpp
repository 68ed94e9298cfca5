// The document's side of merging: the current record's values put into the page's objects,
// following the data source's record moves, binding objects to fields by name after a layout
// was applied, and dropping the bindings of a linked layout that was opened.
#include "layout/LxDoc.h"

#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxMergeField.h"
#include "layout/LxMergeLink.h"
#include "layout/LxObjCells.h"
#include "layout/LxObjCodes.h"
#include "layout/LxObjGroup.h"
#include "layout/LxObjList.h"
#include "layout/files/LxSymbolBudget.h"
#include "platform/LxFormat.h"
#include "platform/LxLocale.h"
#include "platform/LxResourceStrings.h"
#include "platform/text/LxUserLocaleHold.h"
#include "resources/CnStringIds.h"

namespace {

constexpr int kJoinedFieldType = 203;
constexpr int kLockedAgainstBinding = LxLock::User | LxLock::Created;

// The text holds a "[...]" token.
bool HasToken(const QString& text)
{
    const qsizetype open = text.indexOf(QLatin1Char('['));
    return open >= 0 && text.indexOf(QLatin1Char(']'), open + 1) > open;
}

// The longest value a record may merge, as the contact import bounds a value: every label
// lays out and places each of a value's characters, and a data source's values have no bound
// of their own.
constexpr qsizetype kMaxMergedValueChars = qsizetype(64) << 10;

// The field of the first object in the tree (group members and table cells included) whose
// value in the current record is longer than a merged value may be; empty when none is.
// Pictures take their field's data, not its text.
QString OverlongField(CLxObj* obj, LxMergeLink* link)
{
    // An object bound to a field is no container: most objects a record reaches end here.
    if (obj->m_pMergeField) {
        if (obj->QueryInt(LxQuery::ContentKind) == LxContentKind::Image ||
            link->GetMergeFieldText(obj->m_pMergeField, obj->m_nRecordOffset).size() <= kMaxMergedValueChars)
            return QString();
        return obj->m_pMergeField->GetSourceText();
    }
    if (auto* group = dynamic_cast<LxObjGroup*>(obj)) {
        for (CLxObj* member : group->GetMemberList()) {
            if (QString field = OverlongField(member, link); !field.isEmpty())
                return field;
        }
        return QString();
    }
    if (auto* cells = dynamic_cast<LxObjCells*>(obj)) {
        for (int i = 0; i < cells->GetCellCount(); ++i) {
            CLxObj* inCell = cells->GetCellObject(i);
            if (QString field = inCell ? OverlongField(inCell, link) : QString(); !field.isEmpty())
                return field;
        }
    }
    return QString();
}

}  // namespace

BOOL CLxDoc::ShowsMergeValues()
{
    // The layout view shows the label that will print: the current contact.
    return m_pDBMerge && m_pDBMerge->GetRecordCount() > 0 ? TRUE : FALSE;
}

void CLxDoc::ApplyMergeToObjects(BOOL showValues, BOOL keepValues)
{
    m_recordOverBudget = {};
    m_strRecordRefusal.clear();
    // A link without a data source has no record to show: every object stays as it is.
    if (!m_pDBMerge || m_pDBMerge->GetRecordCount() < 0)
        return;
    const LxUserLocaleHold locale;
    if (showValues) {
        // A record with a value past the bound is refused whole: its objects show their
        // fields' names rather than part of it, and it must not print.
        for (CLxObj* obj : *GetCurrentPageObjList()) {
            if (const QString field = OverlongField(obj, m_pDBMerge); !field.isEmpty()) {
                m_strRecordRefusal = LxFormat::Message(LxResourceStrings::LoadString(CnStr::MergedValueTooLong),
                                                       {field, LxLocale::User().toString(kMaxMergedValueChars)});
                showValues = FALSE;
                break;
            }
        }
    }
    // The record's barcodes, and the linked ones its values reach, charge it as they are built:
    // a record whose values make more barcode work than a layout may do builds only what fits.
    const LxSymbolBudget::Scope budget;
    {
        // The linked children are built within the record's budget.
        const LinkUpdateBatch links(this);
        links.AppliesRecord();
        for (CLxObj* obj : *GetCurrentPageObjList()) {
            // A refused record is applied no further: it does not print.
            if (budget.Refusal())
                break;
            if (!obj->QueryInt(LxQuery::HasMergeField))
                continue;
            if (!keepValues)
                obj->ClearValue();
            // The object's flag asks for the field names instead of the values.
            obj->ApplyMergeRecord(m_pDBMerge, showValues ? FALSE : TRUE);
        }
    }
    m_recordOverBudget = budget.Refusal();
    // The state stays; the auto-length paper and the pending changes follow the new values.
    SetModifiedFlag(IsModified());
}

BOOL CLxDoc::GoToMergeRecord(CDocument* databaseDocument, BOOL keepValues)
{
    if (!m_pDBMerge || !m_pDBMerge->IsLinkedTo(databaseDocument) || m_pDBMerge->IsBlocking())
        return FALSE;
    UpdateAllViews(nullptr, LxHint::AfterUndo);
    ApplyMergeToObjects(ShowsMergeValues(), keepValues);
    UpdateAllViews(nullptr, LxHint::AfterUndo);
    return TRUE;
}

void CLxDoc::BindMergeFields()
{
    if (!m_pDBMerge)
        return;
    bool changed = false;
    for (CLxObj* obj : *GetCurrentPageObjList())
        BindObjectMergeField(obj, changed);
    if (changed)
        m_pDBMerge->AttachJoinedFields();
}

void CLxDoc::BindObjectMergeField(CLxObj* obj, bool& changed)
{
    if (auto* cells = dynamic_cast<LxObjCells*>(obj)) {
        for (int i = 0; i < cells->GetCellCount(); ++i) {
            if (CLxObj* inCell = cells->GetCellObject(i))
                BindObjectMergeField(inCell, changed);
        }
        return;
    }
    if (!obj->m_byMark || (obj->m_nLock & kLockedAgainstBinding))
        return;
    LxMergeLink* link = m_pDBMerge;
    const UINT mask = UINT(obj->Query(LxQuery::MergeKinds, 0, nullptr));
    const int fieldCount = link->GetFieldCount();

    // The template's field name first.
    const QString templateName = obj->GetTemplateMergeName();
    for (int i = 0; i < fieldCount; ++i) {
        const QString name = link->GetFieldName(i);
        if (name.isEmpty() || name != templateName)
            continue;
        const int type = link->GetFieldType(name);
        if (AcceptsFieldType(mask, type) && link->BindObjectField(obj, name, type, FALSE))
            return;
    }
    LxMergeExpressions* expressions = link->GetExpressions();
    if (expressions && HasToken(templateName) && AcceptsFieldType(mask, kJoinedFieldType) &&
        expressions->CheckExpressionFields(templateName.trimmed(), TRUE) &&
        link->BindObjectField(obj, templateName.trimmed(), kJoinedFieldType, TRUE)) {
        changed = true;
        return;
    }
    // The receivers of inserted content (the return address) keep what they have.
    const int target = LxTemplateMerge::TargetOf(obj->m_nTemplateMerge);
    const int type = LxTemplateMerge::TypeOf(obj->m_nTemplateMerge);
    if ((target == LxTemplateMerge::UserInfo && type == LxTemplateMerge::Field) ||
        obj->m_strName.compare(QStringLiteral("[@INS_1]"), Qt::CaseInsensitive) == 0) {
        changed = true;
        return;
    }
    if (expressions && AcceptsFieldType(mask, kJoinedFieldType)) {
        for (int i = 0; i < expressions->GetExpressionCount(); ++i) {
            const QString name = expressions->GetExpressionName(i);
            if (name.isEmpty() || !obj->MatchesIdOrName(-1, name))
                continue;
            if (link->BindObjectField(obj, expressions->LookupExpression(name), kJoinedFieldType, TRUE)) {
                changed = true;
                return;
            }
        }
    }
    for (int i = 0; i < fieldCount; ++i) {
        const QString name = link->GetFieldName(i);
        if (name.isEmpty())
            continue;
        const QString bracketed = QLatin1Char('[') + name + QLatin1Char(']');
        if (!obj->MatchesIdOrName(-1, name) && !obj->MatchesIdOrName(-1, bracketed))
            continue;
        const int fieldType = link->GetFieldType(name);
        if (AcceptsFieldType(mask, fieldType) && link->BindObjectField(obj, name, fieldType, FALSE))
            return;
    }
    const QString ownName = obj->m_strName;
    if (expressions && HasToken(ownName) && AcceptsFieldType(mask, kJoinedFieldType) &&
        expressions->CheckExpressionFields(ownName.trimmed(), TRUE) &&
        link->BindObjectField(obj, ownName.trimmed(), kJoinedFieldType, TRUE)) {
        changed = true;
        return;
    }
    link->SetObjectField(obj, nullptr);
    obj->m_nRecordOffset = 0;
}

int CLxDoc::LocateLinkedDatabase(const QString*, const QString&)
{
    if (HasDocTemplate() && MergeLinkInUse())
        ResetMergeBindings();
    return 0;
}

void CLxDoc::ResetMergeBindings()
{
    UpdateAllViews(nullptr, LxHint::AfterUndo);
    bool anyObjects = false;
    for (int p = 0; p < m_pPages->GetCount(); ++p) {
        CLayoutPage* page = m_pPages->GetAt(p);
        if (!page)
            continue;
        anyObjects = anyObjects || page->objects.GetCount() > 0;
        ForEachObjectOrCell(page->objects, [this](CLxObj* obj) {
            if (!obj->QueryInt(LxQuery::HasMergeField))
                return;
            if (m_pDBMerge)
                m_pDBMerge->SetObjectField(obj, nullptr);
            // A link that cannot unbind still leaves the object without a field.
            if (obj->m_pMergeField)
                obj->SetMergeField(nullptr, 0);
            obj->m_nRecordOffset = 0;
        });
        page->undo.Clear();
    }
    RefreshAfterUndo();
    if (anyObjects)
        SetModifiedFlag(TRUE);
}

void CLxDoc::RebindMergeFieldPointers()
{
    for (CLxObj* obj : *GetCurrentPageObjList()) {
        if (!obj->m_pMergeField)
            continue;
        if (!MergeLinkInUse()) {
            obj->m_pMergeField = nullptr;
            continue;
        }
        QString text;
        obj->GetText(text);
        obj->m_pMergeField = m_pDBMerge->AddColumnField(text);
    }
}

void CLxDoc::StepNumbering(int count)
{
    const LinkUpdateBatch links(this);
    for (CLxObj* obj : *GetCurrentPageObjList()) {
        if (obj->QueryInt(LxQuery::HoldsNumbering))
            obj->StepNumbering(count);
    }
}
