/*
 * Shows a layout in a scrolling viewport and turns input, commands and change hints into work on
 * the document, its objects and the current tool. GetMapping gathers zoom, resolution, scroll
 * position and paper in one value; painting, coordinate conversion and scroll sizes are all
 * computed from it and so agree. Mouse and keys go to CLxTool::CurrentTool; object commands go to
 * the selected objects before the message map. The selection, select mode, cell code and the
 * process-wide tool type belong together, so code that changes one must keep the others in step.
 */
#include "layout/LxView.h"

#include "layout/BkgrTheme.h"
#include "layout/LayoutSheet.h"
#include "layout/LxCmdUI.h"
#include "layout/LxDocShell.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LxTextObjects.h"
#include "layout/LxTool.h"
#include "layout/LxViewHooks.h"
#include "layout/MediaDetect.h"
#include "layout/UserProfile.h"
#include "layout/undo/UndoBuf.h"
#include "platform/LxBkgrThemeLibrary.h"
#include "platform/LxDC.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LxClipboardFormats.h"
#include "platform/framework/LxKeyboardState.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"
#include "resources/CnStringIds.h"

#include <QCursor>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <vector>

IMPLEMENT_DYNCREATE(CLxView, CScrollView)

#include <utility>

namespace {

constexpr DWORD kScreenSheetFlags = 0x7F7;
constexpr int kRevealMargin = 5;
constexpr int kPaperHintMargin = 24;
constexpr int kGradientPixels = 40;
constexpr int kViewBrushCell = 8;

// The class is looked up by name because its family lives outside this folder. A null object or a
// name that is not registered answers false.
bool IsClassNamed(const CObject* obj, const char* name)
{
    const CRuntimeClass* cls = CRuntimeClass::FromName(name);
    return obj && cls && obj->IsKindOf(cls);
}

}  // namespace

// The RANGE entries pass the command number on, so one handler can serve several commands and tell
// them apart by id.
BEGIN_MESSAGE_MAP(CLxView, CScrollView)
    ON_COMMAND(CnCmd::CancelInPlace, OnCancelInPlace)
    ON_COMMAND(CnCmd::SelectAll, OnSelectAll)
    ON_UPDATE_COMMAND_UI(CnCmd::SelectAll, OnUpdateSelectAll)
    ON_COMMAND(CnCmd::ChangeImage, OnNoAction)
    ON_COMMAND(CnCmd::Command32913, OnNoAction)
    ON_COMMAND(CnCmd::CopyFormat, OnNoAction)
    ON_UPDATE_COMMAND_UI(CnCmd::ChangeImage, OnUpdateChangeImage)
    ON_UPDATE_COMMAND_UI(CnCmd::CopyFormat, OnUpdateCopyFormat)
    ON_COMMAND(CnCmd::TextTransform, OnTextTransform)
    ON_UPDATE_COMMAND_UI(CnCmd::TextTransform, OnUpdateTextTransform)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::Translate1, CnCmd::Translate2, OnUpdateTextTransform)
    ON_COMMAND(CnCmd::OpenLink, OnOpenLink)
    ON_MESSAGE(CnMsg::ColorStyle, OnColorStyle)
    ON_MESSAGE(CnMsg::FontStyle, OnFontStyle)
    ON_MESSAGE(CnMsg::ParagraphStyle, OnParagraphStyle)
    ON_COMMAND(CnCmd::TipMessage, OnTipMessage)
    ON_COMMAND(CnCmd::Trimming, OnTrimming)
    ON_UPDATE_COMMAND_UI(CnCmd::Trimming, OnUpdateTrimming)
    ON_UPDATE_COMMAND_UI(CnCmd::SelectTool, OnUpdateToolCommand)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::HorzTextTool, CnCmd::VertTextTool, OnUpdateToolCommand)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::DrawTool1, CnCmd::DrawTool7, OnUpdateToolCommand)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::EditProperties, CnCmd::EditPropertiesNoDialog, OnUpdateEditProperties)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::ArrangeFirst, CnCmd::ArrangeLast, OnUpdateArrange)
    ON_UPDATE_COMMAND_UI(CnCmd::RectangleShape, OnUpdateShape)
    ON_UPDATE_COMMAND_UI(CnCmd::RectOrPolyShape, OnUpdateShape)
    ON_COMMAND_RANGE(CnCmd::NextObject, CnCmd::PreviousObject, OnSelectAdjacent)
    ON_COMMAND_RANGE(CnCmd::PrintFirst, CnCmd::PrintLast, OnPrint)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::PrintFirst, CnCmd::PrintLast, OnUpdatePrint)
    ON_COMMAND_RANGE(CnCmd::DetectMedia, CnCmd::CheckMediaAndTell, OnStartMediaDetect)
    ON_COMMAND_RANGE(CnCmd::ReapplyMedia, CnCmd::ReapplyMedia, OnStartMediaDetect)
    ON_COMMAND(CnCmd::CheckMediaNow, OnCheckMediaNow)
    ON_MESSAGE(CnMsg::NoMediaFound, OnNoMediaFound)
    ON_MESSAGE(CnMsg::SheetChange, OnSheetChangeMessage)
    ON_MESSAGE(CnMsg::MediaDetected, OnMediaDetectedMessage)
END_MESSAGE_MAP()

CLxView::CLxView(QWidget* parent) : CScrollView(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking Qt reports mouse moves only while a button is down, and tools would miss
    // plain hovering.
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    m_nZoom = GetUserProfile().ViewZoom;
    // The first view registers the formats it exchanges; the registry keeps one number a name.
    static const bool registered = [] {
        for (const char* name : {"Object Descriptor", "HTML Format", "Csv"})
            LxClipboardFormats::Register(QString::fromLatin1(name));
        return true;
    }();
    Q_UNUSED(registered);
}

CLxView::~CLxView()
{
    // A view destroyed in the middle of a drag must give back the capture and stop the auto-scroll
    // timer.
    if (HasToolCapture())
        ReleaseToolCapture();
}

CLxDoc* CLxView::GetLxDoc() const
{
    // Null when no document is attached or it is of another class, so callers test the result.
    return dynamic_cast<CLxDoc*>(GetDocument());
}

