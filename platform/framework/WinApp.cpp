/*
 * Holds the application object and joins it to Qt's event loop through a hook object. As an event
 * filter the hook restarts idle counting on input, as a receiver it passes posted messages to the
 * message map, and the dispatcher's aboutToBlock signal drives IdleTick through it. Document calls
 * are forwarded to a document manager made on first use, and settings calls to the shared
 * LxProfile.
 */
#include "platform/framework/WinApp.h"

#include "platform/LxProfile.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LxMessageEvent.h"
#include "platform/framework/Wnd.h"
#include "resources/CnCommandIds.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>

#include <mutex>

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {

std::mutex g_appMutex;
CWinApp* g_app = nullptr;
QObject* g_appHook = nullptr;  // guarded by g_appMutex: the target of posted thread messages

// Paint and timer events are left out, so a repaint caused by an idle pass does not start idle
// processing over again.
bool RestartsIdle(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return type == LxMessageEvent::EventType();
    }
}
}  // namespace

// Receives the application's posted messages, sees every event to restart idle processing
// after input, and runs idle processing when the event loop is about to wait.
class CWinApp::Hook : public QObject {
public:
    explicit Hook(CWinApp* app) : m_app(app) {}

    bool event(QEvent* e) override
    {
        if (e->type() == LxMessageEvent::EventType()) {
            const auto* m = static_cast<LxMessageEvent*>(e);
            // The sender of a posted message is not waiting, so no result is collected.
            m_app->DispatchMapMessage(m->message(), m->wParam(), m->lParam(), nullptr);
            return true;
        }
        return QObject::event(e);
    }

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (RestartsIdle(e->type()))
            m_app->RestartIdle();
        // The filter only watches; returning true would keep the event from its receiver.
        return false;
    }

private:
    CWinApp* m_app;
};

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(CnCmd::FileNew, OnFileNew)
    ON_COMMAND(CnCmd::FileOpen, OnFileOpen)
    ON_COMMAND_EX_RANGE(CnCmd::FileMruFirst, CnCmd::FileMruLast, OnOpenRecentFile)
    ON_COMMAND(CnCmd::AppExit, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(const QString& appName) : m_pszAppName(appName), m_hook(std::make_unique<Hook>(this))
{
    if (m_pszAppName.isEmpty())
        m_pszAppName = QCoreApplication::applicationName();
    // Copied after the fallback above, so an empty constructor argument gives both names Qt's
    // application name.
    m_pszProfileName = m_pszAppName;
    {
        std::lock_guard lock(g_appMutex);
        g_app = this;
        g_appHook = m_hook.get();
    }
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(m_hook.get());
    // The hook is the connection's context object: deleting it ends the connection, so the
    // captured pointer is not used after the application object is gone.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_hook.get(), [this] { IdleTick(); });
}

CWinApp::~CWinApp()
{
    {
        std::lock_guard lock(g_appMutex);
        // If a later application object has registered itself, its entries must stay.
        if (g_app == this) {
            g_app = nullptr;
            g_appHook = nullptr;
        }
    }
    m_pDocManager.reset();
    // PostThreadMessage posts under the same mutex and the hook was unregistered above, so no new
    // message can be aimed at it; Qt drops those still queued.
    m_hook.reset();
}

CWinApp* CWinApp::Instance()
{
    return g_app;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    // Tested directly instead of through GetDocManager, which would create a manager just to save
    // its list.
    if (m_pDocManager)
        m_pDocManager->SaveRecentFileList();
    return 0;
}

int CWinApp::Run()
{
    // The exit code of the event loop is dropped; ExitInstance decides the answer.
    QCoreApplication::exec();
    return ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    return CWnd::WalkPreTranslateTree(pMsg);
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    if (lCount <= 0) {
        // A main window that is not a CFrameWnd, or a null one, simply gets no idle update.
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
            frame->OnIdleUpdateCmdUI();
    }
    return lCount < 1;
}

BOOL CWinApp::AllowsDocumentEvents() const
{
    return FALSE;
}

void CWinApp::IdleTick()
{
    // Idle time is the main loop's; a modal dialog's own loop does not count.
    if (!m_bIdle || m_bInIdle || QThread::currentThread()->loopLevel() > 1)
        return;
    // Keeps OnIdle from being entered again if it runs an event loop of its own.
    m_bInIdle = true;
    // The count is advanced before OnIdle runs, so a restart during the call leaves it at 0. With
    // the OnIdle above, the first tick passes 0 and gets TRUE, the second passes 1, gets FALSE and
    // stops the ticks until RestartIdle.
    const BOOL more = OnIdle(m_lIdleCount++);
    m_bInIdle = false;
    if (!more) {
        m_bIdle = false;
        return;
    }
    // Come round again: the loop takes any event that arrived first.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

void CWinApp::RestartIdle()
{
    m_bIdle = true;
    m_lIdleCount = 0;
}

BOOL CWinApp::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Held until the event is posted, so the destructor cannot delete the hook between the test
    // and the post.
    std::lock_guard lock(g_appMutex);
    if (!g_appHook)
        return FALSE;
    QCoreApplication::postEvent(g_appHook, new LxMessageEvent(message, wParam, lParam));
    return TRUE;
}

void CWinApp::SetRegistryKey(const QString& key)
{
    m_pszRegistryKey = key;
    // Any other value put in m_pszProfileName before this call is lost.
    m_pszProfileName = m_pszAppName;
    LxProfile& profile = LxProfile::Instance();
    profile.SetRegistryKey(key);
    profile.SetProfileName(m_pszProfileName);
}

QString CWinApp::GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) const
{
    return LxProfile::Instance().GetProfileString(section, entry, defaultValue);
}

