// Archive forms of the barcode settings records, byte for byte.
#include "BcdTestSupport.h"

#include "barcode/BcdAztecData.h"
#include "barcode/BcdDataMatrixData.h"
#include "barcode/BcdGs1CompositeData.h"
#include "barcode/BcdMaxiCodeData.h"
#include "barcode/BcdPdf417Data.h"
#include "barcode/BcdQrCodeData.h"
#include "barcode/BcdRssData.h"
#include "barcode/BcdStyleData.h"
#include "platform/LxCodePage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A default record stored, one word replaced, and read back.
template <class R>
R Patched(int offset, long long value, R start = R())
{
    // The offset counts bytes, four to a word. In records with a text it stops being a multiple of
    // 4 after the text, whose length prefix takes one byte: in the QR record seven words and an
    // empty text end at 29, so the second word after them is at 33.
    R r;
    EXPECT_EQ(
        LoadBytes(PatchWord(StoredRecord(start), offset, value), 81, [&](CArchive& ar) { SerializeRecord(r, ar); }), 0);
    return r;
}

// A stored record without its last byte.
template <class R>
int TruncatedCause()
{
    // One missing byte leaves the last item incomplete, so the load has to get through the whole
    // record before it fails. The cause of the archive exception is returned, with 0 standing for
    // a load that succeeded.
    QByteArray bytes = StoredRecord(R());
    bytes.chop(1);
    R r;
    return LoadBytes(bytes, 81, [&](CArchive& ar) { SerializeRecord(r, ar); });
}

std::string Hex(const QByteArray& bytes)
{
    // Byte pairs parted by spaces let a failed comparison show the place of the difference as
    // readable text.
    return bytes.toHex(' ').toStdString();
}

}  // namespace

