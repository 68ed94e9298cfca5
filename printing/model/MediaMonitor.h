// The program's one media monitor: the media status of the current label printer, asked by
// the user-interface thread and by the media-detection worker. One process-wide re-entrant
// lock guards the connection and the last detected media; readers get a copy taken under it.
#pragma once

#include "platform/LxTypes.h"

#include <memory>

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

    // TRUE when connected to the printer (the connection is made on first use).
    BOOL Attach(CLXPrinter* printer, BOOL checkPort);
    // The media code of the loaded media, 0 when it cannot be read; sets the media kind and
    // the last detected media (cleared on failure).
    DWORD QueryMedia(CLXPrinter* printer, BOOL checkPort);
    // The kind of the last successful query, else 0.
    BYTE GetMediaKind() const;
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
    BYTE m_byMediaKind = 0;
    std::unique_ptr<CMediaMon> m_pMon;
};
