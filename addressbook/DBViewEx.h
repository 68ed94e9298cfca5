// The contact grid: the database grid view over the open address book, with the marks kept
// per book, the contact commands and the contact form it owns.
#pragma once

#include "database/DBView.h"

class CDBInputDlg;

class CDBViewEx : public CDBView {
    DECLARE_DYNCREATE(CDBViewEx)

    // ---- Import, export, backup and restore (DBViewExImport.cpp) ----------------------------
public:
    // 40400: a CSV file through the delimiter and field-mapping dialogs.
    void OnImportCsv();
    // 40401: a vCard or Outlook data file through the field-mapping dialog.
    void OnImportOutlook();
    // 40402: the rows selected as whole rows (all rows when none is), Title to Image.
    void OnExportCsv();
    void OnUpdateExportCsv(CCmdUI* pCmdUI);
    // 40203 and 40204.
    void OnBackupContacts();
    void OnRestoreContacts();

private:
    // Runs an import (a call taking the address-book document) with the form link off and
    // the wait cursor, then brings the grid, the marks and the contact form up to date with
    // row 1 current.
    template <class Import>
    void RunImport(const Import& import);
    // ---- end of import, export, backup and restore -----------------------------------------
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
