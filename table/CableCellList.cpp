#include "table/CableCellList.h"

#include "layout/LxObj.h"
#include "table/TableCell.h"
#include "table/TableObj.h"

void CCableCellList::CopyClones(const CTableCellList& other)
{
    clear();
    reserve(other.size());
    for (const auto& cell : other)
        push_back(cell->Clone());
}

void CCableCellList::RestoreContents(const CTableCellList& cells) const
{
    for (const auto& cell : cells) {
        for (const auto& kept : *this) {
            if (kept->m_nColumn != cell->m_nColumn || kept->m_nRow != cell->m_nRow || !kept->m_pContent)
                continue;
            LxObjPtr clone = kept->m_pContent->Clone();
            if (cell->m_pContent)
                cell->DetachContent().reset();
            CTableObj* table = cell->m_pOwner;
            clone->m_pParent = table;
            if (table && table->m_pDocument)
                clone->SetDocument(table->m_pDocument);
            cell->m_pContent = std::move(clone);
            break;
        }
    }
}
