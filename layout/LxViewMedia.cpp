// The layout view's sheet and media messages: a sheet attribute from the toolbars and the
// print set-up (0x479), a media the printer reported (0x481), and input-method compositions.
#include "layout/LayoutSheet.h"
#include "layout/Cutline.h"
#include "layout/LxDoc.h"
#include "layout/LxView.h"
#include "layout/LxDocShell.h"
#include "layout/MediaDetect.h"
#include "layout/UserProfile.h"
#include "layout/undo/UndoBuf.h"
#include "layout/undo/UndoList.h"
#include "platform/LxBkgrThemeLibrary.h"
#include "printer/ModelInfo.h"
#include "resources/CnCommandIds.h"

#include <QInputMethodEvent>

namespace {

constexpr int kThemeClearedOnMediaChange = 0x1000;
constexpr DWORD kSyncAfterMargins = 0x80000E1E;

// Whether a change left every setting of the sheet as it was.
bool SameSheet(const CLayoutSheet& a, const CLayoutSheet& b)
{
    return a.printer == b.printer && a.format == b.format && a.media == b.media && a.width == b.width &&
           a.height == b.height && a.margins == b.margins && a.orientation == b.orientation &&
           a.tapeOption == b.tapeOption && a.autoLength == b.autoLength && a.paperColor == b.paperColor &&
           a.paperInk == b.paperInk && a.split == b.split && a.backgroundTheme == b.backgroundTheme &&
           a.tapeFlags == b.tapeFlags && a.fixedLength == b.fixedLength && a.labelArea == b.labelArea;
}

}  // namespace

BOOL CLxView::OnChangeMedia(int code, intptr_t value)
{
    CLxDoc* doc = GetLxDoc();
    if (!doc)
        return FALSE;
    CLayoutSheet* sheet = doc->GetCurrentSheet();
    CLayoutSheet before;
    before.CopyFrom(*sheet);
    const int themeSetting = CLayoutSheet::GetSettings().bkgrTheme;
    if (CUndoList* step = doc->BeginUndoStep(LxUndoTag::SheetChange))
        step->AddSheetRecord(doc, sheet, LxUndo::Changed);
    RECT paper, labelBefore;
    doc->GetSheetRects(&paper, &labelBefore, TRUE);

    // A theme made for one media does not suit another.
    if (code == LxSheetAttr::Media && DWORD(value) != sheet->format &&
        (BkgrTheme_GetThemeFlag(sheet->backgroundTheme) & kThemeClearedOnMediaChange)) {
        sheet->backgroundTheme = 0;
        CLayoutSheet::GetSettings().bkgrTheme = 0;
    }

    // Nothing changed, or the printer refused the change (an unknown media id): the sheet
    // stays as it was and the step goes.
    const auto withdraw = [&] {
        sheet->CopyFrom(before);
        CLayoutSheet::GetSettings().bkgrTheme = themeSetting;
        doc->DiscardUndoSteps(LxUndoTag::SheetChange);
        return FALSE;
    };
    const DWORD mask = sheet->SetAttribute(code, value, TRUE, &paper);
    if (!mask)
        return withdraw();
    if (mask == LxSheetChange::Margins) {
        if (code == LxSheetAttr::TopBottomMargin2)
            sheet->SyncWithPrinter(kSyncAfterMargins);
        doc->UpdateAllViews(nullptr, LxHint::None);
    } else if (!doc->ApplySheetChange(mask)) {
        return withdraw();
    }
    if (SameSheet(*sheet, before)) {
        doc->DiscardUndoSteps(LxUndoTag::SheetChange);
        doc->GetCurrentCutline()->Rebuild();
        return FALSE;
    }

    doc->m_bSheetChanged = 1;
    RECT labelAfter;
    doc->GetSheetRects(nullptr, &labelAfter, TRUE);
    const LONG dx = labelAfter.left - labelBefore.left, dy = labelAfter.top - labelBefore.top;
    bool move = false;
    if (!GetUserProfile().AutoResize) {
        move = true;
    } else if (!sheet->IsMedia10Flagged()) {
        const bool labelChanged = sheet->media != before.media || labelAfter != labelBefore ||
                                  sheet->format != before.format || sheet->width != before.width;
        move = labelChanged && !doc->FitObjectsToLabel(labelBefore, TRUE, TRUE);
    }
    // The shift belongs to the sheet's step, so that one undo takes both back.
    if (move && (dx || dy))
        doc->MoveObjects(dx, dy, TRUE);
    doc->GetCurrentCutline()->Rebuild();
    return TRUE;
}

BOOL CLxView::OnMediaDetected(WORD mediaId, UINT command)
{
    CLxDoc* doc = GetLxDoc();
    if (!doc)
        return FALSE;
    BOOL result = FALSE;
    const bool applied = mediaId && mediaId != doc->GetCurrentSheet()->format;
    if (applied)
        result = OnChangeMedia(LxSheetAttr::Media, mediaId);

    CLayoutSheet* sheet = doc->GetCurrentSheet();
    const LxMediaQuery* monitor = CMediaDetect::GetMediaQuery();
    const DWORD follow = LxDocShell::Instance().GetColourFollow();
    COLORREF tape = 0, ink = 0;
    int status = -1;
    if ((sheet->GetModelFlags() & LxModel::ReportsColors) && follow && monitor &&
        monitor->GetLastColors(tape, ink, status) && status == 0 &&
        (sheet->paperColor != tape || sheet->paperInk != ink)) {
        if (!applied && command == CnCmd::CheckMediaAndTell) {
            if (CUndoList* step = doc->BeginUndoStep(LxUndoTag::Background))
                step->AddSheetRecord(doc, sheet, LxUndo::Changed);
        }
        sheet->paperColor = tape;
        sheet->paperInk = ink;
        doc->UpdateAllViews(nullptr, LxHint::None);
    }
    return result;
}

LRESULT CLxView::OnSheetChangeMessage(WPARAM code, LPARAM value)
{
    return OnChangeMedia(int(code), intptr_t(value));
}

LRESULT CLxView::OnMediaDetectedMessage(WPARAM mediaId, LPARAM command)
{
    return OnMediaDetected(WORD(mediaId), UINT(command));
}

void CLxView::OnInputMethod(const QInputMethodEvent* event)
{
    // Text is never typed into an object through the view: a composition only hides the
    // caret when it starts.
    const bool composing = !event->preeditString().isEmpty();
    if (composing && !m_bComposing)
        HideCaret();
    m_bComposing = composing;
}