// Pins the stored layout in two steps: records filled with distinctive values must give the golden
// bytes, then the golden bytes are loaded into fresh records and stored again. The second step
// would expose a field that is written but not read back, since its default would appear in the
// new bytes.
TEST(BcdSettingsArchive, GoldenBytesOfEveryRecord)
{
    CBcdStyleData style;
    style.Protocol = 8;
    // The value 3 itself is not stored. It only sets flag 1 in the bits above the protocol, which
    // makes the first word 0x1008, and it reads back as 0.
    style.ExtBarcode = 3;
    style.Length = 20;
    // Width is an index. The current record stores a number for it, 6, 8, 12 or 16 for index 0 to
    // 3, so this 3 appears as 16.
    style.Width = 3;
    style.Ratio = 1;
    style.Align = 2;
    style.Char = 0;
    style.CheckDigit = 1;
    style.LengthAuto = 0;
    // Shares a word with LengthAuto: 1 in the upper half and 0 in the lower half give 0x10000.
    style.ZeroFill = 1;
    // Goes into the upper half of its word, hence 0x70000.
    style.StartStop = 7;
    style.SameLengthBar = 1;
    style.BearerBar = 1;
    style.Margin = 0;
    style.RemoveParenthesis = 0;
    style.Height = 999;  // not in the archive
    style.ErrCorrect = 1;

    CBcdPdf417Data pdf;
    pdf.Col = 7;
    pdf.Row = 20;
    pdf.Eccl = 5;
    pdf.ColAuto = 0;
    pdf.RowAuto = 0;
    pdf.Truncate = 2;
    pdf.Width = 8;
    pdf.Aspect = 4;
    // Five reserved words lie between Aspect and JointData. A value in the middle one shows that
    // they are carried through a load and a store and not replaced by zeros.
    pdf.reserved[2] = 77;
    pdf.JointData = 9;
    pdf.JointSpace = 11;
    pdf.JointFlag = 1;
    pdf.JointVert = 1;

    CBcdDataMatrixData dm;
    dm.Model = 1;
    dm.CellSize = 6;
    dm.SeparateFlag = 1;
    dm.SeparateKind = 33;
    dm.SeparateChar = QStringLiteral("#");
    dm.JointFlag = 1;
    dm.JointData = 3;
    dm.JointAuto = 1;
    dm.JointSpace = 5;
    dm.Fnc = 1;
    dm.Macro = 2;
    dm.JointVert = 1;

    CBcdMaxiCodeData maxi;
    maxi.reserved = 4;
    maxi.Model = 3;
    maxi.JointVert = 1;
    maxi.JointSpace = 9;
    maxi.JointFlag = 1;
    maxi.JointData = 5;

    CBcdRssData rss;
    rss.Auto01 = 0;
    rss.Margin = 0;
    rss.Model = 6;
    rss.Length = 14;
    rss.Width = 3;
    rss.Align = 2;
    rss.Char = 0;
    rss.LengthAuto = 0;
    rss.ExpColum = 6;
    rss.rowBytes = "rows";  // not stored
    // The text stays out of the archive like the row bytes; the golden row consists of nine
    // numbers and no string.
    rss.text = QStringLiteral("text");

    CBcdGs1CompositeData gs1;
    gs1.Model = 24;
    gs1.Margin = 0;
    gs1.RemoveParenthesis = 0;
    gs1.Auto01 = 0;
    gs1.Length = 12;
    gs1.LengthAuto = 0;
    gs1.ZeroFill = 1;
    gs1.ExpColum = 8;
    gs1.Width = 2;
    gs1.Aspect = 4;
    gs1.Char = 0;
    gs1.Align = 3;
    gs1.work[0] = 99;  // not stored

    CBcdAztecData aztec;
    aztec.Model = 1;
    aztec.CellSize = 2;
    aztec.EccPercent = 40;
    aztec.SymbolSize = 3;
    aztec.SymbolSizeAutoMinimize = 0;
    aztec.SymbolSizeChangeByMouse = 1;
    aztec.SeparateFlag = 1;
    aztec.SeparateKind = 36;
    // A character outside ASCII shows that the text is stored in the ANSI code page: U+00E9
    // becomes the single byte E9, and the length prefix counts two bytes.
    aztec.SeparateChar = QStringLiteral("\u00e9x");
    aztec.Append = 1;
    aztec.AppendSpace = 12;
    aztec.AppendVert = 1;
    aztec.AppendBlocksAuto = 0;
    aztec.AppendBlocks = 26;
    aztec.MessageID = QStringLiteral("ID");

    struct Row {
        const char* record;
        QByteArray stored;
        QByteArray golden;
    };
    // The words stand in archive order, which differs from the order of the assignments above in
    // some records. Texts sit between the words without padding, so the words after them are not
    // aligned to four bytes.
    const Row rows[] = {
        {"style", StoredRecord(style), Words({0x1008, 20, 16, 1, 2, 0, 1, 0x10000, 0x70000, 1, 1, 0, 0})},
        {"PDF417", StoredRecord(pdf), Words({7, 20, 5, 0, 0, 2, 8, 4, 0, 0, 77, 0, 0, 9, 11, 1, 1})},
        {"Data Matrix", StoredRecord(dm), Words({1, 6, 1, 33}) + ShortAnsi("#") + Words({1, 3, 1, 5, 1, 2, 1})},
        {"MaxiCode", StoredRecord(maxi), Words({4, 3, 1, 9, 1, 5})},
        {"DataBar", StoredRecord(rss), Words({0, 0, 6, 14, 3, 2, 0, 0, 6})},
        {"Composite", StoredRecord(gs1), Words({24, 0, 0, 0, 12, 0, 1, 8, 2, 4, 0, 3})},
        {"Aztec", StoredRecord(aztec),
         Words({1, 2, 40, 3, 0, 1, 1, 36}) + ShortAnsi("\xe9x") + Words({1, 12, 1, 0, 26}) + ShortAnsi("ID")},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Hex(r.stored), Hex(r.golden)) << r.record;

    // Each record reads its own bytes back to the same bytes.
    CBcdStyleData style2;
    CBcdPdf417Data pdf2;
    CBcdDataMatrixData dm2;
    CBcdMaxiCodeData maxi2;
    CBcdRssData rss2;
    CBcdGs1CompositeData gs12;
    CBcdAztecData aztec2;
    // Loading starts from the golden bytes and not from the stored ones, so the reader is checked
    // against the fixed layout even when the writer has changed. ASSERT stops the test here, as a
    // record left half loaded would only cause misleading failures below.
    ASSERT_EQ(LoadBytes(rows[0].golden, 81, [&](CArchive& ar) { SerializeRecord(style2, ar); }), 0);
    ASSERT_EQ(LoadBytes(rows[1].golden, 81, [&](CArchive& ar) { SerializeRecord(pdf2, ar); }), 0);
    ASSERT_EQ(LoadBytes(rows[2].golden, 81, [&](CArchive& ar) { SerializeRecord(dm2, ar); }), 0);
    ASSERT_EQ(LoadBytes(rows[3].golden, 81, [&](CArchive& ar) { SerializeRecord(maxi2, ar); }), 0);
    ASSERT_EQ(LoadBytes(rows[4].golden, 81, [&](CArchive& ar) { SerializeRecord(rss2, ar); }), 0);
    ASSERT_EQ(LoadBytes(rows[5].golden, 81, [&](CArchive& ar) { SerializeRecord(gs12, ar); }), 0);
    ASSERT_EQ(LoadBytes(rows[6].golden, 81, [&](CArchive& ar) { SerializeRecord(aztec2, ar); }), 0);
    EXPECT_EQ(Hex(StoredRecord(style2)), Hex(rows[0].golden));
    // Flag 1 says only that an extension is present, so the 3 set above comes back as 0.
    EXPECT_EQ(style2.ExtBarcode, 0);
    EXPECT_EQ(Hex(StoredRecord(pdf2)), Hex(rows[1].golden));
    EXPECT_EQ(Hex(StoredRecord(dm2)), Hex(rows[2].golden));
    EXPECT_EQ(dm2.SeparateChar, QStringLiteral("#"));
    EXPECT_EQ(Hex(StoredRecord(maxi2)), Hex(rows[3].golden));
    EXPECT_EQ(Hex(StoredRecord(rss2)), Hex(rows[4].golden));
    EXPECT_EQ(Hex(StoredRecord(gs12)), Hex(rows[5].golden));
    EXPECT_EQ(Hex(StoredRecord(aztec2)), Hex(rows[6].golden));
    EXPECT_EQ(aztec2.SeparateChar, QStringLiteral("\u00e9x"));
    EXPECT_EQ(aztec2.MessageID, QStringLiteral("ID"));
}

