// The layout view: the scrolling window in which a layout page is shown and edited. It maps
// layout units (720 to the inch) to pixels at a zoom, places the label in the client area,
// paints the page through a back buffer, keeps the selection, hands mouse and key input to
// the current tool and routes the commands that objects answer to the selected objects.
#pragma once

#include "layout/LxObjList.h"
#include "layout/LxViewMapping.h"
#include "layout/SelectText.h"
#include "platform/LxTypes.h"
#include "platform/framework/ScrollView.h"

#include <QString>

#include <cstdint>

class CCmdUI;
class CLxDoc;
class CLxObj;
class CLxView;
class CPrintInfo;
class LxDC;
class QInputMethodEvent;
class QMimeData;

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

// Hints of CLxView::OnUpdate.
namespace LxViewHint {
enum : intptr_t {
    Rect = 0,          // a layout rectangle, or the whole client area
    Object = 1,        // one object invalidates itself
    Selection = 2,     // a list (or the selection) invalidates itself
    Deselect = 3,      // ... and leaves the selection
    OleObjects = 4,
    MergeObjects = 5,  // objects with a merge field
    TextSelection = 6,
    Paper = 8,         // the paper and 24 pixels around it
    AllObjects = 9,
};
}

// What a hint of OnUpdate carries: a layout rectangle (hint 0), an object list (hints 2 and
// 3) or a text selection (hint 6).
class CLxViewHintObject : public CObject {
public:
    explicit CLxViewHintObject(const RECT& r) : rect(r), hasRect(true) {}
    explicit CLxViewHintObject(CLxObjList* objects) : list(objects) {}
    explicit CLxViewHintObject(const CSelectText* text) : selection(text) {}

    RECT rect;
    bool hasRect = false;
    CLxObjList* list = nullptr;
    const CSelectText* selection = nullptr;
};

namespace LxSelectMode {
enum : int { Objects = 1, Part = 2 };
}

class CLxView : public CScrollView {
    DECLARE_DYNCREATE(CLxView)
public:
    explicit CLxView(QWidget* parent = nullptr);
    ~CLxView() override;

    CLxDoc* GetLxDoc() const;

    // ---- Mapping, zoom and scrolling ---------------------------------------------------------
    // The inputs of the screen mapping as they stand (client size, resolution, zoom, sheet,
    // theme, scroll position).
    LxViewMapping GetMapping() const;
    // Screen mapping: anisotropic, 720 layout units to the inch at the zoom, the layout origin
    // placed as LxViewMapping says. Nothing is set on an empty client area; printing contexts
    // keep the print loop's mapping.
    void OnPrepareDC(LxDC* pDC) override;
    int ResolveZoom(int zoom) const;
    int GetZoom() const { return m_nZoom; }
    // Stores the zoom, recomputes the scroll sizes keeping the layout origin where it is on the
    // screen and repaints without erasing.
    void SetZoom(int zoom);
    // Scroll area, page and line sizes and tolerances; `keep` is the client position of the
    // layout origin before a change, whose place on the screen is kept.
    void UpdateScrollSizes(const POINT* keep);
    void RefreshScrollState() { UpdateScrollSizes(nullptr); }

    POINT DeviceToLayout(const POINT& point) const;
    RECT DeviceToLayoutRect(const RECT& rect) const;
    POINT LayoutToDevice(const POINT& point) const;
    // A normalised rectangle.
    RECT LayoutToDeviceRect(const RECT& rect) const;

    // CSV data dropped at a client point: into the table under it, else as a new table there
    // (one undo step each). FALSE when nothing was taken.
    BOOL DropData(const QMimeData* data, const QPoint& clientPoint);

    // ---- Painting ---------------------------------------------------------------------------
    // The sheet, the objects over the clip box, then the trackers of selected text objects.
    void OnDraw(LxDC* pDC) override;
    // The client rectangle as a paint draws it: the gradient background, then the page,
    // through a back buffer of the rectangle's size at the screen's device pixel ratio.
    QImage RenderClientRect(const QRect& rect) override;

