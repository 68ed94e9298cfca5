#include "printer/LxCupsScheduler.h"

#include "printer/LxProbeBackoff.h"
#include "printer/LxRequestDeadline.h"

#include "platform/framework/WinApp.h"
#include "resources/CnMessageIds.h"

#include <cups/cups.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace {

enum class Heard { Unasked, Answering, Away };

// Shared with the thread that asks an away scheduler, which may outlive the program's static
// objects.
struct SchedulerState {
    std::mutex mutex;
    // The scheduler the state is of: its host (or socket) and port.
    QByteArray server;
    Heard heard = Heard::Unasked;
    // How long the prober waits between its questions.
    LxProbeBackoff backoff;
    // The thread that asks whether the scheduler is back, by number; 0 for none. A thread whose
    // number is no longer here ends.
    unsigned prober = 0;
    unsigned probers = 0;
};

std::shared_ptr<SchedulerState> TheSchedulerState()
{
    static const std::shared_ptr<SchedulerState> state = std::make_shared<SchedulerState>();
    return state;
}

QByteArray ServerKey(const QByteArray& host, int port)
{
    return host + ':' + QByteArray::number(port);
}

// What was heard of the server; another server than the last one is unasked. Under the lock.
Heard HeardOf(SchedulerState& state, const QByteArray& server)
{
    if (state.server != server) {
        state.server = server;
        state.heard = Heard::Unasked;
        state.backoff = LxProbeBackoff();
        // The last one's prober ends when it wakes.
        state.prober = 0;
    }
    return state.heard;
}

int GiveUp(http_t*, void* gaveUp)
{
    *static_cast<bool*>(gaveUp) = true;
    return 0;
}

// A connection whose every wait ends after kWaitMs, noting in `gaveUp` that one did.
http_t* OpenBounded(const QByteArray& host, int port, bool* gaveUp)
{
    http_t* http = httpConnect2(host.constData(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                LxCupsScheduler::kConnectMs, nullptr);
    if (http)
        httpSetTimeout(http, LxCupsScheduler::kWaitMs / 1000.0, GiveUp, gaveUp);
    return http;
}

// Sends the request and reads the answer within the scheduler's deadline; null without one,
// with `passed` set when the deadline ended it. The scheduler's answers are not bounded in
// size: a scheduler of many queues lists them all, and its deadline bounds the reading.
ipp_t* Send(http_t* http, ipp_t* request, const char* resource, bool& passed)
{
    // The deadline also makes a connection the scheduler has closed after its last answer anew.
    LxRequestDeadline deadline(http, LxCupsScheduler::kRequestMs);
    ipp_t* answer = deadline.Ask(request, resource, SIZE_MAX, LxCupsScheduler::kConnectMs);
    passed = deadline.Passed();
    return answer;
}

// Whether the scheduler answers what the application asks it first once it is back: its list
// of queues. A scheduler that answers less (its default printer, say) would hold the
// application's thread again.
bool AnswersQueueList(const QByteArray& host, int port)
{
    bool gaveUp = false;
    http_t* http = OpenBounded(host, port, &gaveUp);
    if (!http)
        return false;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    bool passed = false;
    ipp_t* answer = Send(http, request, "/", passed);
    const bool answered = answer != nullptr && !passed;
    ippDelete(answer);
    ippDelete(request);
    httpClose(http);
    return answered;
}

// Asks the away scheduler, as often as its back-off says, whether it is back, until it answers
// or the library is set up for another one.
void ProbeScheduler(const std::shared_ptr<SchedulerState>& state, const QByteArray& host, int port, unsigned self)
{
    const QByteArray server = ServerKey(host, port);
    // Still the scheduler's prober: under the lock.
    const auto current = [&] {
        return state->prober == self && state->server == server && state->heard == Heard::Away;
    };
    for (;;) {
        std::chrono::milliseconds wait;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            wait = state->backoff.Interval();
        }
        std::this_thread::sleep_for(wait);
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (!current()) {
                if (state->prober == self)
                    state->prober = 0;
                return;
            }
        }
        if (!AnswersQueueList(host, port))
            continue;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            const bool answering = current();
            if (state->prober == self)
                state->prober = 0;
            if (!answering)
                return;
            state->heard = Heard::Answering;
            state->backoff.Answered(std::chrono::steady_clock::now());
        }
        // Its queues count from now on: the application's thread looks at them again. Outside
        // the lock, as the message queue has a lock of its own.
        CWinApp::PostThreadMessage(CnMsg::QueueAnswered, 0, 0);
        return;
    }
}

bool HeardIs(Heard heard)
{
    const std::shared_ptr<SchedulerState> state = TheSchedulerState();
    std::lock_guard<std::mutex> lock(state->mutex);
    return HeardOf(*state, ServerKey(cupsServer(), ippPort())) == heard;
}

}  // namespace

LxCupsScheduler::Connection::Connection() : m_host(cupsServer()), m_port(ippPort())
{
    {
        const std::shared_ptr<SchedulerState> state = TheSchedulerState();
        std::lock_guard<std::mutex> lock(state->mutex);
        if (HeardOf(*state, ServerKey(m_host, m_port)) == Heard::Away)
            return;
    }
    m_http = OpenBounded(m_host, m_port, &m_gaveUp);
    if (!m_http)
        Note(false);
}

LxCupsScheduler::Connection::~Connection()
{
    if (m_http)
        httpClose(m_http);
}

void LxCupsScheduler::Connection::Note(bool answered)
{
    m_failed = m_failed || !answered;
    const std::shared_ptr<SchedulerState> state = TheSchedulerState();
    std::lock_guard<std::mutex> lock(state->mutex);
    // The library was set up for another scheduler meanwhile.
    if (state->server != ServerKey(m_host, m_port))
        return;
    if (answered) {
        state->heard = Heard::Answering;
        return;
    }
    if (state->heard != Heard::Away)
        state->backoff.WentAway(std::chrono::steady_clock::now());
    state->heard = Heard::Away;
    if (state->prober == 0) {
        state->prober = ++state->probers;
        std::thread(ProbeScheduler, state, m_host, m_port, state->prober).detach();
    }
}

ipp_t* LxCupsScheduler::Connection::Ask(ipp_t* request, const char* resource)
{
    const std::unique_ptr<ipp_t, decltype(&ippDelete)> sent(request, ippDelete);
    if (!*this)
        return nullptr;
    bool passed = false;
    ipp_t* answer = Send(m_http, request, resource, passed);
    Note(answer || (!passed && !m_gaveUp && httpGetStatus(m_http) != HTTP_STATUS_ERROR));
    return answer;
}

bool LxCupsScheduler::Connection::Call(const std::function<void(http_t*)>& call)
{
    if (!*this)
        return false;
    bool passed = false;
    {
        LxRequestDeadline deadline(m_http, kRequestMs);
        call(m_http);
        passed = deadline.Passed();
    }
    const bool answered = !passed && !m_gaveUp && httpGetStatus(m_http) != HTTP_STATUS_ERROR;
    Note(answered);
    return answered;
}

bool LxCupsScheduler::Answered()
{
    return HeardIs(Heard::Answering);
}

bool LxCupsScheduler::Away()
{
    return HeardIs(Heard::Away);
}
