// The "Printer Setup" dialog of the address-book layout document: chooses the label printer
// of a working copy of the current sheet among the maker's installed printers, opens the
// driver's properties on a private copy of a printer, and makes a printer the default label
// printer. The owner fills m_sheet and m_pDoc before DoModal and takes m_sheet after OK.
#pragma once

#include "layout/LayoutSheet.h"
#include "platform/framework/Dialog.h"

#include <QString>

class CLXPrinter;
class CLxDoc;
class QComboBox;

class CCnPrintSetupDlg : public CDialog {
    DECLARE_DYNAMIC(CCnPrintSetupDlg)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT IDD = 486;
    static constexpr int kPrinter = 12712, kProperties = 12713, kSetDefault = 12730;

    // Without a parent window, as the document shows it.
    explicit CCnPrintSetupDlg(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    // Makes the chosen printer the sheet's printer, then ends the dialog.
    void OnOK() override;
    void OnProperties();
    void OnSetDefault();

    // Lists the maker's printers except the special-tape entries and selects the sheet's
    // printer, else the default one, else the first; with none the list, its label and the
    // Properties button are disabled. While the scheduler does not answer, its queues are
    // missing from the list, and so is a queue whose printer has not answered yet: the
    // sheet's printer, which the program holds, is listed too.
    void FillPrinterCombo(QComboBox* combo, const QString& defaultName);
    // Lists the printers again, keeping the chosen one while it is listed: a queue whose
    // printer answered while the dialog was open is listed as the printer it is.
    void RefreshPrinters();

    // Makes the named printer the sheet's printer (a name the printer list cannot open leaves
    // the sheet as it is); with the same name only synchronises when `refresh` is set.
    // Returns the sheet's printer.
    static CLXPrinter* ApplyPrinterToSheet(CLayoutSheet* sheet, BOOL refresh, const QString& name);
    // The driver's properties of the named printer for the sheet, over a private copy of the
    // printer: 0 when cancelled or impossible (the sheet unchanged), 1 when the sheet ends on
    // the printer of that name, 2 when on another.
    static int EditPrinterProperties(CLayoutSheet* sheet, CLxDoc* doc, const QString& name, QWidget* owner);

    QComboBox* m_cboPrinter = nullptr;
    CLayoutSheet m_sheet;
    CLxDoc* m_pDoc = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    QString SelectedPrinter() const;
    // The sheet's label printer when the scheduler did not answer the list, or the sheet's
    // queue while its printer has not answered what it is; else empty.
    QString HeldPrinter() const;
};
