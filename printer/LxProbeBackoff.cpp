/*
 * Doubles the probe wait when an outage follows soon after an answer, and otherwise restarts it
 * from a process-wide first wait.
 */
#include "printer/LxProbeBackoff.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> g_firstWaitMs{LxProbeBackoff::kFirstMs};

}  // namespace

int LxProbeBackoff::SetFirstWaitMs(int ms)
{
    return g_firstWaitMs.exchange(ms);
}

int LxProbeBackoff::FirstWaitMs()
{
    return g_firstWaitMs.load();
}

void LxProbeBackoff::Answered(Clock::time_point now)
{
    m_answeredAt = now;
}

void LxProbeBackoff::WentAway(Clock::time_point now)
{
    const bool soon = m_answeredAt && now - *m_answeredAt < std::chrono::milliseconds(kSettleMs);
    // From 3000, quick relapses give 6000, 12000, 24000, then 30000.
    m_intervalMs = soon ? std::min(m_intervalMs * 2, kLongestMs) : FirstWaitMs();
    m_answeredAt.reset();
}
