/*
 * Connects a dialog to its help filter, which reports tooltips through the virtual OnToolTipShown
 * and is set up at the end of OnInitDialog.
 */
#include "platform/framework/DialogHelp.h"

IMPLEMENT_DYNAMIC(CDialogHelp, CDialog)

CDialogHelp::CDialogHelp(UINT nIDTemplate, QWidget* pParent)
    : CDialog(nIDTemplate, pParent),
      m_pHelpFilter(new LxDialogHelpFilter(this, [this](int id, LxToolTipText& notify) { OnToolTipShown(id, &notify); }))
{
}

BOOL CDialogHelp::Create(UINT nIDTemplate, QWidget* pParent) { return CDialog::Create(nIDTemplate, pParent); }

BOOL CDialogHelp::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Both flags are read here, so a derived dialog sets them before calling this method.
    m_pHelpFilter->InitDialog(m_bToolTips, m_bNoHelpTable, m_helpIds);
    return TRUE;
}

LRESULT CDialogHelp::OnToolTipShown(int, LxToolTipText*) { return 0; }