    // ---- Document changes -------------------------------------------------------------------
    virtual void OnUpdate(CLxView* sender, intptr_t hint, CObject* hintObject);
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    // The hint applied to this view alone.
    void UpdateHint(intptr_t hint, CObject* hintObject = nullptr) { OnUpdate(static_cast<CLxView*>(nullptr), hint, hintObject); }
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    BOOL OnScrollBy(const LxSize& sizeScroll, BOOL bDoScroll = TRUE) override;

    // ---- Selection ----------------------------------------------------------------------------
    virtual BOOL IsSelected(const CLxObj* obj) const;
    // Without `add` the selection is emptied (each object invalidated) first; the selection
    // mode becomes whole objects (ending a table cell's editing); a non-null object that is
    // not selected yet is appended and invalidated.
    virtual void Select(CLxObj* obj, BOOL add);
    // The print dialog of the printing subsystem; FALSE while none is plugged in.
    virtual BOOL ShowPrintDialog();
    // Tab (33360) and Shift+Tab (33361): the next or previous object in drawing order, with
    // wrap; FALSE on an empty page.
    virtual BOOL SelectAdjacent(UINT id);
    // Objects whose corners both lie inside `rect`, its right and bottom edges excluded.
    void SelectInRect(const RECT& rect, BOOL add, BOOL toggle);
    void Deselect(CLxObj* obj);
    // Every selected object invalidates itself in all views.
    void InvalidateSelection();
    // The selection in drawing order; objects not on the page drop out.
    void SortSelection();
    // One undo step 1213 with a snapshot of each selected object's outermost container.
    void RecordSelectionUndo();
    // Selects the object alone (the table and its cell when it sits in a table) and scrolls
    // it into view.
    void SelectAndReveal(CLxObj* obj);
    // Ends a table cell's editing: tool type 0, whole objects selected. Nothing otherwise.
    void EndCellEditing();
    bool IsCellEditing() const;

    // Commands that neither the view nor its document handle go on to the frame, as the
    // program's frame routes them.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Commands 36000 to 39999 go to the selected objects first.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo) override;

    // ---- Styles and links (the toolbars' messages) ---------------------------------------------
    // Message 0x47d: the colour for each selected object in one undo step 1206, then for every
    // defaults panel.
    // The text transform routed through the selection; TRUE when an object changed. No
    // translation exists on this system: a transform that asks for one changes nothing.
    BOOL TransformSelection(DWORD mask, WPARAM flags, LPARAM data);
    // The same for the text being edited in place, in one undo step 1205.
    BOOL TransformEditedText(DWORD mask, WPARAM flags, LPARAM data);
    // Opens a link the way command 33503 does: web and "www." addresses, and file addresses
    // of existing documents that are not programs; anything else is left alone.
    static bool OpenLink(const QString& text);

    // ---- Sheet and media changes (messages 0x479 and 0x481) -------------------------------------
    // Applies one sheet attribute (`code` as CLayoutSheet::SetAttribute takes it) to the
    // current sheet in one undo step 1216, keeps the objects on the label and rebuilds the
    // cut line. TRUE when the sheet changed; a change the sheet or its printer refuses leaves
    // the sheet as it was and no undo step.
    BOOL OnChangeMedia(int code, intptr_t value);
    // A media the printer reported: a new media id is applied as a sheet change; a printer
    // that reports its tape colours hands them over too while the colour-follow switch is on.
    BOOL OnMediaDetected(WORD mediaId, UINT command);

    // ---- Media detection ----------------------------------------------------------------------
    // Commands 35010, 35011 and 35014: the worker, whose answer comes back as message 0x481.
    BOOL StartMediaDetect(UINT command);
    // Command 35012: asks the monitor on this thread, twice at most.
    BOOL CheckMediaNow();

    // ---- What the tools use -------------------------------------------------------------------
    bool HasToolCapture() const;
    // Takes the mouse capture and starts the auto-scroll timer.
    void TakeToolCapture();
    // Releases the capture and stops the timer when this view held it.
    void ReleaseToolCapture();
    void ShowArrowCursor();
    void OnTimer(UINT_PTR nIDEvent) override;

