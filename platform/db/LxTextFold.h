// The string mapping that text comparisons fold both sides with: hiragana to katakana,
// full width to half width (a voiced full-width kana becomes two half-width characters, so
// the result may be longer than its source) and lower case, each chosen by its flag.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <string>

constexpr uint32_t LCMAP_LOWERCASE = 0x00000100;
constexpr uint32_t LCMAP_KATAKANA = 0x00200000;
constexpr uint32_t LCMAP_HALFWIDTH = 0x00400000;
// The fold of the contains test and of LIKE.
constexpr uint32_t LX_FOLD_MATCH = LCMAP_KATAKANA | LCMAP_HALFWIDTH | LCMAP_LOWERCASE;

class LxTextFold {
public:
    static QString Fold(QStringView text, uint32_t flags);
    // Appends the fold of the text to out; text that is all ASCII takes a short path.
    static void FoldAppend(const char16_t* text, size_t length, uint32_t flags, std::u16string& out);
    // The same for valid UTF-8; ASCII is folded straight from its bytes.
    static void FoldAppendUtf8(const char* text, size_t length, uint32_t flags, std::u16string& out);
};
