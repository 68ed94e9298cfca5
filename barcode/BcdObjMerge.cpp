// A barcode's merge value and the numbering that steps the digits and letters of marked parts
// of its data from label to label.
#include "barcode/BcdObj.h"

#include "barcode/BcdDataTokens.h"
#include "layout/LxMergeField.h"
#include "layout/LxMergeLink.h"
#include "layout/LxObjCodes.h"
#include "layout/LxDoc.h"
#include "platform/LxCodePage.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kMergeRawText = 1;
constexpr int kMergeEscapesStandard = 1;  // two-dimensional and postal data
constexpr int kMergeEscapesExtended = 2;  // linear data: digits and letters from 0xB0
constexpr qsizetype kMergeNulLength = 5;

// Indexes of the character range strings, in the order they are loaded.
enum MergeRangeString : size_t {
    kMergeDigitLow = 0,
    kMergeDigitHigh,
    kMergeUpperLow,
    kMergeUpperHigh,
    kMergeLowerLow,
    kMergeLowerHigh,
    kMergeBlank
};

void MergeStepLastUnit(QByteArray& text, int by)
{
    text[text.size() - 1] = char(text.back() + by);
}

void MergeStepLastUnit(QString& text, int by)
{
    text[text.size() - 1] = QChar(char16_t(text.back().unicode() + by));
}

struct MergeStep {
    bool changed = false;
    bool carry = true;
};

// One step of a character by its class: the digits, the letters of each case and the blank
// wrap with a carry; any other character stays and passes the carry on. A blank stepped up
// stops at "1", as "0" does.
template <class Char>
MergeStep StepPlainCharacter(Char& c, int direction)
{
    const auto wrap = [&](Char low, Char high) -> MergeStep {
        if (c < low || c > high)
            return {false, true};
        if (direction > 0) {
            c = c == high ? low : Char(c + 1);
            return {true, c == low};
        }
        c = c == low ? high : Char(c - 1);
        return {true, c == high};
    };
    if (c == Char(' ')) {
        c = direction > 0 ? Char('1') : Char('9');
        return {true, direction < 0};
    }
    for (const auto& [low, high] : {std::pair<char, char>{'0', '9'}, {'A', 'Z'}, {'a', 'z'}}) {
        const MergeStep step = wrap(Char(low), Char(high));
        if (step.changed)
            return step;
    }
    return {false, true};
}

// The same classes by the range strings, whole strings compared; a character between the
// lowest and the highest is stepped by one code of its last unit.
template <class Text>
MergeStep StepRangeCharacter(Text& c, int direction, const std::array<Text, 7>& ranges)
{
    if (c == ranges[kMergeBlank]) {
        c = direction > 0 ? ranges[kMergeDigitLow] : ranges[kMergeDigitHigh];
        if (direction > 0 && !c.isEmpty())
            MergeStepLastUnit(c, 1);
        return {true, direction < 0};
    }
    for (size_t k : {kMergeDigitLow, kMergeUpperLow, kMergeLowerLow}) {
        const Text& low = ranges[k];
        const Text& high = ranges[k + 1];
        if (c.size() != low.size() || low.size() != high.size() || c < low || high < c || low.isEmpty())
            continue;
        if (direction > 0) {
            if (c == high) {
                c = low;
                return {true, true};
            }
        } else if (c == low) {
            c = high;
            return {true, true};
        }
        MergeStepLastUnit(c, direction);
        return {true, false};
    }
    return {false, true};
}

bool MergeNulCovers(QByteArrayView text, qsizetype position)
{
    for (qsizetype start = std::max<qsizetype>(0, position - kMergeNulLength + 1); start <= position; ++start) {
        if (IsNulTokenAt(text, start))
            return true;
    }
    return false;
}

bool MergeNulCoversW(const QString& text, qsizetype position)
{
    for (qsizetype start = std::max<qsizetype>(0, position - kMergeNulLength + 1); start <= position; ++start) {
        if (IsNulTokenAtW(text, start))
            return true;
    }
    return false;
}

}  // namespace