bool CLxView::HasWindow() const
{
    return GetSafeHwnd() != nullptr;
}

void CLxView::HideCaret()
{
    CScrollView::HideCaret();
}

// ---- Mapping ------------------------------------------------------------------------------------

LxViewMapping CLxView::GetMapping() const
{
    LxViewMapping m;
    m.client = LxSize(viewport()->width(), viewport()->height());
    m.dpiX = viewport()->logicalDpiX();
    m.dpiY = viewport()->logicalDpiY();
    m.zoom = m_nZoom;
    m.scroll = GetScrollPosition();
    CLxDoc* doc = GetLxDoc();
    // Without a document the client size, resolution, zoom and scroll position are filled in and
    // the paper keeps its initial value.
    if (!doc)
        return m;
    m.oneToOneZoom = doc->GetZoomFactorForPrinter();
    RECT paper;
    doc->GetSheetRects(&paper, nullptr, TRUE);
    m.paper = LxSize(paper.Width(), paper.Height());
    const CLayoutSheet* sheet = doc->GetCurrentSheet();
    // A theme takes part in the mapping only if the settings show themes, the media value is 0 or
    // 4, the sheet names a theme and that theme has a drawing rectangle. If one of these fails,
    // the mapping is built from the paper alone.
    if (CLayoutSheet::GetSettings().showBkgrTheme && (sheet->media == 0 || sheet->media == 4)) {
        RECT theme;
        if (sheet->backgroundTheme != 0 && BkgrTheme_GetDrawRect(sheet->backgroundTheme, &theme)) {
            RECT label;
            doc->GetSheetRects(nullptr, &label, TRUE);
            m.themed = true;
            m.theme = theme;
            const POINT origin = GetBkgrThemeDrawOrigin(sheet->backgroundTheme);
            const POINT offset = GetBkgrThemeLabelOffset(sheet->backgroundTheme, label);
            m.themeCorner = POINT(origin.x - offset.x, origin.y - offset.y);
        }
    }
    return m;
}

void CLxView::OnPrepareDC(LxDC* pDC)
{
    LxSize extent;
    LxPoint origin;
    // A printing context keeps the mapping its caller gave it.
    if (!pDC || pDC->IsPrinting() || !ScreenMapping(extent, origin))
        return;
    // The mode comes first, because extents take effect only in a mode that allows free scaling.
    // One inch of layout units then covers `extent` pixels, separately for each direction.
    pDC->SetMapMode(MM_ANISOTROPIC);
    pDC->SetWindowExt(LxViewMapping::kUnitsPerInch, LxViewMapping::kUnitsPerInch);
    pDC->SetViewportExt(extent.cx, extent.cy);
    pDC->SetWindowOrg(0, 0);
    pDC->SetViewportOrg(origin.x, origin.y);
}

int CLxView::ResolveZoom(int zoom) const
{
    // Works on a copy of the mapping, so a zoom can be tried without touching m_nZoom.
    LxViewMapping m = GetMapping();
    m.zoom = zoom;
    return m.ResolveZoom();
}

bool CLxView::ScreenMapping(LxSize& extent, LxPoint& origin) const
{
    const LxViewMapping m = GetMapping();
    // When no extent can be computed, the conversion methods hand their points back unchanged.
    if (!m.ViewportExtent(extent))
        return false;
    origin = m.ViewportOrigin(extent);
    return true;
}

POINT CLxView::LayoutToDevice(const POINT& point) const
{
    LxSize extent;
    LxPoint origin;
    if (!ScreenMapping(extent, origin))
        return point;
    // Scaled first, then shifted; DeviceToLayout undoes this in reverse order. With a scale of 2
    // and an origin of 100, layout 50 becomes device 200, and (200 - 100) / 2 is 50 again.
    return POINT(LxViewMapping::ToDevice(point.x, extent.cx) + origin.x,
                 LxViewMapping::ToDevice(point.y, extent.cy) + origin.y);
}

RECT CLxView::LayoutToDeviceRect(const RECT& rect) const
{
    // Normalised because invalidation and visibility tests need left below right and top below
    // bottom. DeviceToLayoutRect keeps the corners in the order given.
    return RECT(LayoutToDevice(rect.TopLeft()), LayoutToDevice(rect.BottomRight())).Normalized();
}

POINT CLxView::DeviceToLayout(const POINT& point) const
{
    LxSize extent;
    LxPoint origin;
    if (!ScreenMapping(extent, origin))
        return point;
    return POINT(LxViewMapping::ToLayout(point.x - origin.x, extent.cx),
                 LxViewMapping::ToLayout(point.y - origin.y, extent.cy));
}

RECT CLxView::DeviceToLayoutRect(const RECT& rect) const
{
    return RECT(DeviceToLayout(rect.TopLeft()), DeviceToLayout(rect.BottomRight()));
}

void CLxView::SetZoom(int zoom)
{
    // Must be taken before m_nZoom changes: UpdateScrollSizes compares this old position of the
    // layout origin with the new one.
    const POINT keep = LayoutToDevice(POINT(0, 0));
    m_nZoom = zoom;
    UpdateScrollSizes(&keep);
    viewport()->update();
}

void CLxView::UpdateScrollSizes(const POINT* keep)
{
    const LxViewMapping m = GetMapping();
    LxSize total, page, line;
    m.ScrollSizes(total, page, line);
    const LxSize tolerances = m.Tolerances();
    // The tolerances depend on the mapping, so they are refreshed together with the scroll sizes.
    m_nToleranceX = tolerances.cx;
    m_nToleranceY = tolerances.cy;
    if (keep) {
        const POINT now = LayoutToDevice(POINT(0, 0));
        const LxPoint pos = GetScrollPosition();
        // Scrolls by as much as the layout origin has moved, which puts it back where it stood. If
        // it was at 40 and is now at 25 with the scroll position at 100, the wanted position is
        // 85, and scrolling back by 15 returns the origin to 40.
        const LxPoint wanted(pos.x + now.x - keep->x, pos.y + now.y - keep->y);
        // Painting is held off so that the state between the new sizes and the new position is not
        // shown.
        viewport()->setUpdatesEnabled(false);
        // The sizes are set before scrolling, since the old range may not reach the wanted
        // position.
        SetScrollSizes(MM_TEXT, total, page, line);
        // A negative target cannot be scrolled to, so the position is then left as SetScrollSizes
        // made it.
        if (wanted.x >= 0 && wanted.y >= 0)
            ScrollToPosition(wanted);
        viewport()->setUpdatesEnabled(true);
    }
    SetScrollSizes(MM_TEXT, total, page, line);
}

