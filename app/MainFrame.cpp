/*
 * Builds the main window as two nested splitters, with the layout tree and layout view side by
 * side above the contact pane, and connects them. OnCreateClient creates the panes and opens the
 * contact document; LoadFrame then adds the bars and restores their stored state. Commands go from
 * the frame to a pane through OnCmdMsg, while messages from elsewhere in the program come back
 * through the message map and change the zoom, the caption, the tree or the merge record. Window
 * position, pane sizes and bar state are read from the profile at start-up and written back on
 * closing.
 */
#include "app/MainFrame.h"

#include "addressbook/ContactDatabase.h"
#include "addressbook/DBFrame.h"
#include "addressbook/DBMergeEx.h"
#include "database/DBDoc.h"
#include "app/AboutDlg.h"
#include "app/CnDoc.h"
#include "app/CnOptionDlg.h"
#include "app/CnView.h"
#include "app/LxApp.h"
#include "app/LxTreeView.h"
#include "layout/DataFolders.h"
#include "layout/LayoutSheet.h"
#include "layout/LxViewHooks.h"
#include "layout/UserProfile.h"
#include "layout/ZoomBox.h"
#include "layout/ZoomDlg.h"
#include "platform/LxControlId.h"
#include "platform/LxProfile.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/CreateContext.h"
#include "platform/framework/LxKeyboardState.h"
#include "platform/framework/SplitterWnd.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"

#include <QCloseEvent>
#include <QWindow>

#include <algorithm>

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

namespace {

constexpr UINT kSysCommand = 0x0112, kStatusBarId = 59393;
constexpr UINT kFrameHelpTopicsCommand = 11;

const QString kFrameSettings = QStringLiteral("Settings");
// Section and entry names are the storage keys of the bar state: renaming one leaves the state
// saved so far unread.
const QString kBarSection = QStringLiteral("Toolbars2");
const QString kBarEntry = QStringLiteral("State");

// The contact pane's commands: they go to it alone while it exists.
bool IsContactPaneCommand(UINT id)
{
    return (id >= 40099 && id <= 40999) || id == CnCmd::InvertSelection || id == CnCmd::Copy || id == CnCmd::Cut ||
           id == CnCmd::Paste || id == CnCmd::SelectAll || id == CnCmd::Undo;
}

// Reads exactly `count` comma-separated integers; a number outside the int range is unreadable.
bool ReadNumbers(const QString& text, int count, std::vector<int>& out)
{
    // Parts beyond the count are ignored, so "5,6,7" read for two numbers gives 5 and 6. An empty
    // part fails the conversion, and on failure `out` may already hold the numbers before the bad
    // one, so callers use it only after true.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < count)
        return false;
    out.clear();
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const int value = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
        out.push_back(value);
    }
    return true;
}

} // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_COMMAND(CnCmd::ZoomDialog, OnZoomDialog)
    ON_COMMAND_RANGE(CnCmd::ZoomOneToOne, CnCmd::ZoomOut, OnZoomCommand)
    ON_COMMAND(CnCmd::TextToolbar, OnTextToolbar)
    ON_UPDATE_COMMAND_UI(CnCmd::TextToolbar, OnUpdateTextToolbar)
    ON_COMMAND(CnCmd::HelpTopics, OnHelpTopics)
    ON_MESSAGE(CnMsg::ZoomBox, OnZoomBox)
    ON_MESSAGE(CnMsg::LayoutApplied, OnLayoutApplied)
    ON_MESSAGE(CnMsg::RefreshTreeRequest, OnRefreshTreeRequest)
    ON_MESSAGE(CnMsg::DataChanged, OnDataChanged)
    ON_MESSAGE(kSysCommand, OnSysCommand)
    ON_COMMAND(CnCmd::Options, OnOptions)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
    // saveState and restoreState recognise a toolbar by its object name, so both names must stay
    // the same from one run to the next.
    m_wndToolBar.setObjectName(QStringLiteral("MainToolBar"));
    m_wndTextBar.setObjectName(QStringLiteral("TextToolBar"));
}

