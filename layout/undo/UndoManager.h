// The undo history of one page: at most 32 steps, oldest first, and the redo position.
#pragma once

#include "platform/LxTypes.h"

#include <memory>
#include <vector>

class CLxObj;
class CLxObjList;
class CUndoBuf;
class CUndoList;

class CUndoManager {
public:
    static constexpr int MaxSteps = 32;

    CUndoManager();
    ~CUndoManager();
    CUndoManager(const CUndoManager&) = delete;
    CUndoManager& operator=(const CUndoManager&) = delete;

    // Opens a new step: the redo tail is deleted, and the oldest step when 32 are stored.
    CUndoList* BeginStep(UINT tag);
    // Records the object in the newest step (nothing without a step). An object inside a
    // group or table is recorded as its top-most container, as a snapshot (kind 7 stays 7).
    BOOL RecordObject(CLxObjList* list, CLxObj* object, int kind);
    // Walk one step back or forward; TRUE when a sheet record was toggled.
    BOOL Undo();
    BOOL Redo();
    BOOL CanUndo() const;
    BOOL CanRedo() const { return redoStep != nullptr; }
    // Deletes every step.
    void Clear();
    // Deletes steps from the newest back to and including the newest one with the tag (all
    // when none has it); a tag of 0 deletes nothing. The redo tail goes in every case.
    void DiscardBackTo(UINT tag);
    // In the steps from the oldest up to `stopRecord`, records that saved `oldObject` save
    // `newObject` instead.
    void ReplaceSavedObject(CLxObj* oldObject, CLxObj* newObject, CUndoBuf* stopRecord);
    // Every record that expects `oldObject` in its list expects `newObject` instead.
    void ReplaceExpectedObject(CLxObj* oldObject, CLxObj* newObject);

    int GetStepCount() const { return int(steps.size()); }
    CUndoList* GetStep(int index) const;
    CUndoList* GetNewestStep() const;

    std::vector<std::unique_ptr<CUndoList>> steps;  // oldest first
    CUndoList* redoStep = nullptr;                  // the earliest undone step, or null

private:
    int IndexOf(const CUndoList* step) const;
    void DropRedoTail();
};
