/*
 * Adds help set-up to a page's initialisation and records in a CLxPropertySheet which page was
 * activated last.
 */
#include "platform/framework/PropertyPageHelp.h"

#include "platform/framework/LxPropertySheet.h"

IMPLEMENT_DYNAMIC(CPropertyPageHelp, CPropertyPage)

CPropertyPageHelp::CPropertyPageHelp(UINT nIDTemplate, UINT nIDCaption)
    : CPropertyPage(nIDTemplate, nIDCaption), m_pHelpFilter(new LxDialogHelpFilter(this))
{
}

BOOL CPropertyPageHelp::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The two switches and the id table are read here, so they must be set before the page is
    // first shown.
    m_pHelpFilter->InitDialog(m_bToolTips, m_bNoHelpTable, m_helpIds);
    return TRUE;
}

BOOL CPropertyPageHelp::OnSetActive()
{
    const BOOL active = CPropertyPage::OnSetActive();
    if (active)
        if (auto* sheet = dynamic_cast<CLxPropertySheet*>(GetSheet()))
            sheet->m_nLastActivePage = sheet->GetPageIndex(this);
    return active;
}
