/*
 * Keeps a list of pages it does not own, shows them on tabs and settles page switches in one
 * place. CreateControls builds tabs and buttons, OnInitDialog activates the start page, and then
 * the tab widget's signal leads to OnTabChanged, which asks the old page before Activate starts
 * the new one. m_nActive, an index into m_pages, names the page last activated, or is -1;
 * m_bChangingTab silences the handler during set-up and while a refused switch is undone. OK,
 * Cancel and Apply reach just the pages that have been shown.
 */
#include "platform/framework/PropertySheet.h"

#include "platform/LxControlId.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/PropertyPage.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

IMPLEMENT_DYNAMIC(CPropertySheet, CDialog)

BEGIN_MESSAGE_MAP(CPropertySheet, CDialog)
    ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(UINT nIDCaption, QWidget* pParent, UINT iSelectPage)
    : CDialog(0, pParent), m_nIDCaption(nIDCaption)
{
    m_psh.nStartPage = iSelectPage;
}

CPropertySheet::~CPropertySheet()
{
    // The pages belong to whoever added them: take them out before Qt deletes our children.
    for (CPropertyPage* page : m_pages) {
        // Without this, a page destroyed later would call RemovePage on a sheet that is gone.
        page->m_pSheet = nullptr;
        page->setParent(nullptr);
    }
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    // A page that already sits in a sheet, this one or another, is ignored, so m_pages holds no
    // duplicates.
    if (!pPage || pPage->m_pSheet)
        return;
    m_pages.push_back(pPage);
    pPage->m_pSheet = this;
    if (m_pTabs)
        AddTab(pPage);
}

// With pages A, B, C and C active at 2, removing A lowers m_nActive to 1, which still names C.
// Removing C itself sets -1, and the page the tab widget turns to is activated without C being
// asked.
void CPropertySheet::RemovePage(CPropertyPage* pPage)
{
    const int index = GetPageIndex(pPage);
    if (index < 0)
        return;
    m_pages.erase(m_pages.begin() + index);
    pPage->m_pSheet = nullptr;
    // Settled before the tab goes, since that moves the tab widget to another page.
    if (m_nActive == index)
        m_nActive = -1;
    else if (m_nActive > index)
        --m_nActive;
    if (m_pTabs) {
        const int tab = m_pTabs->indexOf(pPage);
        if (tab >= 0)
            m_pTabs->removeTab(tab);
    }
    pPage->setParent(nullptr);
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    if (nPage < 0 || nPage >= GetPageCount())
        return nullptr;
    return m_pages[size_t(nPage)];
}

int CPropertySheet::GetPageIndex(const CPropertyPage* pPage) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (pPage && m_pages[i] == pPage)
            return int(i);
    return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_nActive >= 0 ? m_nActive : int(m_psh.nStartPage));
}

int CPropertySheet::GetActiveIndex() const { return m_nActive >= 0 ? m_nActive : int(m_psh.nStartPage); }

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return FALSE;
    if (!m_pTabs) {
        m_psh.nStartPage = UINT(nPage);
        return TRUE;
    }
    m_pTabs->setCurrentIndex(m_pTabs->indexOf(GetPage(nPage)));
    // setCurrentIndex runs OnTabChanged before it returns; if the old page refused, m_nActive has
    // not moved and the answer is FALSE.
    return m_nActive == nPage;
}

void CPropertySheet::AddTab(CPropertyPage* pPage)
{
    // Pages have no layout: their template size is the least the tab must show.
    pPage->setMinimumSize(pPage->size());
    const bool quiet = m_bChangingTab;
    m_bChangingTab = true; // adding the first tab makes it current before anyone asked
    m_pTabs->addTab(pPage, pPage->GetCaption());
    m_bChangingTab = quiet;
}

