// The record form of a database document: the current row as one label and one editor (a
// check box for a yes/no field) per data column of the document's grid. It reloads after
// every move of the recordset and writes its pending edits before one; the document calls
// it through FindFormView. Nothing in the program opens it yet.
#pragma once

#include "platform/framework/FormView.h"

#include <QString>

#include <memory>
#include <vector>

class CCmdUI;
class CDBDoc;
class CEditForm;
class CVSFlexGrid;
class QCheckBox;
class QLabel;
class QMenu;

class CDBFormView : public CFormView {
    DECLARE_DYNCREATE(CDBFormView)
public:
    static constexpr UINT kTemplate = 17102;

    explicit CDBFormView(QWidget* parent = nullptr);
    ~CDBFormView() override;

    // The first record form among the document's views; null when none.
    static CDBFormView* FindFormView(CDBDoc* doc);

    // The grid whose data columns are the form's fields; the form's controls are made for
    // them (one label and one editor or check box per column, in column order).
    void SetGrid(CVSFlexGrid* grid);
    CVSFlexGrid* GetGrid() const { return m_pGrid; }

    // Shows the current row; FALSE when nothing was shown.
    BOOL LoadRecord();
    // Writes every changed editor and check box to the column it was read from.
    void CommitEdits();
    BOOL DestroyFieldControls();

    // Enter or Tab on a field (remember FALSE): the next field, or with Shift the one
    // before; past either end the recordset moves a row when it can. remember TRUE only
    // notes the field that has the focus.
    void OnMoveField(BOOL remember, int field, BOOL shift = FALSE);
    // Alt and a letter: the field of the letter (A the first).
    void OnJumpToField(int field, QChar letter);
    // Writes one editor's text or one check box's state.
    void OnCommitField(int field);
    void OnCommitCheck(int field);

    int FieldCount() const { return int(m_arrLabel.size()); }
    CEditForm* GetEditor(int field) const { return m_arrEdit[size_t(field)]; }
    QCheckBox* GetCheckBox(int field) const { return m_arrCheck[size_t(field)]; }
    // The grid column a field was last read from.
    int GetFieldColumn(int field) const { return m_columns[size_t(field)]; }

    int m_nFocusField = 0;

    // Copy from the focused field's editor when it has a selection.
    void OnCopy();
    void OnUpdateCopy(CCmdUI* pCmdUI);
    // The find dialog of the document's grid view.
    void OnFind();
    // "Show in contacts" (33106) goes to the frame.
    void OnShowInContacts();
    void OnUpdateShowInContacts(CCmdUI* pCmdUI);
    void OnUpdateAlways(CCmdUI* pCmdUI);
    // The grid's shortcut menu without Cut and Paste, its commands going to the main window
    // (or the frame, or the view itself, without one); the caller runs it.
    std::unique_ptr<QMenu> CreateContextMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CDBDoc* GetDBDocument() const;
    void CreateFieldControls();
    void FocusField(int field);
    // Scrolls the form as little as shows the whole control.
    void ScrollIntoView(QWidget* control);
    // The recordset's field of the grid column, -1 when there is no such column.
    int ColumnField(int col) const;

    CVSFlexGrid* m_pGrid = nullptr;  // not owned
    std::vector<QLabel*> m_arrLabel;
    std::vector<CEditForm*> m_arrEdit;
    std::vector<QCheckBox*> m_arrCheck;
    std::vector<int> m_columns;
    std::vector<QString> m_loadedTexts;

    DECLARE_MESSAGE_MAP()
};
