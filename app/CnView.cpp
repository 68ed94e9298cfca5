/*
 * Turns mouse, keyboard and toolbar input on the label into changes of one selected text object,
 * and keeps the sheet in step with the media in the printer. Selecting an object copies its font
 * and alignment into the text toolbar; the toolbar handlers go the other way, packing the button
 * state into a temporary record that GiveStyle hands to the selected object. Detection is started
 * here and answers later through OnMediaDetected, which compares sheet sizes to decide whether a
 * new theme is needed. The layout commands look up the tree pane on each call and do nothing
 * without it.
 */
#include "app/CnView.h"

#include "app/CnDoc.h"
#include "app/LayoutTreePane.h"
#include "app/TextToolBar.h"
#include "layout/DataFolders.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxMergeLink.h"
#include "layout/LxObj.h"
#include "layout/LxViewHooks.h"
#include "layout/MediaDetect.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxFormat.h"
#include "platform/LxResourceStrings.h"
#include "platform/PathHelpers.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LxProcessStart.h"
#include "platform/framework/WinApp.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"
#include "text/FontObj.h"
#include "text/FontPanel.h"
#include "text/LxFontInfo.h"
#include "text/TextObj.h"
#include "text/TextStatus.h"

#include <QHelpEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace {

// An item number is sent together with its group: face, weight and italic go with kFontGroup, the
// two alignments with kParagraphGroup.
constexpr UINT kFontGroup = 0x100, kParagraphGroup = 0x200;
constexpr int kItemFace = 1, kItemWeight = 2, kItemItalic = 4, kItemHorzAlign = 0x10, kItemVertAlign = 0x20;
constexpr UINT kStringMediaSize = 21001, kStringMergeFields = 21002, kStringObjectTitle = 21003, kStringUserInfo = 21004;
constexpr UINT kStringLayoutDocument = 129, kStringOlderLayout = 136;
constexpr int kTipTextLimit = 259;
constexpr int kTipTolerance = 10;
constexpr int kFaceNameLimit = 32;
constexpr int kScrollMarginX = 48, kScrollMarginY = 32;
// The order is the order of the search: OnEditLayout takes the first version that has a program
// path.
const char* const kEditorVersions[] = {"5.1", "5.0", "4.2"};

bool IsTextBearing(const CLxObj* obj)
{
    // The cast also accepts classes derived from CFontObj, and a null object gives false.
    return dynamic_cast<const CFontObj*>(obj) != nullptr;
}

// The selection the toolbar shows and the value the object takes in a right-to-left layout.
int ShownHorzAlign(int value)
{
    // The values 3, 2 and 0 move round in a ring (3 shows as 2, 2 as 0, 0 as 3), while 1 and
    // others stay.
    switch (value) {
    case 3: return 2;
    case 2: return 0;
    case 0: return 3;
    default: return value;
    }
}

int StoredHorzAlign(int value)
{
    // Exact inverse of ShownHorzAlign, and the two must change together: a stored 3 shows as 2,
    // and 2 is stored as 3 again. Otherwise selecting an object and pressing the shown button
    // would alter its alignment.
    switch (value) {
    case 3: return 0;
    case 0: return 2;
    case 2: return 3;
    default: return value;
    }
}

QString StringField(UINT id, int field)
{
    // Fields count from 0 and are separated by newlines; a field past the end gives an empty
    // string.
    return LxResourceStrings::LoadString(id).section(QLatin1Char('\n'), field, field);
}

QString FilterEntry(const QString& name, const QString& extension)
{
    // The extension must bring its own dot: "Label" and ".abc" give "Label (*.abc)".
    return name + QStringLiteral(" (*") + extension + QLatin1Char(')');
}

}  // namespace

IMPLEMENT_DYNCREATE(CCnView, CLxView)

