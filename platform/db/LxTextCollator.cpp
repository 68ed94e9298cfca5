/*
 * Orders text through an ICU collator, with a table of ranks as the quicker way for printable
 * ASCII. The constructor opens the collator and fixes its strength; the first call that needs
 * ranks copies them into the object from a cache that all collators share by locale name. A caller
 * holding bytes must ask IsRanked() before CompareRanked(), while Compare() makes that choice
 * itself and goes to ICU where the ranks can't settle the order. Without a collator, Compare()
 * goes by code units.
 */
#include "platform/db/LxTextCollator.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Whether printable ASCII text collates character by character: each character is one
// collation element, and no two of them together read otherwise (a contraction, or a
// character weighed by the one before it). Asking the collator for the elements of every
// character and every pair takes under a millisecond, where a walk over all of its
// contractions and expansions takes five to twenty.
bool CollatesAsciiByCharacter(UCollator* collator)
{
    // ICU calls do nothing once the status holds a failure, so the single check of it at the end
    // covers both loops.
    UErrorCode status = U_ZERO_ERROR;
    const UChar space = 0x20;
    UCollationElements* elements = ucol_openElements(collator, &space, 1, &status);
    if (U_FAILURE(status))
        return false;
    std::array<int32_t, 0x7F> single{};
    bool alone = true;
    for (UChar c = 0x20; c < 0x7F && alone; ++c) {
        ucol_setText(elements, &c, 1, &status);
        single[c] = ucol_next(elements, &status);
        alone = single[c] != UCOL_NULLORDER && ucol_next(elements, &status) == UCOL_NULLORDER;
    }
    // A pair must give the two elements its characters gave alone, and then the end. Where a
    // locale treats "ch" as one letter, c followed by h gives something else and the whole table
    // is refused.
    for (UChar a = 0x20; a < 0x7F && alone; ++a) {
        for (UChar b = 0x20; b < 0x7F && alone; ++b) {
            const UChar pair[2] = {a, b};
            ucol_setText(elements, pair, 2, &status);
            alone = ucol_next(elements, &status) == single[a] && ucol_next(elements, &status) == single[b] &&
                    ucol_next(elements, &status) == UCOL_NULLORDER;
        }
    }
    ucol_closeElements(elements);
    return alone && U_SUCCESS(status);
}

// The rank table of printable ASCII, or none when the short path does not hold.
std::optional<std::array<uint8_t, 128>> ReadRanks(UCollator* collator)
{
    // Numeric collation puts "10" after "9", while a table that goes by character would decide on
    // 1 against 9 at the first place.
    UErrorCode status = U_ZERO_ERROR;
    // The short path holds only when every printable ASCII character is one collation
    // element that no neighbour changes, and punctuation is not ignored.
    if (ucol_getAttribute(collator, UCOL_ALTERNATE_HANDLING, &status) != UCOL_NON_IGNORABLE ||
        ucol_getAttribute(collator, UCOL_NUMERIC_COLLATION, &status) != UCOL_OFF || U_FAILURE(status) ||
        !CollatesAsciiByCharacter(collator))
        return std::nullopt;

    std::vector<char16_t> chars;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        chars.push_back(c);
    std::stable_sort(chars.begin(), chars.end(), [collator](char16_t a, char16_t b) {
        return ucol_strcoll(collator, reinterpret_cast<const UChar*>(&a), 1, reinterpret_cast<const UChar*>(&b), 1) ==
               UCOL_LESS;
    });
    std::array<uint8_t, 128> ranks{};
    uint8_t rank = 0;
    // The rank rises only where neighbours in the sorted list differ, so a and A, equal at this
    // strength, share one. Counting starts at 1, which leaves 0 for the codes outside 0x20..0x7E.
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i == 0 || ucol_strcoll(collator, reinterpret_cast<const UChar*>(&chars[i - 1]), 1,
                                   reinterpret_cast<const UChar*>(&chars[i]), 1) != UCOL_EQUAL)
            ++rank;
        ranks[chars[i]] = rank;
    }
    return ranks;
}

}  // namespace

