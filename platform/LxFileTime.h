// File times: 64-bit counts of 100-nanosecond intervals since 1 January 1601 (UTC), the form
// in which compound files and property sets keep their dates and durations.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <optional>

class LxFileTime {
public:
    static constexpr uint64_t TicksPerSecond = 10000000;
    static constexpr uint64_t TicksPerMinute = 600000000;
    // The largest file time the platform converts to a calendar date.
    static constexpr uint64_t Max = 0x7FFFFFFFFFFFFFFFull;

    static uint64_t Now();
    // A valid date-time (any time spec) as a file time; empty when invalid or before 1601.
    static std::optional<uint64_t> FromDateTime(const QDateTime& dateTime);
    // The UTC date-time; invalid above Max or outside the date range Qt can hold.
    static QDateTime ToDateTime(uint64_t fileTime);
    // The local date-time as a date value: invalid when the conversion fails or the year lies
    // outside 100..9999.
    static QDateTime ToLocalDate(uint64_t fileTime);
};
