/*
 * Keeps one linear history: a vector of owned steps and a raw pointer, redoStep, to the earliest
 * undone step, null when nothing is undone. BeginStep opens a step and RecordObject fills the
 * newest one. Undo and Redo toggle the records of one step and move redoStep, but delete nothing.
 * The steps from redoStep to the end form the redo tail, which lasts until BeginStep,
 * DiscardBackTo or Clear removes it.
 */
#include "layout/undo/UndoManager.h"

#include "layout/LxObj.h"
#include "layout/undo/UndoBuf.h"
#include "layout/undo/UndoBufSheet.h"
#include "layout/undo/UndoList.h"

CUndoManager::CUndoManager() = default;

CUndoManager::~CUndoManager() { Clear(); }

int CUndoManager::IndexOf(const CUndoList* step) const
{
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].get() == step)
            return int(i);
    }
    return -1;
}

CUndoList* CUndoManager::GetStep(int index) const
{
    return index >= 0 && index < GetStepCount() ? steps[size_t(index)].get() : nullptr;
}

CUndoList* CUndoManager::GetNewestStep() const { return steps.empty() ? nullptr : steps.back().get(); }

void CUndoManager::DropRedoTail()
{
    if (redoStep) {
        const int from = IndexOf(redoStep);
        if (from >= 0)
            steps.erase(steps.begin() + from, steps.end());
    }
    // The erase destroyed the step this pointed to, so the pointer has to go with it.
    redoStep = nullptr;
}

CUndoList* CUndoManager::BeginStep(UINT tag)
{
    // The tail goes before the size test, so undone steps do not push out done ones: with 32
    // stored and 5 undone, 27 remain and the oldest step survives.
    DropRedoTail();
    if (int(steps.size()) >= MaxSteps)
        steps.erase(steps.begin());
    steps.push_back(std::make_unique<CUndoList>(tag));
    return steps.back().get();
}

BOOL CUndoManager::RecordObject(CLxObjList* list, CLxObj* object, int kind)
{
    CUndoList* step = GetNewestStep();
    if (!step || !object)
        return FALSE;
    CLxObj* target = object;
    if (object->m_pParent) {
        // Undo restores whole top-level objects.
        target = object->GetRootParent();
        if (kind != LxUndo::TextChanged)
            kind = LxUndo::Changed;
    }
    const BOOL added = step->AddRecord(list, target, kind);
    if (added && kind == LxUndo::TextChanged)
        target->m_byMark = 0;
    return added;
}

BOOL CUndoManager::CanUndo() const
{
    // With redoStep at index 0 the whole history is already undone.
    return redoStep ? IndexOf(redoStep) > 0 : !steps.empty();
}

BOOL CUndoManager::Undo()
{
    // With 5 steps and nothing undone this is 4; with redoStep at index 3 it is 2.
    const int current = redoStep ? IndexOf(redoStep) - 1 : GetStepCount() - 1;
    if (current < 0)
        return FALSE;
    CUndoList* step = steps[size_t(current)].get();
    BOOL sheetToggled = FALSE;
    // Runs backwards where Redo runs forwards, because later records of a step may build on
    // earlier ones.
    for (auto it = step->records.rbegin(); it != step->records.rend(); ++it) {
        CUndoBuf* record = it->get();
        record->Toggle(this);
        if (record->IsKindOf(RUNTIME_CLASS(CUndoBufSheet)))
            sheetToggled = TRUE;
    }
    redoStep = step;
    return sheetToggled;
}

BOOL CUndoManager::Redo()
{
    if (!redoStep)
        return FALSE;
    const int current = IndexOf(redoStep);
    BOOL sheetToggled = FALSE;
    for (auto& record : redoStep->records) {
        record->Toggle(this);
        if (record->IsKindOf(RUNTIME_CLASS(CUndoBufSheet)))
            sheetToggled = TRUE;
    }
    // Redoing the last step leaves null, which again means that nothing is undone.
    redoStep = current + 1 < GetStepCount() ? steps[size_t(current + 1)].get() : nullptr;
    return sheetToggled;
}

void CUndoManager::Clear()
{
    redoStep = nullptr;
    // Newest first, so that records that hold objects go before older ones refer to them.
    while (!steps.empty())
        steps.pop_back();
}

void CUndoManager::DiscardBackTo(UINT tag)
{
    // Undone steps never stay behind as if they were done.
    DropRedoTail();
    if (tag == 0)
        return;
    while (!steps.empty()) {
        // The tag is read before pop_back destroys the step that holds it.
        const bool last = steps.back()->tag == tag;
        steps.pop_back();
        if (last)
            break;
    }
}

void CUndoManager::ReplaceSavedObject(CLxObj* oldObject, CLxObj* newObject, CUndoBuf* stopRecord)
{
    for (auto& step : steps) {
        for (auto& record : step->records) {
            // Leaves both loops, so stopRecord itself and everything newer keep their saved
            // objects. A stopRecord found in no step lets the walk cover the whole history.
            if (record.get() == stopRecord)
                return;
            if (record->saved.get() == oldObject)
                record->RepointSaved(newObject);
        }
    }
}

void CUndoManager::ReplaceExpectedObject(CLxObj* oldObject, CLxObj* newObject)
{
    for (auto& step : steps) {
        for (auto& record : step->records) {
            if (record->expected == oldObject)
                record->expected = newObject;
        }
    }
}
