// The searches of the database grid over its document's recordset: the find dialog's steps
// and its collecting of every matching row, and Find Next (F3) and Find Previous
// (Shift+F3) with the settings the dialog left. The grid view keeps one and binds it to its
// document and grid; binding the grid empties the search text (OnBind).
#pragma once

#include "platform/LxTypes.h"
#include "platform/db/LxVariant.h"

#include <QString>

#include <cstdint>
#include <vector>

class CDBCtl;
class CDBDoc;
class CDBSearchDlg;
class CVSFlexGrid;
class QWidget;

class CDBGridFind {
public:
    CDBGridFind(CDBDoc* doc, CVSFlexGrid* grid) : m_doc(doc), m_grid(grid) {}

    // Every character is a digit of the user's locale, one of its separators or its minus
    // sign, or the text is part of its currency symbol or AM/PM marks, or the text reads as
    // a number, an amount or a date there. Full-width forms count as their half-width ones.
    static BOOL IsNumericText(const QString& text);
    // A field of the list has a number, currency or date type.
    static BOOL HasNumericField(CDBCtl* ctl, const std::vector<int32_t>& fields);

    // One step of the open find dialog, or (collect) every matching row into foundRows.
    BOOL FindInGrid(BOOL fromStart, BOOL collect);
    // Selects the collected rows as whole rows, marking them when asked.
    void SelectFoundRows(BOOL mark);
    // The next or previous match of findText; 17634 when there is none.
    BOOL FindNext(QWidget* parent = nullptr);
    BOOL FindPrevious(QWidget* parent = nullptr);
    // Makes the first data column showing the field current.
    void SelectFieldColumn(int fieldIndex);
    void OnBind() { findText.clear(); }

    CDBDoc* GetDocument() const { return m_doc; }
    CVSFlexGrid* GetGrid() const { return m_grid; }

    BOOL findSelectedOnly = FALSE;
    BOOL findEntireFields = FALSE;
    BOOL findMatchCase = FALSE;
    BOOL findOption = FALSE;
    BOOL findMarkFound = FALSE;
    QString findText;
    std::vector<int> foundRows;
    LxVariant searchPosition;
    CDBSearchDlg* findDialog = nullptr;  // while the dialog runs

private:
    // The searched fields of the columns first to last (in that order, either way round)
    // and where the current column stands among them.
    void SearchedFields(int first, int last, std::vector<int32_t>& fields, int& position) const;
    int SearchMode(const QString& text, BOOL entireFields, const std::vector<int32_t>& fields) const;
    // The recordset and the grid on the row of the bookmark, the column of the field.
    void GoTo(const LxVariant& bookmark, int fieldIndex);
    BOOL Step(bool forward, QWidget* parent);

    CDBDoc* m_doc;
    CVSFlexGrid* m_grid;
};
