// The base of the program's dialogs: the caption's help button, control tooltips and status
// texts from the string table by control id, and a table of help ids per control.
#pragma once

#include "platform/framework/Dialog.h"
#include "platform/framework/LxDialogHelpFilter.h"

#include <vector>

class CDialogHelp : public CDialog {
    DECLARE_DYNAMIC(CDialogHelp)
public:
    explicit CDialogHelp(UINT nIDTemplate = 0, QWidget* pParent = nullptr);

    BOOL Create(UINT nIDTemplate, QWidget* pParent = nullptr) override;
    // The dialog's own initialisation, then the help button, tooltips as m_bToolTips says,
    // and the help-id table unless disabled or built before. TRUE.
    BOOL OnInitDialog() override;
    // A control's tip was filled; dialogs may change it. 0.
    virtual LRESULT OnToolTipShown(int controlId, LxToolTipText* notify);

    BOOL m_bToolTips = FALSE;
    BOOL m_bNoHelpTable = FALSE;
    std::vector<DWORD> m_helpIds;

protected:
    LxDialogHelpFilter* m_pHelpFilter;
};