LxTextCollator::LxTextCollator(const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray name = locale.name().toLatin1();
    m_collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status)) {
        // The failed status has to be cleared, or the second ucol_open() would return at once.
        status = U_ZERO_ERROR;
        m_collator = ucol_open("", &status);
    }
    if (!m_collator)
        return;
    // Secondary strength ignores case but keeps accents apart. It must be set before the ranks are
    // read, because ReadRanks() compares with this same collator.
    ucol_setStrength(m_collator, UCOL_SECONDARY);
    m_localeName = name;
}

void LxTextCollator::ReadRankTable() const
{
    if (!m_collator)
        return;
    // The rank table is read once per locale, and every database opened later shares it.
    static std::mutex mutex;
    static std::map<QByteArray, std::optional<std::array<uint8_t, 128>>> tables;
    const std::lock_guard<std::mutex> lock(mutex);
    // A refused locale is kept too, as an empty optional, so its pairs are tested only once.
    auto it = tables.find(m_localeName);
    if (it == tables.end())
        it = tables.emplace(m_localeName, ReadRanks(m_collator)).first;
    if (it->second) {
        std::copy(it->second->begin(), it->second->end(), m_rank);
        m_ranked = true;
    }
}

LxTextCollator::~LxTextCollator()
{
    if (m_collator)
        ucol_close(m_collator);
}

bool LxTextCollator::IsRanked(const char16_t* s, int length) const
{
    LoadRanks();
    if (!m_ranked)
        return false;
    for (int i = 0; i < length; ++i) {
        if (s[i] < 0x20 || s[i] >= 0x7F)
            return false;
    }
    return true;
}

bool LxTextCollator::IsRanked(const char* s, size_t length) const
{
    LoadRanks();
    if (!m_ranked)
        return false;
    for (size_t i = 0; i < length; ++i) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it
        // is unsigned, they fail the second.
        if (s[i] < 0x20 || s[i] >= 0x7F)
            return false;
    }
    return true;
}

// Both texts must have passed IsRanked(): a byte of 0x80 or more would read past the 128 entries,
// and an unfilled table is all zeros, which leaves only the lengths to compare.
int LxTextCollator::CompareRanked(const char* a, size_t aLength, const char* b, size_t bLength) const
{
    LoadRanks();
    const size_t n = std::min(aLength, bLength);
    for (size_t i = 0; i < n; ++i) {
        const int d = int(m_rank[uint8_t(a[i])]) - int(m_rank[uint8_t(b[i])]);
        if (d)
            return d;
    }
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

int LxTextCollator::Compare(const char16_t* a, int aLength, const char16_t* b, int bLength) const
{
    LoadRanks();
    if (m_ranked) {
        const int n = std::min(aLength, bLength);
        int i = 0;
        for (; i < n; ++i) {
            const char16_t x = a[i], y = b[i];
            if (x < 0x20 || x >= 0x7F || y < 0x20 || y >= 0x7F)
                break;
            const int d = int(m_rank[x]) - int(m_rank[y]);
            if (d)
                return d;
        }
        // The shorter text has matched to its end, but length decides only if the rest of the
        // longer one is ranked too. ICU ignores a control character such as U+0001, so "a" equals
        // "a" followed by it, though the lengths differ.
        if (i == n && IsRanked(a + i, aLength - i) && IsRanked(b + i, bLength - i))
            return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
    }
    if (!m_collator) {
        const int n = std::min(aLength, bLength);
        for (int i = 0; i < n; ++i) {
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
        }
        return aLength - bLength;
    }
    return int(ucol_strcoll(m_collator, reinterpret_cast<const UChar*>(a), aLength, reinterpret_cast<const UChar*>(b),
                            bLength));
}

std::string LxTextCollator::SortKey(const char16_t* s, int length) const
{
    std::string key;
    if (!m_collator) {
        key.assign(reinterpret_cast<const char*>(s), size_t(length) * 2);
        return key;
    }
    key.resize(64);
    // The return value is the size the whole key needs, closing zero byte included, even when the
    // buffer is too small. A key of 100 bytes doesn't fit the first 64, so the second call writes
    // it into exactly 100.
    int32_t n = ucol_getSortKey(m_collator, reinterpret_cast<const UChar*>(s), length,
                                reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    if (n > int32_t(key.size())) {
        key.resize(size_t(n));
        n = ucol_getSortKey(m_collator, reinterpret_cast<const UChar*>(s), length,
                            reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    }
    key.resize(size_t(std::max(n, 0)));
    return key;
}
