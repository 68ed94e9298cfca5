// The CUPS scheduler the client library is set up for, asked only on connections of our own
// whose every request gets one deadline (LxRequestDeadline) and every wait a second: on its own
// connection libcups waits a minute for each answer of a scheduler that takes connections and
// says nothing, and a scheduler that answers a byte now and then holds a request for as long as
// it likes, and the window with it. A scheduler that did not answer is away and is not asked
// again, so that nothing waits on it; a thread of its own asks it for its queues every few
// seconds (less often while it keeps going away again, LxProbeBackoff) whether it is back, and
// when it answers the application is told (CnMsg::QueueAnswered) and picks its queues up. The
// probe asks what the application then asks, so that a scheduler that answers less is not taken
// for back. Whether the scheduler answered is kept per server: another server starts unasked.
#pragma once

#include <QByteArray>

#include <functional>

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;

class LxCupsScheduler {
public:
    // A connection to the scheduler for one or a few requests. What became of them is noted
    // as the scheduler's state: an answer makes it answering, a wait given up or a broken or
    // refused connection makes it away.
    class Connection {
    public:
        // Connects, unless the scheduler is away.
        Connection();
        ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;

        // Connected, and every request so far answered: false when asking is in vain.
        explicit operator bool() const { return m_http != nullptr && !m_failed; }
        // For libcups calls that only read what an answer held; requests go through Ask or Call.
        http_t* Http() const { return m_http; }
        // Sends the request (taken) to `resource`; the answer (the caller's to delete), or null
        // when none came or the scheduler refused it at the HTTP level.
        ipp_t* Ask(ipp_t* request, const char* resource = "/");
        // Runs libcups calls of the caller's on the connection as one request, under the same
        // deadline: true when every wait got its answer. Not run, and false, when asking is in
        // vain.
        bool Call(const std::function<void(http_t*)>& call);

    private:
        // Notes what became of a request.
        void Note(bool answered);

        QByteArray m_host;
        int m_port = 0;
        http_t* m_http = nullptr;
        bool m_gaveUp = false;
        bool m_failed = false;
    };

    // The scheduler answered the last request it was sent (false before the first and while
    // it is away).
    static bool Answered();
    // It did not answer and is not asked until it is back.
    static bool Away();

    // Bounds on a connection: making it, each wait for a piece of an answer, and a request
    // from its start to the end of its answer. libcups' own requests wait up to a second for a
    // "100 Continue" within that.
    static constexpr int kConnectMs = 1000;
    static constexpr int kWaitMs = 1000;
    static constexpr int kRequestMs = 1500;
};
