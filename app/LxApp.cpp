#include "app/LxApp.h"

#include "addressbook/DBMergeEx.h"
#include "app/AboutDlg.h"
#include "app/AltMessageBox.h"
#include "app/CnDoc.h"
#include "app/CnOpeningDlg.h"
#include "app/CnPrintSetupDlg.h"
#include "app/CnView.h"
#include "app/LxCommandLineInfo.h"
#include "app/LayoutStyle.h"
#include "app/LxInstanceGuard.h"
#include "app/LxTreeView.h"
#include "app/MainFrame.h"
#include "app/MainToolBar.h"
#include "app/TextToolBar.h"
#include "database/DBCtl.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDocManager.h"
#include "layout/LxPanelList.h"
#include "layout/ProcessValues.h"
#include "layout/UserProfile.h"
#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceLibrary.h"
#include "platform/LxResources.h"
#include "platform/db/LxSqliteFile.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/LxKeyboardState.h"
#include "platform/framework/LxUrlOpener.h"
#include "platform/framework/SingleDocTemplate.h"
#include "platform/framework/SplitterWnd.h"
#include "printer/LXPrinter.h"
#include "printer/MediaMonitor.h"
#include "printer/PrinterEnum.h"
#include "printing/LxFamilyHooks.h"
#include "printing/PrinterSetup.h"
#include "printer/PrinterList.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"
#include "resources/CnStringIds.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUrl>

#include <QLoggingCategory>

#include <algorithm>
#include <clocale>

IMPLEMENT_DYNAMIC(CLxApp, CWinApp)