BEGIN_MESSAGE_MAP(CCnView, CLxView)
    ON_COMMAND(CnCmd::CheckMedia, OnCheckMediaCommand)
    ON_COMMAND(CnCmd::DetectMedia, OnCheckMedia)
    ON_MESSAGE(CnMsg::MediaDetected, OnMediaDetected)
    ON_COMMAND(CnCmd::TreeBack, OnTreeBack)
    ON_COMMAND(CnCmd::TreeForward, OnTreeForward)
    ON_UPDATE_COMMAND_UI(CnCmd::TreeBack, OnUpdateTreeBack)
    ON_UPDATE_COMMAND_UI(CnCmd::TreeForward, OnUpdateTreeForward)
    ON_COMMAND(CnCmd::ImportLayout, OnImportLayout)
    ON_UPDATE_COMMAND_UI(CnCmd::ImportLayout, OnUpdateImportLayout)
    ON_COMMAND(CnCmd::EditLayout, OnEditLayout)
    ON_UPDATE_COMMAND_UI(CnCmd::EditLayout, OnUpdateEditLayout)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::PrintFirst, CnCmd::PrintFirst + 1, OnUpdatePrint)
    ON_CONTROL(CBN_SELCHANGE, CnCmd::FontName, OnFontName)
    ON_COMMAND_RANGE(CnCmd::Bold, CnCmd::Italic, OnFontStyle)
    ON_COMMAND_RANGE(CnCmd::AlignLeft, CnCmd::AlignEqual, OnHorzAlign)
    ON_COMMAND_RANGE(CnCmd::AlignTop, CnCmd::AlignBottom, OnVertAlign)
    ON_UPDATE_COMMAND_UI(CnCmd::FontName, OnUpdateAlwaysEnabled)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::Bold, CnCmd::Italic, OnUpdateAlwaysEnabled)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::AlignCentre, CnCmd::AlignBottom, OnUpdateAlwaysEnabled)
END_MESSAGE_MAP()

CCnView::CCnView(QWidget* parent) : CLxView(parent)
{
    // Polls every 50 ms while CheckMediaWhenFree is waiting. The timer repeats, so it has to be
    // stopped before the new check starts, or it would go on asking for checks.
    m_mediaCheckWait.setInterval(50);
    connect(&m_mediaCheckWait, &QTimer::timeout, this, [this] {
        if (CMediaDetect::IsBusy())
            return;
        m_mediaCheckWait.stop();
        CMediaDetect::Start(this, CnCmd::DetectMedia);
    });
}

void CCnView::OnInitialUpdate()
{
    CLxView::OnInitialUpdate();
    ScrollToTopLeft(this);
    // Without tracking, Qt reports moves only while a button is held, and OnMouseMove could not
    // hide the tooltip when the pointer merely drifts away.
    viewport()->setMouseTracking(true);
}

// ---- Selection -----------------------------------------------------------------------------------

void CCnView::Select(CLxObj* obj, BOOL)
{
    // Must be read before the list is emptied below. It makes a second click on the selected
    // object a deselection.
    const bool wasSelected = IsSelected(obj);
    UpdateHint(LxViewHint::Selection);
    m_selection.RemoveAll();
    m_nSelectMode = LxSelectMode::Objects;
    if (!obj || wasSelected || !IsTextBearing(obj))
        return;
    m_selection.AddTail(obj);
    obj->Invalidate(this);
    CTextToolBar* bar = GetTextToolBar();
    auto* text = dynamic_cast<CFontObj*>(obj);
    if (!bar || !text)
        return;
    // An object with a font that is not a CTextObj has no alignment to read, so the toolbar shows
    // 0 for both.
    int horz = 0, vert = 0;
    if (auto* edited = dynamic_cast<CTextObj*>(obj)) {
        horz = edited->horizontalAlignment;
        vert = edited->verticalAlignment;
    }
    CLxFontInfo font;
    text->GetFontInfo(font);
    bar->ShowObjectState(horz, vert, font);
    CLxDoc* doc = GetLxDoc();
    // Comes after ShowObjectState, which has just been given the stored value: a stored 0 is
    // corrected to 3 on the toolbar.
    if (doc && doc->m_bRightToLeft)
        bar->SetHorzAlign(ShownHorzAlign(horz));
}

