/*
 * Turns a LIKE pattern into folded UTF-16 units with wildcard markers, then tests texts against
 * them. The constructor folds just the stretches between wildcards, and Matches folds its text the
 * same way before MatchesFolded compares unit by unit. Matching changes no state, so one pattern
 * can serve many texts.
 */
#include "platform/db/LxLikePattern.h"

#include "platform/db/LxTextFold.h"

#include <QChar>

namespace {

// Noncharacters stand for the wildcards so that a folded full-width % stays a literal.
constexpr char16_t kAny = 0xFFFF;
constexpr char16_t kOne = 0xFFFE;

size_t UnitLength(const char16_t* text, size_t at, size_t length)
{
    // An unpaired surrogate counts as one character, so a step stays inside the text.
    return (QChar::isHighSurrogate(text[at]) && at + 1 < length && QChar::isLowSurrogate(text[at + 1])) ? 2 : 1;
}

}  // namespace

LxLikePattern::LxLikePattern(QStringView pattern)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(pattern.utf16());
    const size_t n = size_t(pattern.size());
    size_t literal = 0;
    // The extra pass at i == n folds the literal after the last wildcard.
    for (size_t i = 0; i <= n; ++i) {
        const bool end = i == n;
        const char16_t c = end ? 0 : p[i];
        if (end || c == u'%' || c == u'*' || c == u'_' || c == u'?') {
            LxTextFold::FoldAppend(p + literal, i - literal, LX_FOLD_MATCH, m_units);
            if (!end)
                m_units.push_back((c == u'%' || c == u'*') ? kAny : kOne);
            literal = i + 1;
        }
    }
}

bool LxLikePattern::Matches(QStringView text) const
{
    std::u16string folded;
    folded.reserve(size_t(text.size()));
    LxTextFold::FoldAppend(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()), LX_FOLD_MATCH,
                           folded);
    return MatchesFolded(folded.data(), folded.size());
}

bool LxLikePattern::MatchesFolded(const char16_t* t, size_t n) const
{
    // Greedy match that backs up to the last run wildcard: linear for the common patterns.
    const char16_t* p = m_units.data();
    const size_t m = m_units.size();
    size_t ti = 0, pi = 0;
    size_t starP = size_t(-1), starT = 0;
    while (ti < n) {
        if (pi < m && p[pi] == kAny) {
            starP = pi++;
            starT = ti;
        } else if (pi < m && p[pi] == kOne) {
            ti += UnitLength(t, ti, n);
            ++pi;
        } else if (pi < m && p[pi] == t[ti]) {
            ++ti;
            ++pi;
        } else if (starP != size_t(-1)) {
            // The run takes one more character and the rest is retried: %ab on aab fails at index
            // 1, then matches from there.
            pi = starP + 1;
            starT += UnitLength(t, starT, n);
            ti = starT;
        } else {
            return false;
        }
    }
    // With the text used up, only run wildcards may remain, since they match nothing too; an empty
    // pattern matches just empty text.
    while (pi < m && p[pi] == kAny)
        ++pi;
    return pi == m;
}