namespace {

constexpr UINT kProductPageString = 1259, kNoPrinterString = 1310, kOldEngineString = 17710, kHelpFailedString = 61703,
               kTipMessageString = 1325;
constexpr UINT kSmallImages = 560, kNarrowImages = 567;
constexpr UINT kAppHelpTopicsCommand = 11;

// Arabic, Hebrew and Farsi: the languages whose keyboards write right to left.
bool IsRightToLeftLanguage(QLocale::Language language)
{
    return language == QLocale::Arabic || language == QLocale::Hebrew || language == QLocale::Persian;
}

// Widgets the user types into: a key pressed there is the widget's own.
bool IsTypingTarget(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    // The viewport of a text box and the line edit inside a spin box or combo count as their owner.
    const QWidget* parent = widget->parentWidget();
    return parent && (qobject_cast<const QTextEdit*>(parent) || qobject_cast<const QPlainTextEdit*>(parent) ||
                      qobject_cast<const QAbstractSpinBox*>(parent));
}

bool IsSingleLine(const QWidget* widget)
{
    if (qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
        return false;
    const QWidget* parent = widget->parentWidget();
    return !(parent && (qobject_cast<const QTextEdit*>(parent) || qobject_cast<const QPlainTextEdit*>(parent)));
}

CMainFrame* MainFrame()
{
    CWinApp* app = AfxGetApp();
    return app ? dynamic_cast<CMainFrame*>(app->GetMainWnd()) : nullptr;
}

Q_LOGGING_CATEGORY(lcInstance, "cardeno.instance", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStartup, "cardeno.startup", QtWarningMsg)

} // namespace

BEGIN_MESSAGE_MAP(CLxApp, CWinApp)
    ON_COMMAND(CnCmd::About, OnAppAbout)
    ON_COMMAND(CnCmd::OpeningDialog, OnOpeningDialog)
    ON_COMMAND(CnCmd::UseLabelList, OnUseLabelList)
    ON_COMMAND_EX_RANGE(CnCmd::SupportSite, CnCmd::ProductPage, OnWebLink)
    ON_UPDATE_COMMAND_UI(CnCmd::ProductPage, OnUpdateProductWebPage)
    ON_COMMAND_EX_RANGE(CnCmd::LessonPage, CnCmd::AboutPage, OnHowToPage)
    ON_COMMAND(CnCmd::AutoFormat, OnIgnoredCommand)
    ON_COMMAND(CnCmd::Command32807, OnIgnoredCommand)
    ON_UPDATE_COMMAND_UI(CnCmd::Command34201, OnUpdateAlwaysDisabled)
    ON_THREAD_MESSAGE(CnMsg::MediaDetected, OnThreadMediaDetected)
    ON_THREAD_MESSAGE(CnMsg::ThreadCommand, OnThreadCommand)
    ON_THREAD_MESSAGE(CnMsg::QueueAnswered, OnThreadQueueAnswered)
END_MESSAGE_MAP()

CLxApp::CLxApp(const QStringList& arguments) : m_arguments(arguments)
{
    InstallHooks();
}

void CLxApp::InstallHooks()
{
    // The face montages' part fonts come with it, for this run; without them montages show
    // their frames only.
    LxFamilyHooks::Install();
    LxDocShell::Install(this);
}

CLxApp::~CLxApp()
{
    if (&LxDocShell::Instance() == this)
        LxDocShell::Install(nullptr);
}

CLxApp* CLxApp::Instance()
{
    return dynamic_cast<CLxApp*>(CWinApp::Instance());
}

std::function<int()>& CLxApp::SqliteVersionSource()
{
    static std::function<int()> source;
    return source;
}

std::function<QString()>& CLxApp::InputLanguageSource()
{
    static std::function<QString()> source;
    return source;
}

BOOL CLxApp::CheckJetVersion()
{
    const int running = SqliteVersionSource() ? SqliteVersionSource()() : LxSqliteFile::RunningVersion();
    return running >= LxSqliteFile::BuiltVersion();
}

BOOL CLxApp::InitInstance()
{
    SetProgramFolder(QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/'));

    // Every user-visible text comes from the resource library: without it nothing can be
    // shown, so the program ends silently.
    m_resources = std::make_unique<LxResourceLibrary>();
    if (!m_resources->Load(ProgramFolder()))
        return FALSE;
    m_pPreviousResources = LxResources::SetSource(m_resources.get());
    // The application's title, as the framework takes it from the resources: it names the
    // message boxes as the main window names the program. (Not Qt's display name, which the
    // window system would append to every window title.)
    if (QString title; LxResources::LoadString(CnStr::AppName, title) && !title.isEmpty()) {
        m_pszAppName = title;
        LxMessageBox::SetTitle(title);
    }

    if (!CheckJetVersion()) {
        // Another start meanwhile finds no lock held by a program that will never answer it.
        LxInstanceGuard::DropLockAhead();
        LxMessageBox::ShowId(kOldEngineString, MB_OK);
        return FALSE;
    }

    m_guard = std::make_unique<LxInstanceGuard>();
    m_guard->SetActivateHandler([this](const QStringList& arguments) { OnActivatedByAnotherStart(arguments); });
    const LxInstanceGuard::Result instance = m_guard->Acquire(m_arguments);
    if (instance != LxInstanceGuard::Result::First) {
        m_bHandedOver = instance == LxInstanceGuard::Result::Handed;
        qCInfo(lcInstance) << (m_bHandedOver ? "handed over to the running instance" : "no single-instance lock");
        return FALSE;
    }
    qCInfo(lcInstance) << "running as the first instance";
    // The tool bars' pictures are decoded on a thread of their own while the printers, the
    // document and the window are made.
    m_resources->DecodeAhead(CMainToolBar::Bitmaps() + CTextToolBar::Bitmaps());

    SetRegistryKey(LxResources::LoadString(CnStr::RegistryKey));
    QString profileName;
    if (!LxResources::LoadString(CnStr::ProfileName, profileName) || profileName.isEmpty())
        profileName = m_pszAppName + QStringLiteral("\\1.1");
    m_pszProfileName = profileName;
    LxProfile::Instance().SetProfileName(profileName);

    DetectRightToLeft();
    CUserProfile& profile = GetUserProfile();
    profile.Load();
    m_bProfileLoaded = TRUE;
    LoadStdProfileSettings(profile.MaxMRU);

    SetDocManager(std::make_unique<CLxDocManager>());
    m_pTemplate = new CSingleDocTemplate(128, RUNTIME_CLASS(CCnDoc), RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CCnView));
    AddDocTemplate(m_pTemplate);

    m_cmdInfo = std::make_unique<CLxCommandLineInfo>();
    m_cmdInfo->Parse(m_arguments);

    if (!InitPrinters())
        return FALSE;

    // The contact book's rows are sorted when the window first shows them, after it is
    // mapped; until then the book is counted.
    CDBCtl::SetOrderOnDemand(true);
    const struct OrderOnDemandEnd {
        ~OrderOnDemandEnd() { CDBCtl::SetOrderOnDemand(false); }
    } orderOnDemandEnd;
    if (m_cmdInfo->m_nShellCommand == CLxCommandLineInfo::FileNew) {
        GetDocManager()->OnFileNew();
        if (!m_pMainWnd)
            return FALSE;
    }
    auto* frame = MainFrame();
    if (!frame)
        return FALSE;
    if (frame->IsStartMaximized())
        frame->showMaximized();
    else
        frame->show();
    // The window system maps the window now, before the first paint sorts the book.
    QGuiApplication::sync();
    frame->setProperty("CardenoMainWnd", 1);

    frame->SendMessage(WM_COMMAND, CnCmd::CheckMedia, 0);
    if (m_cmdInfo->m_nShellCommand == CLxCommandLineInfo::FileNew)
        frame->PostMessage(WM_COMMAND, CnCmd::OpeningDialog, 0);
    return TRUE;
}

void CLxApp::DetectRightToLeft()
{
    const QString inputLanguage = InputLanguageSource()
                                      ? InputLanguageSource()()
                                      : (QGuiApplication::inputMethod() ? QGuiApplication::inputMethod()->locale().name()
                                                                        : QString());
    const bool systemRtl = IsRightToLeftLanguage(QLocale::system().language());
    CDBMergeEx::SetRightToLeftKeyboard(systemRtl || IsRightToLeftLanguage(QLocale(inputLanguage).language()));
    // The default that the profile keeps when it holds no "RTLMode" of its own.
    GetUserProfile().RTLMode = systemRtl ? 1 : 0;
}

BOOL CLxApp::InitPrinters()
{
    CUserProfile& profile = GetUserProfile();
    CPrinterList& printers = CPrinterList::Instance();
    printers.m_bKeepSettings = profile.NewSize != 0;
    // Listing the label printers asks every queue's printer that has to be asked, each on a
    // thread of its own. Nobody waits for them: start-up goes on with what the queues and the
    // descriptions say, and a printer's answer binds its queue when it comes
    // (OnThreadQueueAnswered).
    EnumPrintersByClass(LxPrinterClass::Maker, nullptr);
    if (!printers.SelectDefault(QString())) {
        LxMessageBox::ShowId(kNoPrinterString, MB_OK);
        return FALSE;
    }
    if (profile.NewSize == 1 || profile.NewSize == 2) {
        CLayoutSheet sheet;
        sheet.LoadDefaultSize();
    }
    // Dates in the user's language where the code page has one byte per character.
    std::setlocale(LC_TIME, "");

    LoadImageListBitmap(m_imgSmall, kSmallImages, false, 17);
    m_imgNarrow.DeleteImageList();
    if (m_imgNarrow.Create(11, 11)) {
        const QImage strip = LxResources::LoadBitmap(kNarrowImages);
        if (!strip.isNull())
            m_imgNarrow.Add(strip, 0xFF00FF);
    }

    CLXPrinter* current = printers.FindPrinter(printers.GetCurrentName(), 0);
    if (!current)
        current = printers.GetPrinter(printers.GetCurrentName(), printers.GetCurrentModel(), FALSE);
    // The media monitor connects on a thread of its own: a printer that is off or silent keeps
    // no window waiting. The first media check waits for that connection, not for another.
    if (current)
        CMediaMonitor::Instance().AttachAhead(current, FALSE);
    return TRUE;
}

int CLxApp::ExitInstance()
{
    // The frame goes first, with its views and panes, while the documents and the resource
    // library they draw from are still there.
    if (m_pMainWnd) {
        QWidget* frame = m_pMainWnd->GetWidget();
        m_pMainWnd = nullptr;
        delete frame;
    }
    // A start that ended before the profile was read must not write defaults over it.
    if (m_bProfileLoaded) {
        CLxPanelList::Instance().SaveAndDeleteAll();
        GetUserProfile().Save();
        CPrinterList::Instance().SavePrinterOptions();
    } else {
        CLxPanelList::Instance().DeleteAll();
    }
    if (m_guard)
        m_guard->Release();
    const int result = CWinApp::ExitInstance();
    if (m_resources && m_resources->IsLoaded())
        LxResources::SetSource(m_pPreviousResources);
    m_resources.reset();
    return result;
}

BOOL CLxApp::PreTranslateMessage(MSG* pMsg)
{
    if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) && IsTypingTarget(pMsg->widget)) {
        const WORD key = WORD(pMsg->wParam);
        const bool passes = key == VK_TAB || key == VK_ESCAPE || (key == VK_RETURN && IsSingleLine(pMsg->widget));
        if (!passes) {
            CWnd* own = CWnd::FromWidget(pMsg->widget);
            return own ? own->PreTranslateMessage(pMsg) : FALSE;
        }
    }
    return CWinApp::PreTranslateMessage(pMsg);
}

