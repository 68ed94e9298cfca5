/*
 * Shows the zoom steps of CZoomBox in a list and turns the chosen row back into a zoom. Rows
 * follow the table's order, so a row number serves directly as the table index.
 */
#include "layout/ZoomDlg.h"

#include "layout/ZoomBox.h"
#include "platform/framework/DataExchange.h"

#include <QListWidget>

BEGIN_MESSAGE_MAP(CZoomDlg, CDialogHelp)
    ON_CONTROL(LBN_DBLCLK, CZoomDlg::kList, OnDblClkList)
END_MESSAGE_MAP()

CZoomDlg::CZoomDlg(int zoom, QWidget* parent) : CDialogHelp(kTemplate, parent), m_nZoom(zoom)
{
}

BOOL CZoomDlg::OnInitDialog()
{
    const BOOL result = CDialogHelp::OnInitDialog();
    if (auto* list = qobject_cast<QListWidget*>(GetDlgItem(kList))) {
        for (int i = 0; i < CZoomBox::kZoomCount; ++i)
            list->addItem(CZoomBox::EntryText(i));
        list->setCurrentRow(CZoomBox::EntryOfZoom(m_nZoom));
        // With no row selected, OK leaves an in-between zoom such as 1100 unchanged.
        if (CZoomBox::EntryOfZoom(m_nZoom) < 0)
            list->clearSelection();
    }
    return result;
}

void CZoomDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    auto* list = qobject_cast<QListWidget*>(pDX->PrepareCtrl(kList));
    // Only the way out of the dialog is handled here; OnInitDialog fills the list.
    if (!pDX->m_bSaveAndValidate || !list)
        return;
    const QList<QListWidgetItem*> chosen = list->selectedItems();
    if (!chosen.isEmpty())
        m_nZoom = CZoomBox::ZoomOfEntry(list->row(chosen.front()));
}

void CZoomDlg::OnDblClkList()
{
    OnOK();
}
