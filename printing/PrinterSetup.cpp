/*
 * Moves a layout sheet from one printer to another and carries the results of the set-up dialogs
 * back to the document. RunSetup hands the page's sheet to the layout view as a sheet change,
 * while EditPrinterProperties edits a private clone of the printer and then copies the result into
 * the caller's sheet and the shared printer list. SetSheetPrinter is the common step that swaps
 * the printer and decides whether the old margins still hold.
 */
#include "printing/PrinterSetup.h"

#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxView.h"
#include "platform/Exception.h"
#include "platform/framework/LxPropertySheet.h"
#include "printing/PrintDlg.h"
#include "printing/PrintSetupDriver.h"
#include "printer/LXPrinter.h"
#include "printer/PrinterList.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"

#include <cstdlib>
#include <memory>

namespace {

constexpr DWORD kSyncSamePrinter = 0x80000E1E, kSyncNewPrinter = 0xA1E;
constexpr DWORD kLengthModeFlags = LxModel::LengthMode | LxModel::ExactMargins;
constexpr UINT kStringPrinterSetup = 12153;
constexpr WPARAM kWholeSheet = WPARAM(-1);

bool HasBoth(DWORD flags, DWORD both) { return (flags & both) == both; }

// The media kind a sheet takes on a printer.
void TakeDefaultMediaKind(CLayoutSheet& sheet, const CLXPrinter& printer)
{
    if (const _MODEL_INFO* model = printer.GetModelInfo())
        sheet.media = model->defaultMediaKind;
}

// The page shown last in the set-up sheet.
int& LastSetupPage()
{
    // Kept for the life of the process, so a later set-up sheet reopens where the last one closed.
    static int page = 0;
    return page;
}

BOOL RunSetup(CLxDoc* doc, UINT command, QWidget* parent)
{
    if (!doc)
        return FALSE;
    CLxPropertySheet sheet(kStringPrinterSetup, parent, command == CnCmd::PageSetup ? 1 : UINT(LastSetupPage()));
    CPrintSetupDriver page(doc->GetCurrentSheet(), doc);
    sheet.AddPage(&page);
    if (sheet.DoModal() == IDOK) {
        CLayoutSheet& chosen = page.m_sheet;
        // Compare the themes before the view receives the change below, while the document's sheet
        // is still the old one.
        if (chosen.backgroundTheme != doc->GetCurrentSheet()->backgroundTheme)
            CLayoutSheet::GetSettings().bkgrTheme = chosen.backgroundTheme;
        // The sheet lives inside the local page object, so this address is valid just until the
        // function returns.
        if (CLxView* view = doc->GetLayoutView())
            view->SendMessage(CnMsg::SheetChange, kWholeSheet, LPARAM(&chosen));
        CPrinterList::Instance().SetCurrentPrinter(chosen.printer);
        doc->RefreshViews();
    }
    // Recorded after a cancel as well as after OK.
    LastSetupPage() = sheet.m_nLastActivePage;
    return TRUE;
}

}  // namespace

CLXPrinter* SetSheetPrinter(CLayoutSheet* sheet, BOOL sync, const QString& name)
{
    if (!sheet)
        return nullptr;
    if (name == sheet->GetPrinterName()) {
        if (sync)
            sheet->SyncWithPrinter(kSyncSamePrinter);
        return sheet->printer;
    }
    CLXPrinter* printer = CPrinterList::Instance().GetPrinter(name, 0, TRUE);
    if (!printer)
        return sheet->printer;

    // Margin rule and length mode are captured before the printer is replaced, because the checks
    // below set the old printer's answers against the new one's.
    const int marginRule = sheet->GetMarginRule();
    const DWORD lengthMode =
        HasBoth(sheet->GetModelFlags(), kLengthModeFlags) && sheet->tapeOption ? LxModel::LengthMode : 0;
    TakeDefaultMediaKind(*sheet, *printer);
    sheet->printer = printer;
    _MEDIA_SETTING setting;
    printer->GetMediaSetting(&setting);
    if (marginRule != sheet->GetMarginRule())
        sheet->ResetMargins(TRUE);
    else if (HasBoth(sheet->GetModelFlags(), kLengthModeFlags) && lengthMode != setting.lengthMode)
        sheet->ResetMargins(TRUE);
    sheet->SyncWithPrinter(kSyncNewPrinter);
    return sheet->printer;
}