CMainFrame::~CMainFrame()
{
    // The panes go before the document they show.
    delete m_wndSplitter;
    // The inner splitter was created as a pane of the outer one, so it is not deleted separately;
    // its pointer is only cleared.
    m_wndSplitter = nullptr;
    m_wndSplitter2 = nullptr;
    delete m_pContacts;
}

BOOL CMainFrame::ReadWindowPlacement(LxWindowPlacement& placement)
{
    const QString text = LxProfile::Instance().GetProfileString(kFrameSettings, QStringLiteral("WindowPos"));
    std::vector<int> n;
    if (text.isEmpty() || !ReadNumbers(text, 10, n))
        return FALSE;
    // The order is the one SaveWindowState writes: flags, show state, four numbers written as -1,
    // then left, top, right and bottom.
    placement = {UINT(n[0]), UINT(n[1]), n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9]};
    return TRUE;
}

BOOL CMainFrame::IsStartMaximized()
{
    LxWindowPlacement placement;
    // A missing or unreadable placement counts as maximised, so a first start opens maximised; 3
    // is the show state SaveWindowState stores for a maximised frame.
    return !ReadWindowPlacement(placement) || placement.showCmd == 3;
}

BOOL CMainFrame::ReadSplitPos()
{
    const QString text = LxProfile::Instance().GetProfileString(kFrameSettings, QStringLiteral("SplitPos"));
    std::vector<int> n;
    // One positive size is enough: "0,250" is accepted and gives a top row of height 0, while
    // "0,0" is refused and OnCreateClient falls back to its default sizes.
    if (text.isEmpty() || !ReadNumbers(text, 2, n) || (n[0] <= 0 && n[1] <= 0))
        return FALSE;
    // Sizes of panes: a stored value beyond what a widget can take is taken at that limit.
    m_cyTopRow = std::clamp(n[0], 0, QWIDGETSIZE_MAX);
    m_cxTree = std::clamp(n[1], 0, QWIDGETSIZE_MAX);
    return TRUE;
}

BOOL CMainFrame::LoadFrame(UINT nIDResource, CCreateContext* pContext)
{
    // The geometry is set before the base class loads the frame, because OnCreateClient computes
    // the pane sizes from the size the frame has by then.
    LxWindowPlacement placement;
    if (ReadWindowPlacement(placement)) {
        // The stored rectangle is taken only when it is a size a window can have.
        const qint64 width = qint64(placement.right) - placement.left;
        // The subtraction is done in 64 bits so that extreme stored numbers cannot overflow:
        // bottom 2147483647 and top -1 give 2147483648, which the limit check below then refuses.
        const qint64 height = qint64(placement.bottom) - placement.top;
        if (width > 0 && height > 0 && width <= QWIDGETSIZE_MAX && height <= QWIDGETSIZE_MAX)
            setGeometry(placement.left, placement.top, int(width), int(height));
    }

    if (!CFrameWnd::LoadFrame(nIDResource, pContext))
        return FALSE;

    if (!m_wndToolBar.Create(this))
        return FALSE;
    if (CLxView* view = GetLayoutView())
        m_wndToolBar.SelectZoom(view->GetZoom());
    if (!m_wndTextBar.Create(this))
        return FALSE;
    m_wndTextBar.setAllowedAreas(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, &m_wndTextBar);
    if (!m_wndStatusBar.Create(this))
        return FALSE;
    LxControlId::Set(&m_wndStatusBar, int(kStatusBarId));

    // Shift held at start-up brings the bars back to their default places.
    if (!LxKeyboardState::IsDown(VK_SHIFT)) {
        // restoreState only places bars that already exist, so this comes after both toolbars have
        // been created.
        if (const auto state = LxProfile::Instance().GetProfileBinary(kBarSection, kBarEntry))
            restoreState(*state);
    }
    return TRUE;
}