// ---- Painting -------------------------------------------------------------------------------------

QImage CLxView::RenderClientRect(const QRect& rect)
{
    const qreal ratio = std::max<qreal>(1.0, viewport()->devicePixelRatioF());
    // An empty rectangle still gives one pixel, since an image without size cannot be painted on.
    const QSize size = rect.size().expandedTo(QSize(1, 1));
    // The image is made in physical pixels and told its ratio, so drawing goes on in logical ones:
    // a 100 by 50 rectangle at ratio 2 becomes a 200 by 100 image.
    QImage buffer(size * ratio, QImage::Format_RGB32);
    buffer.setDevicePixelRatio(ratio);

    // The gradient runs in client coordinates so that partial repaints join seamlessly.
    const COLORREF back = COLORREF(GetUserProfile().BkgrColor);
    const int clientHeight = std::max(1, viewport()->height());
    {
        // This painter lives in its own block so that it has ended before the LxDC below draws on
        // the same image; Qt allows one active painter on a device.
        QPainter painter(&buffer);
        painter.translate(-rect.left(), -rect.top());
        QLinearGradient gradient(0, 0, 0, clientHeight);
        const COLORREF dark = DarkenBackgroundColor(back);
        gradient.setColorAt(0, QColor(GetRValue(dark), GetGValue(dark), GetBValue(dark)));
        // The dark top fades out within 40 pixels and the rest is the plain colour. At a height of
        // 800 the stop is 40 / 800 = 0.05; at a height of 20 it would be 2, so it is held at 1,
        // the highest stop Qt accepts.
        gradient.setColorAt(std::min(1.0, double(kGradientPixels) / clientHeight),
                            QColor(GetRValue(back), GetGValue(back), GetBValue(back)));
        gradient.setColorAt(1, QColor(GetRValue(back), GetGValue(back), GetBValue(back)));
        painter.fillRect(QRect(QPoint(0, 0), viewport()->size()), gradient);
    }
    {
        LxDC dc = LxDC::ForImage(buffer, viewport()->logicalDpiX(), viewport()->logicalDpiY());
        dc.SaveDC();
        OnPrepareDC(&dc);
        // Moves the rectangle's corner to the image's corner. It has to follow OnPrepareDC, which
        // sets the viewport origin outright and would wipe out the offset.
        dc.OffsetViewportOrg(-rect.left(), -rect.top());
        dc.SetBrushOrg(rect.left() % kViewBrushCell, rect.top() % kViewBrushCell);
        if (CLxDoc* doc = GetLxDoc())
            doc->SetPageColours(&dc);
        OnDraw(&dc);
        dc.RestoreDC(-1);
    }  // the drawing is finished before the image leaves
    return buffer;
}

void CLxView::OnDraw(LxDC* pDC)
{
    CLxDoc* doc = GetLxDoc();
    if (!doc || !pDC)
        return;
    RECT clip;
    pDC->GetClipBox(clip);
    // The paper shown on screen is remembered so that the Paper hint can later repaint the area it
    // covered. Printing leaves it alone.
    if (!pDC->IsPrinting())
        doc->GetSheetRects(&m_rcPaperDrawn, nullptr, TRUE);
    doc->DrawSheet(pDC, &clip, pDC->IsPrinting() ? 0 : kScreenSheetFlags);
    const bool whole = doc->DrawObjects(pDC, nullptr, &clip, DWORD(-1));
    // The trackers come after the objects so that the frames lie on top of them.
    for (CLxObj* obj : m_selection) {
        if (auto* text = dynamic_cast<LxTextBearing*>(obj))
            text->DrawTracker(pDC);
    }
    if (!whole && !pDC->IsPrinting())
        TellDrawingStopped(doc);
}

void CLxView::TellDrawingStopped(CLxDoc* doc)
{
    // Once for each layout, and only after the paint: a message box inside it would paint the
    // view again while it is being painted.
    const QString layout = doc->GetPathName() + QLatin1Char('\n') + doc->GetTitle();
    if (layout == m_drawingStoppedFor)
        return;
    // Noted before the message is queued, so further paints that come before the box opens do not
    // queue it again.
    m_drawingStoppedFor = layout;
    // The screen fills glyphs as smoothed outlines, dearer than print's cached masks: a page
    // that stops here may still print, so the message claims nothing about printing.
    QMetaObject::invokeMethod(
        this, [this] { LxMessageBox::ShowId(CnStr::DrawingShownInPart, MB_OK | MB_ICONEXCLAMATION, this); },
        Qt::QueuedConnection);
}

// ---- Document changes -----------------------------------------------------------------------------

void CLxView::InvalidateList(const CLxObjList& list)
{
    // Objects may leave the list while they invalidate themselves.
    const std::vector<CLxObj*> objects(list.begin(), list.end());
    for (CLxObj* obj : objects)
        obj->Invalidate(this);
}

void CLxView::InvalidateTextSelection(const CSelectText* selection)
{
    // Without a selection in the hint, the view's own text selection is meant.
    const CSelectText& s = selection ? *selection : m_selText;
    if (s.textObj)
        s.textObj->Invalidate(this);
}