BOOL CCnView::SelectAdjacent(UINT id)
{
    CLxDoc* doc = GetLxDoc();
    if (!doc)
        return FALSE;
    CLxObjList* list = doc->GetCurrentPageObjList();
    const int count = list->GetCount();
    if (count == 0)
        return FALSE;
    const bool next = id == CnCmd::NextObject;
    const int step = next ? 1 : -1;
    // -1 means there is no starting point; the first search is then skipped and the second one
    // covers the page from its end.
    int from = m_selection.IsEmpty() ? -1 : list->Find(m_selection.GetHead());
    CLxObj* found = nullptr;
    if (from >= 0) {
        // With 5 objects and number 3 selected, going forward tests only 4; if that holds no text,
        // the loop below starts again at 0. That loop can come back to the selected object itself
        // when it is the only one with text.
        for (int i = from + step; i >= 0 && i < count && !found; i += step) {
            if (IsTextBearing(list->GetAt(i)))
                found = list->GetAt(i);
        }
    }
    // Nothing selected, or the end reached: from the other end.
    for (int i = next ? 0 : count - 1; i >= 0 && i < count && !found; i += step) {
        if (IsTextBearing(list->GetAt(i)))
            found = list->GetAt(i);
    }
    if (found) {
        // A second Select of the same object would empty the selection.
        if (!IsSelected(found))
            SelectAndReveal(found);
    } else {
        // Reached when the page has objects but none bears text. The key still counts as handled;
        // FALSE is returned only without a document or on an empty page.
        Select(nullptr, FALSE);
    }
    return TRUE;
}

// ---- Tooltips ------------------------------------------------------------------------------------

BOOL CCnView::GetToolTipText(const QPoint& client, QString& title, QString& text)
{
    if (!viewport()->rect().contains(client))
        return FALSE;
    CLxDoc* doc = GetLxDoc();
    if (!doc)
        return FALSE;
    title.clear();
    text.clear();
    CLxObj* obj = doc->ObjectFromPoint(DeviceToLayout(POINT(client.x(), client.y())));
    if (obj && IsTextBearing(obj)) {
        text = obj->GetDisplayName(LxDisplayName::MergeSource);
        if (!text.isEmpty())
            title = LxResourceStrings::LoadString(kStringMergeFields);
    }
    // The first name that is not empty wins: user information, then display name 1, then the type
    // name. The title carries the type name in each of these cases.
    if (obj && text.isEmpty()) {
        if (obj->IsUserInfoField())
            text = LxResourceStrings::LoadString(kStringUserInfo);
        if (text.isEmpty())
            text = obj->GetDisplayName(1);
        if (text.isEmpty())
            text = obj->GetDisplayName(LxDisplayName::TypeName);
        if (!text.isEmpty())
            title = LxFormat::Sprintf(LxResourceStrings::LoadString(kStringObjectTitle),
                                      {obj->GetDisplayName(LxDisplayName::TypeName)});
    }
    // An empty title means that nothing has been described yet, as with no object under the
    // pointer, so the sheet's media name is shown instead.
    if (title.isEmpty()) {
        title = LxResourceStrings::LoadString(kStringMediaSize);
        text = doc->GetCurrentSheet()->GetMediaName();
    }
    text = text.left(kTipTextLimit);
    return TRUE;
}

void CCnView::ShowToolTip(const QPoint& client, const QPoint& global)
{
    QString title, text;
    if (!GetToolTipText(client, title, text)) {
        QToolTip::hideText();
        m_bTipShown = false;
        return;
    }
    // Escaping has to come before the line breaks are put in, or the inserted tags would be shown
    // as text. It also keeps a "<" in a merge field or name from being read as markup.
    QString body = text.toHtmlEscaped();
    body.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    QToolTip::showText(global, QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), body), viewport());
    m_tipAnchor = client;
    m_bTipShown = true;
}

void CCnView::OnMouseMove(const QPoint& client)
{
    ShowArrowCursor();
    if (!m_bTipShown)
        return;
    // Each axis is compared by itself with the point where the tip was shown: 10 pixels away keeps
    // it, 11 hides it.
    if (std::abs(client.x() - m_tipAnchor.x()) > kTipTolerance || std::abs(client.y() - m_tipAnchor.y()) > kTipTolerance) {
        QToolTip::hideText();
        m_bTipShown = false;
    }
}

