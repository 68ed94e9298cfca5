/*
 * Builds the top toolbar from a button table and places the zoom box and its caption behind the
 * last item. A pick in the box is sent as WM_COMMAND to OnCommand, which calls OnZoomSelChange to
 * post the zoom to the main window; SelectZoom goes the other way and sets the box from a zoom.
 * Resizes and moves rerun OnWindowPosChanged, which does nothing until Create has made the
 * caption.
 */
#include "app/MainToolBar.h"

#include "platform/LxControlId.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/WinApp.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"

#include "platform/framework/FrameWnd.h"
#include "platform/framework/View.h"

#include <QEvent>
#include <QFontDatabase>

IMPLEMENT_DYNAMIC(CMainToolBar, CToolBarEx)

namespace {

constexpr UINT kMainBarId = 0xE800;
// The buttons' strips (normal, hot, disabled) and the background's picture and strip.
constexpr UINT kNormalImages = 581;
constexpr UINT kHotImages = 582;
constexpr UINT kDisabledImages = 583;
constexpr UINT kPicture = 584;
constexpr UINT kStrip = 585;
constexpr WORD kSelChange = 1;
constexpr WORD kCloseUp = 8;

// The closing separator is the last item, and the zoom box is placed from its rectangle, so an
// entry added behind it moves the box.
const tagBtnInfo kButtons[] = {
    {0, CnCmd::TreeBack, 0x50, 0, 0},    {1, CnCmd::TreeForward, 0x50, 0, 0},
    {0, 0, TBSTYLE_SEP, 0, 0},           {2, CnCmd::NewContact, 0x50, 0, 0},
    {3, CnCmd::EditContact, 0x50, 0, 0}, {4, CnCmd::Find, 0x50, 0, 0},
    {0, 0, TBSTYLE_SEP, 0, 0},           {5, CnCmd::CheckMedia, 0x58, 222, 0},
    {0, 0, TBSTYLE_SEP, 0, 0},           {6, CnCmd::PrintDirect, 0x50, 0, 0},
    {0, 0, TBSTYLE_SEP, 0, 0},
};

}  // namespace

BOOL CMainToolBar::Create(QWidget* frame)
{
    const tagToolBarInfo info(0, 0, 400, 64, kNormalImages, kHotImages, kDisabledImages, 0xFF00FF, kPicture, kStrip,
                              0x7AB0D6, 35, 35, 120, kButtons, int(std::size(kButtons)));
    if (!CreateFromInfo(frame, kMainBarId, info))
        return FALSE;
    ShowButtonText();
    // The picture's artwork occupies the left of the bar: the buttons start 120 pixels in.
    auto* indent = new QWidget(this);
    indent->setFixedSize(120, 1);
    indent->setAttribute(Qt::WA_TransparentForMouseEvents);
    // As part of the bar's layout the indent pushes the items right, and the zoom box follows
    // because its place is taken from the last item.
    insertWidget(GetItemAction(0), indent);

    // Right of item 10: the box at (10, 15), its caption at (10, 46).
    m_wndZoomBox.setParent(this);
    LxControlId::Set(&m_wndZoomBox, int(kZoomBoxId));
    m_wndZoomBox.FillZoomList();
    m_wndZoomBox.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    m_wndZoomBox.setFixedWidth(80);
    // Kept hidden until OnWindowPosChanged, at the end of Create, has moved it into place.
    m_wndZoomBox.hide();
    // Qt emits activated for the user's choices only, so SelectZoom can change the index without
    // posting a zoom back.
    connect(&m_wndZoomBox, &QComboBox::activated, this, [this] {
        SendMessage(WM_COMMAND, MAKELONG(WORD(kZoomBoxId), WORD(kSelChange)), LPARAM(m_wndZoomBox.GetSafeHwnd()));
    });
    // eventFilter sees only widgets registered here; a button added later would be outside it.
    for (int i = 0; i < GetItemCount(); ++i)
        if (QWidget* button = widgetForAction(GetItemAction(i)))
            button->installEventFilter(this);

    // The caption is the text after the last line break: "Zoom factor\nZoom" gives "Zoom". Without
    // a break lastIndexOf answers -1, and mid(0) takes the whole string.
    const QString prompt = LxResourceStrings::LoadString(kZoomBoxId);
    if (!m_wndZoomLabel.Create(prompt.mid(prompt.lastIndexOf(u'\n') + 1), this, LxRect(10, 46, 90, 64)))
        return FALSE;
    m_wndZoomLabel.setAttribute(Qt::WA_TranslucentBackground);
    OnWindowPosChanged();
    return TRUE;
}

QList<UINT> CMainToolBar::Bitmaps()
{
    return {kNormalImages, kHotImages, kDisabledImages, kPicture, kStrip};
}

void CMainToolBar::SelectZoom(int zoom)
{
    m_wndZoomBox.setCurrentIndex(CZoomBox::EntryOfZoom(zoom));
}

void CMainToolBar::OnWindowPosChanged()
{
    if (GetItemCount() == 0 || !m_wndZoomLabel.parentWidget())
        return;
    const QRect last = GetItemRect(GetItemCount() - 1);
    // A last item at x 500, y 2 and 8 wide puts the box at (518, 17).
    m_wndZoomBox.move(last.x() + last.width() + 10, last.y() + 15);
    m_wndZoomBox.show();
    m_wndZoomLabel.UpdateFont();
    m_wndZoomLabel.Reposition(LxRect());
    m_wndZoomLabel.update();
}

void CMainToolBar::OnZoomSelChange()
{
    const int index = m_wndZoomBox.currentIndex();
    const int zoom = index < 0 ? -1 : CZoomBox::ZoomOfEntry(index);
    CWinApp* app = CWinApp::Instance();
    // Posted, so the box's signal handler returns before the zoom is applied. A zoom of -1 travels
    // as an unsigned WPARAM and must be cast back to int.
    if (CWnd* main = app ? app->GetMainWnd() : nullptr)
        main->PostMessage(CnMsg::ZoomBox, WPARAM(zoom), 1);
}

void CMainToolBar::OnZoomCloseUp()
{
    if (CFrameWnd* frame = GetParentFrame()) {
        if (CView* view = frame->GetActiveView())
            view->SetFocus();
    }
    const int index = m_wndZoomBox.currentIndex();
    // Going through the zoom, not the bare index, turns an empty selection into the entry for -1.
    m_wndZoomBox.setCurrentIndex(CZoomBox::EntryOfZoom(index < 0 ? -1 : CZoomBox::ZoomOfEntry(index)));
}

BOOL CMainToolBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kZoomBoxId) {
        if (HIWORD(wParam) == kSelChange)
            OnZoomSelChange();
        else if (HIWORD(wParam) == kCloseUp)
            OnZoomCloseUp();
        // Other notifications of the zoom box also end here and do not reach the base class.
        return TRUE;
    }
    return CToolBarEx::OnCommand(wParam, lParam);
}

bool CMainToolBar::eventFilter(QObject* watched, QEvent* event)
{
    // Answering true consumes the event before the button can show its tip.
    if (event->type() == QEvent::ToolTip)
        return true;
    return CToolBarEx::eventFilter(watched, event);
}

void CMainToolBar::resizeEvent(QResizeEvent* event)
{
    // The base class handles the new size first, so the last item's rectangle is read after it.
    CToolBarEx::resizeEvent(event);
    OnWindowPosChanged();
}

void CMainToolBar::moveEvent(QMoveEvent* event)
{
    CToolBarEx::moveEvent(event);
    OnWindowPosChanged();
}