void CLxView::OnUpdate(CLxView*, intptr_t hint, CObject* hintObject)
{
    CLxDoc* doc = GetLxDoc();
    // What the hint object must be depends on the hint: a single CLxObj for Object, a
    // CLxViewHintObject for hints that carry a rectangle, list or text selection. An object of the
    // wrong class casts to null, and the case then falls back or does nothing.
    const auto* carried = dynamic_cast<CLxViewHintObject*>(hintObject);
    CLxObjList* list = carried ? carried->list : nullptr;
    switch (hint) {
    case LxViewHint::Rect:
        if (carried && carried->hasRect)
            InvalidateRect(LayoutToDeviceRect(carried->rect), FALSE);
        else
            viewport()->update();
        break;
    case LxViewHint::Object:
        if (auto* obj = dynamic_cast<CLxObj*>(hintObject))
            obj->Invalidate(this);
        break;
    case LxViewHint::Selection:
        InvalidateList(list ? *list : m_selection);
        break;
    case LxViewHint::Deselect:
        // The view's own list as argument means there is nothing to take out, since each of its
        // objects would otherwise be removed from the very list that was passed.
        if (list == &m_selection)
            break;
        // The loop runs over a copy because Remove changes m_selection, which may be the list
        // being walked.
        for (CLxObj* obj : std::vector<CLxObj*>(list ? list->begin() : m_selection.begin(),
                                                list ? list->end() : m_selection.end())) {
            obj->Invalidate(this);
            m_selection.Remove(obj);
        }
        break;
    case LxViewHint::OleObjects:
    case LxViewHint::MergeObjects:
    case LxViewHint::AllObjects:
        if (doc) {
            for (CLxObj* obj : *doc->GetCurrentPageObjList()) {
                // The three hints share one loop and differ in what they skip: OleObjects keeps
                // objects of class CLxOleObj, MergeObjects keeps those with a merge field, and
                // AllObjects skips none.
                if ((hint == LxViewHint::OleObjects && !IsClassNamed(obj, "CLxOleObj"))
                    || (hint == LxViewHint::MergeObjects && !obj->QueryInt(LxQuery::HasMergeField)))
                    continue;
                obj->Invalidate(this);
            }
        }
        break;
    case LxViewHint::TextSelection:
        InvalidateTextSelection(carried ? carried->selection : nullptr);
        break;
    case LxViewHint::Paper:
        if (doc) {
            // The new paper and the one drawn before, each with the band caption that stood
            // past its end.
            RECT paper;
            doc->GetSheetRects(&paper, nullptr, TRUE);
            const int margin = std::max(kPaperHintMargin, CLxDoc::AutoLengthCaptionReach());
            const RECT papers[] = {paper, m_rcPaperDrawn};
            for (size_t i = 0; i < std::size(papers); ++i) {
                // Nothing is remembered before the first paint, and an unchanged paper needs
                // invalidating just once.
                if (papers[i].IsRectEmpty() || (i > 0 && papers[i] == paper))
                    continue;
                RECT r = LayoutToDeviceRect(papers[i]);
                // The margin is in pixels, so it is added after the conversion and does not grow
                // with the zoom.
                r.InflateRect(margin, margin);
                InvalidateRect(r, FALSE);
            }
        }
        break;
    default:
        break;
    }
}

void CLxView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    // The framework calls this overload; it forwards to the one above, with a null sender when
    // that is not a layout view.
    OnUpdate(dynamic_cast<CLxView*>(sender), hint, hintObject);
}

void CLxView::OnInitialUpdate()
{
    // The scroll range must exist before the position can be set below.
    UpdateScrollSizes(nullptr);
    if (m_nZoom > 0) {
        const POINT origin = LayoutToDevice(POINT(0, 0));
        const LxPoint pos = GetScrollPosition();
        // Scrolls until the layout origin stands 48 pixels from the left and 32 from the top, as
        // far as the range allows. From position 0 with the origin at x 300, the target is 252,
        // which leaves the origin at 48. An origin already nearer than that gives a negative
        // value, held at 0.
        ScrollToPosition(LxPoint(std::max<LONG>(0, pos.x + origin.x - 48), std::max<LONG>(0, pos.y + origin.y - 32)));
    }
    CScrollView::OnInitialUpdate();
}

void CLxView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    // The view counts as active only if it is itself the one being activated; being told of
    // another view's activation makes it inactive.
    const BOOL active = (bActivate && pActivateView == this) ? TRUE : FALSE;
    // Repeated notices of the same state do nothing, so the selection is repainted and the tool
    // cancelled just on a real change.
    if (active != m_bActive) {
        m_bActive = active;
        if (!m_selection.IsEmpty())
            UpdateHint(LxViewHint::Selection);
        if (m_selText.textObj && m_selText.start != m_selText.end)
            UpdateHint(LxViewHint::TextSelection);
        const int type = CLxTool::s_nCurrentType;
        // Tool types 8, 9 and CellEdit stay current when the view loses activation; other tools
        // are cancelled.
        if (!active && type != 8 && type != 9 && type != LxToolType::CellEdit)
            CLxTool::DeactivateCurrentTool(this);
    }
    CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

void CLxView::resizeEvent(QResizeEvent* event)
{
    CScrollView::resizeEvent(event);
    // The client size is part of the mapping, so the scroll sizes and tolerances have to be worked
    // out again.
    UpdateScrollSizes(nullptr);
    viewport()->update();
}

BOOL CLxView::OnScrollBy(const LxSize& sizeScroll, BOOL bDoScroll)
{
    if (!CScrollView::OnScrollBy(sizeScroll, bDoScroll))
        return FALSE;
    // The scrolled view is painted at once (the whole client area: the gradient is fixed to it).
    if (bDoScroll)
        viewport()->repaint();
    return TRUE;
}

void CLxView::ScrollBy(int dx, int dy)
{
    OnScrollBy(LxSize(dx, dy), TRUE);
}

// ---- Selection ------------------------------------------------------------------------------------

BOOL CLxView::IsSelected(const CLxObj* obj) const
{
    // A null object is never selected, which lets callers pass one without testing it.
    return obj && m_selection.Find(obj) >= 0;
}

void CLxView::Select(CLxObj* obj, BOOL add)
{
    if (!add) {
        // The hint must go out before the list is emptied, because OnUpdate repaints whatever
        // m_selection still holds.
        UpdateHint(LxViewHint::Selection);
        m_selection.RemoveAll();
    }
    // Selecting anything ends a table cell's editing.
    if (CLxTool::s_nCurrentType == LxToolType::CellEdit && (!add || obj))
        CLxTool::s_nCurrentType = LxToolType::Select;
    m_nSelectMode = LxSelectMode::Objects;
    // The test keeps an object from being listed twice. With a null object and `add` FALSE the
    // call just clears the selection.
    if (obj && !IsSelected(obj)) {
        m_selection.AddTail(obj);
        obj->Invalidate(this);
    }
}

