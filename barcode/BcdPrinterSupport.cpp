/*
 * Decides what the barcode code may expect of the printer a layout prints on, starting from the
 * document the program shows. Making barcodes needs the model's barcode flag first and a usable
 * engine second, while the resolution test looks at the page's printer alone. Nothing is cached
 * here, so the answers follow a change of pane, page or printer.
 */
#include "barcode/BcdPrinterSupport.h"

#include "barcode/LxBarcodeEngine.h"
#include "layout/LayoutPage.h"
#include "layout/LxDoc.h"
#include "layout/LxDocShell.h"
#include "layout/LxView.h"
#include "printer/LXPrinter.h"
#include "printer/ModelInfo.h"
#include "printer/PrinterList.h"

namespace {

// Printers of more dots per inch than this draw the narrowest bar width.
constexpr LONG kBcdHighResolutionFrom = 226;

bool PrinterSupportsBarcodes(const CLXPrinter* printer)
{
    const _MODEL_INFO* model = printer->GetModelInfo();
    return model && (model->modelFlags & LxModel::Barcode);
}

}  // namespace

CLxDoc* GetShownLayoutDocument()
{
    LxDocShell& shell = LxDocShell::Instance();
    if (CLxView* pane = shell.GetLayoutViewPane())
        if (CLxDoc* document = pane->GetLxDoc())
            return document;
    return shell.GetActiveLayoutDocument();
}

bool IsBarcodeEngineUsable()
{
    if (const CLxDoc* document = GetShownLayoutDocument()) {
        const CLayoutPage* page = document->GetCurrentPage();
        const CLXPrinter* printer = page ? page->sheet.printer : nullptr;
        // With a document open its current page decides alone: a missing page or printer means no,
        // and the printer list is not tried.
        if (!printer || !PrinterSupportsBarcodes(printer))
            return false;
    } else {
        CPrinterList& list = CPrinterList::Instance();
        if (list.GetCurrentName().isEmpty())
            list.SelectDefault(QString());
        const CLXPrinter* printer =
            list.GetCurrentName().isEmpty() ? nullptr : list.FindPrinter(list.GetCurrentName(), 0);
        // A printer that is not found does not refuse barcodes; the engine then decides.
        if (printer && !PrinterSupportsBarcodes(printer))
            return false;
    }
    return LxBarcodeEngine::IsUsable();
}

bool IsHighResolutionPrinter(const CLxDoc* document)
{
    if (!document)
        document = GetShownLayoutDocument();
    if (!document)
        return false;
    const CLayoutPage* page = document->GetCurrentPage();
    if (!page)
        return false;
    const CLXPrinter* printer = page->sheet.printer;
    return !printer || printer->m_resolution.cx >= kBcdHighResolutionFrom;
}
