/*
 * Finds out which media a printer holds, either on a worker thread or at once on the caller's
 * thread, and turns the media code into an id through the printer's tape list. Start claims
 * g_busy, copies what the worker needs and launches it; the worker posts its result to the view
 * and clears g_busy last. CheckNow uses neither the thread nor the flag and hands the id to a
 * callback. g_threadMutex guards the thread handle, which Start and Wait both join.
 */
#include "layout/MediaDetect.h"

#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxView.h"
#include "printer/LXPrinter.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

constexpr int kPostTries = 100;
constexpr int kPostPauseMs = 10;
constexpr int kCheckTries = 2;
constexpr int kCheckPauseMs = 1000;

std::atomic<LxMediaQuery*> g_query{nullptr};
std::atomic<bool> g_busy{false};
std::mutex g_threadMutex;
std::thread g_thread;

// Everything the worker needs, taken on the user-interface thread before it starts.
struct WorkerArgs {
    HWND view = nullptr;
    UINT command = 0;
    WORD sheetMediaId = 0;
    std::unique_ptr<CLXPrinter> printer;  // the worker's own copy
    // Not owned: the query must outlive the worker, so call Wait before destroying it.
    LxMediaQuery* query = nullptr;
};

void MediaDetectThreadProc(WorkerArgs args)
{
    const DWORD code = args.query->QueryMedia(args.printer.get(), args.printer->m_byDriverKind == 0);
    const WORD id = code ? CMediaDetect::MediaIdOf(*args.printer, code, args.query->GetMediaKind()) : 0;
    if (id) {
        // Reapplying sends the id the sheet had at the start; the detected one then only proves
        // that known media is loaded.
        const WPARAM media = args.command == CnCmd::ReapplyMedia ? args.sheetMediaId : id;
        // A post that fails is tried again, for about one second in total, and then dropped.
        for (int i = 0; i < kPostTries; ++i) {
            if (CWnd::PostMessage(args.view, CnMsg::MediaDetected, media, args.command))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPostPauseMs));
        }
    } else if (args.command == CnCmd::CheckMediaAndTell) {
        // A message box belongs to the user-interface thread.
        CWnd::PostMessage(args.view, CnMsg::NoMediaFound, 0, 0);
    }
    args.printer->Close();
    args.printer.reset();
    // Must stay last: a cleared flag lets Start join this thread and launch another.
    g_busy.store(false);
}

}  // namespace

void CMediaDetect::SetMediaQuery(LxMediaQuery* query)
{
    g_query.store(query);
}

LxMediaQuery* CMediaDetect::GetMediaQuery()
{
    return g_query.load();
}

BOOL CMediaDetect::Start(CLxView* view, UINT command)
{
    bool idle = false;
    // Test and claim are one atomic step, so two callers cannot both start a worker.
    if (!g_busy.compare_exchange_strong(idle, true))
        return TRUE;
    LxMediaQuery* query = g_query.load();
    CLxDoc* doc = view ? view->GetLxDoc() : nullptr;
    CLXPrinter* printer = doc ? doc->GetCurrentSheet()->printer : nullptr;
    std::unique_ptr<CLXPrinter> copy = printer && query && query->IsAvailable() ? printer->Clone() : nullptr;
    if (!copy) {
        // The claim has to be given back here, or no later start would get through.
        g_busy.store(false);
        return TRUE;
    }
    WorkerArgs args;
    args.view = view->GetSafeHwnd();
    args.command = command;
    args.sheetMediaId = WORD(doc->GetCurrentSheet()->format);
    args.printer = std::move(copy);
    args.query = query;
    std::lock_guard<std::mutex> lock(g_threadMutex);
    // The last worker has ended (busy was clear): collect its thread.
    if (g_thread.joinable())
        g_thread.join();
    // Assigning to a std::thread that is still joinable terminates the process, hence the join
    // before it.
    g_thread = std::thread(MediaDetectThreadProc, std::move(args));
    return TRUE;
}

bool CMediaDetect::IsBusy()
{
    return g_busy.load();
}

// The worker posts its messages and does not send them, so the user-interface thread can wait here
// without blocking it.
void CMediaDetect::Wait()
{
    std::lock_guard<std::mutex> lock(g_threadMutex);
    if (g_thread.joinable())
        g_thread.join();
}

WORD CMediaDetect::MediaIdOf(const CLXPrinter& printer, DWORD code, BYTE kind)
{
    return printer.FindTapeId(int(HIWORD(code)), int(LOWORD(code)), kind);
}

std::function<void(int)>& CMediaDetect::Sleep()
{
    static std::function<void(int)> sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return sleep;
}

BOOL CMediaDetect::CheckNow(CLXPrinter* printer, const std::function<void(WORD id)>& apply)
{
    LxMediaQuery* query = g_query.load();
    if (!printer || !query || !query->IsAvailable())
        return FALSE;
    for (int i = 0; i < kCheckTries; ++i) {
        const DWORD code = query->QueryMedia(printer, printer->m_byDriverKind == 0);
        // A code that matches no tape counts as a failed try, just like no code.
        if (const WORD id = code ? MediaIdOf(*printer, code, query->GetMediaKind()) : 0) {
            if (apply)
                apply(id);
            return TRUE;
        }
        Sleep()(kCheckPauseMs);
    }
    return FALSE;
}
