// The base of the program's property pages: tooltips, status texts and the help-id table as
// CDialogHelp has them, and the sheet remembers which page was shown last.
#pragma once

#include "platform/framework/LxDialogHelpFilter.h"
#include "platform/framework/PropertyPage.h"

#include <vector>

class CPropertyPageHelp : public CPropertyPage {
    DECLARE_DYNAMIC(CPropertyPageHelp)
public:
    explicit CPropertyPageHelp(UINT nIDTemplate, UINT nIDCaption = 0);

    BOOL OnInitDialog() override;
    // The page's own activation; a page shown in a CLxPropertySheet becomes its last page.
    BOOL OnSetActive() override;

    BOOL m_bToolTips = FALSE;
    BOOL m_bNoHelpTable = FALSE;
    std::vector<DWORD> m_helpIds;

protected:
    LxDialogHelpFilter* m_pHelpFilter;
};
