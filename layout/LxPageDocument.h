// What pages, sheets, cut lines and undo records ask of the layout document that holds them.
// The layout document implements it beside its own base; these classes find it from the
// document pointer they keep (an archive's or a package's document, a cut line's document)
// with LxPageDocument::Of. Without one they work alone: no current page, nobody to tell.
#pragma once

#include "platform/LxTypes.h"

class CArchive;
class CLayoutPageList;
class CLxObj;
class CLxObjList;

// Bits of the open-mode word.
namespace LxOpenMode {
enum : DWORD {
    OldestFormatImport = 0x1,  // keeps no path: the next SetPathName is ignored once
    OwnObjectForm = 0x2,       // older format saves: objects as one picture, no merge-link stream
    NoMergeStream = 0x4,
    BindStoredPrinter = 0x8,
    KeepPaperColours = 0x10,
};
}

class LxPageDocument {
public:
    virtual ~LxPageDocument() = default;

    // The document's pages; never null for a document.
    virtual CLayoutPageList* GetPageList() const = 0;

    // The open-mode word (LxOpenMode).
    virtual DWORD GetOpenMode() const = 0;
    virtual void SetOpenMode(DWORD mode) = 0;
    // The document belongs to a document template (temporary documents do not).
    virtual bool HasDocTemplate() const = 0;

    // The paper and label rectangles of the current page (either may be null), with the
    // label length following the objects when `autoLength` asks for it.
    virtual int GetSheetRects(RECT* paper, RECT* label, BOOL autoLength) = 0;

    // Writes a page's objects in the document's own form of the older layouts
    // (LxOpenMode::OwnObjectForm while saving).
    virtual void SerializePagePicture(CArchive& ar, CLxObjList& objects) = 0;

    // Notifications from undo and page selection.
    virtual void OnObjectChanged(CLxObj* object) = 0;
    virtual void RefreshObjectText(CLxObj* object) = 0;
    virtual void UpdateLinkedObjects(CLxObj* parent) = 0;
    virtual void RefreshViews() = 0;
    virtual void EmptyInvalidRect() = 0;

    // The document's interface, or null when the object is no layout document.
    template <class Doc>
    static LxPageDocument* Of(Doc* document)
    {
        return dynamic_cast<LxPageDocument*>(document);
    }
};