BOOL CLxView::ShowPrintDialog()
{
    return FALSE;
}

void CLxView::SelectInRect(const RECT& rect, BOOL add, BOOL toggle)
{
    CLxDoc* doc = GetLxDoc();
    if (!add)
        Select(nullptr, FALSE);
    if (!doc)
        return;
    // Normalised so that a rectangle drawn in any direction selects the same objects.
    const RECT r = rect.Normalized();
    // Left and top belong to the rectangle, right and bottom do not. In a rectangle from 0 to 100,
    // an object from 10 to 100 is left out because its right edge fails the test; both corners
    // must lie inside.
    const auto inside = [&r](const POINT& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
    for (CLxObj* obj : *doc->GetCurrentPageObjList()) {
        const RECT o = obj->m_rect.Normalized();
        if (!inside(o.TopLeft()) || !inside(o.BottomRight()))
            continue;
        // Toggling matters only together with `add`, since otherwise the selection was emptied
        // above.
        if (toggle && IsSelected(obj))
            Deselect(obj);
        else
            Select(obj, TRUE);
    }
}

void CLxView::Deselect(CLxObj* obj)
{
    if (!IsSelected(obj))
        return;
    obj->Invalidate(this);
    m_selection.Remove(obj);
}

void CLxView::InvalidateSelection()
{
    // A copy is walked, as in InvalidateList, because objects may leave the selection meanwhile.
    for (CLxObj* obj : std::vector<CLxObj*>(m_selection.begin(), m_selection.end()))
        obj->Invalidate(nullptr);
}

void CLxView::SortSelection()
{
    CLxDoc* doc = GetLxDoc();
    CLxObjList sorted;
    if (doc) {
        // Collects the selected objects in the order of the page, so a selection of C and A on a
        // page A, B, C becomes A, C. Objects that are not on the current page drop out, and
        // without a document the selection ends up empty. m_selection has to stay whole until this
        // loop ends, because IsSelected reads it.
        for (CLxObj* obj : *doc->GetCurrentPageObjList()) {
            if (IsSelected(obj))
                sorted.AddTail(obj);
        }
    }
    m_selection.RemoveAll();
    for (CLxObj* obj : sorted)
        m_selection.AddTail(obj);
}

void CLxView::RecordSelectionUndo()
{
    CLxDoc* doc = GetLxDoc();
    if (!doc || m_selection.IsEmpty())
        return;
    // To be called before the objects change, as the step keeps their present state. The shared
    // tag variable joins the records of the whole selection, as in CLxTool::FitSelectionToContent.
    UINT pendingTag = LxUndoTag::Refit;
    for (CLxObj* obj : m_selection)
        doc->RecordUndo(obj->GetRootParent(), LxUndo::Changed, &pendingTag);
    doc->SetModifiedFlag(TRUE);
}

void CLxView::SelectAndReveal(CLxObj* obj)
{
    if (!obj)
        return;
    CLxObj* outer = obj->GetRootParent();
    if (IsClassNamed(outer, "CTableObj")) {
        Select(outer, FALSE);
        // The running tool is cancelled while its type is still current, since CellEdit has no
        // tool object to cancel. Cancelling also sets the mode back to Objects, so the tool type,
        // the mode and the cell code are set after it.
        CLxTool::DeactivateCurrentTool(this);
        CLxTool::s_nCurrentType = LxToolType::CellEdit;
        CLxTool::s_bCellEdit = TRUE;
        m_nSelectMode = LxSelectMode::Part;
        m_nCellCode = LxViewHooks::Get().GetCellHitCode(outer, obj);
    } else {
        Select(obj, FALSE);
    }
    // For a table this is the rectangle of the object in the cell, not of the whole table.
    const RECT o = LayoutToDeviceRect(obj->m_rect);
    const RECT c = GetClientRect();
    if (c.PtInRect(o.TopLeft()) && c.PtInRect(o.BottomRight()))
        return;
    // Gives the scroll distance along one axis. With a client range of 0 to 500, an object from
    // 480 to 560 needs 560 - 500 + 5 = 65, and one starting at -20 needs -25. An object longer
    // than the window is aligned by its start, so that its beginning is what shows.
    const auto delta = [](LONG lo, LONG hi, LONG clientLo, LONG clientHi) -> LONG {
        if (lo < clientLo || hi - lo > clientHi - clientLo)
            return lo - clientLo - kRevealMargin;
        if (hi > clientHi)
            return hi - clientHi + kRevealMargin;
        return 0;
    };
    ScrollBy(delta(o.left, o.right, c.left, c.right), delta(o.top, o.bottom, c.top, c.bottom));
}

bool CLxView::IsCellEditing() const
{
    return CLxTool::s_nCurrentType == LxToolType::CellEdit;
}

void CLxView::EndCellEditing()
{
    if (!IsCellEditing())
        return;
    // Just the editing ends here: the table stays selected, now as a whole object.
    CLxTool::s_nCurrentType = LxToolType::Select;
    m_nCellCode = 0;
    if (m_nSelectMode != LxSelectMode::Objects) {
        m_nSelectMode = LxSelectMode::Objects;
        UpdateHint(LxViewHint::Selection);
    }
}

void CLxView::EndCellEditingAt(const POINT& clientPoint)
{
    if (!IsCellEditing())
        return;
    // A point inside a selected object keeps the editing going; the test is made in layout units,
    // where the object rectangles are kept.
    const POINT p = DeviceToLayout(clientPoint);
    for (CLxObj* obj : m_selection) {
        if (obj->m_rect.Normalized().PtInRect(p))
            return;
    }
    EndCellEditing();
}

BOOL CLxView::SelectAdjacent(UINT id)
{
    CLxDoc* doc = GetLxDoc();
    if (!doc)
        return FALSE;
    CLxObjList* list = doc->GetCurrentPageObjList();
    const int count = list->GetCount();
    if (count == 0)
        return FALSE;
    const bool next = id == CnCmd::NextObject;
    int found = -1;
    // Looks for the first selected object in page order, whatever order the objects were selected
    // in.
    for (int i = 0; i < count && found < 0; ++i) {
        if (IsSelected(list->GetAt(i)))
            found = i;
    }
    // Steps past either end wrap round. Among 5 objects, the next after index 4 is 0 and the one
    // before index 0 is 4. With nothing selected, next starts at 0 and previous at 4.
    int index = found < 0 ? -1 : (next ? found + 1 : found - 1);
    if (index < 0 || index >= count)
        index = next ? 0 : count - 1;
    SelectAndReveal(list->GetAt(index));
    return TRUE;
}

// ---- Commands -------------------------------------------------------------------------------------

BOOL CLxView::OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo)
{
    CLxDoc* doc = GetLxDoc();
    // A handler-info pointer means the framework is only asking who would handle the command, so
    // the objects are left out and the base class answers.
    if (nID >= CnCmd::ObjectFirst && nID <= CnCmd::ObjectLast && !pHandlerInfo && !m_selection.IsEmpty()) {
        // A copy, because a command may change the selection while the objects are being served.
        const std::vector<CLxObj*> objects(m_selection.begin(), m_selection.end());
        if (nCode == CN_COMMAND && doc) {
            doc->m_nChangeStep = -1;
            std::vector<CLxObj*> handlers;
            {
                // A command to a selection of barcodes builds each symbol again: the link
                // parents among them pass their text on once, after the last.
                const CLxDoc::LinkUpdateBatch links(doc);
                for (CLxObj* obj : objects) {
                    if (obj->OnCmdMsg(nID, nCode, pExtra, nullptr))
                        handlers.push_back(obj);
                }
            }
            // If no object took the command, control drops to the base class below, so the message
            // map still gets its chance and the document is not marked as modified.
            if (!handlers.empty()) {
                for (CLxObj* obj : handlers) {
                    if (IsClassNamed(obj, "CTableObj")) {
                        m_nCellCode = 0;
                        obj->Query(LxQuery::TableCell, 0, nullptr);
                    }
                }
                doc->SetModifiedFlag(TRUE);
                return TRUE;
            }
        } else if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
            // Collects the answers of all selected objects before anything reaches the real menu
            // item or button.
            CLxCmdUI merged(static_cast<CCmdUI*>(pExtra));
            bool handled = false;
            // The call stands left of the `||` so that each object is asked even after one has
            // answered; the other way round, the first answer would end the asking.
            for (CLxObj* obj : objects)
                handled = obj->OnCmdMsg(nID, nCode, &merged, nullptr) || handled;
            if (handled) {
                merged.ApplyTo();
                // Carries over whether some object decided the enabled state, which the caller's
                // CCmdUI would otherwise not know.
                static_cast<CCmdUI*>(pExtra)->m_bEnableChanged = merged.m_bEnableChanged;
                return TRUE;
            }
        }
    }
    return CScrollView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CLxView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CScrollView::OnCommand(wParam, lParam))
        return TRUE;
    // A command that nothing here takes is offered to the parent frame.
    CFrameWnd* frame = GetParentFrame();
    return frame && frame->OnCommand(wParam, lParam);
}

