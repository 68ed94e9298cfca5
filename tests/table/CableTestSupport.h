// Shared pieces of the cable-label tests: labels of a kind over a frame, set up as a reader
// leaves them, and texts for their cells.
#pragma once

#include "TableTestSupport.h"
#include "table/CableObj.h"
#include "text/TextObj.h"

#include <functional>
#include <memory>

using CablePtr = std::unique_ptr<CCableObj, LxObjDelete>;

// A label of the kind over the frame at the angle, its record set up by `setup`, then given
// its kind and an evenly split grid as reading one does. `T` is the class or one derived from it.
template <class T = CCableObj>
std::unique_ptr<T, LxObjDelete> MakeCable(int kind, const RECT& frame, int angle = 0,
                                          const std::function<void(CCableObj&)>& setup = {})
{
    auto cable = MakeLxObj<T>(frame);
    cable->m_nAngle = angle;
    cable->CableType = kind;
    if (setup)
        setup(*cable);
    cable->InitKindFrames(frame);
    cable->GetRecord(kind)->Frame = frame;
    cable->ApplyKind(kind);
    cable->InitGrid(0, 0, 0);
    cable->RebuildCells();
    cable->Relayout(0);
    if (cable->m_rect != frame)
        cable->SetRect(frame);
    return cable;
}

inline CTextObj* CableText(const QString& chars)
{
    auto* text = new CTextObj(RECT(0, 0, 300, 200));
    text->SetText(chars, 0);
    return text;
}

inline QString CableTextIn(const CTableObj& table, int column, int row)
{
    QString out;
    if (const CTableCell* cell = table.GetCellAt(column, row); cell && cell->m_pContent)
        cell->m_pContent->GetText(out);
    return out;
}
