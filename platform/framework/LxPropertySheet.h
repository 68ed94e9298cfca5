// The base of the program's property sheets: never a Help or Apply button, mirrored when the
// main window is, and the page shown last is remembered.
#pragma once

#include "platform/framework/PropertySheet.h"

class CLxPropertySheet : public CPropertySheet {
    DECLARE_DYNAMIC(CLxPropertySheet)
public:
    explicit CLxPropertySheet(UINT nIDCaption = 0, QWidget* pParent = nullptr, UINT iSelectPage = 0);

    // Takes the help flags off the sheet and its pages and the Apply button away, then runs
    // the sheet.
    intptr_t DoModal() override;
    // A right-to-left page mirrors the tabs and the sheet.
    BOOL OnInitDialog() override;

    // The index of the page last shown.
    int m_nLastActivePage = 0;

private:
    static int PreCreate(CPropertySheet* sheet, UINT message, LPARAM lParam);
};