void CLxView::OnCancelInPlace()
{
    ReleaseCapture();
    CLxTool::DeactivateCurrentTool(this);
}

void CLxView::OnSelectAll()
{
    // While a text is edited in place, the command selects its characters rather than the objects
    // of the page. Without such a text the cast gives null and the page is selected below.
    if (auto* text = dynamic_cast<LxEditableText*>(m_selText.textObj)) {
        text->SelectAllText();
        // The range is read back from the text object so that m_selText agrees with what the
        // object has selected.
        text->GetTextSelection(m_selText.start, m_selText.end);
        UpdateHint(LxViewHint::TextSelection);
        return;
    }
    CLxTool::DeactivateCurrentTool(this);
    if (CLxDoc* doc = GetLxDoc()) {
        for (CLxObj* obj : *doc->GetCurrentPageObjList())
            Select(obj, TRUE);
    }
}

void CLxView::OnUpdateSelectAll(CCmdUI* ui)
{
    CLxDoc* doc = GetLxDoc();
    ui->Enable(m_selText.textObj || (doc && !doc->GetCurrentPageObjList()->IsEmpty()));
}

void CLxView::OnUpdateChangeImage(CCmdUI* ui)
{
    BOOL enable = FALSE;
    if (m_selection.GetCount() == 1) {
        CLxObj* obj = m_selection.GetHead();
        if (m_nSelectMode == LxSelectMode::Part) {
            // In part mode the question goes to the object inside the cell, not to the table; an
            // empty cell leaves the command disabled.
            if (CLxObj* part = LxViewHooks::Get().GetCellObject(obj, m_nCellCode))
                enable = part->QueryInt(LxQuery::ContentExchangeable) != 0;
        } else {
            enable = obj->QueryInt(LxQuery::ContentExchangeable) != 0;
        }
    }
    ui->Enable(enable);
}

void CLxView::OnUpdateCopyFormat(CCmdUI* ui)
{
    // One object that is not an OLE object is enough. For an empty selection any_of is false, so
    // the command is disabled.
    ui->Enable(std::any_of(m_selection.begin(), m_selection.end(),
                           [](CLxObj* obj) { return !IsClassNamed(obj, "CLxOleObj"); }));
}

void CLxView::OnTipMessage()
{
    if (IsWindowVisible())
        LxDocShell::Instance().ShowTipMessage(this);
}

void CLxView::OnTrimming()
{
    if (m_selection.GetCount() != 1 || !IsClassNamed(m_selection.GetHead(), "CBitmapObj"))
        return;
    // The command works as a switch: part mode on a single picture is its trimming state, and a
    // second call returns to the whole object.
    m_nSelectMode = m_nSelectMode == LxSelectMode::Part ? LxSelectMode::Objects : LxSelectMode::Part;
    UpdateHint(LxViewHint::Selection);
}