// Two numbers decide the layout independently: the archive format passed to StoreBytes and
// LoadBytes, and the record version passed to Serialize. The table crosses formats 66, 80 and 81
// with versions 0 to 2 and checks both the bytes and what survives the trip through them.
TEST(BcdSettingsArchive, StyleRecordAcrossFormatAndRecordVersions)
{
    // Codabar with start/stop "c", zero fill, equal bars and bearer bars, no quiet zones.
    const auto make = [](int width) {
        CBcdStyleData s;
        s.Protocol = 6;
        s.ExtBarcode = 5;
        s.Length = 12;
        s.Width = width;
        s.Ratio = 2;
        s.Align = 3;
        s.Char = 0;
        s.CheckDigit = 1;
        s.LengthAuto = 1;
        s.ZeroFill = 1;
        s.StartStop = 7;
        s.SameLengthBar = 1;
        s.BearerBar = 1;
        s.Margin = 0;
        s.RemoveParenthesis = 0;
        return s;
    };
    struct Row {
        int format;
        int version;
        int width;
        QByteArray bytes;
    };
    // These words are the same in each layout: flag 1 with protocol 6, then the length. Version 0
    // writes the flag too, although it does not evaluate it on reading.
    const QByteArray head = Words({0x1006, 12});
    const QByteArray mid = Words({2, 3, 0, 1});
    // The last number before the bar or margin words holds the start/stop code above and the
    // version 0 width marker below. Width 0 gives the word 1 with marker 2, while width 2 gives
    // the same word 1 with marker 1; without the marker the two could not be told apart. Later
    // versions store 6, 8, 12 or 16 and leave the marker at 0.
    const Row rows[] = {
        // Version 0: the index less 1, with marker 2 for index 0; no margin words.
        {66, 0, 0, head + Words({1}) + mid + Words({1, 0x30002})},
        {66, 0, 1, head + Words({0}) + mid + Words({1, 0x30001})},
        {66, 1, 1, head + Words({8}) + mid + Words({1, 0x30000, 0, 0})},
        {66, 2, 2, head + Words({12}) + mid + Words({1, 0x30000, 0, 0})},
        // From 80 the zero fill shares a word with the automatic length, and the bar words follow.
        {80, 0, 3, head + Words({2}) + mid + Words({0x10001, 0x30001, 1, 1})},
        {80, 1, 0, head + Words({6}) + mid + Words({0x10001, 0x30000, 1, 1, 0, 0})},
        {80, 2, 1, head + Words({8}) + mid + Words({0x10001, 0x30000, 1, 1, 0, 0})},
        // From 81 the lower-case start/stop codes keep their own numbers.
        {81, 0, 2, head + Words({1}) + mid + Words({0x10001, 0x70001, 1, 1})},
        {81, 1, 3, head + Words({16}) + mid + Words({0x10001, 0x70000, 1, 1, 0, 0})},
        {81, 2, 0, head + Words({6}) + mid + Words({0x10001, 0x70000, 1, 1, 0, 0})},
    };
    for (const Row& r : rows) {
        const std::string label =
            std::to_string(r.format) + "/" + std::to_string(r.version) + "/" + std::to_string(r.width);
        const CBcdStyleData s = make(r.width);
        // Serialize is used for storing and loading alike and needs a record it may change, so the
        // constant one is copied first.
        CBcdStyleData copy = s;
        EXPECT_EQ(Hex(StoreBytes(r.format, [&](CArchive& ar) { copy.Serialize(ar, r.version); })), Hex(r.bytes))
            << label;

        CBcdStyleData back;
        // A value that no load produces: if 9 is still there afterwards, the reader did not touch
        // the field.
        back.ExtBarcode = 9;
        ASSERT_EQ(LoadBytes(r.bytes, r.format, [&](CArchive& ar) { back.Serialize(ar, r.version); }), 0) << label;
        EXPECT_EQ(back.Width, r.width) << label;
        // Formats before 81 have no separate numbers for the lower-case codes, so 7 is stored as 3
        // and the difference is lost for good.
        EXPECT_EQ(back.StartStop, r.format >= 81 ? 7 : 3) << label;
        // Format 66 has no room for zero fill or the two bar settings, so a loaded record has them
        // off although they were on when it was stored.
        EXPECT_EQ(back.ZeroFill, r.format >= 80 ? 1 : 0) << label;
        EXPECT_EQ(back.SameLengthBar, r.format >= 80 ? 1 : 0) << label;
        EXPECT_EQ(back.BearerBar, r.format >= 80 ? 1 : 0) << label;
        // Both margin words depend on the record version and not on the format. Without them the
        // loaded record has quiet zones and bracket removal switched on.
        EXPECT_EQ(back.Margin, r.version >= 1 ? 0 : 1) << label;
        EXPECT_EQ(back.RemoveParenthesis, r.version >= 1 ? 0 : 1) << label;
        // Version 0 leaves the field alone, while later versions replace it according to the flag,
        // here with 0.
        EXPECT_EQ(back.ExtBarcode, r.version >= 1 ? 0 : 9) << label;
        EXPECT_EQ(back.LengthAuto, 1) << label;
        EXPECT_EQ(back.Protocol, 6) << label;
        EXPECT_EQ(back.Ratio, 2) << label;
    }
}

