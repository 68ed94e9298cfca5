// The document's side of sheet changes: bringing the sheet in line with its printer and the
// objects onto the changed label, background themes, layout styles, the copies rule of
// printers that cut, and the message map of the document's own commands.
#include "layout/LxDoc.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"
#include "resources/CnStringIds.h"

#include "layout/BkgrTheme.h"
#include "layout/Cutline.h"
#include "layout/GeometryHelpers.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDocShell.h"
#include "layout/LxLayoutStyleApplier.h"
#include "layout/LxMergeLink.h"
#include "layout/LxObj.h"
#include "layout/LxObjCells.h"
#include "layout/LxObjCodes.h"
#include "layout/LxView.h"
#include "layout/LxViewHooks.h"
#include "layout/undo/UndoBuf.h"
#include "platform/LxBkgrThemeLibrary.h"
#include "platform/framework/CmdUI.h"
#include "printer/LXPrinter.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

constexpr DWORD kModelCuts = 0x20;          // the model cuts the tape
constexpr int kResizeAnchored = 4;          // CLxObj::SetRectAnchored: place as given
constexpr int kMaxProbeMargin = 3600;       // 5 inches

// The theme set that suits the sheet; -1 when it may show none.
int ThemeSetOf(const CLayoutSheet* sheet)
{
    CBkgrTheme themes;
    themes.SelectThemeSet(sheet);
    return themes.m_nThemeSet;
}

bool SetHoldsTheme(int set, int id)
{
    return set >= 0 && BkgrTheme_GetThemeIndex(set, id) >= 0;
}

// The theme a menu command chooses: none for the first command, then the set's themes in
// order; none when the sheet may show no themes.
int ThemeOfCommand(const CLayoutSheet* sheet, UINT command, UINT noneCommand)
{
    const int set = ThemeSetOf(sheet);
    const int index = int(command) - int(noneCommand) - 1;
    return index >= 0 && set >= 0 ? BkgrTheme_GetThemeID(set, index) : 0;
}

// The extent across the tape: the height of a landscape label, the width of a portrait one.
LONG AcrossTape(const RECT& rect, BOOL portrait)
{
    return portrait ? rect.Width() : rect.Height();
}

bool SheetRectContains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

BEGIN_MESSAGE_MAP(CLxDoc, CDocument)
    ON_COMMAND_EX_RANGE(CnCmd::PageSetup, CnCmd::PrintSetup, OnPageSetup)
    ON_COMMAND_RANGE(CnCmd::BackgroundTheme, CnCmd::BackgroundThemeLast, OnBackgroundTheme)
    ON_COMMAND_RANGE(CnCmd::ThemeFormat, CnCmd::ThemeFormatLast, OnThemeFormat)
    ON_UPDATE_COMMAND_UI(CnCmd::BackgroundTheme, OnUpdateBackgroundTheme)
    ON_UPDATE_COMMAND_UI(CnCmd::ThemeFormat, OnUpdateThemeFormat)
END_MESSAGE_MAP()

// ---- Sheet changes -------------------------------------------------------------------------

DWORD CLxDoc::ApplySheetChange(DWORD mask, BOOL opened)
{
    CLayoutSheet* sheet = GetCurrentSheet();
    const bool afterLoad = mask == LxSheetChange::AfterLoad;
    RECT labelBefore;
    if (afterLoad)
        GetSheetRects(nullptr, &labelBefore, TRUE);
    const RECT marginsBefore = sheet->margins;
    std::unique_ptr<CLayoutSheet> stored;
    if (opened) {
        stored = std::make_unique<CLayoutSheet>();
        stored->CopyFrom(*sheet);
    }

    const DWORD answer = DWORD(sheet->SyncWithPrinter(mask));
    // The label measured before the change is no longer the sheet's.
    EmptyInvalidRect();
    // Refitted to other media the printer holds, the objects would be stretched without a
    // word: the layout keeps its own label, and printing it on the other media asks first.
    if (stored && LxViewHooks::Get().IsOtherMedia(*stored, *sheet)) {
        sheet->CopyFrom(*stored);
        // What the printer's entry for a media tells (round, the label inside the page) is no
        // file's: none of its entries is this label.
        sheet->tapeFlags = 0;
        sheet->labelArea.SetRectEmpty();
        GetCurrentCutline()->Rebuild();
        RefreshViews();
        return 0;
    }
    if (!answer) {
        if (afterLoad)
            GetCurrentCutline()->Rebuild();
        return 0;
    }

    const DWORD modelFlags = sheet->GetModelFlags();
    const bool adjustable = (mask & LxSheetChange::LengthMode) && (modelFlags & LxModel::LengthMode) &&
                            (modelFlags & LxModel::ExactMargins);
    if (adjustable && sheet->AdjustMargins(marginsBefore)) {
        sheet->SetMargins(sheet->margins);
        if (afterLoad && HasDocTemplate()) {
            const RECT& m = sheet->margins;
            const RECT& o = marginsBefore;
            if (sheet->orientation)
                MoveObjects(m.left - o.left, m.top - o.top, FALSE);
            else
                MoveObjects(m.top - o.top, o.left - m.left, FALSE);
        } else if (afterLoad) {
            FitObjectsToLabel(labelBefore, FALSE, TRUE);
        }
    } else if (afterLoad && !HasDocTemplate()) {
        FitObjectsToLabel(labelBefore, FALSE, TRUE);
    }

    m_bObjectsChanged = 1;
    FlushObjectChanges();
    GetCurrentCutline()->Rebuild();
    if (!SetHoldsTheme(ThemeSetOf(sheet), sheet->backgroundTheme))
        sheet->backgroundTheme = 0;
    RefreshViews();
    return answer;
}