void CLxView::OnUpdateTrimming(CCmdUI* ui)
{
    CLxObj* image = m_selection.GetCount() == 1 && IsClassNamed(m_selection.GetHead(), "CBitmapObj")
                        ? m_selection.GetHead() : nullptr;
    ui->SetCheck(image && m_nSelectMode == LxSelectMode::Part);
    ui->Enable(image && !LxViewHooks::Get().IsTrimmingDisabled(image));
}

void CLxView::OnUpdateToolCommand(CCmdUI* ui)
{
    int type = -1;
    switch (ui->m_nID) {
    case CnCmd::SelectTool:
        if (CLxTool::s_bCellEdit || !GetUserProfile().EditText0)
            type = LxToolType::Select;
        break;
    case CnCmd::HorzTextTool: type = 8; break;
    case CnCmd::VertTextTool: type = 9; break;
    case CnCmd::DrawTool1: type = 1; break;
    case CnCmd::DrawTool2: type = 2; break;
    case CnCmd::DrawTool3: type = 3; break;
    case CnCmd::DrawTool4: type = 4; break;
    case CnCmd::DrawTool6: type = 6; break;
    case CnCmd::DrawTool5: type = 5; break;
    case CnCmd::DrawTool7: type = 7; break;
    default: break;
    }
    // -1 stands for no tool, so a command that set no type is never shown as checked.
    ui->SetCheck(type >= 0 && type == CLxTool::s_nCurrentType);
}

void CLxView::OnUpdateEditProperties(CCmdUI* ui)
{
    const int type = CLxTool::s_nCurrentType;
    // A text being edited enables the command by itself, whatever the selection holds.
    ui->Enable((m_selection.GetCount() == 1 && (type == LxToolType::Select || type == LxToolType::CellEdit))
               || m_selText.textObj);
}

void CLxView::OnUpdateShape(CCmdUI* ui)
{
    ui->Enable(m_selection.GetCount() == 1 && LxViewHooks::Get().IsRectOrPolyObj(m_selection.GetHead(), ui->m_nID));
}

void CLxView::OnUpdateArrange(CCmdUI* ui)
{
    BOOL enable = !m_selection.IsEmpty();
    if (enable && m_nSelectMode == LxSelectMode::Part && m_selection.GetCount() == 1) {
        LxTableCellQuery cell;
        cell.cellCode = m_nCellCode;
        // With part of a single object selected, the object is asked about the current cell, and
        // the answer 1 disables arranging.
        enable = m_selection.GetHead()->Query(LxQuery::TableCell, 2, &cell) != 1;
    }
    ui->Enable(enable);
}

void CLxView::OnPrint(UINT id)
{
    LxViewHooks::Get().Print(this, id);
}

void CLxView::OnUpdatePrint(CCmdUI* ui)
{
    LxViewHooks::Get().UpdatePrint(this, ui);
}

// ---- Media detection -------------------------------------------------------------------------------

BOOL CLxView::StartMediaDetect(UINT command)
{
    return CMediaDetect::Start(this, command);
}

void CLxView::OnStartMediaDetect(UINT id)
{
    StartMediaDetect(id);
}

BOOL CLxView::CheckMediaNow()
{
    CLxDoc* doc = GetLxDoc();
    if (!doc)
        return FALSE;
    // The result comes back through the callback, which sends rather than posts it, so the message
    // has been handled before the callback returns.
    return CMediaDetect::CheckNow(doc->GetCurrentSheet()->printer,
                                  [this](WORD id) { SendMessage(CnMsg::MediaDetected, id, 0); });
}

void CLxView::OnCheckMediaNow()
{
    CheckMediaNow();
}

LRESULT CLxView::OnNoMediaFound(WPARAM, LPARAM)
{
    constexpr UINT kNoMedia = 12158;
    QString text = LxResourceStrings::LoadString(kNoMedia);
    // The built-in text stands in when the string resource cannot be found.
    if (text.isEmpty())
        text = QStringLiteral("No tape or label roll was found in the printer.");
    LxMessageBox::Show(text, MB_OK | MB_ICONEXCLAMATION, kNoMedia, this);
    return 0;
}

// ---- Input ---------------------------------------------------------------------------------------

bool CLxView::HasToolCapture() const
{
    // The capture is process-wide, so this is true only while this very view holds it.
    return CWnd::GetCapture() == this;
}

void CLxView::TakeToolCapture()
{
    SetCapture();
    // The timer keeps the view scrolling while the pointer rests outside it and no mouse moves
    // arrive. It starts and stops together with the capture.
    SetTimer(kAutoScrollTimer, kAutoScrollElapse);
}

void CLxView::ReleaseToolCapture()
{
    // A button-up can arrive without a drag, and a capture held by another window must not be
    // released from here.
    if (!HasToolCapture())
        return;
    ReleaseCapture();
    KillTimer(kAutoScrollTimer);
}

void CLxView::ShowArrowCursor()
{
    viewport()->setCursor(Qt::ArrowCursor);
}

