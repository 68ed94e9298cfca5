// A barcode's merge value and its numbering: what it asks the link, what a merge clears, and
// how numbered parts step from label to label.
#include "BcdObjTestSupport.h"
#include "layout/RecordingMergeLink.h"
#include "text/AnsiCodePageScope.h"

#include "layout/LxPanelList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The teardown runs once, after the last test of the suite, not after each one. Panels that the
// barcodes put into the shared list therefore stay from test to test and go together at the end.
class BcdObjMergeTest : public testing::Test {
protected:
    static void TearDownTestSuite() { CLxPanelList::Instance().DeleteAll(); }
};

// Fills the members directly instead of calling SetText, so nothing is built until a test steps,
// merges or builds the object. A range is a begin and an exclusive end: {0, 3} covers the whole of
// "A19". There must be no more ranges than m_ranges has room for.
std::unique_ptr<CBcdObj> NumberedBarcode(int protocol, const QByteArray& text,
                                         const std::vector<std::pair<int, int>>& ranges)
{
    auto obj = std::make_unique<CBcdObj>(RECT(0, 0, 0, 0));
    obj->m_style.Protocol = protocol;
    obj->m_style.LengthAuto = 1;
    // fromLatin1 gives one character per byte, so the same range positions fit both kinds of text.
    if (LxBcd::IsWideProtocol(protocol))
        obj->m_strTextW = QString::fromLatin1(text);
    else
        obj->m_strText = text;
    // The count of the new object serves as the index and is raised after use, so it ends equal to
    // ranges.size(). The tests compare against that.
    for (const auto& [begin, end] : ranges)
        obj->m_ranges[size_t(obj->m_nRangeCount++)] = {begin, end};
    return obj;
}

QByteArray NumberedText(const CBcdObj& obj)
{
    // Reads back the member that NumberedBarcode filled for the same protocol; the texts stepped
    // here survive toLatin1 unchanged.
    return LxBcd::IsWideProtocol(obj.Protocol()) ? obj.m_strTextW.toLatin1() : obj.m_strText;
}

}  // namespace

