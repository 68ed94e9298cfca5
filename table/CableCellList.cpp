#include "table/CableCellList.h"

#include "layout/LxObj.h"
#include "table/TableCell.h"
#include "table/TableObj.h"

#include <memory>

CCableCellList::~CCableCellList()
{
    RemoveAll();
}

void CCableCellList::RemoveAll()
{
    for (CTableCell* cell : *this)
        std::unique_ptr<CTableCell>{cell}.reset();
    clear();
}

void CCableCellList::CopyClones(const CTableCellList& other)
{
    RemoveAll();
    reserve(other.size());
    for (const CTableCell* cell : other)
        push_back(cell->Clone());
}

void CCableCellList::RestoreContents(const CTableCellList& cells) const
{
    for (CTableCell* cell : cells) {
        for (const CTableCell* kept : *this) {
            if (kept->m_nColumn != cell->m_nColumn || kept->m_nRow != cell->m_nRow || !kept->m_pContent)
                continue;
            LxObjPtr clone = kept->m_pContent->Clone();
            if (cell->m_pContent)
                cell->DetachContent()->Delete();
            CTableObj* table = cell->m_pOwner;
            clone->m_pParent = table;
            if (table && table->m_pDocument)
                clone->SetDocument(table->m_pDocument);
            cell->m_pContent = clone.release();
            break;
        }
    }
}
