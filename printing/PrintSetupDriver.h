// The printer page of the print set-up: the maker's label printers in one list, other
// printers in another, each printer's driver properties and the default printer. It edits a
// copy of a page sheet; leaving the page makes the chosen printer the copy's printer.
#pragma once

#include "layout/LayoutSheet.h"
#include "platform/framework/PropertyPageHelp.h"

class CLxDoc;
class QComboBox;

class CPrintSetupDriver : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CPrintSetupDriver)
public:
    // Edits a copy of `sheet` (the current printer's sheet when none is given).
    explicit CPrintSetupDriver(const CLayoutSheet* sheet = nullptr, CLxDoc* doc = nullptr);
    ~CPrintSetupDriver() override;

    BOOL OnInitDialog() override;
    // Applies the chosen printer to the copy.
    BOOL OnKillActive() override;

    // The chosen printer: of the list whose radio is on.
    QString GetChosenPrinter() const;

    CLayoutSheet m_sheet;
    CLxDoc* m_pDoc = nullptr;

protected:
    BOOL LoadTemplate(LxDialogTemplate& dialogTemplate) override;

private:
    // Fills a list with the printers of a class, selects the sheet's printer, else the
    // profile's default, else the first; a list without printers is disabled with its
    // neighbours and its radio. The names listed.
    QStringList FillList(int listId, int radioId, UINT printerClass, const QString& defaultEntry);
    void SetRadio(int radioId);
    void OnTapeProperties();
    void OnOtherProperties();
    void OnSetDefault();
    QComboBox* Combo(int id) const;
};
