// The media-detection worker: asks the media monitor which tape or label roll the printer of
// the current page holds without blocking the user interface, and hands the answer to the
// layout view only as message 0x481 posted to it. One worker runs at a time.
#pragma once

#include "platform/LxTypes.h"
#include "platform/framework/LxWindowMessages.h"

#include <functional>
#include <memory>

class CLXPrinter;
class CLxView;

// What the worker asks of the media monitor. The application plugs in its monitor; tests
// plug in fakes.
class LxMediaQuery {
public:
    virtual ~LxMediaQuery() = default;
    // Whether the monitor can be asked at all (its connection to the printers' status).
    virtual bool IsAvailable() const = 0;
    // The media code of the loaded media (width << 16 | length in millimetres), 0 for none.
    // `otherDriver` tells that the printer's driver is not of the maker's own kind.
    virtual DWORD QueryMedia(CLXPrinter* printer, BOOL otherDriver) = 0;
    // The media kind of the last answer.
    virtual BYTE GetMediaKind() const = 0;
    // The last QueryMedia asked the printer and read no media from its answer (none came, or
    // one that could not be read): what is known of the media then is its description's.
    virtual bool AnswerUnread() const { return false; }
    // The tape and ink colours of the last answer with the monitor's status of them (0 when
    // they are valid); false when the monitor keeps none.
    virtual bool GetLastColors(COLORREF& tape, COLORREF& ink, int& status) const
    {
        (void)tape, (void)ink, (void)status;
        return false;
    }
};

class CMediaDetect {
public:
    // The monitor the worker and the synchronous check ask; null when there is none. Not
    // owned.
    static void SetMediaQuery(LxMediaQuery* query);
    static LxMediaQuery* GetMediaQuery();

    // Starts the worker for the view's current page (35010, 35011, 35014); a start while one
    // runs is ignored. The printer is copied and the sheet's media id taken here, on the
    // user-interface thread: the worker reads nothing of the document. Always TRUE.
    static BOOL Start(CLxView* view, UINT command);
    // Whether a worker runs.
    static bool IsBusy();
    // Waits until the last worker has ended (tests and shut-down).
    static void Wait();

    // Media code to media id through the printer's tape list; 0 when no tape matches.
    static WORD MediaIdOf(const CLXPrinter& printer, DWORD code, BYTE kind);

    // The pause between the synchronous check's two tries (tests shorten it).
    static std::function<void(int ms)>& Sleep();
    // The synchronous check (35012): up to two tries; a found media is applied at once
    // through `apply` (the view's media handler); FALSE without a monitor or media.
    static BOOL CheckNow(CLXPrinter* printer, const std::function<void(WORD id)>& apply);
};
