// The contact form: a modeless dialog showing the grid's current contact, field by field.
// The grid view owns it and calls it around every operation that moves or changes rows.
#pragma once

#include "platform/db/LxVariant.h"
#include "platform/framework/Dialog.h"

class CDBViewEx;

class CDBInputDlg : public CDialog {
    DECLARE_DYNAMIC(CDBInputDlg)
public:
    static constexpr UINT IDD = 481;

    explicit CDBInputDlg(CDBViewEx* owner, QWidget* parent = nullptr);
    ~CDBInputDlg() override;

    // Loads and shows (or hides) the form; the previous visibility.
    virtual BOOL ShowContact(int showCommand);
    // Writes the edited fields into the row the form was loaded from.
    void SaveContact();
    // Fills the fields from the current row and keeps its bookmark.
    void LoadContact();
    // Toolbar button states and caption.
    void UpdateNavigation();

    // 1 while the form shows a contact just created by New Contact.
    int m_nMode = 0;
    // The row the form shows; empty when it had none.
    LxVariant m_varBookmark;

protected:
    CDBViewEx* m_pOwner = nullptr;
};