BOOL CMainFrame::OnCreateClient(CCreateContext* pContext)
{
    const QSize client = size();
    if (!ReadSplitPos()) {
        // Without stored sizes the upper row takes half the height and the tree a quarter of the
        // width: a frame of 800 by 600 gives 300 and 200.
        m_cyTopRow = client.height() / 2;
        m_cxTree = client.width() / 4;
    }
    m_wndSplitter = new CSplitterWnd(this);
    if (!m_wndSplitter->CreateStatic(this, 2, 1))
        return FALSE;
    setCentralWidget(m_wndSplitter);

    m_wndSplitter2 = new CSplitterWnd;
    if (!m_wndSplitter2->CreateStatic(m_wndSplitter, 1, 2, CSplitterWnd::IdFromRowCol(0, 0))) {
        // The inner splitter was made without a parent, so it is deleted here, and the cleared
        // pointer makes the pane getters return null.
        delete m_wndSplitter2;
        m_wndSplitter2 = nullptr;
        return FALSE;
    }

    // The layout view sits in column 1 and the tree in column 0; GetLayoutView and GetTreeView
    // find them by these positions, so both must change together.
    if (!m_wndSplitter2->CreateView(0, 1, RUNTIME_CLASS(CCnView), {client.width() - m_cxTree, m_cyTopRow}, pContext))
        return FALSE;
    if (!m_wndSplitter2->CreateView(0, 0, RUNTIME_CLASS(CLxTreeView), {m_cxTree, m_cyTopRow}, pContext))
        return FALSE;

    CLxView* layoutView = GetLayoutView();
    CDocument* layoutDoc = layoutView ? layoutView->GetDocument() : nullptr;
    auto* layout = dynamic_cast<CLxDoc*>(layoutDoc);
    if (!layout)
        return FALSE;
    auto* merge = dynamic_cast<CDBMergeEx*>(layout->GetDBMerge());
    if (!merge)
        return FALSE;
    merge->OpenAddressBook(GetContactDatabasePath(), merge->GetBookName());
    CDocument* contacts = merge->GetDocument();
    if (!contacts)
        return FALSE;
    // From here on the frame owns the contact document, and the destructor deletes it after the
    // panes.
    m_pContacts = contacts;

    // The context is copied so that the contact pane gets the contact document while the caller's
    // context keeps its own.
    CCreateContext context = pContext ? *pContext : CCreateContext();
    context.m_pCurrentDoc = contacts;
    if (!m_wndSplitter->CreateView(1, 0, RUNTIME_CLASS(CDBFrame), {client.width(), client.height() - m_cyTopRow},
                                   &context))
        return FALSE;

    // The frame may not have its final size yet (it is maximised when shown): the upper row and
    // the tree keep their sizes in pixels and the other panes take the rest.
    m_wndSplitter->SetRowInfo(0, m_cyTopRow);
    m_wndSplitter2->SetColumnInfo(0, m_cxTree);
    return TRUE;
}

CLxView* CMainFrame::GetLayoutView() const
{
    // Null until OnCreateClient has made the inner splitter, and also when the pane is not a
    // layout view, so callers test the result.
    return m_wndSplitter2 ? dynamic_cast<CLxView*>(m_wndSplitter2->GetPane(0, 1)) : nullptr;
}

CWnd* CMainFrame::GetTreeView() const
{
    return m_wndSplitter2 ? m_wndSplitter2->GetPane(0, 0) : nullptr;
}

