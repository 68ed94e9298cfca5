/*
 * Runs a dialog as one tab of a sheet: it initialises on its first showing, moves values between
 * controls and members on later switches, and reports changes so that the sheet can enable Apply.
 */
#include "platform/framework/PropertyPage.h"

#include "platform/LxResourceStrings.h"
#include "platform/framework/PropertySheet.h"


IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CDialog(nIDTemplate), m_nIDCaption(nIDCaption)
{
    setWindowFlags(Qt::Widget);
}

CPropertyPage::~CPropertyPage()
{
    if (m_pSheet)
        m_pSheet->RemovePage(this);
}

QString CPropertyPage::GetCaption() const
{
    QString caption;
    if (m_nIDCaption && LxResourceStrings::LoadString(m_nIDCaption, caption))
        return caption;
    return GetTemplate().title;
}

void CPropertyPage::InitPage()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    OnInitDialog();
}

BOOL CPropertyPage::OnSetActive()
{
    // The first showing comes right after InitPage has run OnInitDialog, so only a return to the
    // page reloads the controls.
    if (m_bFirstSetActive)
        m_bFirstSetActive = false;
    else
        UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

// Clears the flag without telling the sheet, whose OnApplyNow refreshes the Apply button after its
// pages have applied.
void CPropertyPage::OnOK() { m_bModified = FALSE; }

void CPropertyPage::OnCancel() {}

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::SetModified(BOOL bChanged)
{
    m_bModified = bChanged;
    if (CPropertySheet* sheet = GetSheet())
        sheet->OnPageModified();
}
