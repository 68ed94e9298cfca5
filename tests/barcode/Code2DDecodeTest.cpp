// Symbols of the two-dimensional code layer read back by an independent reader, comparing raw
// bytes, and series joined again from their parts.
#include "Code2DTestSupport.h"
#include "platform/LxCodePage.h"

#include <gtest/gtest.h>

#include <zint.h>

#include <string>

namespace {

// Takes the text up to its terminating zero, so it suits test data without zero bytes.
QByteArray Latin(const char* text)
{
    return QByteArray(text);
}

// For symbols whose cells are packed into a bitmap of width by height. DataBar output has another
// layout and goes through ReadCellList instead.
Code2DRows MatrixRows(const Code2DOutput& out)
{
    return UnpackRows(out.bytes, out.width, out.height);
}

// Every symbol of a series decodes, carries its place in the series, and the parts join up
// to the input both as read and as consumed ranges.
void ExpectSeriesReads(LxCode2D& code, const QByteArray& input, int count, ZXing::BarcodeFormat format,
                       int rowHeight = 1)
{
    // An ASSERT in this helper leaves only the helper, and the calling test goes on. The input and
    // the series count stay set in `code`, which a caller can use to encode a single part again.
    code.SetInputBytes(input);
    code.SetSeriesCount(count);
    std::string joined;
    int consumed = 0;
    std::string sequenceId;
    for (int index = 1; index <= count; ++index) {
        // The layer counts the parts from 1, the reader from 0, hence the `index - 1` in the check
        // below.
        code.SetSeriesIndex(index);
        const Code2DOutput out = EncodeCode2D(code);
        ASSERT_GT(out.width, 0) << index << ": " << code.ErrorMessage().toStdString();
        // Each part must begin where the one before ended. Together with the check of the final
        // end after the loop, this rules out gaps and overlaps in the input.
        EXPECT_EQ(out.consumedStart, consumed) << index;
        consumed = out.consumedEnd;
        // MaxiCode has its own decoding helper, which takes no row height. The PDF417 tests pass a
        // height of 3; the other formats keep 1.
        const ZXing::Result read = format == ZXing::BarcodeFormat::MaxiCode
                                       ? DecodeMaxiCodeRows(MatrixRows(out))
                                       : DecodeRows(MatrixRows(out), format, rowHeight);
        ASSERT_TRUE(read.isValid()) << index;
        EXPECT_EQ(ResultBytes(read), input.mid(out.consumedStart, out.consumedEnd - out.consumedStart).toStdString());
        EXPECT_EQ(read.sequenceIndex(), index - 1);
        EXPECT_EQ(read.sequenceSize(), count);
        if (index == 1)
            sequenceId = read.sequenceId();
        // The first part sets the identifier and the later ones must repeat it, since a reader
        // uses it to tell which symbols belong together.
        EXPECT_EQ(read.sequenceId(), sequenceId);
        joined += ResultBytes(read);
    }
    EXPECT_EQ(consumed, input.size());
    EXPECT_EQ(joined, input.toStdString());
}

struct QrCase {
    const char* name;
    int model;
    // 0 to 3 for L, M, Q and H, used below as an index into "LMQH".
    int level;
    int codePage;
    QByteArray data;
    std::string expected;  // raw bytes read back; the data when empty
    // The reader's symbology identifier: "]Q1" for a plain QR Code symbol without a character set
    // declaration, "]Q3" for GS1 data.
    std::string identifier;
};

TEST(LxCode2DDecode, QrCodeSymbolsReadBackAsTheirBytes)
{
    const QByteArray kanji = LxCodePage::FromUnicode(u"日本語のテキスト、漢字モードで符号化する。", 932);
    const QByteArray utf8 = QStringLiteral("Grüße aus Köln — 日本").toUtf8();
    // Model 4 is the GS1 form. The parentheses are not encoded, and a 0x1D ends the field 10,
    // whose length varies, while the fixed field 01 needs none. In the second GS1 row "@1" marks
    // that same place, so both rows read back alike. The expected text is split after \x1d because
    // the escape would otherwise swallow the digits 21.
    const QrCase cases[] = {
        {"level L", 2, 0, 0, Latin("Cardeno level L 0123456789"), {}, "]Q1"},
        {"level M", 2, 1, 0, Latin("Cardeno level M 0123456789"), {}, "]Q1"},
        {"level Q", 2, 2, 0, Latin("Cardeno level Q 0123456789"), {}, "]Q1"},
        {"level H", 2, 3, 0, Latin("Cardeno level H 0123456789"), {}, "]Q1"},
        {"code page 932", 2, 1, 932, kanji, {}, "]Q1"},
        {"UTF-8", 2, 1, 65001, utf8, {}, "]Q1"},
        {"GS1", 4, 1, 0, Latin("(01)09501101530003(10)AB12(21)XYZ"),
         "010950110153000310AB12\x1d"
         "21XYZ",
         "]Q3"},
        {"GS1 with @1 marks", 4, 1, 0,
         Latin("0109501101530003"
               "10AB12@121XYZ"),
         "010950110153000310AB12\x1d"
         "21XYZ",
         "]Q3"},
    };
    for (const QrCase& c : cases) {
        SCOPED_TRACE(c.name);
        LxCode2D code;
        ASSERT_TRUE(code.SetSymbolType(LxCode2D::qrCode));
        code.SetQrModel(c.model);
        code.SetQrLevel(c.level);
        code.SetCodePage(c.codePage);
        code.SetInputBytes(c.data);
        const Code2DOutput out = EncodeCode2D(code);
        ASSERT_GT(out.width, 0) << code.ErrorMessage().toStdString();
        EXPECT_EQ(out.width, out.height);
        const ZXing::Result read = DecodeRows(MatrixRows(out), ZXing::BarcodeFormat::QRCode);
        ASSERT_TRUE(read.isValid());
        // An empty `expected` means that the symbol must give back exactly the bytes that went in,
        // also for code page 932 and UTF-8.
        EXPECT_EQ(ResultBytes(read), c.expected.empty() ? c.data.toStdString() : c.expected);
        EXPECT_EQ(read.symbologyIdentifier(), c.identifier);
        EXPECT_EQ(read.ecLevel(), std::string(1, "LMQH"[c.level]));
    }
}

// Kanji mode takes 13 bits for a character that needs 16 in byte mode, so the same bytes must give
// a smaller symbol under 932 than under 1252. The code page is changed after the input is set and
// still counts for the next encoding.
TEST(LxCode2DDecode, CodePage932PutsDoubleByteCharactersInKanjiMode)
{
    const QByteArray kanji = LxCodePage::FromUnicode(
        u"漢字モードでは一文字が十三ビットに収まるので、同じ文字列でもバイトモードより小さな記号になる。", 932);
    LxCode2D code;
    code.SetSymbolType(LxCode2D::qrCode);
    code.SetInputBytes(kanji);
    code.SetCodePage(932);
    const int kanjiSize = EncodeCode2D(code).width;
    code.SetCodePage(1252);
    const int byteSize = EncodeCode2D(code).width;
    // A failed encoding has width 0, which would pass the comparison below, so it is ruled out
    // first.
    ASSERT_GT(kanjiSize, 0);
    EXPECT_LT(kanjiSize, byteSize);
    // Code page 0 is the ANSI code page.
    const int ansi = LxCodePage::Ansi();
    // The ANSI code page is shared by the whole program and must be put back for the other tests.
    // Only an EXPECT stands in between, because a failing ASSERT would return before the restoring
    // line.
    LxCodePage::SetAnsi(932);
    code.SetCodePage(0);
    EXPECT_EQ(EncodeCode2D(code).width, kanjiSize);
    LxCodePage::SetAnsi(ansi);
}

TEST(LxCode2DDecode, MicroQrVersionsM1ToM4)
{
    // The data follows what each version can hold: M1 takes digits only, M2 adds capital letters,
    // M3 takes bytes, and level Q exists only in M4.
    const struct {
        int version;
        int level;
        QByteArray data;
    } cases[] = {{1, 0, "12345"}, {2, 0, "ABC123"}, {3, 1, "micro 3"}, {4, 2, "MICRO QR M4 Q"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        LxCode2D code;
        code.SetSymbolType(LxCode2D::qrCode);
        code.SetQrModel(3);
        code.SetQrLevel(c.level);
        code.SetQrVersion(c.version);
        code.SetInputBytes(c.data);
        const Code2DOutput out = EncodeCode2D(code);
        // The side grows by two modules per version, from 11 for M1 to 17 for M4. A symbol of
        // another version than the one asked for fails here.
        ASSERT_EQ(out.width, 9 + 2 * c.version) << code.ErrorMessage().toStdString();
        const ZXing::Result read = DecodeRows(MatrixRows(out), ZXing::BarcodeFormat::MicroQRCode);
        ASSERT_TRUE(read.isValid());
        EXPECT_EQ(ResultBytes(read), c.data.toStdString());
    }
}

TEST(LxCode2DDecode, QrSeriesCarriesTheParityOfTheWholeMessage)
{
    LxCode2D code;
    code.SetSymbolType(LxCode2D::qrCode);
    const QByteArray input =
        "A structured append series of QR Code symbols, cut into four parts of nearly equal length.";
    ExpectSeriesReads(code, input, 4, ZXing::BarcodeFormat::QRCode);
    // The expected identifier is the XOR of all input bytes, not just those of one part. The cast
    // keeps a byte above 0x7F from being sign-extended.
    unsigned parity = 0;
    for (const char byte : input)
        parity ^= static_cast<unsigned char>(byte);
    // The series set up by the helper is still in place, so this encodes its third part once more.
    code.SetSeriesIndex(3);
    const ZXing::Result read = DecodeRows(MatrixRows(EncodeCode2D(code)), ZXing::BarcodeFormat::QRCode);
    EXPECT_EQ(read.sequenceId(), std::to_string(parity));
}

TEST(LxCode2DDecode, QrSeriesNeverCutsADoubleByteCharacter)
{
    LxCode2D code;
    code.SetSymbolType(LxCode2D::qrCode);
    code.SetCodePage(932);
    // Odd lengths put the ideal cut inside a character.
    const QByteArray input = LxCodePage::FromUnicode(u"a漢字漢字漢字漢字漢字漢字漢字", 932);
    ExpectSeriesReads(code, input, 3, ZXing::BarcodeFormat::QRCode);
}

struct DataMatrixCase {
    const char* name;
    // 1 asks for a square symbol, 2 for a rectangular one.
    int shape;
    QByteArray data;
    std::string expected;
    std::string identifier;
};

TEST(LxCode2DDecode, DataMatrixSymbolsReadBackAsTheirBytes)
{
    // The "@" sequences are commands in the input: "@1" marks GS1 data, and "@5" and "@6" stand
    // for the macro envelopes, which the reader spells out. "@5ABC123" thus reads as the header
    // with 05, then ABC123, then 0x1E and 0x04. A literal at sign is written twice.
    const DataMatrixCase cases[] = {
        {"square", 1, "Data Matrix, square", "Data Matrix, square", "]d1"},
        {"rectangular", 2, "Rectangle 123", "Rectangle 123", "]d1"},
        {"GS1", 1, "@1(01)09501101530003(10)AB12(21)XYZ",
         "010950110153000310AB12\x1d"
         "21XYZ",
         "]d2"},
        {"macro 05", 1, "@5ABC123",
         "[)>\x1e"
         "05\x1d"
         "ABC123\x1e\x04",
         "]d1"},
        {"macro 06", 1, "@6ABC123",
         "[)>\x1e"
         "06\x1d"
         "ABC123\x1e\x04",
         "]d1"},
        {"literal at sign", 1, "@@home", "@home", "]d1"},
    };
    for (const DataMatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        LxCode2D code;
        code.SetSymbolType(LxCode2D::dataMatrix);
        code.SetDataMatrixShape(c.shape);
        code.SetInputBytes(c.data);
        const Code2DOutput out = EncodeCode2D(code);
        ASSERT_GT(out.width, 0) << code.ErrorMessage().toStdString();
        // Compares two truth values, so a square result for shape 2 fails just like a rectangle
        // for shape 1.
        EXPECT_EQ(out.width == out.height, c.shape == 1);
        const ZXing::Result read = DecodeRows(MatrixRows(out), ZXing::BarcodeFormat::DataMatrix);
        ASSERT_TRUE(read.isValid());
        EXPECT_EQ(ResultBytes(read), c.expected);
        EXPECT_EQ(read.symbologyIdentifier(), c.identifier);
    }
}

TEST(LxCode2DDecode, DataMatrixMacroTakesOneCodewordForTheEnvelope)
{
    // The envelope spelled out would need nine codewords more than the bare text.
    LxCode2D code;
    code.SetSymbolType(LxCode2D::dataMatrix);
    // These letters leave room in their symbol size for one more codeword. The width therefore
    // stays the same with "@6", while the envelope written out would need a larger size.
    code.SetInputBytes("ABCDEFGHIJKLMNOPQRST");
    const int bare = EncodeCode2D(code).width;
    code.SetInputBytes("@6ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(EncodeCode2D(code).width, bare);
}

TEST(LxCode2DDecode, DataMatrixRectangleIsTheSmallestThatHoldsTheData)
{
    LxCode2D code;
    code.SetSymbolType(LxCode2D::dataMatrix);
    code.SetDataMatrixShape(2);
    // Two digits share one codeword, so ten digits make five.
    code.SetInputBytes("1234567890");  // five codewords: 8 x 18
    Code2DOutput out = EncodeCode2D(code);
    EXPECT_EQ(out.width, 18);
    EXPECT_EQ(out.height, 8);
    // These are 44 characters. Even in the densest mode for them, with three codewords for four
    // characters, they need 33, one more than 16 x 36 holds, so 16 x 48 is next.
    code.SetInputBytes(QByteArray("#$%&").repeated(11));  // beyond the 32 codewords of 16 x 36
    out = EncodeCode2D(code);
    EXPECT_EQ(out.width, 48);
    EXPECT_EQ(out.height, 16);
}

TEST(LxCode2DDecode, DataMatrixSeriesOfSixteen)
{
    // Sixteen is the highest count that Data Matrix allows in a series. The input has 118 bytes,
    // so the parts are not all of one length and a cut need not fall at a semicolon.
    LxCode2D code;
    code.SetSymbolType(LxCode2D::dataMatrix);
    QByteArray input;
    for (int i = 0; i < 16; ++i)
        input += "part " + QByteArray::number(i) + ";";
    ExpectSeriesReads(code, input, 16, ZXing::BarcodeFormat::DataMatrix);
}

TEST(LxCode2DDecode, Pdf417StandardAndTruncated)
{
    for (const int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        LxCode2D code;
        code.SetSymbolType(LxCode2D::pdf417);
        code.SetPdf417Kind(kind);
        // The setting is one above the level, so 3 asks for level 2, which the reader reports
        // below.
        code.SetPdf417Ecc(3);
        const QByteArray data = "PDF417 symbol of the layer, with its own rows: 0123456789";
        code.SetInputBytes(data);
        const Code2DOutput out = EncodeCode2D(code);
        ASSERT_GT(out.width, 0) << code.ErrorMessage().toStdString();
        const ZXing::Result read = DecodeRows(MatrixRows(out), ZXing::BarcodeFormat::PDF417, 3);
        ASSERT_TRUE(read.isValid());
        EXPECT_EQ(ResultBytes(read), data.toStdString());
        EXPECT_EQ(read.ecLevel(), "2");
    }
}

TEST(LxCode2DDecode, Pdf417RowsAndColumnsAsAsked)
{
    LxCode2D code;
    code.SetSymbolType(LxCode2D::pdf417);
    code.SetPdf417Columns(3);
    code.SetPdf417Rows(12);
    code.SetInputBytes("rows and columns");
    const Code2DOutput out = EncodeCode2D(code);
    // Height counts the rows of the symbol, not drawn lines. The width has 17 modules for each of
    // the 3 data columns, plus 69 for the start and stop patterns (17 and 18) and two row
    // indicators (17 each), 120 in all.
    EXPECT_EQ(out.height, 12);
    EXPECT_EQ(out.width, 17 * 3 + 69);
}

TEST(LxCode2DDecode, MacroPdf417Series)
{
    // No kind, row or column count is set, so the layer's own defaults shape the parts.
    LxCode2D code;
    code.SetSymbolType(LxCode2D::pdf417);
    ExpectSeriesReads(code, "Macro PDF417 keeps the series together: one, two, three.", 3, ZXing::BarcodeFormat::PDF417,
                      3);
}

TEST(LxCode2DDecode, MicroPdf417RowsAreZints)
{
    const QByteArray data = "Micro PDF417 0123";
    LxCode2D code;
    code.SetSymbolType(LxCode2D::pdf417);
    code.SetPdf417Kind(3);
    // The column count is fixed for both encoders, 2 here and in the arguments for Zint, so that
    // the rows can be compared cell by cell.
    code.SetPdf417Columns(2);
    code.SetInputBytes(data);
    const Code2DOutput out = EncodeCode2D(code);
    ASSERT_GT(out.width, 0) << code.ErrorMessage().toStdString();
    EXPECT_EQ(MatrixRows(out), ZintRows({BARCODE_MICROPDF417, DATA_MODE, 0, 2, 0, {}}, data));
}

}  // namespace

namespace {

struct MaxiCodeCase {
    int modeSetting;  // 1-4: modes 2-5
    QByteArray data;
    std::string expected;
};

TEST(LxCode2DDecode, MaxiCodeModesTwoToFive)
{
    // In modes 2 and 3 the input starts with postal code, country and service class, separated by
    // commas. They are padded to fixed lengths: country 56 becomes 056, class 1 becomes 001, and
    // "B1050" gets a space as its sixth character. Modes 4 and 5 take the text as it is.
    const MaxiCodeCase cases[] = {
        {1, "152382802,840,1,Parcel for mode 2",
         "152382802\x1d"
         "840\x1d"
         "001\x1d"
         "Parcel for mode 2"},
        {2, "B1050,56,999,Parcel for mode 3",
         "B1050 \x1d"
         "056\x1d"
         "999\x1d"
         "Parcel for mode 3"},
        {3, "MaxiCode mode 4, standard symbol", "MaxiCode mode 4, standard symbol"},
        {4, "Mode 5 has more error correction", "Mode 5 has more error correction"},
    };
    for (const MaxiCodeCase& c : cases) {
        SCOPED_TRACE(c.modeSetting);
        LxCode2D code;
        code.SetSymbolType(LxCode2D::maxiCode);
        code.SetMaxiCodeMode(c.modeSetting);
        code.SetInputBytes(c.data);
        const Code2DOutput out = EncodeCode2D(code);
        // A MaxiCode symbol has one fixed size, 30 by 33, whatever it holds.
        ASSERT_EQ(out.width, 30) << code.ErrorMessage().toStdString();
        ASSERT_EQ(out.height, 33);
        const ZXing::Result read = DecodeMaxiCodeRows(MatrixRows(out));
        ASSERT_TRUE(read.isValid());
        EXPECT_EQ(ResultBytes(read), c.expected);
        // The reader reports the mode in place of an error correction level; setting 1 is mode 2.
        EXPECT_EQ(read.ecLevel(), std::to_string(c.modeSetting + 1));
    }
}

TEST(LxCode2DDecode, MaxiCodeSeries)
{
    LxCode2D code;
    code.SetSymbolType(LxCode2D::maxiCode);
    // Mode 4 has no address part, so each symbol reads back as just its range of the input, as
    // ExpectSeriesReads requires.
    code.SetMaxiCodeMode(3);
    ExpectSeriesReads(code, "A MaxiCode series of three symbols, each with its part of this message.", 3,
                      ZXing::BarcodeFormat::MaxiCode);
}

// In mode 2 each part carries the address again, so it reads back as more than its consumed range,
// and ExpectSeriesReads cannot be used.
TEST(LxCode2DDecode, MaxiCodeSeriesRepeatsThePrimaryMessage)
{
    LxCode2D code;
    code.SetSymbolType(LxCode2D::maxiCode);
    code.SetMaxiCodeMode(1);
    const QByteArray input = "152382802,840,1,first half|second half";
    code.SetInputBytes(input);
    code.SetSeriesCount(2);
    std::string joined;
    for (int index = 1; index <= 2; ++index) {
        code.SetSeriesIndex(index);
        const Code2DOutput out = EncodeCode2D(code);
        ASSERT_GT(out.width, 0) << code.ErrorMessage().toStdString();
        const ZXing::Result read = DecodeMaxiCodeRows(MatrixRows(out));
        ASSERT_TRUE(read.isValid());
        const std::string bytes = ResultBytes(read);
        // A prefix test: rfind from position 0 finds the text only at the start. It must be an
        // ASSERT because substr below throws if the text is shorter than the prefix.
        ASSERT_EQ(bytes.rfind("152382802\x1d"
                              "840\x1d"
                              "001\x1d",
                              0),
                  0U)
            << bytes;
        // The repeated prefix has 18 bytes: 9 + 3 + 3 digits and three separators.
        joined += bytes.substr(18);
        EXPECT_EQ(out.consumedStart == 0, index == 1);
    }
    EXPECT_EQ(joined, "first half|second half");
}

struct DataBarCase {
    int kindSetting;  // 1-7: kinds 0-6
    QByteArray data;
    std::string expected;
    ZXing::BarcodeFormat format;
    // Rows of the symbol, separator rows included: a stacked symbol of two rows with one separator
    // has 3.
    int rows;
};

TEST(LxCode2DDecode, DataBarKindsReadBack)
{
    constexpr auto omni = ZXing::BarcodeFormat::DataBar;
    constexpr auto expanded = ZXing::BarcodeFormat::DataBarExpanded;
    // The reader gives DataBar as the GTIN and DataBar Expanded in its human-readable form.
    const std::string expandedText = "(01)09501101530003(10)AB12(21)XYZ1234";
    // Kind 5, DataBar Limited, has its own test below. The prefix 01 is missing from what the
    // reader gives for the GTIN kinds. The 9 rows of kind 7 are three data rows with three
    // separator rows between each pair, 3 + 2 x 3, at four segments per row.
    const DataBarCase cases[] = {
        {1, "0112345678901231", "12345678901231", omni, 1},
        {2, "0112345678901231", "12345678901231", omni, 1},
        {3, "0112345678901231", "12345678901231", omni, 3},
        {4, "0112345678901231", "12345678901231", omni, 5},
        {6, "(01)09501101530003(10)AB12(21)XYZ1234", expandedText, expanded, 1},
        {7, "(01)09501101530003(10)AB12(21)XYZ1234", expandedText, expanded, 9},
    };
    for (const DataBarCase& c : cases) {
        SCOPED_TRACE(c.kindSetting);
        LxCode2D code;
        code.SetSymbolType(LxCode2D::gs1DataBar);
        code.SetDataBarKind(c.kindSetting);
        code.SetSegmentsPerRow(4);
        code.SetInputBytes(c.data);
        const Code2DOutput out = EncodeCode2D(code);
        ASSERT_GT(out.width, 0) << code.ErrorMessage().toStdString();
        // The cell list gives its rows by itself, so their number and lengths are checked against
        // the reported height and width before the symbol is read.
        const Code2DRows rows = ReadCellList(out.bytes, 0);
        ASSERT_EQ(int(rows.size()), c.rows);
        EXPECT_EQ(out.height, c.rows);
        for (const auto& row : rows)
            EXPECT_EQ(int(row.size()), out.width);
        const ZXing::Result read = DecodeDataBarRows(rows, c.format, c.kindSetting == 3);
        ASSERT_TRUE(read.isValid());
        EXPECT_EQ(ResultBytes(read), c.expected);
    }
}

TEST(LxCode2DDecode, DataBarOmniAndTruncatedShareTheirModulesAndText)
{
    LxCode2D code;
    code.SetSymbolType(LxCode2D::gs1DataBar);
    // This is 01 and 13 digits without a check digit. The layer adds it: 3 x 29 + 22 = 109, so 1
    // is missing to the next ten, and the text ends in 1.
    code.SetInputBytes("011234567890123");
    const Code2DOutput omni = EncodeCode2D(code);
    code.SetDataBarKind(2);
    const Code2DOutput truncated = EncodeCode2D(code);
    // The two kinds differ in the height of the bars, which is not part of the cells, so the bytes
    // must be equal.
    EXPECT_EQ(omni.bytes, truncated.bytes);
    EXPECT_EQ(truncated.text, QStringLiteral("(01)12345678901231"));
}

TEST(LxCode2DDecode, DataBarLimitedRowsAreZints)
{
    LxCode2D code;
    code.SetSymbolType(LxCode2D::gs1DataBar);
    code.SetDataBarKind(5);
    code.SetInputBytes("0115012345678907");
    const Code2DOutput out = EncodeCode2D(code);
    ASSERT_GT(out.width, 0) << code.ErrorMessage().toStdString();
    // Zint gets the number without the prefix 01, while the layer takes it with the prefix and
    // shows it in parentheses in the text.
    EXPECT_EQ(ReadCellList(out.bytes, 0), ZintRows({BARCODE_DBAR_LTD, DATA_MODE, 0, 0, 0, {}}, "15012345678907"));
    EXPECT_EQ(out.text, QStringLiteral("(01)15012345678907"));
}

}  // namespace
