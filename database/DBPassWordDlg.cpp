/*
 * Shows the password dialog and passes the typed text on only after IDOK; otherwise, or without a
 * QApplication, the caller's string stays unchanged.
 */
#include "database/DBPassWordDlg.h"

#include <QApplication>

IMPLEMENT_DYNAMIC(CDBPassWordDlg, CDialogHelp)

void CDBPassWordDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Text(pDX, 17260, m_password);
}

int CDBPassWordDlg::Prompt(QString& password)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    CDBPassWordDlg dialog(QApplication::activeWindow());
    if (dialog.DoModal() != IDOK)
        return IDCANCEL;
    password = dialog.m_password;
    return IDOK;
}
