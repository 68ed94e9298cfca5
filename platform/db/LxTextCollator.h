// Text order of the user's locale, ignoring case: an ICU collator at secondary strength.
// Text of printable ASCII takes a short path through a rank table read from the collator
// itself, used only when the collator has no ASCII contractions or expansions and treats
// punctuation as significant, so both paths give the same order.
#pragma once

#include <QLocale>

#include <cstdint>
#include <mutex>
#include <string>

struct UCollator;

class LxTextCollator {
public:
    explicit LxTextCollator(const QLocale& locale = QLocale());
    ~LxTextCollator();
    LxTextCollator(const LxTextCollator&) = delete;
    LxTextCollator& operator=(const LxTextCollator&) = delete;

    // <0, 0 or >0.
    int Compare(const char16_t* a, int aLength, const char16_t* b, int bLength) const;
    // Whether all of the text is printable ASCII that the rank table orders.
    bool IsRanked(const char16_t* s, int length) const;
    bool IsRanked(const char* s, size_t length) const;
    // The rank of a printable ASCII character (1..95); equal ranks compare equal.
    uint8_t Rank(char c) const
    {
        LoadRanks();
        return m_rank[uint8_t(c) & 0x7F];
    }
    // Ranked ASCII text against ranked ASCII text.
    int CompareRanked(const char* a, size_t aLength, const char* b, size_t bLength) const;
    // The collator's sort key; keys compare bytewise in the collator's order.
    std::string SortKey(const char16_t* s, int length) const;

private:
    // The rank table is read on first use: a database that never compares text never asks
    // the collator about ASCII.
    void LoadRanks() const
    {
        std::call_once(m_ranksLoaded, [this] { ReadRankTable(); });
    }
    void ReadRankTable() const;

    UCollator* m_collator = nullptr;
    QByteArray m_localeName;
    mutable std::once_flag m_ranksLoaded;
    mutable uint8_t m_rank[128] = {};
    mutable bool m_ranked = false;
};
