// In-place editing of the database grid's cells. The delegate refuses what may not be
// edited (a record deleted meanwhile, hidden columns, the mark and row-number columns,
// fields that cannot be written), keeps the editor open while a required field is empty
// (17705), and writes every change through the document's connection, so that the
// document hears of it. A read-only connection edits nothing.
#pragma once

#include "platform/LxTypes.h"

#include <QStyledItemDelegate>

#include <functional>

class CDBDoc;
class CVSFlexGrid;

class CDBGridEditDelegate : public QStyledItemDelegate {
public:
    CDBGridEditDelegate(CDBDoc* doc, CVSFlexGrid* grid);

    // Makes the grid's field cells editable (typing, F2 or a double click starts an edit)
    // unless the connection is read-only. Run after each binding.
    void Install();
    BOOL IsEditing() const { return m_editing; }

    // TRUE refuses an edit of the cell; a deleted record's row is read again.
    BOOL BeforeEdit(int row, int col) const;
    // FALSE, after 17705, when a required field that is no yes/no field would be empty.
    BOOL ValidateEdit(int row, int col, const QString& text) const;
    // A data error of the grid: 17630 for a value of the wrong form (130), else 61473.
    static void ReportGridError(int error, QWidget* parent);

    // The view paints the edited cell in its normal colours (row, column).
    std::function<void(int, int)> onStartEdit;
    std::function<void(int, int)> onAfterEdit;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CDBDoc* m_doc;
    CVSFlexGrid* m_grid;
    mutable BOOL m_editing = FALSE;
    mutable bool m_validating = false;
};