TEST(BcdSettingsArchive, StyleExtensionFlag)
{
    CBcdStyleData s;
    s.ExtBarcode = -1;
    // With no extension the flag bits stay clear, and the default protocol is 0, so the whole
    // first word is zero.
    EXPECT_EQ(StoredRecord(s).left(4), Words({0}));
    CBcdStyleData back;
    back.ExtBarcode = 4;
    ASSERT_EQ(LoadBytes(StoredRecord(s), 81, [&](CArchive& ar) { back.Serialize(ar, 2); }), 0);
    EXPECT_EQ(back.ExtBarcode, -1);

    // Flag 2 or more: one more word is read, then the schema is refused.
    const QByteArray bad = Words({0x2000 | 4, 48});
    CBcdStyleData refused;
    refused.ExtBarcode = 3;
    EXPECT_EQ(LoadBytes(bad, 81, [&](CArchive& ar) { refused.Serialize(ar, 1); }), CArchiveException::badSchema);
    // The field was already reset from 3 to -1 when the exception came, so a refused record does
    // not keep its earlier contents.
    EXPECT_EQ(refused.ExtBarcode, -1);
    // Cut to the first word, the same data fails with end of file and not with a bad schema, which
    // fixes the order: the length is read first, the flag judged afterwards.
    EXPECT_EQ(LoadBytes(bad.left(4), 81, [&](CArchive& ar) { refused.Serialize(ar, 1); }),
              CArchiveException::endOfFile);
    // Version 0 has no flag to check.
    EXPECT_EQ(
        LoadBytes(Words({0xF000, 48, 1, 0, 0, 1, 0, 1, 0x10001}), 66, [&](CArchive& ar) { refused.Serialize(ar, 0); }),
        0);
}

