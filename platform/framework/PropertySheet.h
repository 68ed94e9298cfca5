// Pages on tabs above a row of buttons: OK and Cancel always, Apply unless PSH_NOAPPLYNOW,
// Help with PSH_HASHELP. OK asks the visible page to let go and then every page built so far
// to take its values; Cancel tells every such page; Apply does what OK does without ending.
#pragma once

#include "platform/framework/Dialog.h"

#include <vector>

class CPropertyPage;
class CPropertySheet;
class QTabWidget;

// Sheet flags.
constexpr DWORD PSH_NOAPPLYNOW = 0x0080, PSH_USECALLBACK = 0x0100, PSH_HASHELP = 0x0200;
// The sheet callback's moment: before the sheet's window is built.
constexpr UINT PSCB_PRECREATE = 2;
// Button numbers.
constexpr int IDHELP = 9, ID_APPLY_NOW = 0x3021;

using PFNPROPSHEETCALLBACK = int (*)(CPropertySheet* sheet, UINT message, LPARAM lParam);

struct PROPSHEETHEADER {
    DWORD dwFlags = 0;
    UINT nStartPage = 0;
    PFNPROPSHEETCALLBACK pfnCallback = nullptr; // called with PSH_USECALLBACK
};

class CPropertySheet : public CDialog {
    DECLARE_DYNAMIC(CPropertySheet)
    DECLARE_MESSAGE_MAP()
public:
    // The caption is string nIDCaption.
    explicit CPropertySheet(UINT nIDCaption = 0, QWidget* pParent = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    // The sheet does not own its pages; a page deleted first leaves the sheet.
    void AddPage(CPropertyPage* pPage);
    void RemovePage(CPropertyPage* pPage);
    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(const CPropertyPage* pPage) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // FALSE when there is no such page or the visible one refuses to go.
    BOOL SetActivePage(int nPage);
    QTabWidget* GetTabControl() const { return m_pTabs; }

    // Shows the start page (m_psh.nStartPage).
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnApplyNow();

    PROPSHEETHEADER m_psh;

protected:
    // Builds the tabs with every page whose template loads, and the buttons the flags ask
    // for; FALSE (DoModal answers -1) when no page loads.
    BOOL CreateControls() override;

private:
    void AddTab(CPropertyPage* pPage);
    void Activate(int nIndex);
    void OnTabChanged(int nIndex);
    void OnPageModified();
    // Pages whose controls exist, in order.
    std::vector<CPropertyPage*> CreatedPages() const;

    friend class CPropertyPage;

    UINT m_nIDCaption = 0;
    std::vector<CPropertyPage*> m_pages;
    QTabWidget* m_pTabs = nullptr;
    int m_nActive = -1;
    bool m_bChangingTab = false;
};
