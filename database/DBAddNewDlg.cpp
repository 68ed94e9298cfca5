/*
 * Copies the edit's text into m_value at every change and lets OK follow whether it is empty. Data
 * exchange links m_value and the field's name to their controls.
 */
#include "database/DBAddNewDlg.h"

#include "platform/framework/DialogHelpers.h"

#include <QLineEdit>

IMPLEMENT_DYNAMIC(CDBAddNewDlg, CDialogHelp)

namespace {

constexpr int kAddNewValueEdit = 17324;
constexpr int kFieldName = 17327;

}  // namespace

BEGIN_MESSAGE_MAP(CDBAddNewDlg, CDialogHelp)
    ON_CONTROL(EN_CHANGE, kAddNewValueEdit, OnValueChanged)
END_MESSAGE_MAP()

void CDBAddNewDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Text(pDX, kAddNewValueEdit, m_value);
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
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kAddNewValueEdit)))
        m_value = edit->text();
    // Clearing the edit disables OK again; a single blank counts as a value, since nothing is
    // trimmed.
    EnableOkButton(this, !m_value.isEmpty());
}