bool CCnView::viewportEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(e);
        ShowToolTip(help->pos(), help->globalPos());
        return true;
    }
    case QEvent::MouseMove:
        // The tools never see a mouse move here: nothing is dragged or tracked.
        OnMouseMove(static_cast<QMouseEvent*>(e)->position().toPoint());
        return true;
    // Double clicks and context menus are consumed here, so the base view never acts on them.
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
        e->accept();
        return true;
    default: return CLxView::viewportEvent(e);
    }
}

bool CCnView::event(QEvent* e)
{
    if (e->type() == QEvent::MouseMove) {
        // This event arrives in the view's own coordinates, while the tooltip anchor is in those
        // of the viewport; without the mapping the distance test would compare different origins.
        OnMouseMove(viewport()->mapFrom(this, static_cast<QMouseEvent*>(e)->position().toPoint()));
        return true;
    }
    if (e->type() == QEvent::MouseButtonDblClick || e->type() == QEvent::ContextMenu) {
        e->accept();
        return true;
    }
    return CLxView::event(e);
}

// ---- The text toolbar ----------------------------------------------------------------------------

CTextToolBar* CCnView::GetTextToolBar() const
{
    QWidget* top = window();
    if (!top)
        return nullptr;
    // The bars have no meta-object of their own: findChild would take any toolbar for it.
    for (QToolBar* bar : top->findChildren<QToolBar*>()) {
        if (auto* text = dynamic_cast<CTextToolBar*>(bar))
            return text;
    }
    return nullptr;
}

void CCnView::GiveStyle(UINT group, int item, CObject* value)
{
    // With nothing selected the value is dropped and the document is not marked as modified. The
    // value is a local of the calling handler, so the pointer is good only during this call.
    if (m_selection.IsEmpty())
        return;
    CLxObj* obj = m_selection.GetHead();
    // The style operations take their value through the panel argument.
    obj->LoadStyleFromPanel(group, item, reinterpret_cast<CLxPanel*>(value));
    if (CLxDoc* doc = GetLxDoc())
        doc->SetModifiedFlag(TRUE);
}

void CCnView::OnFontName()
{
    CTextToolBar* bar = GetTextToolBar();
    if (!bar)
        return;
    CFontPanel record;
    // The record starts from a default font and only the face is filled in; the item number passed
    // along names the part that is meant.
    record.singleByteFont = CLxFontInfo();
    record.singleByteFont.SetFaceName(bar->m_wndFontBox.currentText().left(kFaceNameLimit));
    record.isSBFont = 1;
    GiveStyle(kFontGroup, kItemFace, &record);
}

void CCnView::OnFontStyle(UINT id)
{
    CTextToolBar* bar = GetTextToolBar();
    if (!bar)
        return;
    const QAction* button = bar->GetItemAction(bar->CommandToIndex(id));
    // The value comes from the button's checked state, not from the object's present style. A
    // button that is not found counts as unchecked, which gives weight 400 or no italic.
    const bool checked = button && button->isChecked();
    CFontPanel record;
    record.singleByteFont = CLxFontInfo();
    record.isSBFont = 1;
    int item = kItemWeight;
    if (id == CnCmd::Bold) {
        record.singleByteFont.logFont.lfWeight = checked ? 700 : 400;
    } else {
        record.singleByteFont.logFont.lfItalic = checked ? 0xFF : 0;
        item = kItemItalic;
    }
    GiveStyle(kFontGroup, item, &record);
}