// The page loop walks a copy, since RemovePage erases from m_pages.
BOOL CPropertySheet::CreateControls()
{
    if (m_pTabs)
        return TRUE;
    // Pages whose template is missing drop out.
    for (CPropertyPage* page : std::vector<CPropertyPage*>(m_pages))
        if (!page->CreateControls())
            RemovePage(page);
    if (m_pages.empty())
        return FALSE;
    // Runs before the buttons are made, so flags that the callback changes in m_psh still decide
    // which ones appear.
    if ((m_psh.dwFlags & PSH_USECALLBACK) && m_psh.pfnCallback)
        m_psh.pfnCallback(this, PSCB_PRECREATE, 0);

    QString caption;
    if (m_nIDCaption && LxResourceStrings::LoadString(m_nIDCaption, caption))
        setWindowTitle(caption);

    m_pTabs = new QTabWidget(this);
    for (CPropertyPage* page : m_pages)
        AddTab(page);
    connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });

    // The buttons take the desktop's own texts; each carries its number as dialog controls do.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // A temporary box supplies the texts; each button is taken out and given to the sheet, or it
    // would be deleted with the box.
    QDialogButtonBox texts;
    auto addButton = [&](QDialogButtonBox::StandardButton kind, int id) {
        QPushButton* button = texts.addButton(kind);
        texts.removeButton(button);
        button->setParent(this);
        LxControlId::Set(button, id);
        button->setObjectName(QString::number(id));
        button->setAutoDefault(true);
        button->setDefault(id == IDOK);
        row->addWidget(button);
        return button;
    };
    addButton(QDialogButtonBox::Ok, IDOK);
    addButton(QDialogButtonBox::Cancel, IDCANCEL);
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
        addButton(QDialogButtonBox::Apply, ID_APPLY_NOW)->setEnabled(false);
    if (m_psh.dwFlags & PSH_HASHELP)
        addButton(QDialogButtonBox::Help, IDHELP);
    ConnectControls();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return TRUE;
}

BOOL CPropertySheet::OnInitDialog()
{
    const int start = std::clamp(int(m_psh.nStartPage), 0, GetPageCount() - 1);
    m_nActive = -1;
    m_bChangingTab = true;
    m_pTabs->setCurrentIndex(start);
    m_bChangingTab = false;
    // Called directly, because setCurrentIndex sends no signal when the start tab is already
    // current and the handler ignores it otherwise.
    Activate(start);
    return CDialog::OnInitDialog();
}

void CPropertySheet::Activate(int nIndex)
{
    CPropertyPage* page = GetPage(nIndex);
    if (!page)
        return;
    m_nActive = nIndex;
    // InitPage comes first: the page's first OnSetActive skips its reload and relies on this
    // initialisation.
    page->InitPage();
    page->OnSetActive();
}

void CPropertySheet::OnTabChanged(int nIndex)
{
    CPropertyPage* leaving = GetPage(m_nActive);
    // Removing a tab before the current one moves the index, not the page.
    if (m_bChangingTab || (leaving && m_pTabs->widget(nIndex) == leaving))
        return;
    if (leaving && !leaving->OnKillActive()) {
        // The page keeps the focus until its values can be read.
        m_bChangingTab = true;
        m_pTabs->setCurrentIndex(m_pTabs->indexOf(leaving));
        m_bChangingTab = false;
        return;
    }
    // After the last tab is removed nIndex is -1: the widget is null, GetPageIndex gives -1 and
    // Activate does nothing.
    Activate(GetPageIndex(static_cast<CPropertyPage*>(m_pTabs->widget(nIndex))));
}

std::vector<CPropertyPage*> CPropertySheet::CreatedPages() const
{
    std::vector<CPropertyPage*> pages;
    for (CPropertyPage* page : m_pages)
        if (page->m_bInitialised)
            pages.push_back(page);
    return pages;
}

// Only the visible page is asked, since pages shown earlier were asked when they were left; a
// refusal keeps the sheet open.
void CPropertySheet::OnOK()
{
    CPropertyPage* active = GetPage(m_nActive);
    if (active && !active->OnKillActive())
        return;
    for (CPropertyPage* page : CreatedPages())
        page->OnOK();
    EndDialog(IDOK);
}

void CPropertySheet::OnCancel()
{
    for (CPropertyPage* page : CreatedPages())
        page->OnCancel();
    EndDialog(IDCANCEL);
}

void CPropertySheet::OnApplyNow()
{
    CPropertyPage* active = GetPage(m_nActive);
    if (active && !active->OnKillActive())
        return;
    bool applied = true;
    // OnApply stands left of && so that a failed page does not keep the later ones from applying.
    for (CPropertyPage* page : CreatedPages())
        applied = page->OnApply() && applied;
    if (applied)
        OnPageModified();
}

void CPropertySheet::OnPageModified()
{
    QWidget* apply = GetDlgItem(ID_APPLY_NOW);
    if (!apply)
        return;
    // One changed page is enough, so a page that clears its own flag does not disable Apply while
    // another is still modified.
    const bool modified = std::any_of(m_pages.begin(), m_pages.end(), [](const CPropertyPage* p) { return p->IsModified(); });
    apply->setEnabled(modified);
}