BOOL CLxDoc::FitObjectsToLabel(const RECT& oldLabel, BOOL keepAspect, BOOL recordUndo)
{
    RECT bounds;
    if (GetObjectsExtent(bounds, &oldLabel) == 0)
        return FALSE;

    CLayoutSheet* sheet = GetCurrentSheet();
    RECT newLabel;
    GetSheetRects(nullptr, &newLabel, FALSE);
    if (sheet->autoLength) {
        // The label grows with its content: give it the old label's proportions.
        const BOOL wider = AcrossTape(newLabel, sheet->orientation) > AcrossTape(oldLabel, sheet->orientation);
        LxRect fitted;
        FitAspectRect(newLabel, oldLabel, fitted, wider ? 1 : 0);
        RECT limited;
        limited.IntersectRect(fitted, newLabel);
        newLabel = limited;
    }

    if (newLabel == oldLabel)
        return FALSE;
    GetObjectsExtent(bounds, nullptr);
    if (newLabel.Width() >= oldLabel.Width() && newLabel.Height() >= oldLabel.Height() &&
        SheetRectContains(newLabel, bounds))
        return FALSE;
    MapObjectsToRect(oldLabel, newLabel, keepAspect, recordUndo);
    return TRUE;
}

void CLxDoc::MapObjectsToRect(const RECT& oldArea, const RECT& newArea, BOOL keepAspect, BOOL recordUndo)
{
    const bool shrinks = newArea.Width() < oldArea.Width() || newArea.Height() < oldArea.Height();
    // Each barcode recorded, and its copy in the record, builds its symbol again: the link
    // parents among them pass their text on once, when all are placed (the copies, on no page,
    // pass nothing).
    const LinkUpdateBatch links(this);
    bool first = true;
    for (CLxObj* obj : *GetCurrentPageObjList()) {
        if (recordUndo) {
            RecordUndoTagged(obj, LxUndo::Changed, first ? UINT(LxUndoTag::Refit) : 0);
            first = false;
        }
        const LxRect before = obj->m_rect;
        LxRect mapped = before;
        MapRectToFrame(newArea, oldArea, mapped);
        if (keepAspect && obj->QueryInt(LxQuery::KeepsAspect)) {
            LxRect fitted;
            FitAspectRect(mapped, before, fitted, shrinks ? 1 : 0);
            if (!SheetRectContains(newArea, fitted.Normalized()))
                FitAspectRect(mapped, before, fitted, 0);
            mapped = fitted;
        }
        obj->Invalidate(nullptr);
        obj->SetRectAnchored(mapped, kResizeAnchored, LxAnchor::Nowhere);
        obj->Invalidate(nullptr);
    }
}

// ---- Background themes ---------------------------------------------------------------------

void CLxDoc::SetBackgroundTheme(int id)
{
    CLxView* view = GetLayoutView();
    if (!view)
        view = LxDocShell::Instance().GetLayoutViewPane();
    if (view) {
        LxThemeChange change;
        bool known = true;
        if (id == 0)
            GetSheetRects(&change.inside, nullptr, TRUE);
        else
            known = BkgrTheme_GetInsideRect(id, &change.inside) != 0;
        if (known) {
            const int flags = BkgrTheme_GetThemeFlag(id);
            change.kind = flags & 0xF;
            change.flag1000 = flags & 0x1000;
            change.flag2000 = flags & 0x2000;
            view->SendMessage(CnMsg::SheetChange, LxSheetChangeMessage::Theme, reinterpret_cast<LPARAM>(&change));
        }
    }
    CLayoutSheet::GetSettings().bkgrTheme = id;
    GetCurrentSheet()->backgroundTheme = id;
}

void CLxDoc::SelectSheetTheme(int id)
{
    CLayoutSheet* sheet = GetCurrentSheet();
    const int set = ThemeSetOf(sheet);
    if (set < 0)
        sheet->backgroundTheme = 0;
    else if (id != 0 && SetHoldsTheme(set, id))
        sheet->backgroundTheme = id;
    else
        sheet->backgroundTheme = BkgrTheme_GetSheetThemeID(set, int(sheet->format));
}

void CLxDoc::OnBackgroundTheme(UINT command)
{
    SetBackgroundTheme(ThemeOfCommand(GetCurrentSheet(), command, CnCmd::BackgroundTheme));
    RefreshViews();
}

void CLxDoc::OnThemeFormat(UINT command)
{
    SetBackgroundTheme(ThemeOfCommand(GetCurrentSheet(), command, CnCmd::ThemeFormat));
    RefreshViews();
}