UINT CWinApp::GetProfileInt(const QString& section, const QString& entry, int defaultValue) const
{
    // A negative value comes back as a large unsigned one: -1 becomes 4294967295.
    return UINT(LxProfile::Instance().GetProfileInt(section, entry, defaultValue));
}

std::optional<QByteArray> CWinApp::GetProfileBinary(const QString& section, const QString& entry) const
{
    return LxProfile::Instance().GetProfileBinary(section, entry);
}

BOOL CWinApp::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    return LxProfile::Instance().WriteProfileString(section, entry, value);
}

BOOL CWinApp::WriteProfileInt(const QString& section, const QString& entry, int value)
{
    return LxProfile::Instance().WriteProfileInt(section, entry, value);
}

BOOL CWinApp::WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data)
{
    return LxProfile::Instance().WriteProfileBinary(section, entry, data);
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    GetDocManager()->AddDocTemplate(pTemplate);
}

CDocManager* CWinApp::GetDocManager()
{
    if (!m_pDocManager)
        m_pDocManager = std::make_unique<CDocManager>();
    return m_pDocManager.get();
}

void CWinApp::SetDocManager(std::unique_ptr<CDocManager> manager)
{
    // The previous manager is destroyed here, so pointers obtained from GetDocManager before this
    // call must not be used afterwards.
    m_pDocManager = std::move(manager);
}

CDocument* CWinApp::OpenDocumentFile(const QString& path, BOOL bAddToMRU)
{
    return GetDocManager()->OpenDocumentFile(path, bAddToMRU);
}

void CWinApp::AddToRecentFileList(const QString& path)
{
    GetDocManager()->AddToRecentFileList(path);
}

void CWinApp::LoadStdProfileSettings(int nMaxMRU)
{
    GetDocManager()->LoadRecentFileList(nMaxMRU);
}

void CWinApp::OnFileNew()
{
    GetDocManager()->OnFileNew();
}

void CWinApp::OnFileOpen()
{
    GetDocManager()->OnFileOpen();
}

void CWinApp::OnAppExit()
{
    // The window may refuse to close, and then the program goes on running.
    if (QWidget* main = m_pMainWnd ? m_pMainWnd->GetWidget() : nullptr)
        main->close();
}

BOOL CWinApp::OnOpenRecentFile(UINT nID)
{
    CDocManager* manager = GetDocManager();
    // FileMruFirst + 2 gives index 2. An ID below the range gives a negative index, which the next
    // test rejects.
    const int index = int(nID - CnCmd::FileMruFirst);
    if (index < 0 || index >= manager->GetRecentFiles().size())
        return FALSE;
    const QString path = manager->GetRecentFiles()[index];
    // A file that cannot be opened is taken off the list, and the command still counts as handled.
    if (!OpenDocumentFile(path))
        manager->RemoveFromRecentFileList(index);
    return TRUE;
}
