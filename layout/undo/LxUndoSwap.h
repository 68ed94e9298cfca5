// An object whose undo snapshot exchanges content with it in place (the group object): the
// object stays in its list and keeps its identity. Groups live in the object families above
// this folder and implement this; the undo history calls it on the saved copy.
#pragma once

class CLxObj;
class CUndoBuf;

class LxUndoSwap {
public:
    virtual ~LxUndoSwap() = default;
    // Called on the saved copy: exchanges the member lists and base fields of `inList` and
    // this copy, re-pointing saved objects of the records up to `record` where needed.
    virtual void SwapWithUndoCopy(CLxObj* inList, CUndoBuf* record) = 0;
};
