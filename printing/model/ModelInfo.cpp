/*
 * Converts tape names between QString and the fixed UTF-16 arrays of the tape record.
 */
#include "printing/model/ModelInfo.h"

namespace {

template <size_t N>
QString FromFixed(const std::array<WCHAR, N>& text)
{
    size_t n = 0;
    while (n < N && text[n] != 0)
        ++n;
    return QString::fromUtf16(text.data(), qsizetype(n));
}

template <size_t N>
void ToFixed(std::array<WCHAR, N>& text, const QString& value)
{
    // Zeroing the whole array supplies the terminator and wipes the tail of a longer old name.
    text.fill(0);
    // One element stays free for the terminator: an array of 8 takes at most 7 code units.
    const qsizetype n = std::min<qsizetype>(value.size(), qsizetype(N) - 1);
    for (qsizetype i = 0; i < n; ++i)
        text[size_t(i)] = value.at(i).unicode();
}

}  // namespace

QString _TAPELIST::MetricName() const { return FromFixed(metricName); }
QString _TAPELIST::InchName() const { return FromFixed(inchName); }
void _TAPELIST::SetMetricName(const QString& name) { ToFixed(metricName, name); }
void _TAPELIST::SetInchName(const QString& name) { ToFixed(inchName, name); }
