// One page of a property sheet: a dialog template shown on a tab. The sheet builds the page
// when it is first shown and asks it before it leaves (OnKillActive) and when the sheet ends.
#pragma once

#include "platform/framework/Dialog.h"

// Page flags.
constexpr DWORD PSP_HASHELP = 0x0020;

struct PROPSHEETPAGE {
    DWORD dwFlags = 0;
};

class CPropertySheet;

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    // A page deleted before its sheet leaves the sheet.
    ~CPropertyPage() override;

    // The tab's text: string nIDCaption, else the template's title.
    QString GetCaption() const;
    // The sheet the page was added to, null when none.
    CPropertySheet* GetSheet() const { return m_pSheet; }

    // The page becomes the visible one; reloads the controls on every showing after the
    // first. TRUE lets it show.
    virtual BOOL OnSetActive();
    // The page is about to be left; FALSE (a value could not be read) keeps it.
    virtual BOOL OnKillActive();
    // The sheet ends with OK, ends with Cancel, or applies.
    void OnOK() override;
    void OnCancel() override;
    virtual BOOL OnApply();
    // Marks the page changed, which enables the sheet's Apply button.
    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return m_bModified; }

    PROPSHEETPAGE m_psp;

private:
    friend class CPropertySheet;
    // Runs OnInitDialog once, when the page is first shown.
    void InitPage();

    UINT m_nIDCaption = 0;
    CPropertySheet* m_pSheet = nullptr;
    bool m_bInitialised = false;
    bool m_bFirstSetActive = true;
    BOOL m_bModified = FALSE;
};
