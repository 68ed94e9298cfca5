#include "table/CableCellList.h"

#include "layout/LxObj.h"
#include "table/TableCell.h"
#include "table/TableObj.h"

#include <map>
#include <utility>

void CCableCellList::CopyClones(const CTableCellList& other)
{
    clear();
    reserve(other.size());
    for (const auto& cell : other)
        push_back(cell->Clone());
}

void CCableCellList::RestoreContents(const CTableCellList& cells) const
{
    // The first kept cell with a content at each address, found once: looking through the
    // kept list for every cell would cost a label the square of its cells.
    std::map<std::pair<int, int>, const CTableCell*> byAddress;
    for (const auto& kept : *this) {
        if (kept->m_pContent)
            byAddress.emplace(std::pair{kept->m_nColumn, kept->m_nRow}, kept.get());
    }
    for (const auto& cell : cells) {
        const auto found = byAddress.find({cell->m_nColumn, cell->m_nRow});
        if (found == byAddress.end())
            continue;
        LxObjPtr clone = found->second->m_pContent->Clone();
        if (cell->m_pContent)
            cell->DetachContent().reset();
        CTableObj* table = cell->m_pOwner;
        clone->m_pParent = table;
        if (table && table->m_pDocument)
            clone->SetDocument(table->m_pDocument);
        cell->m_pContent = std::move(clone);
    }
}
