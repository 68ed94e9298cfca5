// The program's one media monitor: the media status of the current label printer, asked by
// the user-interface thread and by the media-detection worker. One process-wide re-entrant
// lock guards the connection and the last detected media; readers get a copy taken under it.
// The printer is asked for a connection outside the lock, so that nobody waits behind a printer
// that is off or silent but the caller that needs its answer.
#pragma once

#include "platform/LxTypes.h"

#include <memory>
#include <mutex>

class CLXPrinter;
class CMediaMon;

// What the last query found: media code (width << 16 | length in millimetres, 0 when none),
// ink and paper colours and their kinds ORed.
struct LxDetectedMedia {
    DWORD mediaCode = 0;
    COLORREF inkColor = 0;
    COLORREF paperColor = 0;
    DWORD colorKinds = 0;

    bool operator==(const LxDetectedMedia&) const = default;
};

class CMediaMonitor {
public:
    CMediaMonitor();
    virtual ~CMediaMonitor();
    CMediaMonitor(const CMediaMonitor&) = delete;
    CMediaMonitor& operator=(const CMediaMonitor&) = delete;

    // TRUE when connected to the printer (the connection is made on first use). A connection
    // to that printer being made already (AttachAhead's) is waited for, not asked for again.
    BOOL Attach(CLXPrinter* printer, BOOL checkPort);
    // Starts connecting to the printer on a thread of its own and returns at once; the next
    // call that needs the connection takes it, or waits for it while it is being made.
    void AttachAhead(CLXPrinter* printer, BOOL checkPort);
    // The media code of the loaded media, 0 when it cannot be read; sets the media kind and
    // the last detected media (cleared on failure).
    DWORD QueryMedia(CLXPrinter* printer, BOOL checkPort);
    // The kind of the last successful query, else 0.
    BYTE GetMediaKind() const;
    // The last query asked a printer and read no media from it: no answer came, or one that
    // could not be read or named no loaded media.
    BOOL AnswerUnread() const;
    // Whether a connection exists and is connected.
    BOOL IsConnected() const;
    // The connection, for callers that hold the lock (null before the first attach).
    CMediaMon* GetConnection() const { return m_pMon.get(); }

    // The program's monitor, which the set-up pages and the detection worker share; made on
    // first use and kept until the program ends.
    static CMediaMonitor& Instance();

    // A copy of the last detected media, taken under the lock.
    static LxDetectedMedia GetLastDetected();

private:
    struct Ask;
    // Returns with `lock` held, connected to the printer when TRUE. `ahead`: the ask runs on a
    // thread of its own and nobody waits for it.
    BOOL Connect(CLXPrinter* printer, BOOL checkPort, std::unique_lock<std::recursive_mutex>& lock, bool ahead);
    // Takes the last ask's connection once it is made (under the lock); readers see it too.
    void Collect() const;

    BYTE m_byMediaKind = 0;
    // The last Connect found a printer to ask.
    bool m_bAsked = false;
    bool m_bAnswerUnread = false;
    mutable std::unique_ptr<CMediaMon> m_pMon;
    // The last connection asked for; shared with the thread asking.
    mutable std::shared_ptr<Ask> m_pAsk;
};
