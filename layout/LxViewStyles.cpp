// The layout view's handlers of the toolbars' style messages, the text transform and the
// link command.
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LxObjCells.h"
#include "layout/LxPanel.h"
#include "layout/LxPanelList.h"
#include "layout/LxTextObjects.h"
#include "layout/LxView.h"
#include "layout/undo/UndoBuf.h"
#include "platform/LxProfileUtil.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/LxUrlOpener.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <vector>

namespace {

// Lies inside kTranslationKinds, so despite its name a mask holding it counts as a translation.
constexpr DWORD kTranslateNone = 0x40000000;
constexpr DWORD kTranslationKinds = 0x70000000;
// The translation kinds plus the font and paragraph groups; TransformSelection turns down a mask
// with none of these bits.
constexpr DWORD kSelectionGroups = 0x70000300;
constexpr UINT kFontGroup = 0x100, kParagraphGroup = 0x200;

}  // namespace

LRESULT CLxView::OnColorStyle(WPARAM flags, LPARAM data)
{
    const int kind = int(flags);
    const COLORREF colour = COLORREF(data);
    if (CLxDoc* doc = GetLxDoc()) {
        UINT pendingTag = LxUndoTag::Colour;
        // Iterates over a copy, so a change to m_selection while objects are being updated cannot
        // invalidate the loop.
        for (CLxObj* obj : std::vector<CLxObj*>(m_selection.begin(), m_selection.end())) {
            // Recorded before SetColor, so that undo has the old colour to go back to. The same
            // tag variable goes to each call, so whatever one call leaves in it reaches the next.
            doc->RecordUndo(obj->GetRootParent(), LxUndo::Changed, &pendingTag);
            obj->SetColor(kind, colour);
            obj->Invalidate(nullptr);
            doc->SetModifiedFlag(TRUE);
        }
    }
    // New objects of every class take the colour too.
    CLxObj sample;
    // Runs even without a document or a selection: a temporary object takes the colour and serves
    // only to write it to the panels.
    sample.SetColor(kind, colour);
    for (CLxPanel* panel : CLxPanelList::Instance().Panels())
        sample.StoreStyleToPanel(LxAttr::Colors, kind, panel);
    return 0;
}

// Applies the font and paragraph groups in the mask to the selected objects, and returns TRUE once
// at least one object took a style. The work goes through a flat list per selected object, either
// the object itself or the contents of its cells.
BOOL CLxView::TransformSelection(DWORD mask, WPARAM flags, LPARAM data)
{
    CLxDoc* doc = GetLxDoc();
    if (!doc || !(mask & kSelectionGroups))
        return FALSE;
    const DWORD translation = mask & kTranslationKinds;
    BOOL changed = FALSE;
    UINT pendingTag = LxUndoTag::PropertyChange;
    auto* panelData = reinterpret_cast<CLxPanel*>(data);
    const CRuntimeClass* cableClass = CRuntimeClass::FromName("CCableObj");
    for (CLxObj* selected : std::vector<CLxObj*>(m_selection.begin(), m_selection.end())) {
        // A table stands for the objects of its cells.
        std::vector<CLxObj*> objects;
        auto* cells = dynamic_cast<LxObjCells*>(selected);
        if (cells) {
            const bool cable = cableClass && selected->IsKindOf(cableClass);
            // A cable passes over its cells for a font change unless a part of it is selected. A
            // mask with the paragraph group alone still goes through.
            if (cable && (mask & kFontGroup) && m_nSelectMode != LxSelectMode::Part)
                continue;
            for (int i = 0; i < cells->GetCellCount(); ++i) {
                if (CLxObj* obj = cells->GetCellObject(i))
                    objects.push_back(obj);
            }
        } else {
            objects.push_back(selected);
        }
        bool tableRecorded = false, tableChanged = false;
        for (CLxObj* obj : objects) {
            // No translation server exists here: every translation fails and nothing changes.
            if (translation)
                continue;
            // Tested before the undo record, so an object that supports neither group leaves no
            // record behind.
            if (!obj->GetCapabilities(kFontGroup) && !obj->GetCapabilities(kParagraphGroup))
                continue;
            // A table is recorded once, at its first cell object that takes a style, and not again
            // for the others; an object outside a table is recorded on its own.
            if (!cells || !tableRecorded)
                doc->RecordUndo(obj->GetRootParent(), LxUndo::Changed, &pendingTag);
            tableRecorded = true;
            obj->Invalidate(nullptr);
            if (mask & kFontGroup) {
                obj->LoadStyleFromPanel(mask & 0x108, int(flags), panelData);
                obj->StoreStyleToPanel(kFontGroup);
            }
            // The panel data is not used for paragraphs here; TransformEditedText can pass it on
            // instead.
            if (mask & kParagraphGroup)
                obj->LoadStyleFromPanel(kParagraphGroup, int(flags), nullptr);
            obj->Invalidate(nullptr);
            changed = TRUE;
            tableChanged = true;
        }
        if (cells && tableChanged) {
            // Sent once after the whole table is done, not for each cell, and only if a cell
            // object did change.
            selected->Query(LxQuery::MemberChanged, 0, nullptr);
            doc->SetModifiedFlag(TRUE);
        }
    }
    if (changed)
        doc->SetModifiedFlag(TRUE);
    return changed;
}

