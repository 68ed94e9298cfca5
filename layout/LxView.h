// The layout view, as far as the objects and the document need it so far: the screen mapping
// at a zoom (720 layout units to the inch), the handle half-size in layout units, the
// activation flag, the invalidation of client rectangles and the list of selected objects.
// It is a framework view without a window yet; scrolling, painting, input and commands join
// it with its window.
#pragma once

#include "layout/LxObjList.h"
#include "platform/LxTypes.h"
#include "platform/framework/View.h"

#include <cstdint>

class CCmdUI;
class CLxObj;
class CLxView;
class CPrintInfo;
class LxDC;

// The view's print operations. Printing sits above the layout, so the application installs
// them; without an installation the view does not print.
class LxViewPrinting {
public:
    virtual ~LxViewPrinting() = default;
    virtual void OnFilePrint(CLxView* view) = 0;
    virtual void OnFilePrintDirect(CLxView* view) = 0;
    virtual void OnUpdateFilePrint(CLxView* view, CCmdUI* cmdUI) = 0;
    virtual BOOL OnPreparePrinting(CLxView* view, CPrintInfo* info) = 0;
    // TRUE when printing may go on; the print information then holds the printer's context.
    virtual BOOL ShowPrintDialog(CLxView* view, CPrintInfo* info) = 0;
    virtual void PrintLayout(CLxView* view, CPrintInfo* info) = 0;
    virtual void PreparePrinterDC(CLxView* view, LxDC* dc, CPrintInfo* info) = 0;
    virtual void OnPrint(CLxView* view, LxDC* dc, CPrintInfo* info) = 0;

    // The installed operations (null when none); Install answers the previous ones.
    static LxViewPrinting* Get();
    static LxViewPrinting* Install(LxViewPrinting* printing);
};

class CLxView : public CView {
    DECLARE_DYNAMIC(CLxView)
public:
    CLxView();
    ~CLxView() override;

    // The screen mapping at a zoom in per mille with the layout origin at `origin` (client
    // pixels): the viewport extent is the device resolution times the zoom, and the
    // tolerances (5 device pixels in layout units) follow from the same values.
    void SetScreenMapping(int dpiX, int dpiY, int zoom, const POINT& origin);
    // Maps a device context as the screen mapping does: anisotropic, window extent 720.
    void PrepareDC(LxDC& dc) const;

    // Layout units to client pixels, rounded half away from zero; the rect form answers a
    // normalised rectangle.
    POINT LayoutToDevice(const POINT& point) const;
    RECT LayoutToDeviceRect(const RECT& rect) const;

    // Marks a client rectangle for repainting. The window classes do it; the base records
    // nothing.
    void InvalidateRect(const RECT& rect, BOOL erase) override;
    // Hint 1: the hint object (a layout object) invalidates itself in this view.
    virtual void OnUpdate(CLxView* sender, intptr_t hint, CObject* hintObject);
    // The document's hints reach the layout form above.
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;

    // Without `add` the selection is emptied (each selected object invalidated) first; a
    // non-null object that is not selected yet is appended and invalidated.
    virtual void Select(CLxObj* obj, BOOL add);
    BOOL IsSelected(const CLxObj* obj) const { return m_selection.Find(obj) >= 0; }
    // Takes a selected object out of the selection after it invalidated itself.
    void Deselect(CLxObj* obj);
    // The window classes hide their caret, tell whether they have a window and recompute
    // their scroll sizes and zoom; the base has no window.
    void HideCaret() override;
    virtual bool HasWindow() const;
    virtual void RefreshScrollState();

    // The selected objects in selection order (not owned).
    CLxObjList m_selection;
    // The object a tool is tracking, or null.
    CLxObj* m_pTrackObject = nullptr;

    // Non-zero while the view is the frame's active view: selection handles are then shown.
    BOOL m_bActive = FALSE;
    // 5 device pixels in layout units, horizontally and vertically: the handle half-size.
    int m_nToleranceX = 0;
    int m_nToleranceY = 0;

private:
    POINT m_ptOrigin;
    SIZE m_sizeViewport{720, 720};
};