void CCnView::OnHorzAlign(UINT id)
{
    CTextToolBar* bar = GetTextToolBar();
    int value = 0;
    // The value stays 0 when the toolbar reports 0 or there is no toolbar. Otherwise the command
    // chooses 1 for centre, 2 for right, 3 for justify and 4 for the rest.
    if (bar && bar->GetHorzAlign() != 0) {
        value = id == CnCmd::AlignCentre ? 1 : id == CnCmd::AlignRight ? 2 : id == CnCmd::AlignJustify ? 3 : 4;
        bar->SetHorzAlign(value);
    }
    CLxDoc* doc = GetLxDoc();
    // Converted only after the toolbar was set, because the toolbar keeps the shown value: right
    // is 2 on the toolbar but reaches a right-to-left object as 3.
    if (doc && doc->m_bRightToLeft)
        value = StoredHorzAlign(value);
    CTextStatus status;
    status.value = value;
    GiveStyle(kParagraphGroup, kItemHorzAlign, &status);
}

void CCnView::OnVertAlign(UINT id)
{
    // The value is the distance from AlignTop, so the vertical command ids must stay consecutive
    // and in the order of the stored values.
    const int value = int(id - CnCmd::AlignTop);
    if (CTextToolBar* bar = GetTextToolBar())
        bar->SetVertAlign(value);
    CTextStatus status;
    status.value = value;
    GiveStyle(kParagraphGroup, kItemVertAlign, &status);
}

void CCnView::OnUpdateAlwaysEnabled(CCmdUI* ui)
{
    // Enabled even with nothing selected; GiveStyle then ignores the command.
    ui->Enable(TRUE);
}

// ---- Media ---------------------------------------------------------------------------------------

void CCnView::OnCheckMediaCommand()
{
    // Posted rather than called, so the detection starts from the message loop after the present
    // command has returned.
    PostMessage(WM_COMMAND, CnCmd::DetectMedia, 0);
}

void CCnView::OnCheckMedia()
{
    // A detection asked for while one runs is dropped.
    CMediaDetect::Start(this, CnCmd::DetectMedia);
}

void CCnView::CheckMediaWhenFree()
{
    // Calling this again while the timer runs only restarts its interval, so several requests end
    // in a single check.
    if (!CMediaDetect::IsBusy()) {
        CMediaDetect::Start(this, CnCmd::DetectMedia);
        return;
    }
    // The running check asks the printer as it was when it started: this start would be
    // dropped, so it is kept until that check has answered.
    m_mediaCheckWait.start();
}

LRESULT CCnView::OnMediaDetected(WPARAM mediaId, LPARAM command)
{
    if (mediaId == 0)
        return 0;
    auto* doc = dynamic_cast<CCnDoc*>(GetLxDoc());
    CLayoutSheet* sheet = doc ? doc->GetCurrentSheet() : nullptr;
    // The size is taken before the base class handles the media, since that call may change the
    // sheet.
    const auto width = sheet ? sheet->width : 0;
    const auto height = sheet ? sheet->height : 0;
    const LRESULT result = CLxView::OnMediaDetected(WORD(mediaId), UINT(command));
    // The worker reports only media it found: a new label size brings the theme for it.
    if (doc && (doc->GetCurrentSheet()->width != width || doc->GetCurrentSheet()->height != height)) {
        // The media goes to the base class a second time so that it is handled after the theme,
        // not before it. The value returned is still that of the first call.
        doc->ApplySheetTheme(doc->GetCurrentSheet()->format);
        CLxView::OnMediaDetected(WORD(mediaId), UINT(command));
        ScrollToTopLeft(this);
    }
    // The caption names the sheet's media: it follows at once, also while a modal dialog (the
    // opening dialog at start-up, when the answer comes) keeps idle time away.
    CWinApp* app = CWinApp::Instance();
    if (auto* main = dynamic_cast<CFrameWnd*>(app ? app->GetMainWnd() : nullptr))
        main->OnUpdateFrameTitle(TRUE);
    return result;
}

// ---- Commands through the layout tree ------------------------------------------------------------

void CCnView::OnTreeBack()
{
    if (LxLayoutTreePane* tree = GetTreeViewPane())
        tree->GoBack();
}

void CCnView::OnTreeForward()
{
    if (LxLayoutTreePane* tree = GetTreeViewPane())
        tree->GoForward();
}

void CCnView::OnUpdateTreeBack(CCmdUI* ui)
{
    LxLayoutTreePane* tree = GetTreeViewPane();
    ui->Enable(tree && tree->CanGoBack());
}

