/*
 * Shows the contact grid's column headings as a check list and carries the ticks between that list
 * and the view's flag array. OnInitDialog reads the flags once, OnDefault changes ticks alone, and
 * OnOK writes the flags back, so nothing reaches the view before OK.
 */
#include "addressbook/DBFieldSelDlg.h"

#include "addressbook/DBViewEx.h"
#include "database/VSFlexGrid.h"

#include <QListWidget>
#include <QStringList>

IMPLEMENT_DYNAMIC(CDBFieldSelDlg, CDialogHelp)

namespace {
constexpr int kFieldList = 3770;
constexpr int kDefaultButton = 3847;
}

BEGIN_MESSAGE_MAP(CDBFieldSelDlg, CDialogHelp)
    ON_CONTROL(BN_CLICKED, kDefaultButton, OnDefault)
END_MESSAGE_MAP()

CDBFieldSelDlg::CDBFieldSelDlg(CDBViewEx* view, QWidget* parent) : CDialogHelp(IDD, parent), m_pView(view)
{
}

BOOL CDBFieldSelDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    m_wndFieldList = qobject_cast<QListWidget*>(GetDlgItem(kFieldList));
    CVSFlexGrid* grid = m_pView ? m_pView->GetGrid() : nullptr;
    if (!m_wndFieldList || !grid)
        return TRUE;
    // ImageExt, INDEX and Temporary, the last three columns, are never offered.
    const int cols = grid->GetCols();
    // With 30 grid columns, i stops at 24, which is column 26, and columns 27 to 29 stay out;
    // kMaxShowFields may end the loop sooner so that the flag array is not overrun.
    for (int i = 0; i <= cols - 6 && i < CDBViewEx::kMaxShowFields; ++i) {
        auto* item = new QListWidgetItem(grid->GetTextMatrix(0, i + 2), m_wndFieldList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_pView->m_arrShowField[i] ? Qt::Checked : Qt::Unchecked);
    }
    return TRUE;
}

void CDBFieldSelDlg::OnOK()
{
    if (m_wndFieldList && m_pView) {
        for (int i = 0; i < m_wndFieldList->count() && i < CDBViewEx::kMaxShowFields; ++i)
            m_pView->m_arrShowField[i] = m_wndFieldList->item(i)->checkState() == Qt::Checked ? 1 : 0;
    }
    CDialogHelp::OnOK();
}

void CDBFieldSelDlg::OnDefault()
{
    if (!m_wndFieldList)
        return;
    const QStringList defaults = CDBViewEx::BuildDefaultViewField().split(QLatin1Char(','));
    // An item beyond the end of the default list, or whose entry is not exactly "1", is unticked.
    for (int i = 0; i < m_wndFieldList->count(); ++i)
        m_wndFieldList->item(i)->setCheckState(i < defaults.size() && defaults[i] == QLatin1String("1") ? Qt::Checked
                                                                                                        : Qt::Unchecked);
}