TEST_F(BcdObjMergeTest, NumberingStepsDigitsAndLettersOfItsRanges)
{
    struct Case {
        const char* name;
        int protocol;
        QByteArray text;
        std::vector<std::pair<int, int>> ranges;
        int count;
        QByteArray stepped;
    };
    // Stepping runs from the right end of a range and carries to the left. "AZ9" up by one: 9
    // wraps to 0, Z wraps to A, A becomes B, giving "BA0". In "9-9" the hyphen stays and hands the
    // carry on, and the carry out of the first 9 is lost: "0-0". INT_MIN has no positive
    // counterpart in an int, so it is expected to leave the text as it was.
    const Case cases[] = {
        {"up", 0, "A19", {{0, 3}}, 1, "A20"},
        {"down", 0, "A19", {{0, 3}}, -1, "A18"},
        {"letters carry", 0, "AZ9", {{0, 3}}, 1, "BA0"},
        {"lower case", 7, "az9", {{0, 3}}, 1, "ba0"},
        {"lower case borrows", 7, "ba0", {{0, 3}}, -1, "az9"},
        {"three steps", 0, "A19", {{0, 3}}, 3, "A22"},
        {"no step", 0, "A19", {{0, 3}}, 0, "A19"},
        {"the lowest step count is no step", 0, "A19", {{0, 3}}, INT_MIN, "A19"},
        {"blank up", 0, " 9", {{0, 2}}, 1, "10"},
        {"blank up stops there", 0, "  9", {{0, 3}}, 1, " 10"},
        {"blank down borrows", 0, " 0", {{0, 2}}, -1, "99"},
        {"borrow lost at the begin", 0, "00", {{0, 2}}, -1, "99"},
        {"carry lost at the begin", 0, "X99", {{1, 3}}, 1, "X00"},
        {"only inside the range", 0, "1999", {{2, 4}}, 1, "1900"},
        {"each range", 0, "12-39", {{0, 2}, {3, 5}}, 1, "13-40"},
        {"others pass the carry", 0, "9-9", {{0, 3}}, 1, "0-0"},
        {"others never change", 0, "-.$", {{0, 3}}, 1, "-.$"},
        {"codabar start and stop stay", 6, "A999B", {{0, 5}}, 1, "A000B"},
        {"codabar digits", 6, "A123B", {{0, 5}}, 1, "A124B"},
        {"pdf417 passes over a nul token", 782, "1[NUL]9", {{0, 7}}, 1, "2[NUL]0"},
        {"qr passes over a nul token", 783, "1[NUL]9", {{0, 7}}, 1, "2[NUL]0"},
        {"code128 steps the letters of the token", 7, "[NUL]", {{0, 5}}, 1, "[NUM]"},
        {"a range past the text steps what is there", 0, "12", {{0, 4}}, 1, "13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto obj = NumberedBarcode(c.protocol, c.text, c.ranges);
        obj->StepNumbering(c.count);
        EXPECT_EQ(NumberedText(*obj).toStdString(), c.stepped.toStdString());
        // A step changes the text but keeps the ranges, so the next label can step from there.
        EXPECT_EQ(obj->m_nRangeCount, int(c.ranges.size()));
    }
}

TEST_F(BcdObjMergeTest, NumberingBuildsTheSteppedText)
{
    const auto obj = NumberedBarcode(7, "N-0099", {{2, 6}});
    // StepNumbering rebuilds by itself: the test never calls BuildSymbol, yet state and symbol are
    // the new ones. Both nines of 0099 wrap and the carry turns the second 0 into 1.
    obj->StepNumbering(1);
    EXPECT_EQ(obj->DataState(), 7);
    EXPECT_EQ(ReadBcdText(*obj), "N-0100");
}

TEST_F(BcdObjMergeTest, DoubleByteDigitsStepByTheRangeStringsOfALocalizedLibrary)
{
    // Under this code page 0x82 leads a two-byte character. Its second byte may look like plain
    // text, 0x58 being "X", so stepping byte by byte would spoil it.
    AnsiCodePageScope japanese(932);
    // Full-width "0", "9", "A", "Z", "a", "z" and the ideographic blank, as code page 932 holds them.
    const std::array<QByteArray, 7> wide = {"\x82\x4F", "\x82\x58", "\x82\x60", "\x82\x79",
                                            "\x82\x81", "\x82\x9A", "\x81\x40"};
    struct Case {
        int protocol;
        QByteArray text;
        int count;
        QByteArray stepped;
    };
    // A carry crosses between widths: in the Z9 case the single-byte 9 wraps to 0 and pushes the
    // full-width Z round to A. The literals are split there because "\x79" directly followed by 9
    // would be read as one longer hex escape.
    const Case cases[] = {
        {782, "\x82\x50\x82\x58", 1, "\x82\x51\x82\x4F"},   // full-width 19 becomes 20
        {782, "\x82\x4F\x82\x4F", -1, "\x82\x58\x82\x58"},  // 00 becomes 99
        {782,
         "\x82\x79"
         "9",
         1,
         "\x82\x60"
         "0"},                                             // Z9 becomes A0
        {782, "\x81\x40\x82\x58", 1, "\x82\x50\x82\x4F"},  // blank 9 becomes 10
        {784, "A\x82\x58", 1, "B\x82\x4F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toHex().toStdString());
        // Range ends count bytes, not characters: full-width 19 gives {0, 4}.
        const auto obj = NumberedBarcode(c.protocol, c.text, {{0, int(c.text.size())}});
        // Must be set before the step, which takes from these strings where a character wraps.
        obj->m_characterRanges = wide;
        obj->StepNumbering(c.count);
        EXPECT_EQ(obj->m_strText.toHex().toStdString(), c.stepped.toHex().toStdString());
    }
}

TEST_F(BcdObjMergeTest, AMergeAsksForTheFormOfItsProtocolAndDropsTheNumbering)
{
    RecordingMergeLink link;
    link.columns = {QStringLiteral("Customer")};
    link.rows = {{QStringLiteral("C-1001")}, {QStringLiteral("C-1002")}};
    FakeMergeField field(QStringLiteral("Customer"));
    struct Case {
        int protocol;
        int recordOffset;
        const char* call;
        int state;
        const char* read;
    };
    // Protocols 783 and 785 are expected to ask through the "Ex" form, the others through "A". The
    // number after the column name is the record offset, so offset 1 yields "C-1002".
    const Case cases[] = {
        {7, 0, "A Customer 0 1 0 2 0 0", 7, "C-1001"},     {0, 1, "A Customer 1 1 0 2 0 0", 0, "C-1002"},
        {782, 0, "A Customer 0 1 0 1 0 1", 782, "C-1001"}, {269, 0, "A Customer 0 1 0 1 0 1", 255, ""},
        {783, 1, "Ex Customer 1 1 0 1", 783, "C-1002"},    {785, 0, "Ex Customer 0 1 0 1", 785, "C-1001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        const auto obj = NumberedBarcode(c.protocol, "OWN9", {{3, 4}});
        obj->m_pMergeField = &field;
        obj->m_nRecordOffset = c.recordOffset;
        // Cleared so that the joined list holds this case's requests alone; a second request would
        // show up behind a "|".
        link.textCalls.clear();
        obj->ApplyMergeRecord(&link, FALSE);
        EXPECT_EQ(link.textCalls.join(u'|').toStdString(), c.call);
        EXPECT_EQ(obj->m_strMergeCaption, QStringLiteral("[Customer]"));
        // The range marked the 9 of "OWN9". In "C-1001" the same position holds a 0, so a range
        // kept after the merge would step a digit nobody chose.
        EXPECT_EQ(obj->m_nRangeCount, 0);
        EXPECT_EQ(obj->m_ranges[0][0], -1);
        EXPECT_EQ(obj->m_ranges[0][1], -1);
        const QString value = link.rows[size_t(c.recordOffset)][0];
        // The value lands both in the text and in the merge member, in the form the protocol
        // reads.
        if (LxBcd::IsWideProtocol(c.protocol)) {
            EXPECT_EQ(obj->m_strTextW, value);
            EXPECT_EQ(obj->m_strMergeW, value);
        } else {
            EXPECT_EQ(obj->m_strText, value.toLatin1());
            EXPECT_EQ(obj->m_strMerge, value.toLatin1());
        }
        EXPECT_EQ(obj->DataState(), c.state);
        // Protocol 269 refuses "C-1001" with state 255, which leaves no symbol to read.
        if (*c.read) {
            EXPECT_EQ(ReadBcdText(*obj), c.read);
        }
    }

    // Unbound: the link is not asked, the numbering stays and the own text is built.
    const auto own = NumberedBarcode(7, "OWN9", {{3, 4}});
    link.textCalls.clear();
    own->ApplyMergeRecord(&link, FALSE);
    EXPECT_TRUE(link.textCalls.isEmpty());
    EXPECT_EQ(own->m_nRangeCount, 1);
    EXPECT_EQ(ReadBcdText(*own), "OWN9");
}
