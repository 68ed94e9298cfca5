/*
 * Splits a GS1 element string into identifiers and their data and rebuilds it with the identifiers
 * in brackets. Parse alternates ReadIdentifier and ReadData; both advance the shared m_pos and
 * append to m_bracketed, and the two-digit prefix found by the first tells the second how long the
 * data is. A refusal goes through Fail, which records the byte and drops the partial result. The
 * check digit test is separate: it is static and works on text that is already bracketed.
 */
#include "barcode/LxGs1ElementString.h"

namespace {

// Longest data of any application identifier.
constexpr int kGs1MaxDataLength = 90;

bool IsGs1Digit(char c)
{
    return c >= '0' && c <= '9';
}

// The GS1 character set 82.
bool IsGs1Char(char c)
{
    // '%' to '/' takes in both parentheses, but '[', ']' and '@' are outside the set. So data can
    // neither imitate the brackets of the output nor hold a lone '@' that is no FNC1 mark.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsGs1Digit(c) || c == '!' || c == '"' ||
           (c >= '%' && c <= '/') || (c >= ':' && c <= '?') || c == '_';
}

// Where the digits closed by a check digit lie in an element's data: [first, first + count).
struct Gs1CheckedDigits {
    int first;
    int count;
};

// 0 count: the identifier carries no check digit.
Gs1CheckedDigits Gs1CheckedDigitsOf(QByteArrayView identifier)
{
    // 8003 starts at 1 because one digit precedes its checked number; the other rows start at the
    // first data byte.
    static constexpr struct {
        const char* identifier;
        Gs1CheckedDigits digits;
    } kChecked[] = {
        {"00", {0, 18}},  {"01", {0, 14}},   {"02", {0, 14}},   {"253", {0, 13}},  {"255", {0, 13}},  {"410", {0, 13}},
        {"411", {0, 13}}, {"412", {0, 13}},  {"413", {0, 13}},  {"414", {0, 13}},  {"415", {0, 13}},  {"416", {0, 13}},
        {"417", {0, 13}}, {"8003", {1, 13}}, {"8006", {0, 14}}, {"8017", {0, 18}}, {"8018", {0, 18}}, {"8026", {0, 14}},
    };
    for (const auto& row : kChecked)
        if (identifier == QByteArrayView(row.identifier))
            return row.digits;
    return {0, 0};
}

// The GS1 mod-10 check: weights 3 and 1 from the digit before the check digit leftwards.
bool Gs1CheckDigitAgrees(QByteArrayView digits)
{
    int sum = 0;
    int weight = 3;
    for (qsizetype i = digits.size() - 2; i >= 0; --i, weight = 4 - weight) {
        if (!IsGs1Digit(digits[i]))
            return true;  // not the encoder's digits: its own check refuses them
        sum += (digits[i] - '0') * weight;
    }
    // For 9501101530003 the weighted sum of the first twelve digits is 47, so the check digit must
    // be 10 - 7 = 3. The outer % 10 turns 10 into 0 when the sum is a multiple of ten.
    return IsGs1Digit(digits.back()) && digits.back() - '0' == (10 - sum % 10) % 10;
}

}  // namespace

bool LxGs1ElementString::CheckDigitsAgree(QByteArrayView bracketed)
{
    qsizetype open = bracketed.indexOf('[');
    while (open >= 0) {
        const qsizetype close = bracketed.indexOf(']', open);
        if (close < 0)
            return true;
        // An element's data runs to the next '[' or to the end of the text, and that same position
        // starts the next round; -1 ends the loop.
        const qsizetype next = bracketed.indexOf('[', close);
        const QByteArrayView data = bracketed.sliced(close + 1, (next < 0 ? bracketed.size() : next) - close - 1);
        const Gs1CheckedDigits digits = Gs1CheckedDigitsOf(bracketed.sliced(open + 1, close - open - 1));
        if (digits.count > 0 && data.size() >= digits.first + digits.count &&
            !Gs1CheckDigitAgrees(data.sliced(digits.first, digits.count)))
            return false;
        open = next;
    }
    return true;
}

int LxGs1ElementString::IdentifierLength(int prefix)
{
    if ((prefix >= 0 && prefix <= 22) || prefix == 30 || prefix == 37 || (prefix >= 90 && prefix <= 99))
        return 2;
    if ((prefix >= 23 && prefix <= 25) || (prefix >= 40 && prefix <= 42) || prefix == 71)
        return 3;
    if ((prefix >= 31 && prefix <= 36) || prefix == 39 || prefix == 43 || prefix == 70 || prefix == 72 ||
        (prefix >= 80 && prefix <= 82))
        return 4;
    return 0;
}