void CLxDoc::OnUpdateBackgroundTheme(CCmdUI* pCmdUI)
{
    const CLayoutSheet* sheet = GetCurrentSheet();
    CBkgrTheme themes;
    themes.SelectThemeSet(sheet);
    themes.FillMenu(pCmdUI, sheet->backgroundTheme, CnStr::None);
}

void CLxDoc::OnUpdateThemeFormat(CCmdUI* pCmdUI)
{
    const CLayoutSheet* sheet = GetCurrentSheet();
    if (sheet->media != 0 && sheet->media != 4)
        return;
    CBkgrTheme themes;
    themes.SelectThemeSet(sheet);
    themes.FillMenu(pCmdUI, sheet->backgroundTheme, CnStr::NormalFormat);
}

// ---- Layout styles -------------------------------------------------------------------------

BOOL CLxDoc::ApplyLayoutStyle(const QString& path, int mode)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return FALSE;
    {
        // The style deletes its template document when it goes.
        std::unique_ptr<LxLayoutStyleApplier> style = LxDocShell::Instance().CreateLayoutStyle();
        if (!style || !style->LoadTemplate(path) || !style->Apply(this, path, mode))
            return FALSE;
    }
    UpdateFontObjects();
    SetModifiedFlag(TRUE);
    if (m_pDBMerge && m_pDBMerge->HasDatabaseDocument() && m_pDBMerge->HasOpenConnection()) {
        UpdateAllViews(nullptr, LxHint::AfterUndo);
        BindMergeFields();
        ApplyMergeToObjects(TRUE, TRUE);
        UpdateAllViews(nullptr, LxHint::AfterUndo);
    }
    return TRUE;
}

// The document's side of the print set-up: the command hands the document to the printing
// folder's sheet.
BOOL CLxDoc::OnPageSetup(UINT nID)
{
    return LxViewHooks::Get().RunPrintSetup(this, nID, nullptr);
}

void CLxDoc::UpdateFontObjects()
{
    LxViewHooks& hooks = LxViewHooks::Get();
    for (CLxObj* obj : *GetCurrentPageObjList()) {
        hooks.SettleAfterLayoutStyle(obj);
        if (auto* cells = dynamic_cast<LxObjCells*>(obj)) {
            for (int i = 0; i < cells->GetCellCount(); ++i) {
                if (CLxObj* inCell = cells->GetCellObject(i))
                    hooks.SettleAfterLayoutStyle(inCell);
            }
        }
    }
}

// ---- Copies and probes ---------------------------------------------------------------------

BOOL CLxDoc::ApplyCutCount(int count)
{
    CLayoutSheet* sheet = GetCurrentSheet();
    CLXPrinter* printer = sheet->printer;
    if (!printer || !(sheet->GetModelFlags() & kModelCuts))
        return FALSE;
    CCutline* cutline = GetCurrentCutline();
    cutline->Rebuild();
    if (cutline->GetCutCount(FALSE) == 0) {
        printer->SetCopies(std::max(count, 1));
        return TRUE;
    }
    const _MODEL_INFO* model = printer->GetModelInfo();
    if (model && model->copiesLimit != 0) {
        // The print loop repeats the label itself, so that every copy is cut.
        printer->m_devMode.dmCopies = 1;
        printer->m_devMode.dmFields |= DM_COPIES;
    }
    return FALSE;
}

DWORD CLxDoc::ProbeSheetAttribute(int type, intptr_t value)
{
    CLayoutSheet sheet;
    DWORD mask = 0;
    switch (type) {
    case LxSheetAttr::Length:
        sheet.height = int(value);
        mask = LxSheetChange::Length;
        break;
    case LxSheetAttr::Width:
        sheet.width = int(value);
        mask = LxSheetChange::Width;
        break;
    case LxSheetAttr::TopBottomMargin:
    case LxSheetAttr::TopBottomMargin2:
        sheet.margins.top = sheet.margins.bottom = LONG(std::clamp<intptr_t>(value, 0, kMaxProbeMargin));
        mask = LxSheetChange::Margins;
        break;
    case LxSheetAttr::AutoLength:
        sheet.autoLength = value != 0;
        break;
    case LxSheetAttr::Form:
        sheet.format = DWORD(value);
        sheet.autoLength = 0;
        mask = LxSheetChange::Form | LxSheetChange::Margins;
        break;
    case LxSheetAttr::Media:
        sheet.format = DWORD(value);
        mask = LxSheetChange::MediaId | LxSheetChange::Margins;
        break;
    case LxSheetAttr::Orientation:
        sheet.orientation = value != 0;
        mask = LxSheetChange::Orientation;
        break;
    case LxSheetAttr::WholeSheet:
        if (!value)
            return 0;
        sheet.CopyFrom(*reinterpret_cast<const CLayoutSheet*>(value));
        mask = LxSheetChange::MediaId | LxSheetChange::SizeChange;
        break;
    default:
        return 0;
    }
    return DWORD(sheet.SyncWithPrinter(mask));
}
