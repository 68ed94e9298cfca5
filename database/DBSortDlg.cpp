/*
 * Lets the user pick up to three sort keys and a direction for each, starting from the keys the
 * document holds and writing the choice back to it on OK. OnInitDialog fills each box with an
 * entry for no key followed by the sortable fields, and m_names[k] repeats those names without the
 * first entry, so OnOK can turn a box index into a field name. A selection change in a box runs
 * UpdateControls, which enables that key's radios and the OK button. The sort itself is left to
 * the caller of DoModal.
 */
#include "database/DBSortDlg.h"

#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/VSFlexGrid.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/DialogHelpers.h"
#include "resources/CnStringIds.h"

#include <QComboBox>

IMPLEMENT_DYNAMIC(CDBSortDlg, CDialogHelp)

namespace {

constexpr int kBoxes[3] = {17230, 17231, 17232};
constexpr int kAscending[3] = {17233, 17234, 17235};
constexpr int kDescending[3] = {17236, 17237, 17238};

}  // namespace

BEGIN_MESSAGE_MAP(CDBSortDlg, CDialogHelp)
    ON_CONTROL(CBN_SELCHANGE, 17230, OnKey1Changed)
    ON_CONTROL(CBN_SELCHANGE, 17231, OnKey2Changed)
    ON_CONTROL(CBN_SELCHANGE, 17232, OnKey3Changed)
END_MESSAGE_MAP()

CDBSortDlg::CDBSortDlg(CDBDoc* doc, CVSFlexGrid* grid, QWidget* parent)
    : CDialogHelp(kTemplate, parent), m_doc(doc), m_grid(grid)
{
}

void CDBSortDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    // Each direction is the index of the checked radio in its group, which begins at the ascending
    // button: 0 or 1.
    for (int k = 0; k < 3; ++k)
        DDX_Radio(pDX, kAscending[k], m_directions[k]);
}

BOOL CDBSortDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    for (int k = 0; k < 3; ++k) {
        m_boxes[k] = qobject_cast<QComboBox*>(GetDlgItem(kBoxes[k]));
        if (m_boxes[k])
            m_boxes[k]->addItem(LxResourceStrings::LoadString(CnStr::None));
    }
    CDBCtl* ctl = m_doc ? m_doc->GetCtl() : nullptr;
    if (ctl && m_grid) {
        // Not the mark and row-number columns, nor the last three.
        for (int col = 2; col <= m_grid->GetCols() - 4; ++col) {
            const QString name = ctl->GetFieldName(m_grid->GetColData(col));
            const int type = ctl->GetFieldTypeByName(name);
            // A refused field is left out of the names and the boxes alike, so their indexes stay
            // in step.
            if (!AcceptsFieldType(0x40AFF, type) && !AcceptsFieldType(0x402FF, type))
                continue;
            for (int k = 0; k < 3; ++k) {
                m_names[k] << name;
                if (!m_boxes[k])
                    continue;
                m_boxes[k]->addItem(name);
                if (name == m_doc->m_sortKeys[k])
                    m_boxes[k]->setCurrentIndex(m_boxes[k]->count() - 1);
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        UpdateControls(k);
        // The document keeps 1 for descending, -1 for ascending and 0 for no key; only a positive
        // value moves the radio off ascending.
        if (m_doc && m_doc->m_sortDirections[k] > 0)
            m_directions[k] = 1;
    }
    UpdateData(FALSE);
    return TRUE;
}

void CDBSortDlg::UpdateControls(int key)
{
    if (key < 0 || key > 2)
        return;
    const int selection = m_boxes[key] ? m_boxes[key]->currentIndex() : -1;
    if (QWidget* ascending = GetDlgItem(kAscending[key]))
        ascending->setEnabled(selection > 0);
    if (QWidget* descending = GetDlgItem(kDescending[key]))
        descending->setEnabled(selection > 0 && m_doc && m_doc->IsJetRecent());
    bool any = false;
    for (QComboBox* box : m_boxes)
        any = any || (box && box->currentIndex() > 0);
    EnableOkButton(this, any);
}

void CDBSortDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_doc) {
        for (int k = 0; k < 3; ++k) {
            const int selection = m_boxes[k] ? m_boxes[k]->currentIndex() : 0;
            // Box entry 0 means no key, so entry 3 is m_names[k][2]. A key without a field is
            // cleared, and any direction left over from an earlier sort goes with it.
            if (selection <= 0 || selection > m_names[k].size()) {
                m_doc->m_sortKeys[k].clear();
                m_doc->m_sortDirections[k] = 0;
            } else {
                m_doc->m_sortKeys[k] = m_names[k][selection - 1];
                m_doc->m_sortDirections[k] = m_directions[k] == 1 ? 1 : -1;
            }
        }
    }
    EndDialog(IDOK);
}
