// A LIKE pattern: % and * stand for any run of characters, _ and ? for one character, and
// everything else for itself after the match fold (kana, width and case), which also
// applies to the text it is matched against.
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <vector>

class LxLikePattern {
public:
    explicit LxLikePattern(QStringView pattern);

    bool Matches(QStringView text) const;
    // The text must already carry the match fold.
    bool MatchesFolded(const char16_t* text, size_t length) const;

private:
    // Folded pattern with the wildcards as kAny and kOne, which no folded text contains.
    std::u16string m_units;
};
