// The byte layouts the symbol builders read: cell lists, the three parts of a GS1 Composite
// symbol, and the limits of the builders' buffers.
#include "Code2DTestSupport.h"
#include "barcode/BuildCompositePart.h"
#include "barcode/LxCellList.h"

#include <gtest/gtest.h>

#include <zint.h>

namespace {

// A run byte holds its length in the low seven bits and its colour in the top bit. A light run can
// reach 127, but a dark run stops at 126, because dark 127 would be 0xFF, the byte that ends a
// row. So 300 light cells become 127 + 127 + 46 (7f 7f 2e) and 253 dark cells 126 + 126 + 1 (fe fe
// 81).
TEST(LxCellList, LongRunsSplitWithoutTheRowEndByte)
{
    const struct {
        int light;
        int dark;
        QByteArray runs;
    } cases[] = {
        {127, 126, QByteArray("\x7f\xfe\xff", 3)},
        {128, 127, QByteArray("\x7f\x01\xfe\x81\xff", 5)},
        {300, 253, QByteArray("\x7f\x7f\x2e\xfe\xfe\x81\xff", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.light);
        LxCellList::Row row(size_t(c.light), false);
        row.insert(row.end(), size_t(c.dark), true);
        const QByteArray cells = LxCellList::Make({row, row});
        EXPECT_EQ(cells.first(4), QByteArray("\x02\x00\x00\x00", 4));
        EXPECT_EQ(cells.sliced(4), c.runs + c.runs);
        // The first 0xFF has to be the last byte of the first row; an earlier one would mean that
        // a run was written as a row end.
        EXPECT_EQ(cells.indexOf(char(0xFF), 4), 4 + c.runs.size() - 1);
        // No zero byte may occur after the header, since in a composite symbol a zero marks the
        // end of the linear cell list.
        EXPECT_EQ(cells.indexOf('\0', 4), -1);
        EXPECT_EQ(ReadCellList(cells, 0), Code2DRows({row, row}));
    }
}

TEST(LxCode2DFormat, DataBarRowCountsPerKind)
{
    const struct {
        int kindSetting;
        int segments;
        QByteArray data;
        int rows;
    } cases[] = {
        {1, 0, "0101234567890128", 1},
        {2, 0, "0101234567890128", 1},
        {3, 0, "0101234567890128", 3},
        {4, 0, "0101234567890128", 5},
        {5, 0, "0101234567890128", 1},
        {6, 0, "(01)01234567890128(10)ABC123", 1},
        // Ten segments: five rows of one pair, two of four pairs, three of the default two pairs;
        // three separator rows between each two.
        {7, 2, "(01)01234567890128(10)ABC123", 17},
        {7, 8, "(01)01234567890128(10)ABC123", 5},
        {7, 1, "(01)01234567890128(10)ABC123", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kindSetting << " " << c.segments);
        LxCode2D code;
        code.SetSymbolType(LxCode2D::gs1DataBar);
        code.SetDataBarKind(c.kindSetting);
        code.SetSegmentsPerRow(c.segments);
        code.SetInputBytes(c.data);
        const Code2DOutput out = EncodeCode2D(code);
        ASSERT_GT(out.width, 0) << code.ErrorMessage().toStdString();
        // The count in the header and the rows that ReadCellList finds are checked separately, as
        // a list that breaks off early reads back as no rows. For kind 7 with two segments, five
        // symbol rows and four gaps of three separators make 5 + 12 = 17.
        EXPECT_EQ(static_cast<unsigned char>(out.bytes[0]) | (static_cast<unsigned char>(out.bytes[1]) << 8), c.rows);
        EXPECT_EQ(out.bytes.mid(2, 2), QByteArray(2, '\0'));
        EXPECT_EQ(int(ReadCellList(out.bytes, 0).size()), c.rows);
    }
}

// A composite kind and the request zint takes for the same symbol.
struct CompositeKind {
    int kind;
    QByteArray linear;
    ZintRequest zint;
};

std::vector<CompositeKind> CompositeKinds()
{
    static constexpr int pairs[] = {BARCODE_DBAR_OMN_CC,    BARCODE_DBAR_OMN_CC, BARCODE_DBAR_STK_CC,
                                    BARCODE_DBAR_OMNSTK_CC, BARCODE_DBAR_LTD_CC, BARCODE_DBAR_EXP_CC,
                                    BARCODE_DBAR_EXPSTK_CC, BARCODE_EANX_CC,     BARCODE_EANX_CC,
                                    BARCODE_UPCA_CC,        BARCODE_UPCE_CC,     BARCODE_GS1_128_CC};
    std::vector<CompositeKind> kinds;
    // Kinds 0 to 21 come in twos for each linear symbol, the even one with option_1 = 1 (CC-A) and
    // the odd one with 2 (CC-B). GS1-128 has three, so 22, 23 and 24 give 1, 2 and 3, and the min
    // keeps 24 / 2 = 12 on the last entry, 11. Kind 13, for example, is pair 6 with CC-B.
    for (int kind = 0; kind <= 24; ++kind) {
        const int pair = std::min(kind / 2, 11);
        CompositeKind k{kind, {}, {pairs[pair], GS1_MODE, kind >= 22 ? kind - 21 : kind % 2 + 1, 0, 0, {}}};
        // The builder takes the identifier 01 as part of the linear data, while zint's primary for
        // these symbols is the bare number.
        if (pair <= 4) {
            k.linear = "0101234567890128";
            k.zint.primary = "01234567890128";
        } else if (pair <= 6 || pair == 11) {
            k.linear = pair == 11 ? "(01)01234567890128" : "(01)01234567890128(10)ABC123";
            k.zint.primary = pair == 11 ? "[01]01234567890128" : "[01]01234567890128[10]ABC123";
            if (pair == 6)
                k.zint.option2 = 1;
        } else {
            // EAN-13 and EAN-8 share one zint symbology, so only the length of the digits, 12 or
            // 7, tells pairs 7 and 8 apart.
            static const char* const digits[] = {"331234567890", "1234567", "12345678901", "0123456"};
            k.linear = digits[pair - 7];
            k.zint.primary = digits[pair - 7];
        }
        kinds.push_back(k);
    }
    return kinds;
}

quint16 Word(const QByteArray& bytes, qsizetype at)
{
    // Without the casts a byte from 0x80 up could be sign-extended where char is signed, and would
    // spoil the high half of the word.
    return quint16(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// The linear part and the separator end at the right edge; the two-dimensional part sits
// where its rows match. Together they must give zint's whole matrix.
TEST(LxCode2DFormat, CompositePartsReassembleZintsMatrixForEveryKind)
{
    for (const CompositeKind& k : CompositeKinds()) {
        SCOPED_TRACE(k.kind);
        QByteArray out;
        int offset = 0;
        // Both sides get the same two fields, each in its own notation: the builder with an [FNC1]
        // between them, zint with bracketed identifiers.
        ASSERT_TRUE(BuildCompositePart(k.linear, "10ABC123[FNC1]21XYZ", k.kind, 2, out, nullptr, &offset));
        const Code2DRows whole = ZintRows(k.zint, "[10]ABC123[21]XYZ");
        ASSERT_FALSE(whole.empty());
        const size_t width = whole[0].size();

        qsizetype end = 0;
        const Code2DRows linear = ReadCellList(out, 0, &end);
        ASSERT_FALSE(linear.empty());
        EXPECT_EQ(out.indexOf('\0', 4), end);  // the readers' end mark
        // After the zero byte come the row count and the width as two-byte words, then the packed
        // bits from end + 5, each row filled up to whole bytes, and last the separator as a second
        // cell list.
        const int ccRows = Word(out, end + 1);
        const int ccWidth = Word(out, end + 3);
        const qsizetype ccBytes = qsizetype(ccRows) * ((ccWidth + 7) / 8);
        const Code2DRows cc = UnpackRows(out.mid(end + 5, ccBytes), ccWidth, ccRows);
        qsizetype separatorEnd = 0;
        const Code2DRows separator = ReadCellList(out, end + 5 + ccBytes, &separatorEnd);
        EXPECT_EQ(separatorEnd, out.size());
        // Kinds 14 to 21 are the EAN and UPC symbols, which have three separator rows instead of
        // one.
        EXPECT_EQ(separator.size(), k.kind >= 14 && k.kind <= 21 ? 3U : 1U);
        ASSERT_EQ(cc.size() + separator.size() + linear.size(), whole.size());

        Code2DRows rebuilt(whole.size(), std::vector<bool>(width, false));
        // The value width means "not found yet". The search takes the leftmost column where all
        // the rows of the part match, and its bound on at keeps std::equal inside the matrix row.
        size_t ccAt = width;
        for (size_t at = 0; at + size_t(ccWidth) <= width && ccAt == width; ++at) {
            bool match = true;
            for (size_t y = 0; y < cc.size() && match; ++y)
                match = std::equal(cc[y].begin(), cc[y].end(), whole[y].begin() + long(at));
            if (match)
                ccAt = at;
        }
        ASSERT_LT(ccAt, width);
        // The offset the drawing places the parts by: the linear part ends at the right edge.
        EXPECT_EQ(offset, int(ccAt) - int(width - linear[0].size()));
        for (size_t y = 0; y < cc.size(); ++y)
            std::copy(cc[y].begin(), cc[y].end(), rebuilt[y].begin() + long(ccAt));
        size_t y = cc.size();
        for (const Code2DRows* below : {&separator, &linear})
            for (const auto& row : *below) {
                // A longer row would make the copy below start before the beginning of the rebuilt
                // row.
                ASSERT_LE(row.size(), width);
                std::copy(row.begin(), row.end(), rebuilt[y++].end() - long(row.size()));
            }
        EXPECT_EQ(rebuilt, whole);
    }
}

TEST(LxCode2DFormat, CompositeRefusalsAreZints)
{
    const struct {
        const char* name;
        QByteArray linear;
        QByteArray composite;
        int kind;
    } cases[] = {
        {"letters in a DataBar linear part", "01ABCDEFGHIJKLMN", "(10)ABC", 0},
        {"linear part without 01", "1234567890128", "(10)ABC", 0},
        {"two-dimensional part no element string", "0101234567890128", "(99", 1},
        {"literal at sign", "0101234567890128", "(10)A@B", 1},
        {"too long for CC-C", "(01)01234567890128", "(10)" + QByteArray(2400, '7'), 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer starts with content, so the test also shows that a refusal clears it.
        QByteArray out = "untouched";
        EXPECT_FALSE(BuildCompositePart(c.linear, c.composite, c.kind, 0, out, nullptr));
        EXPECT_TRUE(out.isEmpty());
    }
    LxCode2D code;
    code.SetSymbolType(LxCode2D::gs1Composite);
    code.SetCompositeKind(2);
    // Five fields of 90 digits are more than the chosen CC-B part can hold, so this refusal comes
    // from zint and its error code has to come through.
    code.SetInputBytes("0101234567890128\r\n" + QByteArray("(91)" + QByteArray(90, '7')).repeated(5));
    code.Encode();
    EXPECT_EQ(code.CompositeError(), ZINT_ERROR_TOO_LONG);
    EXPECT_EQ(code.Width(), 0);
    EXPECT_FALSE(code.ErrorMessage().isEmpty());
    code.SetInputBytes("0101234567890128\r\n(1");  // refused before zint
    code.Encode();
    EXPECT_EQ(code.CompositeError(), 1);
    // The same object now succeeds, so an error code left over from the two refusals would show
    // here.
    code.SetInputBytes("0101234567890128\r\n(10)AB");
    code.Encode();
    EXPECT_EQ(code.CompositeError(), 0);
    EXPECT_EQ(code.HumanReadableText(), QStringLiteral("(01)01234567890128"));
}

}  // namespace