// Each record version adds words after the text, and the format decides whether a code page is
// stored at the very end. As the text comes long before its code page, it can be decoded properly
// only after the remaining words have been read.
TEST(BcdSettingsArchive, QrCodeVersionsAndCodePage)
{
    CBcdQrCodeData q;
    q.Model = 2;
    q.Level = 3;
    q.CellSize = 5;
    q.SeparateFlag = 1;
    q.SeparateKind = 32;
    q.SeparateChar = QStringLiteral("\u65e5\u672c");
    q.Mbcs = 932;
    q.JointFlag = 1;
    q.JointData = 5;
    q.JointSpace = 8;
    q.JointVert = 1;
    q.VersionAuto = 0;
    q.Version = 7;
    q.VersionByMouse = 1;
    // The two characters take four bytes in code page 932, 93 FA and 96 7B. The words 4 and -1
    // before the cell size, and the 0 at the end, belong to none of the fields set above.
    const QByteArray head = Words({2, 3, 4, -1, 5, 1, 32}) + ShortAnsi("\x93\xfa\x96\x7b") + Words({1, 5, 0});

    struct Row {
        int format;
        int version;
        int gap;
        QByteArray bytes;
        int gapBack;
        int mbcsBack;
    };
    const Row rows[] = {
        {80, 2, 8, head + Words({8, 1, 0, 7, 1, 0, 932}), 8, 932},
        {80, 1, 8, head + Words({8, 1, 932}), 8, 932},
        {80, 0, 8, head + Words({2, 932}), 8, 932},
        {81, 0, 20, head + Words({2, 932}), 8, 932},
        {66, 1, 8, head + Words({8, 1}), 8, 0},
    };
    for (const Row& r : rows) {
        const std::string label =
            std::to_string(r.format) + "/" + std::to_string(r.version) + "/" + std::to_string(r.gap);
        CBcdQrCodeData w = q;
        w.JointSpace = r.gap;
        EXPECT_EQ(Hex(StoreBytes(r.format, [&](CArchive& ar) { w.Serialize(ar, r.version); })), Hex(r.bytes)) << label;
        CBcdQrCodeData back;
        ASSERT_EQ(LoadBytes(r.bytes, r.format, [&](CArchive& ar) { back.Serialize(ar, r.version); }), 0) << label;
        EXPECT_EQ(back.JointSpace, r.gapBack) << label;
        EXPECT_EQ(back.Mbcs, r.mbcsBack) << label;
        // The symbol version was set to 7 by hand, but before record version 2 it is not stored,
        // so the loaded record is back at version 1 with automatic choice.
        EXPECT_EQ(back.Version, r.version >= 2 ? 7 : 1) << label;
        EXPECT_EQ(back.VersionAuto, r.version >= 2 ? 0 : 1) << label;
        EXPECT_EQ(back.VersionByMouse, r.version >= 2 ? 1 : 0) << label;
        // The Japanese text comes back only with its code page.
        EXPECT_EQ(back.SeparateChar == q.SeparateChar, r.mbcsBack == 932) << label;
    }

    // A file that stored the text in the Unicode form: it is taken through the ANSI code page.
    const QByteArray unicode = Words({1, 1, 4, -1, 4, 1, 32}) + QByteArray::fromHex("fffeff02") +
                               QByteArray("\xe9\x00-\x00", 4) + Words({0, 16, 0, 8, 0, 1, 1, 0, 0, 0});
    CBcdQrCodeData fromUnicode;
    ASSERT_EQ(LoadBytes(unicode, 80, [&](CArchive& ar) { fromUnicode.Serialize(ar, 2); }), 0);
    EXPECT_EQ(fromUnicode.SeparateChar, QStringLiteral("\u00e9-"));
}

