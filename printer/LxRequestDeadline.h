// One deadline for one request on a CUPS connection, however its answer comes. libcups bounds
// each wait for a piece of an answer, and calls its timeout callback only after a wait with no
// data, so a peer that sends a byte now and then keeps a request reading for as long as it
// likes. While a deadline lives, a watcher thread shuts the connection's socket down once the
// time has passed: the read then fails at once, and Passed() says why.
//
// The socket is watched through a descriptor of its own, so that the watcher never touches a
// descriptor number libcups has closed and the process has handed out again. A connection its
// peer said it closes, or closed while it was idle, is made anew before the request, as
// libcups would do inside its request calls on a socket that is not watched. Requests that Ask
// sends are the deadline's own: libcups makes no connection anew for them.
#pragma once

#include <cstddef>
#include <memory>

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;

class LxRequestDeadline {
public:
    // Watches the request about to go on `http` (null: nothing) for `ms` from now.
    LxRequestDeadline(http_t* http, int ms);
    // Stops watching: the connection is not touched after it.
    ~LxRequestDeadline();
    LxRequestDeadline(const LxRequestDeadline&) = delete;
    LxRequestDeadline& operator=(const LxRequestDeadline&) = delete;

    // Runs `call`, libcups calls that make one request on `http`, under a deadline of `ms`;
    // what it returns, with `passed` set when the time passed before it ended: what it
    // returned is then not the request's answer, whatever it says.
    template <typename Call>
    static auto Run(http_t* http, int ms, bool& passed, Call&& call)
    {
        const LxRequestDeadline deadline(http, ms);
        auto result = call();
        passed = deadline.Passed();
        return result;
    }

    // Sends the request (not taken) to `resource` and reads its answer of at most `maxBytes`:
    // the answer (the caller's to delete), or null when none came whole within the deadline
    // and the bound. A connection the peer has closed is made anew within `connectMs`, once,
    // and watched. The request goes without asking for "100 Continue" first, for which
    // libcups waits a second that a silent peer adds to every request.
    ipp_t* Ask(ipp_t* request, const char* resource, size_t maxBytes, int connectMs);
    // The last answer Ask read was longer than its bound: it was not read further.
    bool TooLong() const { return m_tooLong; }
    // Makes the connection anew within `connectMs` and watches its socket; false when it
    // cannot be made.
    bool Reconnect(int connectMs);

    // After the request made its connection anew itself: its new socket is watched as well,
    // and shut at once when the time has already passed.
    void Follow();
    // The time passed before the request ended, and the connection was shut down.
    bool Passed() const;

    // What the watcher thread holds of a deadline.
    struct Watch;

private:
    http_t* m_http;
    std::unique_ptr<Watch> m_watch;
    bool m_tooLong = false;
};
