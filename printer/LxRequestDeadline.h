// One deadline for one request on a CUPS connection, however its answer comes. libcups bounds
// each wait for a piece of an answer, and calls its timeout callback only after a wait with no
// data, so a peer that sends a byte now and then keeps a request reading for as long as it
// likes. While a deadline lives, a watcher thread shuts the connection's socket down once the
// time has passed: the read then fails at once, and Passed() says why.
//
// The socket is watched through a descriptor of its own, so that the watcher never touches a
// descriptor number libcups has closed and the process has handed out again. A connection its
// peer said it closes is made anew before the request, as libcups would do at the request's
// start on a socket that is not watched.
#pragma once

#include <memory>

typedef struct _http_s http_t;

class LxRequestDeadline {
public:
    // Watches the request about to go on `http` (null: nothing) for `ms` from now.
    LxRequestDeadline(http_t* http, int ms);
    // Stops watching: the connection is not touched after it.
    ~LxRequestDeadline();
    LxRequestDeadline(const LxRequestDeadline&) = delete;
    LxRequestDeadline& operator=(const LxRequestDeadline&) = delete;

    // Runs `call`, libcups calls that make one request on `http`, under a deadline of `ms`;
    // what it returns.
    template <typename Call>
    static auto Run(http_t* http, int ms, Call&& call)
    {
        const LxRequestDeadline deadline(http, ms);
        return call();
    }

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
};