bool CLxView::DispatchMouse(QEvent* e, const QPoint& clientPos)
{
    // Stays 0 for buttons the tools do not handle; such events are still accepted and their
    // position noted.
    UINT message = 0;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        const auto button = static_cast<QMouseEvent*>(e)->button();
        message = button == Qt::LeftButton ? WM_LBUTTONDOWN : button == Qt::RightButton ? WM_RBUTTONDOWN : 0;
        break;
    }
    case QEvent::MouseButtonRelease:
        message = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton ? WM_LBUTTONUP : 0;
        break;
    case QEvent::MouseButtonDblClick:
        message = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton ? WM_LBUTTONDBLCLK : 0;
        break;
    case QEvent::MouseMove: message = WM_MOUSEMOVE; break;
    default: return false;
    }
    e->accept();
    // The cast holds because the switch above has already returned for any other kind of event.
    const auto* me = static_cast<QMouseEvent*>(e);
    const POINT point(clientPos.x(), clientPos.y());
    // Stored before any early return, since OnTimer scrolls by the last known position.
    m_ptLastMouse = point;
    m_bMouseSeen = true;
    if (!message)
        return true;
    // An inactive view passes nothing to the tools and only keeps the arrow cursor.
    if (!m_bActive) {
        if (message == WM_MOUSEMOVE)
            ShowArrowCursor();
        return true;
    }
    // Qt no longer lists the released button, so a left button-up arrives without MK_LBUTTON.
    UINT flags = 0;
    if (me->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (me->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (me->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (me->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    // A click outside the table being edited ends its cell editing before any tool sees it.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN)
        EndCellEditingAt(point);
    // Looked up after EndCellEditingAt, which may have switched the type from CellEdit to Select.
    // The click that ends the editing thus also reaches the select tool.
    CLxTool* tool = CLxTool::CurrentTool();
    if (!tool)
        return true;
    switch (message) {
    case WM_LBUTTONDOWN: tool->OnLButtonDown(this, flags, point); break;
    case WM_LBUTTONUP: tool->OnLButtonUp(this, flags, point); break;
    case WM_LBUTTONDBLCLK: tool->OnLButtonDblClk(this, flags, point); break;
    case WM_RBUTTONDOWN: tool->OnRButtonDown(this, flags, point); break;
    case WM_MOUSEMOVE: tool->OnMouseMove(this, flags, point); break;
    default: break;
    }
    return true;
}

bool CLxView::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease
        || e->type() == QEvent::MouseButtonDblClick || e->type() == QEvent::MouseMove)
        return DispatchMouse(e, static_cast<QMouseEvent*>(e)->position().toPoint());
    if (HandleDropEvent(e))
        return true;
    return CScrollView::viewportEvent(e);
}

bool CLxView::event(QEvent* e)
{
    // While the view holds the capture its own widget, not the viewport, gets the mouse.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease
        || e->type() == QEvent::MouseButtonDblClick || e->type() == QEvent::MouseMove) {
        // The position is relative to the whole view here, while the tools expect viewport pixels.
        const QPoint pos = viewport()->mapFrom(this, static_cast<QMouseEvent*>(e)->position().toPoint());
        return DispatchMouse(e, pos);
    }
    if (e->type() == QEvent::InputMethod)
        OnInputMethod(static_cast<QInputMethodEvent*>(e));
    return CScrollView::event(e);
}

bool CLxView::focusNextPrevChild(bool)
{
    // Keeps Qt from moving the focus on Tab, so that the key reaches keyPressEvent.
    return false;
}

void CLxView::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    // Keys are dropped while any window holds the capture, so that no command cuts into a drag.
    if (!m_bActive || CWnd::GetCapture())
        return;
    // Esc ends a table cell's editing.
    if (event->key() == Qt::Key_Escape && IsCellEditing()) {
        EndCellEditing();
        return;
    }
    CLxTool* tool = CLxTool::CurrentTool();
    if (!tool)
        return;
    const UINT repeat = event->isAutoRepeat() ? 1 : 0;
    // The key goes to the tool first as a virtual key, if it has one, and then as characters, so
    // one press can call both OnKeyDown and OnChar.
    if (const WORD vk = CWnd::VirtualKeyFromQt(event->key()))
        tool->OnKeyDown(this, vk, repeat, 0);
    // Tab and Backspace arrive as characters too, as the key table expects.
    QString text = event->text();
    // Tab and Shift+Tab give the same character; OnChar reads the Shift state itself to tell them
    // apart.
    if (event->key() == Qt::Key_Backtab || event->key() == Qt::Key_Tab)
        text = QStringLiteral("\t");
    for (const QChar ch : text)
        tool->OnChar(this, ch.unicode(), repeat, 0);
}

void CLxView::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    if (!m_bActive || CWnd::GetCapture())
        return;
    CLxTool* tool = CLxTool::CurrentTool();
    if (const WORD vk = CWnd::VirtualKeyFromQt(event->key()); tool && vk)
        tool->OnKeyUp(this, vk, 0, 0);
}

void CLxView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kAutoScrollTimer) {
        CScrollView::OnTimer(nIDEvent);
        return;
    }
    // Before the first mouse event there is no stored position, so the cursor is asked directly.
    const POINT p = m_bMouseSeen ? m_ptLastMouse : [this] {
        const QPoint c = viewport()->mapFromGlobal(QCursor::pos());
        return POINT(c.x(), c.y());
    }();
    RECT area = GetClientRect();
    // The outermost pixels count as outside, so scrolling also works when the window touches the
    // screen edge and the pointer can go no further. A client width of 500 leaves 1 to 499, and x
    // 499 already scrolls right.
    area.DeflateRect(1, 1);
    if (!area.PtInRect(p))
    {
        // 0xFF means no movement on that bar. Beyond the right edge alone, h is 1 and v is 0xFF,
        // which makes the code 0xFF01.
        const UINT h = p.x < area.left ? SB_LINELEFT : p.x >= area.right ? SB_LINERIGHT : 0xFF;
        const UINT v = p.y < area.top ? SB_LINEUP : p.y >= area.bottom ? SB_LINEDOWN : 0xFF;
        if (CLxTool* tool = CLxTool::CurrentTool()) {
            // Called with the same point before and after the scroll. The point is in layout
            // units, so scrolling does not make it stale.
            tool->DrawDragFeedback(this, CLxTool::s_drag.last);
            OnScroll(h | (v << 8), 0, TRUE);
            tool->DrawDragFeedback(this, CLxTool::s_drag.last);
            UINT flags = MK_LBUTTON;
            if (LxKeyboardState::IsDown(VK_SHIFT))
                flags |= MK_SHIFT;
            // The content has moved under a resting pointer, so a mouse move is made up to bring
            // the drag up to date. The left button is taken as held, because the timer belongs to
            // a drag.
            tool->OnMouseMove(this, flags, p);
        }
    }
    CScrollView::OnTimer(nIDEvent);
}

namespace {
// Null until something is installed, so users of Get must test it; the object is not deleted from
// here.
LxViewPrinting* g_viewPrinting = nullptr;
}

LxViewPrinting* LxViewPrinting::Get()
{
    return g_viewPrinting;
}

LxViewPrinting* LxViewPrinting::Install(LxViewPrinting* printing)
{
    // Returns the previous pointer, which lets the caller put it back later.
    return std::exchange(g_viewPrinting, printing);
}