int LxGs1ElementString::PredefinedDataLength(int prefix)
{
    switch (prefix) {
    case 0: return 18;
    case 1:
    case 2:
    case 3: return 14;
    case 4: return 16;
    case 20: return 2;
    case 41: return 13;
    default: return (prefix >= 11 && prefix <= 19) || (prefix >= 31 && prefix <= 36) ? 6 : 0;
    }
}

bool LxGs1ElementString::Fail(qsizetype position)
{
    // Clearing the output keeps the elements read before the fault from passing for a result.
    m_fault = position;
    m_bracketed.clear();
    return false;
}

// Length of the FNC1 mark at the position, 0 when there is none.
qsizetype LxGs1ElementString::MarkLength(qsizetype position) const
{
    if (position >= m_data.size())
        return 0;
    // The cast matters where char is signed: the byte 0xD1 would be negative there and never equal
    // 0xD1.
    if (m_mark == linearMark)
        return static_cast<unsigned char>(m_data[position]) == 0xD1 ? 1 : 0;
    return m_data[position] == '@' && position + 1 < m_data.size() && m_data[position + 1] == '1' ? 2 : 0;
}

bool LxGs1ElementString::Parse(QByteArrayView data, FncMark mark)
{
    m_data = data;
    m_mark = mark;
    m_pos = MarkLength(0);  // a leading FNC1 only says "GS1"
    m_bracketed.clear();
    m_fault = -1;
    if (m_pos >= m_data.size())
        return Fail(m_pos);
    // The first byte settles the notation for the whole string; a later identifier without '(' is
    // then refused.
    const bool parenthesised = m_data[m_pos] == '(';
    while (m_pos < m_data.size()) {
        int prefix = 0;
        if (!ReadIdentifier(parenthesised, prefix) || !ReadData(parenthesised, prefix))
            return false;
        // A mark is skipped after fixed-length data too, and one at the very end is accepted. A
        // second mark in a row is not skipped and fails as an identifier.
        m_pos += MarkLength(m_pos);
    }
    return true;
}

// `prefix` gets the identifier's first two digits, which choose its length and its data's.
bool LxGs1ElementString::ReadIdentifier(bool parenthesised, int& prefix)
{
    const qsizetype open = m_pos;
    if (parenthesised) {
        if (m_data[m_pos] != '(')
            return Fail(m_pos);
        ++m_pos;
    }
    const qsizetype start = m_pos;
    for (qsizetype i = start; i < start + 2; ++i)
        if (i >= m_data.size() || !IsGs1Digit(m_data[i]))
            return Fail(i);
    prefix = (m_data[start] - '0') * 10 + (m_data[start + 1] - '0');
    const int length = IdentifierLength(prefix);
    if (length == 0)
        return Fail(start);
    qsizetype end = start + 2;
    if (parenthesised) {
        while (end < m_data.size() && IsGs1Digit(m_data[end]))
            ++end;
        // When the data ends before ')', the fault points at the opening parenthesis: "(01" gives
        // 0, while "(01x" gives 3, the byte that is no digit.
        if (end >= m_data.size() || m_data[end] != ')')
            return Fail(end >= m_data.size() ? open : end);
        if (end - start != length)
            return Fail(start);
        m_pos = end + 1;
    } else {
        for (end = start + 2; end < start + length; ++end)
            if (end >= m_data.size() || !IsGs1Digit(m_data[end]))
                return Fail(end);
        m_pos = end;
    }
    m_bracketed += '[';
    m_bracketed += m_data.sliced(start, length);
    m_bracketed += ']';
    return true;
}

bool LxGs1ElementString::ReadData(bool parenthesised, int prefix)
{
    // '(' ends a field in parenthesised notation only; in raw data it is an ordinary character of
    // the set.
    const auto fieldEnds = [&](qsizetype i) {
        return i >= m_data.size() || MarkLength(i) > 0 || (parenthesised && m_data[i] == '(');
    };
    const qsizetype start = m_pos;
    const int fixed = PredefinedDataLength(prefix);
    if (fixed > 0) {
        for (qsizetype i = start; i < start + fixed; ++i)
            if (i >= m_data.size() || !IsGs1Digit(m_data[i]))
                return Fail(i);
        m_pos = start + fixed;
        // In parentheses the next identifier must follow; raw data goes on with one.
        if (parenthesised && !fieldEnds(m_pos))
            return Fail(m_pos);
    } else {
        qsizetype i = start;
        for (; !fieldEnds(i); ++i) {
            if (!IsGs1Char(m_data[i]))
                return Fail(i);
            // At this point i is on the 91st character, so exactly 90 are accepted.
            if (i - start == kGs1MaxDataLength)
                return Fail(i);
        }
        if (i == start)
            return Fail(start);
        m_pos = i;
    }
    m_bracketed += m_data.sliced(start, m_pos - start);
    return true;
}
