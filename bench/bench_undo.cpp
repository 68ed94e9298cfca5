// Undo recording of a change to one member of a group: the history snapshots the whole group
// (a deep copy) for every such change, and past 32 steps drops the oldest snapshot.
#include "layout/LxObj.h"
#include "layout/LxObjList.h"
#include "layout/LxPanelList.h"
#include "layout/LxObjGroup.h"
#include "layout/undo/LxUndoSwap.h"
#include "layout/undo/UndoBuf.h"
#include "layout/undo/UndoManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class BenchGroup : public CLxObj, public LxObjGroup, public LxUndoSwap {
public:
    ~BenchGroup() override { members.DeleteAll(); }
    CLxObjList& GetMemberList() override { return members; }
    // Takes ownership of the member. Setting the parent here also makes a clone's members point to
    // the clone, not to the group they were copied from.
    void Add(CLxObj* member)
    {
        member->m_pParent = this;
        members.AddTail(member);
    }
    // Every member is cloned, so the cost grows with the group; release() hands each clone over to
    // the copy's list.
    LxObjPtr Clone() override
    {
        auto copy = MakeLxObj<BenchGroup>();
        copy->CopyFrom(*this);
        for (CLxObj* m : members)
            copy->Add(m->Clone().release());
        return copy;
    }
    // Empty is enough here: the benchmark records changes and never undoes one.
    void SwapWithUndoCopy(CLxObj*, CUndoBuf*) override {}

    CLxObjList members;
};

void BM_RecordGroupMemberChange(benchmark::State& state)
{
    const int count = int(state.range(0));
    CLxObjList page;
    auto* group = new BenchGroup;
    for (int i = 0; i < count; ++i)
        group->Add(new CLxObj(RECT(i * 10, 0, i * 10 + 100, 100)));
    page.AddTail(group);
    CLxObj* member = group->members.GetAt(count / 2);
    CUndoManager history;
    for (auto _ : state) {
        history.BeginStep(1204);
        benchmark::DoNotOptimize(history.RecordObject(&page, member, LxUndo::RectChanged));
        // Moved after the recording, so the snapshot is taken with the rectangle as it was before
        // the change.
        member->m_rect.OffsetRect(1, 0);
    }
    state.SetItemsProcessed(state.iterations() * count);
    // The history was given pointers to the page and its member, so it is emptied before the page
    // deletes its objects.
    history.Clear();
    page.DeleteAll();
}
BENCHMARK(BM_RecordGroupMemberChange)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
