#include "printer/LxProbeBackoff.h"

#include <algorithm>

void LxProbeBackoff::Answered(Clock::time_point now)
{
    m_answeredAt = now;
}

void LxProbeBackoff::WentAway(Clock::time_point now)
{
    const bool soon = m_answeredAt && now - *m_answeredAt < std::chrono::milliseconds(kSettleMs);
    m_intervalMs = soon ? std::min(m_intervalMs * 2, kLongestMs) : kFirstMs;
    m_answeredAt.reset();
}