void CCnView::OnUpdateTreeForward(CCmdUI* ui)
{
    LxLayoutTreePane* tree = GetTreeViewPane();
    ui->Enable(tree && tree->CanGoForward());
}

void CCnView::OnImportLayout()
{
    LxLayoutTreePane* tree = GetTreeViewPane();
    LxFileRequest request;
    request.open = true;
    request.filters << FilterEntry(StringField(kStringLayoutDocument, 3), StringField(kStringLayoutDocument, 4))
                    << FilterEntry(StringField(kStringOlderLayout, 3), StringField(kStringOlderLayout, 4));
    SetDialogInitialFolder(0, QString(), request);
    if (!LxFilePrompt::Ask(request, this) || !tree)
        return;
    const QString path = request.fileName;
    // The folder is stripped before the comparison, so a layout of the same name from any folder
    // counts as present, and the import ends without a message.
    if (tree->LayoutNameExists(GetFileBaseName(path.mid(FindFileName(path)))))
        return;
    tree->ImportLayoutFile(path);
}

void CCnView::OnUpdateImportLayout(CCmdUI* ui)
{
    LxLayoutTreePane* tree = GetTreeViewPane();
    // The image number of the current item tells what is selected: anything above 0 allows an
    // import, while editing asks for exactly 2.
    ui->Enable(tree && tree->GetCurrentItemImage() > 0);
}

void CCnView::OnEditLayout()
{
    LxLayoutTreePane* tree = GetTreeViewPane();
    const QString path = tree ? tree->GetSelectedLayoutPath() : QString();
    if (path.isEmpty())
        return;
    QString program;
    for (const char* version : kEditorVersions) {
        program = GetEditorExePath(QString::fromLatin1(version));
        if (!program.isEmpty())
            break;
    }
    if (program.isEmpty())
        return;
    // The path goes as one argument, whatever characters it holds; the view does not wait.
    LxProcessStart::Start(LxProcessRequest{program, {path}, QString()});
}

void CCnView::OnUpdateEditLayout(CCmdUI* ui)
{
    LxLayoutTreePane* tree = GetTreeViewPane();
    ui->Enable(tree && tree->GetCurrentItemImage() == 2);
}

void CCnView::OnUpdatePrint(CCmdUI* ui)
{
    CLxDoc* doc = GetLxDoc();
    if (doc) {
        const CLxObjList* page = doc->GetCurrentPageObjList();
        const bool merges = std::any_of(page->begin(), page->end(),
                                        [](CLxObj* obj) { return obj->QueryInt(LxQuery::HasMergeField) != 0; });
        LxMergeLink* link = doc->GetMergeLink();
        // One object with a merge field is enough to disable printing while there is no link or
        // the link has no records. A page without merge fields goes on to the common rule.
        if (merges && (!link || link->GetRecordCount() <= 0)) {
            ui->Enable(FALSE);
            return;
        }
    }
    // The layout view's own rule: the printing subsystem's, disabled without it.
    LxViewHooks::Get().UpdatePrint(this, ui);
}

// ---- Scrolling -----------------------------------------------------------------------------------

void ScrollToTopLeft(CLxView* view)
{
    if (!view)
        return;
    // Scrolling to zero first gives the origin a known device position to measure. An origin at
    // (100, 20) then scrolls to (52, 0): 100 - 48 is 52, and 20 - 32 is held at 0.
    view->ScrollToPosition(LxPoint(0, 0));
    const POINT origin = view->LayoutToDevice(POINT(0, 0));
    view->ScrollToPosition(LxPoint(std::max<LONG>(0, origin.x - kScrollMarginX), std::max<LONG>(0, origin.y - kScrollMarginY)));
    CWinApp* app = CWinApp::Instance();
    // Sent, not posted, so the views have been told to refresh before this function returns.
    if (CWnd* main = app ? app->GetMainWnd() : nullptr)
        main->SendMessage(WM_COMMAND, CnCmd::RefreshViews, 0);
}
