// The start dialog: create a new contact, import a CSV file or import Outlook contacts. It only
// reports the choice; the application posts the matching command to the main window.
#pragma once

#include "app/HyperLinkLabel.h"
#include "platform/LxImageList.h"
#include "platform/framework/DialogHelp.h"

class CCnOpeningDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CCnOpeningDlg)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT IDD = 484;
    // The action values of the three choices: new contact, CSV import, Outlook import.
    static constexpr int kActions[3] = {7, 8, 9};

    CCnOpeningDlg();

    BOOL OnInitDialog() override;
    void OnOK() override;

    LxImageList m_imageList;
    CHyperLinkLabel m_wndLink;
    int m_nChoice = 0;
    // In: preselects the choice with this action value. Out after OK: the chosen action.
    int m_nAction = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A click on a choice's icon checks its radio button and focuses it.
    void OnChoiceIcon(int choice);
    void OnOpenHelp();
};