// A bad number in a stored record does not make the load fail; the field gets a replacement value
// and the rest is read as usual. Each row changes one word of a valid record and names the value
// expected in its place.
TEST(BcdSettingsArchive, OutOfRangeValuesReadAsDefaults)
{
    // The layer limit depends on other fields of the same record, so these starting records set
    // the model or the size mode before the layer word is patched. The number 5 is refused for the
    // compact model, and 0 is kept only with automatic size.
    CBcdAztecData compact;
    compact.Model = 1;
    CBcdAztecData automaticSize;  // layer count 0 is the automatic size
    automaticSize.SymbolSize = 0;
    CBcdAztecData fixedSize;
    fixedSize.SymbolSizeAutoMinimize = 0;
    struct Row {
        const char* field;
        // The load runs when the loop calls the function, and the result is compared under the
        // name of its field.
        std::function<int()> read;
        int expected;
    };
    const Row rows[] = {
        {"style Ratio", [] { return Patched<CBcdStyleData>(12, 3).Ratio; }, 0},
        {"style Align", [] { return Patched<CBcdStyleData>(16, 4).Align; }, 1},
        {"style StartStop", [] { return Patched<CBcdStyleData>(32, 9 << 16).StartStop; }, 0},
        {"style Width (version 0)",
         [] {
             // Version 0 needs its own bytes because Patched works on the current layout. The
             // stored 7 with marker 1 means index 7 + 1 = 8, beyond the last index 3, so the width
             // becomes 2.
             CBcdStyleData s;
             LoadBytes(Words({0, 48, 7, 0, 1, 1, 0, 1, 0x1}), 66, [&](CArchive& ar) { s.Serialize(ar, 0); });
             return s.Width;
         },
         2},
        {"PDF417 Eccl", [] { return Patched<CBcdPdf417Data>(8, 10).Eccl; }, 1},
        {"PDF417 Truncate", [] { return Patched<CBcdPdf417Data>(20, 3).Truncate; }, 0},
        {"PDF417 Width low", [] { return Patched<CBcdPdf417Data>(24, 5).Width; }, 12},
        {"PDF417 Width high", [] { return Patched<CBcdPdf417Data>(24, 17).Width; }, 12},
        {"PDF417 Aspect", [] { return Patched<CBcdPdf417Data>(28, 0).Aspect; }, 3},
        {"PDF417 JointData", [] { return Patched<CBcdPdf417Data>(52, 100).JointData; }, 2},
        {"PDF417 JointSpace", [] { return Patched<CBcdPdf417Data>(56, 0).JointSpace; }, 8},
        {"QR Model", [] { return Patched<CBcdQrCodeData>(0, 4).Model; }, 1},
        {"QR Level", [] { return Patched<CBcdQrCodeData>(4, -1).Level; }, 1},
        {"QR CellSize", [] { return Patched<CBcdQrCodeData>(16, 7).CellSize; }, 4},
        {"QR JointData", [] { return Patched<CBcdQrCodeData>(33, 17).JointData; }, 16},
        {"QR JointSpace", [] { return Patched<CBcdQrCodeData>(41, 100).JointSpace; }, 8},
        {"QR Mbcs", [] { return Patched<CBcdQrCodeData>(65, 1252).Mbcs; }, 0},
        {"Data Matrix Model", [] { return Patched<CBcdDataMatrixData>(0, 2).Model; }, 0},
        {"Data Matrix CellSize", [] { return Patched<CBcdDataMatrixData>(4, 1).CellSize; }, 4},
        {"Data Matrix JointData", [] { return Patched<CBcdDataMatrixData>(21, 1).JointData; }, 16},
        {"Data Matrix JointSpace", [] { return Patched<CBcdDataMatrixData>(29, -8).JointSpace; }, 8},
        {"MaxiCode Model", [] { return Patched<CBcdMaxiCodeData>(4, 4).Model; }, 2},
        {"MaxiCode JointSpace", [] { return Patched<CBcdMaxiCodeData>(12, 100).JointSpace; }, 8},
        {"MaxiCode JointData", [] { return Patched<CBcdMaxiCodeData>(20, 9).JointData; }, 8},
        {"DataBar Model", [] { return Patched<CBcdRssData>(8, 7).Model; }, 0},
        {"DataBar Width", [] { return Patched<CBcdRssData>(16, 8).Width; }, 1},
        {"DataBar Align", [] { return Patched<CBcdRssData>(20, 4).Align; }, 1},
        {"Composite Model", [] { return Patched<CBcdGs1CompositeData>(0, 25).Model; }, 0},
        {"Composite Width", [] { return Patched<CBcdGs1CompositeData>(32, 4).Width; }, 1},
        {"Composite Aspect", [] { return Patched<CBcdGs1CompositeData>(36, 0).Aspect; }, 3},
        {"Composite Align", [] { return Patched<CBcdGs1CompositeData>(44, -1).Align; }, 1},
        {"Aztec Model", [] { return Patched<CBcdAztecData>(0, 3).Model; }, 0},
        {"Aztec CellSize", [] { return Patched<CBcdAztecData>(4, 7).CellSize; }, 4},
        {"Aztec EccPercent", [] { return Patched<CBcdAztecData>(8, 100).EccPercent; }, 0},
        {"Aztec SymbolSize full range", [] { return Patched<CBcdAztecData>(12, 33).SymbolSize; }, 4},
        {"Aztec SymbolSize compact", [=] { return Patched<CBcdAztecData>(12, 5, compact).SymbolSize; }, 1},
        {"Aztec SymbolSize 0, automatic", [=] { return Patched<CBcdAztecData>(12, 0, automaticSize).SymbolSize; }, 0},
        {"Aztec SymbolSize 0, fixed", [=] { return Patched<CBcdAztecData>(12, 0, fixedSize).SymbolSize; }, 4},
        {"Aztec AppendSpace", [] { return Patched<CBcdAztecData>(37, 0).AppendSpace; }, 8},
        {"Aztec AppendBlocks", [] { return Patched<CBcdAztecData>(49, 27).AppendBlocks; }, 2},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.read(), r.expected) << r.field;
}

