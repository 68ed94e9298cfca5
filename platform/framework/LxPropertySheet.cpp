/*
 * Adjusts a property sheet's flags before it runs and its reading direction in two steps: from the
 * main window in the PreCreate callback, then from the active page in OnInitDialog.
 */
#include "platform/framework/LxPropertySheet.h"

#include "platform/framework/PropertyPage.h"
#include "platform/framework/WinApp.h"

#include <QAbstractButton>
#include <QTabWidget>

IMPLEMENT_DYNAMIC(CLxPropertySheet, CPropertySheet)

CLxPropertySheet::CLxPropertySheet(UINT nIDCaption, QWidget* pParent, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParent, iSelectPage)
{
}

intptr_t CLxPropertySheet::DoModal()
{
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->m_psp.dwFlags &= ~PSP_HASHELP;
    // The sheet and its pages each carry a help flag, so both are cleared, and before the base
    // DoModal runs the sheet.
    m_psh.dwFlags &= ~PSH_HASHELP;
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_USECALLBACK;
    m_psh.pfnCallback = &CLxPropertySheet::PreCreate;
    return CPropertySheet::DoModal();
}

int CLxPropertySheet::PreCreate(CPropertySheet* sheet, UINT message, LPARAM)
{
    const CWinApp* app = AfxGetApp();
    const QWidget* main = app && app->m_pMainWnd ? app->m_pMainWnd->GetWidget() : nullptr;
    // Only right-to-left is ever set here; with a left-to-right or missing main window the sheet
    // keeps its own direction.
    if (message == PSCB_PRECREATE && main && main->layoutDirection() == Qt::RightToLeft)
        sheet->setLayoutDirection(Qt::RightToLeft);
    return 0;
}

BOOL CLxPropertySheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    const CPropertyPage* page = GetActivePage();
    // The page can be right-to-left even when the main window is not, so it is asked separately.
    if (page && page->layoutDirection() == Qt::RightToLeft) {
        GetTabControl()->setLayoutDirection(Qt::RightToLeft);
        setLayoutDirection(Qt::RightToLeft);
    }
    if (m_psh.dwFlags & PSH_NOAPPLYNOW)
        if (auto* apply = qobject_cast<QAbstractButton*>(GetDlgItem(ID_APPLY_NOW)))
            apply->setText(QString());
    return result;
}
