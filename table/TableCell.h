// One cell of a table: its grid address (1-based), how many columns and rows it covers, its
// own pattern fill, and at most one layout object shown in it, which the cell owns.
#pragma once

#include "layout/LxObj.h"
#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"
#include "platform/Object.h"
#include "table/TableCellList.h"

#include <cstdint>
#include <memory>

class CArchive;
class CLayoutPackage;
class CTableObj;

class CTableCell : public CObject {
    DECLARE_SERIAL(CTableCell)
public:
    CTableCell();
    ~CTableCell() override;
    CTableCell(const CTableCell&) = delete;
    CTableCell& operator=(const CTableCell&) = delete;

    void Serialize(CArchive& ar) override;
    virtual std::unique_ptr<CTableCell> Clone() const;
    // Writing appends a cell element to `element` (the cells element); reading fills the
    // cell from `element` itself.
    virtual void XmlSerialize(CLayoutPackage* package, LxXmlElement element, bool storing);
    // The address and spans of a stored cell element, as reading it takes them.
    static CTableCellList::Place ReadXmlPlace(LxXmlElement element);

    void CopyFrom(const CTableCell& other);
    // Puts an object into the cell; an occupied cell gathers both in a group, the new object
    // just below the old one. Answers 1.
    int SetContent(LxObjPtr obj);
    // Gives the content up to the caller: its parent and the cell's content become none.
    LxObjPtr DetachContent();
    // Moves the content to its corner of the cell's inner rectangle (centred for non-texts).
    void AlignContent();
    // The same in the cell's content rectangle (its owner's GetCellRect(cell, 0)), already known.
    void AlignContent(const RECT& cellRect);
    // A new text object in an empty cell, fitted and placed; none for an occupied cell. The
    // cell owns it; the answer only points at it.
    static CLxObj* CreateTextContent(CTableCell* cell);

    int32_t m_nColumn = 0;
    int32_t m_nRow = 0;
    int32_t m_nColumnSpan = 1;
    int32_t m_nRowSpan = 1;
    LOGBRUSH m_brush{BS_NULL, 0, 0};
    COLORREF m_clrBack = 0xFFFFFF;
    CTableObj* m_pOwner = nullptr;  // not owned
    LxObjPtr m_pContent;
};