void CBcdObj::ApplyMergeRecord(LxMergeLink* link, BOOL)
{
    if (m_pMergeField) {
        m_strMergeCaption = m_pMergeField->GetDisplayText();
        if (m_nRangeCount > 0)
            ClearNumbering();
        const int protocol = Protocol();
        const BOOL twoDimensional = (protocol & LxBcd::TwoDimensionalBit) ? TRUE : FALSE;
        if (link && LxBcd::IsWideProtocol(protocol)) {
            m_strTextW =
                link->GetMergeFieldTextEx(m_pMergeField, m_nRecordOffset, kMergeRawText, FALSE, twoDimensional);
            m_strMergeW = m_strTextW;
        } else if (link) {
            m_strText = link->GetMergeFieldTextA(m_pMergeField, m_nRecordOffset, kMergeRawText, FALSE,
                                                 twoDimensional ? kMergeEscapesStandard : kMergeEscapesExtended, FALSE,
                                                 twoDimensional);
            // ANSI text may have lost characters (a substitute, or nothing at all) or, for
            // linear data, hold some beyond Latin-1: the value is then taken whole.
            const bool suspect =
                m_strText.isEmpty() || m_strText.contains('?') ||
                (!twoDimensional && std::any_of(m_strText.cbegin(), m_strText.cend(), [](char c) { return c & 0x80; }));
            if (suspect) {
                const QString value =
                    link->GetMergeFieldTextEx(m_pMergeField, m_nRecordOffset, kMergeRawText, FALSE, twoDimensional);
                const bool latinOne =
                    std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() < 0x100; });
                const QByteArray whole = twoDimensional ? StoredTwoDimensionalData(value) : Utf8StoredData(value);
                if (twoDimensional ? IsUtf8StoredData(whole) : !latinOne)
                    m_strText = whole;
            }
            m_strMerge = m_strText;
        }
    }
    BuildWithinBudget();
}

void CBcdObj::StepNumbering(int count)
{
    if (count == 0 || count == INT_MIN)
        return;
    const int direction = count > 0 ? 1 : -1;
    for (int n = std::abs(count); n > 0; --n) {
        for (int r = 0; r < std::min(m_nRangeCount, kNumberingRanges); ++r) {
            const auto [begin, end] = m_ranges[size_t(r)];
            // A carry past the range's begin is lost: 99 becomes 00.
            for (int position = end - 1; position >= begin;) {
                const int carry = StepCharacter(position, direction);
                if (carry == 0)
                    break;
                position -= carry;
            }
        }
    }
    BuildSymbol();
    if ((m_nLinkStatus & LxLink::Parent) && m_pDocument)
        m_pDocument->UpdateLinkedObjects(this);
}

int CBcdObj::StepCharacter(int position, int direction)
{
    const int protocol = Protocol();
    if (LxBcd::IsWideProtocol(protocol)) {
        if (position < 0 || position >= m_strTextW.size() || MergeNulCoversW(m_strTextW, position))
            return 1;
        char16_t c = m_strTextW[position].unicode();
        MergeStep step = StepPlainCharacter(c, direction);
        if (step.changed) {
            m_strTextW[position] = QChar(c);
            return step.carry ? 1 : 0;
        }
        std::array<QString, 7> ranges;
        for (size_t i = 0; i < ranges.size(); ++i)
            ranges[i] = AnsiToWideString(m_characterRanges[i]);
        QString text(QChar{c});
        step = StepRangeCharacter(text, direction, ranges);
        if (step.changed)
            m_strTextW.replace(position, 1, text);
        return step.changed && !step.carry ? 0 : 1;
    }

    QByteArray& text = m_strText;
    if (position < 0 || position >= text.size())
        return 1;
    if ((protocol == LxBcd::Pdf417 || protocol == LxBcd::DataMatrix || protocol == LxBcd::MaxiCode) &&
        MergeNulCovers(text, position))
        return 1;
    // The start and stop characters of CODABAR are not numbered.
    if (protocol == LxBcd::Codabar && (position == 0 || position == text.size() - 1))
        return 1;
    const bool doubleByte = (protocol & LxBcd::TwoDimensionalBit) && GetDbcsPosition(text, position) == 3;
    const int start = doubleByte ? position - 1 : position;
    QByteArray c = text.mid(start, doubleByte ? 2 : 1);
    MergeStep step{false, true};
    if (!doubleByte) {
        char byte = c[0];
        step = StepPlainCharacter(byte, direction);
        c[0] = byte;
    }
    if (!step.changed)
        step = StepRangeCharacter(c, direction, m_characterRanges);
    if (!step.changed)
        return 1;
    text.replace(start, doubleByte ? 2 : 1, c);
    if (!step.carry)
        return 0;
    return doubleByte ? 2 : 1;
}
