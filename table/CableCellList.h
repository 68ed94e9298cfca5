// Cells of a cable label kept aside while its cell list is rebuilt.
#pragma once

#include "table/TableCellList.h"

class CCableCellList : public CTableCellList {
public:
    // Empties the list and appends a clone of every cell of `other`.
    void CopyClones(const CTableCellList& other);
    // Gives each cell of `cells` a clone of the content of this list's cell at the same
    // address, when that one has a content; the cell's old content is deleted.
    void RestoreContents(const CTableCellList& cells) const;
};