BOOL CLxApp::OnIdle(LONG lCount)
{
    if (!m_bIdleReached) {
        m_bIdleReached = TRUE;
        qCInfo(lcStartup) << "first idle";
    }
    const BOOL more = CWinApp::OnIdle(lCount);
    if (lCount <= 0)
        return more;
    if (lCount < 3)
        return TRUE;
    if (lCount == 3) {
        if (m_pTemplate) {
            for (CDocument* doc : m_pTemplate->GetDocuments()) {
                if (auto* layout = dynamic_cast<CLxDoc*>(doc))
                    layout->FlushObjectChanges();
            }
        }
        if (CMainFrame* frame = MainFrame())
            frame->UpdateTitle();
        return TRUE;
    }
    return more;
}

QString CLxApp::HelpFolder()
{
    return ProgramFolder() + QStringLiteral("help/");
}

void CLxApp::WinHelp(const QString& data, UINT command)
{
    if (command != kAppHelpTopicsCommand)
        return;
    // The page named by the data, else the contents. Never changes the current folder: other
    // files are read relative to it.
    const QString page = data.isEmpty() ? QStringLiteral("index.html") : data;
    const QString path = QDir(HelpFolder()).filePath(page);
    if (!QFileInfo(path).isFile() || !LxUrlOpener::Open(QUrl::fromLocalFile(path).toString()))
        LxMessageBox::ShowId(kHelpFailedString, MB_OK);
}

