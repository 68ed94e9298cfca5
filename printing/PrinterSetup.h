// Choosing a page sheet's printer and editing a printer's driver properties for a sheet:
// the helpers of the printer page, also behind the print dialogs' Properties button. And the
// "Printer Setup" sheet that the layout document's command shows.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

class CLXPrinter;
class CLayoutSheet;
class CLxDoc;
class QWidget;

// Makes the named printer the sheet's printer (a printer the list cannot open leaves the
// sheet as it is); with the same name only synchronises when `sync` is set. The sheet's
// printer.
CLXPrinter* SetSheetPrinter(CLayoutSheet* sheet, BOOL sync, const QString& name);

// The driver's properties of the named printer for the sheet: 0 when cancelled or
// impossible, 1 when the sheet keeps that printer, 2 when it now uses another.
int EditPrinterProperties(CLayoutSheet* sheet, CLxDoc* doc, const QString& name, QWidget* parent);

// The "Printer Setup" sheet over a copy of the document's current sheet, starting on the page
// shown last (57605 asks for the second); on OK the copy goes to the layout view as a sheet
// change. TRUE; FALSE without a document.
BOOL RunPrinterSetupSheet(CLxDoc* doc, UINT command, QWidget* parent = nullptr);
// The printer page alone, as a modal dialog (the main frame's system command 0xE100).
BOOL RunPrinterPage(CLxDoc* doc, QWidget* parent);