CWnd* CMainFrame::GetContactPane() const
{
    return m_wndSplitter && m_wndSplitter->GetRowCount() > 1 ? m_wndSplitter->GetPane(1, 0) : nullptr;
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo)
{
    // The contact pane's answer is final even when it is FALSE: a Copy it does not handle never
    // reaches the layout view. Other notification codes, and these commands while there is no
    // contact pane, take the usual path of layout view, tree and then the frame itself.
    if ((nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI) && IsContactPaneCommand(nID)) {
        if (CWnd* pane = GetContactPane())
            return pane->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    if (CLxView* view = GetLayoutView(); view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd* tree = GetTreeView(); tree && tree->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMainFrame::OnUpdateFrameTitle(BOOL)
{
    UpdateTitle();
}

void CMainFrame::UpdateTitle()
{
    QString media;
    QString book;
    if (CLxView* view = GetLayoutView()) {
        if (auto* doc = dynamic_cast<CLxDoc*>(view->GetDocument())) {
            media = doc->GetCurrentSheet()->GetMediaName();
            if (auto* merge = dynamic_cast<CDBMergeEx*>(doc->GetDBMerge()))
                book = merge->GetBookTitle();
        }
    }
    // The three texts are filled in with one call, so a "%2" inside a media or book name stays as
    // it is. Without a layout document the brackets are left empty.
    const QString caption = QStringLiteral("%1 - [%2] - [%3]").arg(GetTitle(), media, book);
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void CMainFrame::SaveWindowState()
{
    LxProfile& profile = LxProfile::Instance();
    profile.WriteProfileBinary(kBarSection, kBarEntry, saveState());

    // While the frame is maximised, normalGeometry gives the rectangle it returns to; the current
    // geometry stands in when there is none.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    const UINT flags = isMaximized() ? 2 : 0;
    const UINT show = isMaximized() ? 3 : isMinimized() ? 2 : 1;
    // Right and bottom are stored as left plus width and top plus height, because LoadFrame
    // subtracts them again: left 100 and width 800 store 900 and give back 800. QRect::right()
    // would be 899, and the frame would lose a pixel with each run.
    profile.WriteProfileString(kFrameSettings, QStringLiteral("WindowPos"),
                               QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
                                   .arg(flags)
                                   .arg(show)
                                   .arg(-1)
                                   .arg(-1)
                                   .arg(-1)
                                   .arg(-1)
                                   .arg(normal.left())
                                   .arg(normal.top())
                                   .arg(normal.left() + normal.width())
                                   .arg(normal.top() + normal.height()));
    if (m_wndSplitter && m_wndSplitter2) {
        const QList<int> rows = m_wndSplitter->sizes();
        const QList<int> cols = m_wndSplitter2->sizes();
        // An empty size list yields 0, and "0,0" is refused by ReadSplitPos at the next start.
        profile.WriteProfileString(kFrameSettings, QStringLiteral("SplitPos"),
                                   QStringLiteral("%1,%2").arg(rows.value(0)).arg(cols.value(0)));
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    SaveWindowState();
    // Setting an invalid QVariant removes the dynamic property from the window.
    setProperty("lxedit3main", QVariant());
    CFrameWnd::closeEvent(event);
}

void CMainFrame::ApplyZoom(int zoom, BOOL remember)
{
    // The zoom commands, the zoom dialog and the zoom box all end here. A value that is not in
    // kZoomTable is dropped before anything changes, so view, toolbar and profile stay in step.
    // With `remember` FALSE the profile keeps its old zoom.
    const auto* end = std::end(kZoomTable);
    const auto* at = std::find(std::begin(kZoomTable), end, zoom);
    if (at == end)
        return;
    if (CLxView* view = GetLayoutView())
        view->SetZoom(zoom);
    m_wndToolBar.SelectZoom(zoom);
    if (remember)
        GetUserProfile().ViewZoom = zoom;
}

void CMainFrame::OnZoomCommand(UINT nID)
{
    CLxView* view = GetLayoutView();
    if (!view)
        return;
    const int current = view->GetZoom();
    int zoom = 0;
    if (nID == CnCmd::ZoomOneToOne) {
        // Repeating the command cycles through 1, -1, 1000 and back to 1; from any other zoom the
        // first use gives 1.
        zoom = current == 1 ? -1 : current == -1 ? 1000 : 1;
    } else {
        // Stepping starts from the resolved zoom rather than the stored setting. Any command of
        // the mapped range other than ZoomOneToOne and ZoomIn steps down, and a result of -100
        // leaves the zoom unchanged.
        zoom = GetZoomStep(view->ResolveZoom(current), nID == CnCmd::ZoomIn);
        if (zoom == -100)
            return;
    }
    ApplyZoom(zoom, TRUE);
}

void CMainFrame::OnZoomDialog()
{
    CLxView* view = GetLayoutView();
    // Without a layout view the dialog starts at 1000, and OK still updates the toolbar and the
    // profile.
    CZoomDlg dialog(view ? view->GetZoom() : 1000, this);
    if (dialog.DoModal() == IDOK)
        ApplyZoom(dialog.m_nZoom, TRUE);
}

void CMainFrame::OnTextToolbar()
{
    m_wndTextBar.setVisible(!m_wndTextBar.isVisible());
}

void CMainFrame::OnUpdateTextToolbar(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_wndTextBar.isVisible() ? 1 : 0);
}

void CMainFrame::OnHelpTopics()
{
    if (CLxApp* app = CLxApp::Instance())
        app->WinHelp(QString(), kFrameHelpTopicsCommand);
}

LRESULT CMainFrame::OnSysCommand(WPARAM wParam, LPARAM)
{
    // Windows uses the low four bits of a system command's wParam internally, so they are masked
    // off: 0xF012 becomes 0xF010. The ids compared below can therefore match only if their own low
    // four bits are zero.
    const UINT nID = UINT(wParam & 0xFFF0);
    if (nID == CnCmd::PrinterPage) {
        CLxView* view = GetLayoutView();
        LxViewHooks::Get().RunPrintSetup(view ? dynamic_cast<CLxDoc*>(view->GetDocument()) : nullptr, CnCmd::PrintSetup,
                                         this);
    } else if (nID == CnCmd::About) {
        CAboutDlg dialog;
        dialog.DoModal();
    }
    return 0;
}

void CMainFrame::OnOptions()
{
    // The dialog works on a copy; the profile takes it back only after OK.
    CUserProfile working = GetUserProfile();
    // The folder is noted before the dialog opens, so that the tree is rebuilt only when the user
    // really changed it.
    const QString folderBefore = GetDataFolder(LxDataKind::LayoutStyle);
    CLxView* view = GetLayoutView();
    CCnOptionDlg dialog(this);
    dialog.SetUp(&working, view ? dynamic_cast<CLxDoc*>(view->GetDocument()) : nullptr);
    dialog.m_bDirectPrint = CLayoutSheet::GetSettings().directPrint != 0;
    if (dialog.DoModal() != IDOK)
        return;
    // The options are applied before the copy below, so that the profile receives the final state
    // of `working`; any result other than OK has already returned with the profile untouched.
    dialog.ApplyOptions();
    GetUserProfile().CopySettingsFrom(working);
    if (dialog.m_strTemplateFolder != folderBefore) {
        // Selecting the first file also applies that layout to the current page, so a changed
        // folder replaces what the page shows.
        if (auto* tree = dynamic_cast<CLxTreeView*>(GetTreeView()); tree && tree->Populate())
            tree->SelectFirstFile(tree->GetRootItem());
    }
}

LRESULT CMainFrame::OnZoomBox(WPARAM wParam, LPARAM lParam)
{
    // wParam carries the zoom and lParam the remember flag; the answer is 1 even when ApplyZoom
    // ignores the value.
    ApplyZoom(int(wParam), BOOL(lParam));
    return 1;
}

LRESULT CMainFrame::OnLayoutApplied(WPARAM, LPARAM)
{
    if (CLxView* view = GetLayoutView())
        ScrollToTopLeft(view);
    // The layout brought its sheet: the caption names its media before anything is painted
    // (at start-up the opening dialog follows, and no idle time comes while it is up).
    UpdateTitle();
    return 0;
}

LRESULT CMainFrame::OnRefreshTreeRequest(WPARAM, LPARAM)
{
    // The command is posted, not sent, so the sender of the request finishes its own work before
    // the tree rebuilds its items.
    if (CWnd* tree = GetTreeView())
        tree->PostMessage(WM_COMMAND, CnCmd::RefreshTree, 0);
    return 0;
}

LRESULT CMainFrame::OnDataChanged(WPARAM wParam, LPARAM lParam)
{
    CLxView* view = GetLayoutView();
    auto* doc = view ? dynamic_cast<CLxDoc*>(view->GetDocument()) : nullptr;
    // The answer is 0 when there is no layout document to move, and 1 once the merge record has
    // been passed on; a wParam of 0 becomes a true second argument.
    if (!m_wndSplitter2 || !doc)
        return 0;
    // The contact document comes as its handle, which goes dead with it.
    doc->GoToMergeRecord(CDBDoc::FromHandle(lParam), wParam == 0);
    return 1;
}
