#include "printer/LxRequestDeadline.h"

#include "platform/LxWorkProbe.h"

#include <cups/cups.h>

#include <fcntl.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

struct LxRequestDeadline::Watch {
    Clock::time_point end;
    // A descriptor of our own on the request's socket; -1 for none.
    int socket = -1;
    bool passed = false;
};

// The bytes of answers read by Ask.
LxWorkProbe g_answerBytes("LxRequestDeadline.AnswerBytes");

namespace {

// The deadlines being watched, shared with the watcher thread, which may outlive the
// program's static objects. The thread runs while a deadline lives.
struct Watcher {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<LxRequestDeadline::Watch*> watches;
    bool running = false;
};

std::shared_ptr<Watcher> TheWatcher()
{
    static const std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();
    return watcher;
}

void ShutDown(LxRequestDeadline::Watch& watch)
{
    watch.passed = true;
    if (watch.socket >= 0)
        shutdown(watch.socket, SHUT_RDWR);
}

// Shuts every request down whose time has passed, until no deadline is left.
void WatchDeadlines(const std::shared_ptr<Watcher>& watcher)
{
    std::unique_lock<std::mutex> lock(watcher->mutex);
    while (!watcher->watches.empty()) {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        for (LxRequestDeadline::Watch* watch : watcher->watches) {
            if (watch->passed)
                continue;
            if (now >= watch->end)
                ShutDown(*watch);
            else
                next = std::min(next, watch->end);
        }
        if (next == Clock::time_point::max())
            watcher->changed.wait(lock);
        else
            watcher->changed.wait_until(lock, next);
    }
    watcher->running = false;
}

// An answer read through ippReadIO, no more than a bound of it.
struct BoundedRead {
    http_t* http;
    size_t left;
    bool tooLong = false;
};

// Reads `length` bytes of the answer, as ippReadIO asks for them; -1 when they would pass the
// bound, before they are read.
ssize_t ReadBounded(void* context, ipp_uchar_t* buffer, size_t length)
{
    auto* read = static_cast<BoundedRead*>(context);
    if (length > read->left) {
        read->tooLong = true;
        return -1;
    }
    size_t got = 0;
    while (got < length) {
        const ssize_t n = httpRead2(read->http, reinterpret_cast<char*>(buffer) + got, length - got);
        if (n <= 0)
            break;
        got += size_t(n);
        read->left -= size_t(n);
        g_answerBytes.Add(n);
    }
    return got == length ? ssize_t(got) : -1;
}

}  // namespace

LxRequestDeadline::LxRequestDeadline(http_t* http, int ms) : m_http(http)
{
    if (!m_http)
        return;
    // An idle kept connection that reads as ready was closed by its peer (printers and proxies
    // close idle ones after some seconds).
    const bool closedWhileIdle =
        httpGetState(m_http) == HTTP_STATE_WAITING && httpGetFd(m_http) >= 0 && httpWait(m_http, 0);
    if (closedWhileIdle || strcasecmp(httpGetField(m_http, HTTP_FIELD_CONNECTION), "close") == 0) {
        httpClearFields(m_http);
        // A failure is the request's own: it fails on the closed connection.
        httpReconnect2(m_http, ms, nullptr);
    }
    m_watch = std::make_unique<Watch>();
    m_watch->end = Clock::now() + std::chrono::milliseconds(ms);
    const std::shared_ptr<Watcher> watcher = TheWatcher();
    {
        std::lock_guard<std::mutex> lock(watcher->mutex);
        watcher->watches.push_back(m_watch.get());
        if (!watcher->running) {
            watcher->running = true;
            std::thread(WatchDeadlines, watcher).detach();
        }
    }
    watcher->changed.notify_all();
    Follow();
}

LxRequestDeadline::~LxRequestDeadline()
{
    if (!m_watch)
        return;
    const std::shared_ptr<Watcher> watcher = TheWatcher();
    {
        std::lock_guard<std::mutex> lock(watcher->mutex);
        auto& watches = watcher->watches;
        watches.erase(std::remove(watches.begin(), watches.end(), m_watch.get()), watches.end());
        if (m_watch->socket >= 0)
            close(m_watch->socket);
    }
    watcher->changed.notify_all();
}

void LxRequestDeadline::Follow()
{
    const int fd = m_watch ? httpGetFd(m_http) : -1;
    const int own = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (own < 0)
        return;
    std::lock_guard<std::mutex> lock(TheWatcher()->mutex);
    // The socket the request left is closed with it.
    if (m_watch->socket >= 0)
        close(m_watch->socket);
    m_watch->socket = own;
    if (m_watch->passed)
        shutdown(own, SHUT_RDWR);
}

bool LxRequestDeadline::Reconnect(int connectMs)
{
    if (httpReconnect2(m_http, connectMs, nullptr) != 0)
        return false;
    Follow();
    return true;
}

ipp_t* LxRequestDeadline::Ask(ipp_t* request, const char* resource, size_t maxBytes, int connectMs)
{
    m_tooLong = false;
    if (!m_http)
        return nullptr;
    if (httpGetState(m_http) != HTTP_STATE_WAITING)
        httpFlush(m_http);
    bool posted = false;
    for (int attempt = 0; attempt < 2 && !posted; ++attempt) {
        httpClearFields(m_http);
        httpSetField(m_http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        httpSetLength(m_http, ippLength(request));
        posted = httpPost(m_http, resource) == 0;
        // A connection closed meanwhile: once more on a new one.
        if (!posted && (attempt > 0 || !Reconnect(connectMs)))
            return nullptr;
    }
    ippSetState(request, IPP_STATE_IDLE);
    ipp_state_t state = IPP_STATE_IDLE;
    while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR)
        state = ippWrite(m_http, request);
    if (state != IPP_STATE_DATA)
        return nullptr;
    http_status_t status = HTTP_STATUS_CONTINUE;
    while (status == HTTP_STATUS_CONTINUE)
        status = httpUpdate(m_http);
    if (status != HTTP_STATUS_OK)
        return nullptr;
    ipp_t* answer = ippNew();
    BoundedRead read{m_http, maxBytes};
    state = IPP_STATE_IDLE;
    while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR)
        state = ippReadIO(&read, ReadBounded, 1, nullptr, answer);
    m_tooLong = read.tooLong;
    if (state != IPP_STATE_DATA) {
        ippDelete(answer);
        return nullptr;
    }
    return answer;
}

bool LxRequestDeadline::Passed() const
{
    if (!m_watch)
        return false;
    std::lock_guard<std::mutex> lock(TheWatcher()->mutex);
    return m_watch->passed;
}
