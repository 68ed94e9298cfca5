// Chooses which contact columns the contact grid shows: one checked item per data column;
// "Default" proposes the default choice, OK gives the choice to the grid.
#pragma once

#include "platform/framework/DialogHelp.h"

class CDBViewEx;
class QListWidget;

class CDBFieldSelDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CDBFieldSelDlg)
public:
    static constexpr UINT IDD = 480;

    explicit CDBFieldSelDlg(CDBViewEx* view, QWidget* parent = nullptr);

    // Item i is grid column i + 2, checked as the view's flag i.
    BOOL OnInitDialog() override;
    // The view's flags become the check marks.
    void OnOK() override;
    // The check marks of the default "ViewField".
    void OnDefault();

    QListWidget* m_wndFieldList = nullptr;
    CDBViewEx* m_pView = nullptr;  // not owned

    DECLARE_MESSAGE_MAP()
};
