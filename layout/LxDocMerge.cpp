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
#include "layout/LxObjList.h"
#include "layout/files/LxSymbolBudget.h"
#include "platform/text/LxUserLocaleHold.h"

namespace {

constexpr int kJoinedFieldType = 203;
constexpr int kLockedAgainstBinding = LxLock::User | LxLock::Created;

// The text holds a "[...]" token.
bool HasToken(const QString& text)
{
    const qsizetype open = text.indexOf(QLatin1Char('['));
    return open >= 0 && text.indexOf(QLatin1Char(']'), open + 1) > open;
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
    // A link without a data source has no record to show: every object stays as it is.
    if (!m_pDBMerge || m_pDBMerge->GetRecordCount() < 0)
        return;
    const LxUserLocaleHold locale;
    // The record's barcodes, and the linked ones its values reach, charge it as they are built:
    // a record whose values make more barcode work than a layout may do builds only what fits.
    const LxSymbolBudget::Scope budget;
    {
        // The linked children are built within the record's budget.
        const LinkUpdateBatch links(this);
        for (CLxObj* obj : *GetCurrentPageObjList()) {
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
