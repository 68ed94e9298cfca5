// The document of the program's single document template: the layout that the layout view
// shows and prints with the current contact's values. Its merge link is the address book's;
// it never asks to save and chooses its background themes by the printer's model.
#pragma once

#include "layout/LxDoc.h"

class CDBMergeEx;

class CCnDoc : public CLxDoc {
    DECLARE_DYNCREATE(CCnDoc)
    DECLARE_MESSAGE_MAP()
public:
    // The base document, then its address-book merge link.
    CCnDoc();
    ~CCnDoc() override;

    // The layout is never offered for saving: TRUE at once.
    BOOL SaveModified() override;
    // Makes the address-book merge link and keeps it as the document's own; null when it
    // cannot be made.
    LxMergeLink* CreateDBMerge() override;
    CDBMergeEx* GetAddressBookMerge() const;

    // 3 for tapes (media 0 and 4) on printers whose model code starts with '4', or with '0'
    // and one of 'O' to 'S'; 4 for everything else.
    int GetThemeSet() const;
    // Commands 34100-34199: 34100 no theme, then the themes of the set; the view then shows
    // the label's top left.
    void OnBackgroundTheme(UINT command) override;
    // The themes of the set on the menu, without "(None)".
    void OnUpdateBackgroundTheme(CCmdUI* pCmdUI) override;
    // A theme that is not the sheet's moves the layout tree to the first layout of the style
    // found for the sheet with that theme, then becomes the sheet's theme.
    void ApplyTheme(int id);
    // The theme of the set that belongs to the sheet's theme value.
    void ApplySheetTheme(int value);
    // The page has another printer now, or its printer is known better: the layout tree lists
    // the layouts of that printer's media again with the last layout selected, the printer is
    // asked what it holds, and the views are drawn anew. Without `applyLastLayout` the tree
    // selects the layout the page already holds without applying it, so that the page keeps
    // what the user did to it (a printer that answered late).
    void FollowPrinterChange(bool applyLastLayout = true);
    // Nothing applied or changed on the page since the start: unmodified, nothing to undo.
    bool IsUntouched() const;

private:
    void OnIgnoredUndo() {}
    // Select Layout: the layout style dialog, then the tree selects (and applies) the choice.
    void OnSelectLayout();
    // User Information: the return-address dialog, then the user-information objects anew.
    void OnUserInformation();
    // Page set-up: only a change of printer is applied (the sheet, the theme default, the
    // printer list, the tree's selection, media detection, the views).
    BOOL OnPageSetup(UINT nID) override;
};
