/*
 * Converts between Qt date-times and 64-bit tick counts by way of milliseconds, shifting the epoch
 * and then scaling by 10000; the current time alone is computed directly in ticks.
 */
#include "platform/LxFileTime.h"

#include <chrono>

namespace {

// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr int64_t EpochDifferenceMs = 11644473600000LL;
constexpr uint64_t TicksPerMs = 10000;

}  // namespace

uint64_t LxFileTime::Now()
{
    using namespace std::chrono;
    const auto ticks = duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch());
    return uint64_t(ticks.count()) + uint64_t(EpochDifferenceMs) * TicksPerMs;
}

std::optional<uint64_t> LxFileTime::FromDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return std::nullopt;
    const int64_t ms = dateTime.toMSecsSinceEpoch() + EpochDifferenceMs;
    // Testing before the multiplication keeps the product within Max. For 1970-01-01 UTC, ms is
    // 11644473600000 and the result 116444736000000000.
    if (ms < 0 || uint64_t(ms) > Max / TicksPerMs)
        return std::nullopt;
    return uint64_t(ms) * TicksPerMs;
}

QDateTime LxFileTime::ToDateTime(uint64_t fileTime)
{
    if (fileTime > Max)
        return QDateTime();
    // The division drops whatever is below a millisecond: 10009 ticks count as 1 ms.
    return QDateTime::fromMSecsSinceEpoch(int64_t(fileTime / TicksPerMs) - EpochDifferenceMs, Qt::UTC);
}

QDateTime LxFileTime::ToLocalDate(uint64_t fileTime)
{
    const QDateTime utc = ToDateTime(fileTime);
    if (!utc.isValid())
        return QDateTime();
    const QDateTime local = utc.toLocalTime();
    const int year = local.date().year();
    if (!local.isValid() || year < 100 || year > 9999)
        return QDateTime();
    return local;
}
