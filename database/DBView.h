// The grid view of a database document: one row per record under a header row, each record
// row with a mark check box. Only the calls the document and the merge link make on it are
// declared here; the grid itself implements them.
#pragma once

#include "platform/framework/View.h"

#include <QString>

#include <cstdint>
#include <vector>

class CDBView : public CView {
public:
    using CView::CView;

    // Grid row r + 1 shows record row r (row 0 is the header).
    virtual BOOL IsRowMarked(int gridRow) = 0;
    // The grid's row count, header row included.
    virtual int GetRows() = 0;
    // Reads the rows again from the document's recordset.
    virtual void Reload() = 0;
    // Columns 1 to n - 1 take the widths in order; column 0 keeps its own.
    virtual BOOL ApplyColumnWidths(const std::vector<int32_t>& widths) = 0;
    virtual BOOL GetColumnWidths(std::vector<int32_t>& widths) = 0;
    // Makes the column with that header current; FALSE when there is none.
    virtual BOOL SelectColumnByTitle(const QString& title) = 0;
};