void CLxApp::OnAppAbout()
{
    CAboutDlg dialog;
    dialog.DoModal();
}

void CLxApp::OnOpeningDialog()
{
    CUserProfile& profile = GetUserProfile();
    if (profile.StartAction == 1) {
        if (!LxKeyboardState::IsDown(VK_SHIFT))
            return;
        profile.StartAction = 6;
    }
    CCnOpeningDlg dialog;
    if (dialog.DoModal() != IDOK)
        return;
    UINT command = 0;
    switch (dialog.m_nAction) {
    case 6: command = CnCmd::HelpTopics; break;
    case 7: command = CnCmd::NewContact; break;
    case 8: command = CnCmd::ImportCsv; break;
    case 9: command = CnCmd::ImportOutlook; break;
    default: break;
    }
    if (command && m_pMainWnd)
        m_pMainWnd->PostMessage(WM_COMMAND, command, 0);
}

void CLxApp::OnUseLabelList()
{
    if (m_pTemplate)
        m_pTemplate->OpenDocumentFile(QString());
}

BOOL CLxApp::OnWebLink(UINT nID)
{
    QString address;
    if (!LxResources::LoadString(nID == CnCmd::SupportSite ? CnStr::SupportUrl : kProductPageString, address) ||
        address.isEmpty())
        return TRUE;
    LxUrlOpener::Open(address);
    return TRUE;
}

void CLxApp::OnUpdateProductWebPage(CCmdUI* pCmdUI)
{
    // The product page is never offered.
    if (pCmdUI->m_pMenu)
        pCmdUI->m_pMenu->removeAction(pCmdUI->m_pAction);
    pCmdUI->Enable(FALSE);
}

BOOL CLxApp::OnHowToPage(UINT nID)
{
    QString page = QStringLiteral("about.html");
    if (nID == CnCmd::LessonPage) {
        page = QStringLiteral("lesson.html");
        if (CCnDoc* doc = GetLayoutDoc()) {
            const CLayoutSheet* sheet = doc->GetCurrentSheet();
            switch (sheet->media) {
            case 10: page = sheet->IsMedia10Model5or8() ? QStringLiteral("Lesson-sp.html") : QStringLiteral("Lesson.html"); break;
            case 0:
            case 4: page = QStringLiteral("lesson.html"); break;
            default: page = QStringLiteral("Lesson-paper.html"); break;
            }
        }
    }
    WinHelp(page, kAppHelpTopicsCommand);
    return TRUE;
}

void CLxApp::OnIgnoredCommand() {}

void CLxApp::OnUpdateAlwaysDisabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(FALSE);
}

LRESULT CLxApp::OnThreadMediaDetected(WPARAM wParam, LPARAM lParam)
{
    if (CLxView* view = GetLayoutViewPane())
        view->PostMessage(CnMsg::MediaDetected, wParam, lParam);
    return 0;
}

