#include "database/DBAddNewDlg.h"

#include "platform/framework/DialogHelpers.h"

#include <QLineEdit>

IMPLEMENT_DYNAMIC(CDBAddNewDlg, CDialogHelp)

namespace {

constexpr int kValueEdit = 17324;
constexpr int kFieldName = 17327;

}  // namespace

BEGIN_MESSAGE_MAP(CDBAddNewDlg, CDialogHelp)
    ON_CONTROL(EN_CHANGE, kValueEdit, OnValueChanged)
END_MESSAGE_MAP()

void CDBAddNewDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Text(pDX, kValueEdit, m_value);
    DDX_Text(pDX, kFieldName, m_fieldName);
}

BOOL CDBAddNewDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    EnableOkButton(this, FALSE);
    return TRUE;
}

void CDBAddNewDlg::OnValueChanged()
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kValueEdit)))
        m_value = edit->text();
    EnableOkButton(this, !m_value.isEmpty());
}
