// The contact grid: the database grid view over the open address book, with the marks kept
// per book, the contact commands and the contact form it owns.
#pragma once

#include "database/DBView.h"

class CDBInputDlg;

class CDBViewEx : public CDBView {
    DECLARE_DYNCREATE(CDBViewEx)
public:
    explicit CDBViewEx(QWidget* parent = nullptr);
    ~CDBViewEx() override;

    // The contact form's new-contact and delete buttons.
    void NewContact();
    void DeleteCurrentContact();

    // Null until the form is first opened.
    CDBInputDlg* GetInputDlg() const { return m_pInputDlg; }

protected:
    CDBInputDlg* m_pInputDlg = nullptr;
};
