#include "printer/MediaMonitor.h"

#include "printer/LXPrinter.h"
#include "printer/LxIppPrinter.h"
#include "printer/MediaMon.h"

#include <condition_variable>
#include <thread>

namespace {

// One lock for every monitor and the last detected media: the worker thread and the
// user-interface thread both come here. A query reads under it; only the ask for a connection,
// which waits as long as a silent printer makes it, runs outside.
std::recursive_mutex& Lock()
{
    static std::recursive_mutex lock;
    return lock;
}

LxDetectedMedia& LastDetected()
{
    static LxDetectedMedia media;
    return media;
}

}  // namespace

// One ask for a connection to a printer: the thread asking fills it in, the monitor takes the
// connection under its lock.
struct CMediaMonitor::Ask {
    explicit Ask(CMediaMon::Target t) : target(std::move(t)) {}

    // Asks the printer for its state; the connection is kept when it answered.
    void Run()
    {
        auto ipp = std::make_unique<LxIppPrinter>(target.statusUri);
        const bool answered = ipp->Query({QStringLiteral("printer-state")});
        std::lock_guard guard(mutex);
        if (answered)
            connection = std::move(ipp);
        done = true;
        changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock guard(mutex);
        changed.wait(guard, [this] { return done; });
    }
    bool IsDone()
    {
        std::lock_guard guard(mutex);
        return done;
    }
    bool IsFor(const CMediaMon::Target& t) const
    {
        return target.printerName == t.printerName && target.statusUri == t.statusUri;
    }

    const CMediaMon::Target target;
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::unique_ptr<LxIppPrinter> connection;
};

CMediaMonitor::CMediaMonitor() = default;

CMediaMonitor::~CMediaMonitor()
{
    std::lock_guard guard(Lock());
    m_pMon.reset();
}

BOOL CMediaMonitor::Attach(CLXPrinter* printer, BOOL checkPort)
{
    std::unique_lock lock(Lock(), std::defer_lock);
    return Connect(printer, checkPort, lock, false);
}

void CMediaMonitor::AttachAhead(CLXPrinter* printer, BOOL checkPort)
{
    std::unique_lock lock(Lock(), std::defer_lock);
    Connect(printer, checkPort, lock, true);
}

BOOL CMediaMonitor::Connect(CLXPrinter* printer, BOOL checkPort, std::unique_lock<std::recursive_mutex>& lock,
                            bool ahead)
{
    lock.lock();
    if (!m_pMon)
        m_pMon = std::make_unique<CMediaMon>();
    Collect();
    m_bAsked = false;
    if (!printer)
        return FALSE;
    // The detection worker asks with a copy of the printer that it frees afterwards: the same
    // queue is the same printer, and the colour tables are read from the caller's object.
    m_pMon->m_pPrinter = printer;
    std::optional<CMediaMon::Target> target = CMediaMon::TargetOf(printer->GetPrinterName().left(259), checkPort);
    m_bAsked = target.has_value();
    if (!target) {
        // Another printer ends the connection, and whatever was asked for before.
        m_pMon->Disconnect();
        m_pAsk.reset();
        return FALSE;
    }
    if (m_pMon->IsConnectedTo(*target))
        return TRUE;
    std::shared_ptr<Ask> ask = m_pAsk;
    if (ask && ask->IsFor(*target)) {
        if (ahead)
            return FALSE;
        lock.unlock();
        ask->Wait();
    } else {
        m_pMon->Disconnect();
        ask = m_pAsk = std::make_shared<Ask>(std::move(*target));
        if (ahead) {
            std::thread([ask] { ask->Run(); }).detach();
            return FALSE;
        }
        lock.unlock();
        ask->Run();
    }
    lock.lock();
    // Another printer may have been attached meanwhile: then this one is not connected.
    if (m_pAsk == ask)
        Collect();
    m_pMon->m_pPrinter = printer;
    return m_pMon->IsConnectedTo(ask->target);
}

void CMediaMonitor::Collect() const
{
    if (!m_pAsk || !m_pAsk->IsDone())
        return;
    const std::shared_ptr<Ask> ask = std::move(m_pAsk);
    m_pMon->Adopt(ask->target, std::move(ask->connection));
}

DWORD CMediaMonitor::QueryMedia(CLXPrinter* printer, BOOL checkPort)
{
    std::unique_lock lock(Lock(), std::defer_lock);
    LxDetectedMedia found;
    if (Connect(printer, checkPort, lock, false)) {
        found.mediaCode = m_pMon->ReadMedia(&found.inkColor, &found.paperColor, &found.colorKinds);
        m_byMediaKind = m_pMon->m_byMediaKind;
        if (found.mediaCode == 0)
            found = LxDetectedMedia();
    } else {
        m_byMediaKind = 0;
    }
    m_bAnswerUnread = m_bAsked && found.mediaCode == 0;
    LastDetected() = found;
    return found.mediaCode;
}

BOOL CMediaMonitor::AnswerUnread() const
{
    std::lock_guard guard(Lock());
    return m_bAnswerUnread;
}

BYTE CMediaMonitor::GetMediaKind() const
{
    std::lock_guard guard(Lock());
    return m_byMediaKind;
}

BOOL CMediaMonitor::IsConnected() const
{
    std::lock_guard guard(Lock());
    if (m_pMon)
        Collect();
    return m_pMon && m_pMon->IsConnected();
}

CMediaMonitor& CMediaMonitor::Instance()
{
    static CMediaMonitor monitor;
    return monitor;
}

LxDetectedMedia CMediaMonitor::GetLastDetected()
{
    std::lock_guard guard(Lock());
    return LastDetected();
}