LRESULT CLxApp::OnThreadQueueAnswered(WPARAM, LPARAM)
{
    CPrinterList& printers = CPrinterList::Instance();
    const CLXPrinter* before = printers.FindPrinter(printers.GetCurrentName(), 0);
    bool currentChanged = false;
    const std::vector<CLXPrinter*> reopened = printers.BindAnsweredQueues(&currentChanged);
    const auto wasReopened = [&](const CLXPrinter* p) {
        return std::find(reopened.begin(), reopened.end(), p) != reopened.end();
    };
    CLXPrinter* current = printers.FindPrinter(printers.GetCurrentName(), 0);
    if (current && (currentChanged || wasReopened(current)))
        CMediaMonitor::Instance().AttachAhead(current, FALSE);

    CCnDoc* doc = GetLayoutDoc();
    CLayoutSheet* sheet = doc ? doc->GetCurrentSheet() : nullptr;
    const bool sheetBound = sheet && (wasReopened(sheet->printer) || (currentChanged && sheet->printer == before));
    if (sheetBound) {
        // The answer may come at any time: a page the user has worked on keeps its layout.
        const bool untouched = doc->IsUntouched();
        // The page takes the bound printer as a printer the user chose: media, margins and
        // length from its model. A print started before used what was known then.
        CLayoutSheet moved;
        moved.CopyFrom(*sheet);
        const QString name = wasReopened(sheet->printer) ? sheet->GetPrinterName() : printers.GetCurrentName();
        moved.printer = nullptr;
        SetSheetPrinter(&moved, TRUE, name);
        if (CLxView* view = doc->GetLayoutView())
            view->SendMessage(CnMsg::SheetChange, WPARAM(-1), LPARAM(&moved));
        doc->FollowPrinterChange(untouched);
    }
    if (CMainFrame* frame = MainFrame(); frame && (sheetBound || !reopened.empty() || currentChanged))
        frame->UpdateTitle();
    // The queue is listed as the printer it is now, also in a Printer Setup open meanwhile.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* setup = dynamic_cast<CCnPrintSetupDlg*>(window); setup && setup->isVisible())
            setup->RefreshPrinters();
    }
    return 0;
}

LRESULT CLxApp::OnThreadCommand(WPARAM wParam, LPARAM)
{
    if (m_pMainWnd)
        m_pMainWnd->PostMessage(WM_COMMAND, wParam, 0);
    return 0;
}

void CLxApp::OnActivatedByAnotherStart(const QStringList&)
{
    // The arguments carry no file to open (the command line drops file names).
    qCInfo(lcInstance) << "activated by another start";
    auto* frame = MainFrame();
    if (!frame)
        return;
    if (frame->isMinimized())
        frame->showNormal();
    frame->raise();
    frame->activateWindow();
}

std::unique_ptr<LxLayoutStyleApplier> CLxApp::CreateLayoutStyle()
{
    return std::make_unique<CLayoutStyle>();
}

CLxView* CLxApp::GetLayoutViewPane()
{
    return ::GetLayoutViewPane();
}

void CLxApp::ShowTipMessage(CLxView* view)
{
    CAltMessageBox box(view);
    box.m_nMessageId = kTipMessageString;
    box.DoModal();
}

DWORD CLxApp::GetColourFollow()
{
    const CMainFrame* frame = MainFrame();
    return frame ? frame->m_dwColourFollow : 0;
}

CLxDoc* CLxApp::GetActiveLayoutDocument()
{
    return GetLayoutDoc();
}

BOOL CLxApp::AttachMergeLink(CLxDoc* document)
{
    auto* merge = document ? dynamic_cast<CDBMergeEx*>(document->GetDBMerge()) : nullptr;
    CDBDoc* contacts = merge ? merge->GetDocument() : nullptr;
    return contacts && m_pMainWnd ? merge->AttachDocument(contacts, m_pMainWnd) : FALSE;
}

void CLxApp::RestoreLastSelection()
{
    if (auto* tree = dynamic_cast<CLxTreeView*>(GetTreeViewPane()))
        tree->RestoreLastSelection();
}

CLxPanel* CLxApp::FindPanel(const CRuntimeClass* panelClass)
{
    return CLxPanelList::Instance().FindPanel(panelClass);
}

// ---- Panes -------------------------------------------------------------------------------------

CLxView* GetLayoutViewPane()
{
    CMainFrame* frame = MainFrame();
    return frame ? frame->GetLayoutView() : nullptr;
}

CCnDoc* GetLayoutDoc()
{
    if (CLxView* view = GetLayoutViewPane())
        return dynamic_cast<CCnDoc*>(view->GetDocument());
    return static_cast<CCnDoc*>(GetActiveDocOfKind(RUNTIME_CLASS(CCnDoc)));
}

CDocument* GetActiveDocOfKind(const CRuntimeClass* documentClass)
{
    CWinApp* app = AfxGetApp();
    auto* frame = app ? dynamic_cast<CFrameWnd*>(app->GetMainWnd()) : nullptr;
    if (!frame)
        return nullptr;
    CDocument* doc = frame->GetActiveDocument();
    return doc && doc->IsKindOf(documentClass) ? doc : nullptr;
}
