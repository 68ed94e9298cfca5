#include "addressbook/DBInputDlg.h"

IMPLEMENT_DYNAMIC(CDBInputDlg, CDialog)

CDBInputDlg::CDBInputDlg(CDBViewEx* owner, QWidget* parent) : CDialog(IDD, parent), m_pOwner(owner) {}

CDBInputDlg::~CDBInputDlg() = default;

BOOL CDBInputDlg::ShowContact(int showCommand)
{
    const BOOL wasVisible = isVisible();
    LoadContact();
    UpdateNavigation();
    setVisible(showCommand != 0);
    return wasVisible;
}

void CDBInputDlg::SaveContact() {}

void CDBInputDlg::LoadContact() {}

void CDBInputDlg::UpdateNavigation() {}
