// The contact grid: the database grid view over the open address book, with the marks kept
// per book, the contact commands and the contact form it owns.
#pragma once

#include "addressbook/DBInputDlg.h"
#include "database/DBView.h"
#include "resources/CnCommandIds.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <unordered_set>
#include <vector>

class CDBDocEx;
class CDBFrame;
class QMenu;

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
    // Runs an import of the file (a call taking the address-book document) with the form
    // link off, the wait cursor and the progress window of a long import, then brings the
    // grid, the marks and the contact form up to date with row 1 current.
    template <class Import>
    void RunImport(const QString& path, const Import& import);
    // ---- end of import, export, backup and restore -----------------------------------------
public:
    static constexpr int kBooks = 5;
    static constexpr int kMaxShowFields = 256;

    explicit CDBViewEx(QWidget* parent = nullptr);
    // Writes "Database"/"ViewField"; the contact form goes with the view.
    ~CDBViewEx() override;

    CDBDocEx* GetContactDocument() const;

    // The contact form's new-contact and delete buttons.
    void NewContact();
    void DeleteCurrentContact();

    // Null until the form is first opened.
    CDBInputDlg* GetInputDlg() const { return m_pInputDlg; }

    // ---- Overrides of the grid view ---------------------------------------------------------
    void OnInitialUpdate() override;
    void RestoreColumnWidths() override;
    void SortDescending() override;
    void SortAscending() override;
    void CancelFilter() override;
    void FilterDialog() override;
    void AddNewRecord() override;
    void DeleteRecord() override;
    // Many rows deleted at once show the progress window of a long import while they go.
    BOOL DeleteSelectedRows(BOOL rangeOnly) override;
    void SortDialog() override;
    void FormatColumns() override;
    // Shortcut menu 204 with the book shown checked.
    std::unique_ptr<QMenu> CreateContextMenu() override;

    // ---- Marks by INDEX value, one set per book ---------------------------------------------
    // The marks of the rows shown go into the book's set (a contact not shown keeps its entry).
    void SaveBookMarks(UINT book);
    // The rows shown are marked exactly when the book's set holds their INDEX value.
    void RestoreBookMarks(UINT book);
    // The marked INDEX values of a book command (tests).
    const std::unordered_set<int32_t>& GetBookMarks(UINT book) const;
    // The book command of the document's table; CnCmd::FirstBook + the number of books when the
    // table is none of them.
    UINT GetDocumentBook() const;

    // Opens (mode 1 new contact, 0 edit) the contact form on the grid's current row; FALSE
    // when its window cannot be made.
    BOOL ShowContactForm(int mode);
    // The default "ViewField": one "0" or "1" per contact column number.
    static QString BuildDefaultViewField();

    void OnDeleteKey();
    void OnUpdateDeleteKey(CCmdUI* pCmdUI);
    void OnInvertSelection();
    void OnUpdateInvertSelection(CCmdUI* pCmdUI);
    // A double click: on a contact's row number it opens the form.
    void OnGridDblClick() override;
    // The book commands and the index tabs.
    void OnBookCommand(UINT id);
    void OnIndexTab(UINT id);
    void OnSelectDisplayedFields();

    // Shown flag of contact column k (nonzero shown).
    int m_arrShowField[kMaxShowFields] = {};
    UINT m_nBookCmd = CnCmd::FirstBook;

protected:
    // Null until the form is first opened; the form dies with the view.
    QPointer<CDBInputDlg> m_pInputDlg;

private:
    // Runs a multi-row operation of the base with the book's marks, the form and the
    // form-link flag kept; with keepColumns the column widths and current column as well.
    template <class Operation>
    void WithBookMarks(bool keepColumns, const Operation& operation);
    // The form writes its edits; the form-link flag is cleared until Resume.
    int SuspendForm();
    void ResumeForm(int formLink);
    bool HasFormWindow() const;
    CDBFrame* GetContactFrame() const;
    // Shows the column of sort key 1 and makes it current (with onlyWhenHidden: only a
    // column that was hidden).
    void ShowSortColumn(bool onlyWhenHidden);
    // Checks the book in the main window's menu (with uncheckOthers, only it) and selects
    // it in the book selector.
    void ShowBookChoice(UINT id, bool uncheckOthers);
    // Tells the main window that the book's rows changed as a whole (a book switch, a
    // restore): every view then shows its current contact.
    void PostDataChanged();
    // Looks for the contact with these first and last names from the first row.
    void FindPerson(const QString& firstColumn, const QString& first, const QString& lastColumn,
                    const QString& last);
    std::unordered_set<int32_t>* BookMarks(UINT book);
    // The book's set, with the INDEX values of the rows shown in values; null when there is
    // nothing to save or restore.
    std::unordered_set<int32_t>* BookRows(UINT book, std::vector<int32_t>& values);

    // The record navigation in whole-row selection; the base's update says when it applies.
    void OnContactNav(UINT id);
    void OnContactForm() { ShowContactForm(0); }
    void OnNewContact();
    void OnDeleteContact() { DeleteRecord(); }
    void OnUpdateMoreThanOne(CCmdUI* pCmdUI);
    void OnUpdateContactRows(CCmdUI* pCmdUI) { OnUpdateHasRecords(pCmdUI); }
    void OnUpdateContactNew(CCmdUI* pCmdUI) { OnUpdateNewRecord(pCmdUI); }
    void OnUpdateAlwaysOn(CCmdUI* pCmdUI);

    std::unordered_set<int32_t> m_aBookMarks[kBooks];

    DECLARE_MESSAGE_MAP()
};