    // The document's views without a window ignore what would need one.
    void HideCaret() override;
    virtual bool HasWindow() const;

    // ---- Fields, in declaration order -------------------------------------------------------
    BOOL m_bActive = FALSE;
    int m_nSelectMode = LxSelectMode::Objects;
    int m_nCellCode = 0;
    int m_nToleranceX = 0;
    int m_nToleranceY = 0;
    CLxObjList m_selection;  // not owned, in selection order
    CSelectText m_selText;
    int m_nZoom = 1000;
    // The paper as the last paint drew it (layout units): where a change of the automatic
    // length must also repaint, since its caption stood beyond that paper's end.
    RECT m_rcPaperDrawn{};
    // The layout (path and title) whose page was last told to have stopped drawing.
    QString m_drawingStoppedFor;
    // Rulers: no ruler window exists in this program, so both stay null.
    QWidget* m_pRulerH = nullptr;
    QWidget* m_pRulerV = nullptr;
    // The object a tool is tracking, or null.
    CLxObj* m_pTrackObject = nullptr;

    // Timer 2 runs while a tool holds the capture.
    static constexpr UINT_PTR kAutoScrollTimer = 2;
    static constexpr UINT kAutoScrollElapse = 120;

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab are the tools' keys, not focus moves.
    bool focusNextPrevChild(bool next) override;

private:
    // Drag and drop of CSV data; false when the event is no drag event.
    bool HandleDropEvent(QEvent* e);
    // Mouse input at a client point; false when the event is not a mouse event.
    bool DispatchMouse(QEvent* e, const QPoint& clientPos);
    // The viewport extent and origin of the screen mapping; false on an empty client area.
    bool ScreenMapping(LxSize& extent, LxPoint& origin) const;
    // A paint stopped past the page's bound: the user is told once for each layout.
    void TellDrawingStopped(CLxDoc* doc);
    // Esc, a click outside the table or another selection ends a cell's editing.
    void EndCellEditingAt(const POINT& clientPoint);
    void ScrollBy(int dx, int dy);
    void InvalidateList(const CLxObjList& list);
    void InvalidateTextSelection(const CSelectText* selection);

    // Command handlers.
    void OnCancelInPlace();
    void OnSelectAll();
    void OnUpdateSelectAll(CCmdUI* ui);
    void OnNoAction() {}
    void OnUpdateChangeImage(CCmdUI* ui);
    void OnUpdateCopyFormat(CCmdUI* ui);
    void OnTextTransform();
    void OnTipMessage();
    void OnTrimming();
    void OnUpdateTrimming(CCmdUI* ui);
    void OnUpdateToolCommand(CCmdUI* ui);
    void OnUpdateEditProperties(CCmdUI* ui);
    void OnUpdateShape(CCmdUI* ui);
    void OnUpdateArrange(CCmdUI* ui);
    void OnSelectAdjacent(UINT id) { SelectAdjacent(id); }
    void OnPrint(UINT id);
    void OnUpdatePrint(CCmdUI* ui);
    LRESULT OnColorStyle(WPARAM flags, LPARAM data);
    LRESULT OnFontStyle(WPARAM flags, LPARAM data);
    LRESULT OnParagraphStyle(WPARAM flags, LPARAM data);
    // The text defaults take a style group (256 font, 512 paragraph) through a temporary
    // text object.
    void StoreTextDefaults(UINT group, WPARAM flags, LPARAM data);
    void OnUpdateTextTransform(CCmdUI* ui);
    void OnOpenLink();
    void OnStartMediaDetect(UINT id);
    void OnCheckMediaNow();
    LRESULT OnNoMediaFound(WPARAM, LPARAM);
    LRESULT OnSheetChangeMessage(WPARAM code, LPARAM value);
    LRESULT OnMediaDetectedMessage(WPARAM mediaId, LPARAM command);
    // An input-method composition hides the caret when it starts.
    void OnInputMethod(const QInputMethodEvent* event);
    DECLARE_MESSAGE_MAP()

    POINT m_ptLastMouse;  // the last client point a mouse event brought
    bool m_bMouseSeen = false;
    bool m_bComposing = false;  // an input-method composition is under way
};
