/*
 * Runs media queries one at a time and remembers the last result. A query attaches through a
 * connection object made on first use, reads the media into a local record and then stores that
 * record whole in one process-wide slot. The lock and that slot are shared by all monitors, while
 * the connection and the media kind belong to each monitor.
 */
#include "printing/model/MediaMonitor.h"

#include "printing/model/MediaMon.h"

#include <mutex>

namespace {

// One lock for every monitor and the last detected media: the worker thread and the
// user-interface thread both come here, and a query attaches under the lock it holds.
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

CMediaMonitor::CMediaMonitor() = default;

CMediaMonitor::~CMediaMonitor()
{
    std::lock_guard guard(Lock());
    m_pMon.reset();
}

BOOL CMediaMonitor::Attach(CLXPrinter* printer, BOOL checkPort)
{
    std::lock_guard guard(Lock());
    if (!m_pMon)
        m_pMon = std::make_unique<CMediaMon>();
    m_pMon->AttachPrinter(printer, checkPort);
    return m_pMon->IsConnected();
}

DWORD CMediaMonitor::QueryMedia(CLXPrinter* printer, BOOL checkPort)
{
    std::lock_guard guard(Lock());
    LxDetectedMedia found;
    if (Attach(printer, checkPort)) {
        found.mediaCode = m_pMon->ReadMedia(&found.inkColor, &found.paperColor, &found.colorKinds);
        m_byMediaKind = m_pMon->m_byMediaKind;
        // ReadMedia fills the colours before it works out the code, so media with width and length
        // both 0 would leave colours beside a zero code.
        if (found.mediaCode == 0)
            found = LxDetectedMedia();
    } else {
        m_byMediaKind = 0;
    }
    LastDetected() = found;
    return found.mediaCode;
}

BYTE CMediaMonitor::GetMediaKind() const
{
    std::lock_guard guard(Lock());
    return m_byMediaKind;
}

BOOL CMediaMonitor::IsConnected() const
{
    std::lock_guard guard(Lock());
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
