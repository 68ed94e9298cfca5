#include "layout/LxObjTree.h"

#include "layout/LxObj.h"
#include "layout/LxObjList.h"
#include "layout/LxObjCells.h"
#include "layout/LxObjGroup.h"

namespace {

// Containers nest only as deep as a layout's groups and tables; a deeper tree can only come
// from a damaged file or a cycle, and is not walked further.
constexpr int kMaxDepth = 64;

void WalkList(CLxObjList& list, int code, int depth);

void WalkCells(LxObjCells& table, int code, int depth)
{
    if (depth > kMaxDepth)
        return;
    const int count = table.GetCellCount();
    for (int cell = 0; cell < count; ++cell) {
        CLxObj* obj = table.GetCellObject(cell);
        if (!obj)
            continue;
        if (auto* group = dynamic_cast<LxObjGroup*>(obj)) {
            WalkList(group->GetMemberList(), code, depth + 1);
            continue;
        }
        if (auto* inner = dynamic_cast<LxObjCells*>(obj)) {
            WalkCells(*inner, code, depth + 1);
            continue;
        }
        // The object may replace itself in the slot it is given, deleting itself.
        CLxObj* held = table.DetachCellObject(cell).release();
        CLxObj::QueryReplace(&held, code);
        if (held)
            table.SetCellObject(cell, LxObjPtr(held));
    }
}

void WalkList(CLxObjList& list, int code, int depth)
{
    if (depth > kMaxDepth)
        return;
    for (int i = 0; i < list.GetCount(); ++i) {
        CLxObj* obj = list.GetAt(i);
        if (!obj)
            continue;
        if (auto* group = dynamic_cast<LxObjGroup*>(obj)) {
            WalkList(group->GetMemberList(), code, depth + 1);
            continue;
        }
        if (auto* table = dynamic_cast<LxObjCells*>(obj)) {
            WalkCells(*table, code, depth + 1);
            continue;
        }
        CLxObj::QueryReplace(list.SlotAt(i), code);
        // An object that took itself away without leaving a replacement leaves no entry.
        if (!list.GetAt(i))
            list.RemoveAt(i--);
    }
}

}  // namespace

void QueryObjectTree(CLxObjList& list, int code)
{
    WalkList(list, code, 0);
}

void QueryCellTree(LxObjCells& table, int code)
{
    WalkCells(table, code, 0);
}