int EditPrinterProperties(CLayoutSheet* sheet, CLxDoc* doc, const QString& name, QWidget* parent)
{
    if (!sheet || name.isEmpty())
        return 0;
    int result = 0;
    std::unique_ptr<CLXPrinter> edited;
    try {
        CLayoutSheet copy;
        copy.CopyFrom(*sheet);
        CLXPrinter* chosen = SetSheetPrinter(&copy, FALSE, name);
        if (!chosen)
            return 0;
        edited = std::make_unique<CLXPrinter>();
        edited->CopyFrom(*chosen);
        TakeDefaultMediaKind(copy, *edited);
        // From here the copy works with the private clone, so the synchronisation below reads the
        // edited settings, and a cancel leaves the listed printer's settings alone.
        copy.printer = edited.get();
        if (doc)
            edited->SetOptions(GetDocumentPrintOptions(edited.get(), doc));
        if (edited->EditProperties(parent) != IDOK)
            return 0;

        // Automatic length is switched off during the synchronisation so that the height shows the
        // printer's own length. It comes back if the height moved by at most 2: from 300, a result
        // of 302 keeps it and 303 drops it.
        const BOOL autoLength = copy.autoLength;
        const int length = copy.height;
        copy.autoLength = FALSE;
        copy.SyncWithPrinter(0);
        copy.autoLength = autoLength && std::abs(copy.height - length) <= 2;
        // With an unchanged format the sheet's margins carry over, all four on exact-margin
        // models, but just left and right when the length is free or the model is not exact.
        // Another format starts from reset margins.
        if (copy.format == sheet->format) {
            const DWORD flags = copy.GetModelFlags();
            RECT kept = copy.margins;
            const bool tapeWithFreeLength = (flags & LxModel::AutoLength) && (copy.tapeFlags & LxTape::DieCutKinds) == 0;
            if ((flags & LxModel::ExactMargins) && !tapeWithFreeLength) {
                kept = sheet->margins;
            } else {
                kept.left = sheet->margins.left;
                kept.right = sheet->margins.right;
            }
            copy.SetMargins(kept);
        } else {
            copy.ResetMargins(TRUE);
            copy.SetMargins(copy.margins);
        }

        sheet->CopyFrom(copy);
        CPrinterList& list = CPrinterList::Instance();
        // A listed printer takes the settings by value and the sheet is pointed at it, since the
        // clone is destroyed on return.
        if (CLXPrinter* listed = list.FindPrinter(sheet->GetPrinterName(), 0)) {
            listed->CopyFrom(*edited);
            TakeDefaultMediaKind(*sheet, *listed);
            sheet->printer = listed;
        } else {
            // The sheet still points at the clone, so ownership passes to the list instead of
            // ending here.
            list.AddPrinter(edited.release());
        }
        result = sheet->GetPrinterName() != name ? 2 : 1;
    } catch (const CException&) {
        // The framework's errors end the edit with what it reached; a sheet already on the
        // private printer keeps it, so the list takes it.
        if (edited && sheet->printer == edited.get())
            CPrinterList::Instance().AddPrinter(edited.release());
    }
    return result;
}

BOOL RunPrinterSetupSheet(CLxDoc* doc, UINT command, QWidget* parent)
{
    return RunSetup(doc, command, parent);
}

BOOL RunPrinterPage(CLxDoc* doc, QWidget* parent) { return RunSetup(doc, 0xE100, parent); }