// A short record must end in an exception and not in a record filled up with defaults. Each type
// is cut by one byte, which hits its last word or, for Aztec, the last byte of the message text.
TEST(BcdSettingsArchive, TruncatedRecordsRaiseEndOfFile)
{
    EXPECT_EQ(TruncatedCause<CBcdStyleData>(), CArchiveException::endOfFile);
    EXPECT_EQ(TruncatedCause<CBcdPdf417Data>(), CArchiveException::endOfFile);
    EXPECT_EQ(TruncatedCause<CBcdQrCodeData>(), CArchiveException::endOfFile);
    EXPECT_EQ(TruncatedCause<CBcdDataMatrixData>(), CArchiveException::endOfFile);
    EXPECT_EQ(TruncatedCause<CBcdMaxiCodeData>(), CArchiveException::endOfFile);
    EXPECT_EQ(TruncatedCause<CBcdRssData>(), CArchiveException::endOfFile);
    EXPECT_EQ(TruncatedCause<CBcdGs1CompositeData>(), CArchiveException::endOfFile);
    EXPECT_EQ(TruncatedCause<CBcdAztecData>(), CArchiveException::endOfFile);
    // A string length beyond the data.
    CBcdAztecData a;
    EXPECT_EQ(
        LoadBytes(Words({0, 4, 0, 4, 1, 0, 0, 17}) + QByteArray("\xfe", 1), 81, [&](CArchive& ar) { a.Serialize(ar); }),
        CArchiveException::endOfFile);
}