// Counterpart of TransformSelection for the text being edited. It returns FALSE before touching
// anything when there is no document, no edited text or no bit it handles.
BOOL CLxView::TransformEditedText(DWORD mask, WPARAM flags, LPARAM data)
{
    CLxDoc* doc = GetLxDoc();
    CLxObj* text = m_selText.textObj;
    if (!doc || !text || !(mask & 0xF0000308))
        return FALSE;
    // No translation server exists here: a transform asking for one fails.
    if (mask & kTranslationKinds)
        return FALSE;
    auto* panelData = reinterpret_cast<CLxPanel*>(data);
    HideCaret();
    CLxObj* outer = text->GetRootParent();
    // The record must come before the flag below is cleared and the styles are loaded, or it would
    // hold the changed state.
    doc->RecordUndoTagged(outer, LxUndo::TextChanged, LxUndoTag::TextEdit);
    outer->m_bTextSet = 0;
    text->Invalidate(nullptr);
    if (mask & 0x108)
        text->LoadStyleFromPanel(mask & 0x108, int(flags), panelData);
    // Bit 0x80000000 decides whether the paragraph style comes with the caller's panel data or
    // with null; OnParagraphStyle sets it.
    if (mask & kParagraphGroup)
        text->LoadStyleFromPanel(kParagraphGroup, int(flags), (mask & 0x80000000) ? panelData : nullptr);
    text->Invalidate(nullptr);
    doc->SetModifiedFlag(TRUE);
    return TRUE;
}

// Passes the style through a throwaway text object: it loads the group from the given data, then
// stores it as a default. If the class is not registered or the object cannot be made, nothing is
// stored.
void CLxView::StoreTextDefaults(UINT group, WPARAM flags, LPARAM data)
{
    const CRuntimeClass* textClass = CRuntimeClass::FromName("CTextObj");
    const LxObjPtr sample(textClass ? dynamic_cast<CLxObj*>(textClass->CreateObject()) : nullptr);
    if (!sample)
        return;
    sample->LoadStyleFromPanel(group, int(flags), reinterpret_cast<CLxPanel*>(data));
    // The flags are passed on for the font group only; paragraphs store with 0.
    sample->StoreStyleToPanel(group, group == kFontGroup ? int(flags) : 0, nullptr);
}

LRESULT CLxView::OnFontStyle(WPARAM flags, LPARAM data)
{
    // The defaults are stored first and whatever the selection is. Edited text then takes
    // precedence, and the selected objects are styled only when there is none.
    StoreTextDefaults(kFontGroup, flags, data);
    if (m_selText.textObj)
        return TransformEditedText(0x108, flags, data);
    return TransformSelection(0x108, flags, data);
}

LRESULT CLxView::OnParagraphStyle(WPARAM flags, LPARAM data)
{
    StoreTextDefaults(kParagraphGroup, flags, data);
    // 0x80000200 is the paragraph group plus the bit that makes TransformEditedText hand on the
    // panel data.
    if (m_selText.textObj)
        return TransformEditedText(0x80000200, flags, data);
    return TransformSelection(kParagraphGroup, flags, data);
}

void CLxView::OnTextTransform()
{
    TransformSelection(kTranslateNone, 0, 0);
}

void CLxView::OnUpdateTextTransform(CCmdUI* ui)
{
    // The translation servers of 34210 and 34211 do not exist on this system.
    if (ui->m_nID != CnCmd::TextTransform) {
        ui->Enable(FALSE);
        ui->RemoveFromMenu();
        return;
    }
    // While text is edited, a non-empty range enables the command; otherwise one selected object
    // that answers the query with non-zero is enough.
    BOOL enable = FALSE;
    if (auto* text = dynamic_cast<LxEditableText*>(m_selText.textObj)) {
        int start = 0, end = 0;
        text->GetTextSelection(start, end);
        enable = start != end;
    } else {
        for (CLxObj* obj : m_selection)
            enable = enable || obj->QueryInt(LxQuery::AutoContentReplaceable) != 0;
    }
    ui->Enable(enable);
}

// Only leading white space is dropped before the prefix is compared. Text that starts with none of
// the prefixes below opens nothing and returns false.
bool CLxView::OpenLink(const QString& text)
{
    const QString link = QString(text).remove(QRegularExpression(QStringLiteral("^\\s+")));
    if (link.startsWith(u"http://", Qt::CaseInsensitive) || link.startsWith(u"https://", Qt::CaseInsensitive))
        return LxUrlOpener::Open(link);
    if (link.startsWith(u"www.", Qt::CaseInsensitive))
        return LxUrlOpener::Open(QStringLiteral("http://") + link);
    if (link.startsWith(u"file://", Qt::CaseInsensitive)) {
        // A layout may come from anyone: only an existing document opens, never a program.
        const QFileInfo file(QUrl(link).toLocalFile());
        if (file.exists() && file.isFile() && !file.isExecutable())
            return LxUrlOpener::Open(QUrl::fromLocalFile(file.absoluteFilePath()).toString());
    }
    return false;
}

void CLxView::OnOpenLink()
{
    QString text;
    if (m_selText.textObj) {
        QString whole;
        m_selText.textObj->GetText(whole);
        int start = 0, end = 0;
        if (auto* edit = dynamic_cast<LxEditableText*>(m_selText.textObj))
            edit->GetTextSelection(start, end);
        // The selection can run backwards: start 7 and end 3 give mid(3, 4). An empty range leaves
        // the text empty, so the fallback address below is used.
        text = whole.mid(std::min(start, end), std::abs(end - start));
    } else if (m_selection.GetCount() == 1) {
        // With no object or several selected, the text stays empty and the fallback applies as
        // well.
        m_selection.GetHead()->GetText(text);
    }
    if (text.isEmpty()) {
        // The summary of this program's layouts holds no link: the support address is used.
        text = ReadProfileString(QStringLiteral("Path"), QStringLiteral("URL"));
        if (text.isEmpty())
            text = LxResourceStrings::LoadString(CnStr::SupportUrl);
    }
    OpenLink(text);
}
