// How long the thread that asks an away CUPS scheduler whether it is back waits before it
// asks: a few seconds at first, twice as long each time the scheduler goes away again soon
// after a probe found it answering (it answers the probe but not what the window asks next,
// and every return would hold the window again), up to half a minute; a few seconds again
// once a scheduler found back has kept answering a while.
#pragma once

#include <chrono>
#include <optional>

class LxProbeBackoff {
public:
    using Clock = std::chrono::steady_clock;

    // The wait before the next probe.
    std::chrono::milliseconds Interval() const { return std::chrono::milliseconds(m_intervalMs); }
    // A probe found the scheduler answering at `now`.
    void Answered(Clock::time_point now);
    // The scheduler went away at `now`.
    void WentAway(Clock::time_point now);

    static constexpr int kFirstMs = 3000;
    static constexpr int kLongestMs = 30000;
    // How long a scheduler found back answers before it counts as back for good.
    static constexpr int kSettleMs = 10000;
    // The first wait of the back-offs made or started again from now on, kFirstMs unless set
    // (tests make it short); answers the previous one.
    static int SetFirstWaitMs(int ms);

private:
    static int FirstWaitMs();

    std::optional<Clock::time_point> m_answeredAt;
    int m_intervalMs = FirstWaitMs();
};
