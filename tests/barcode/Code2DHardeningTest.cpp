// The two-dimensional code layer refuses what it cannot encode: no data, more data than a
// symbol holds, series out of range, random bytes. A refusal leaves no output behind, and no
// output is larger than the builder's buffer for it.
#include "Code2DTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// One symbology as the tests drive it: its options, and the data of n units.
struct Code2DSetup {
    const char* name;
    int type;
    std::function<void(LxCode2D&)> options;
    // The length must grow with n, because the capacity test searches for the largest n that still
    // encodes.
    std::function<QByteArray(int)> data;
    // The highest series count that is accepted; 1 means the symbology is tested as a single
    // symbol only.
    int largestSeries;
    // A series cuts the data at any unit; an element string cut at random no longer parses.
    bool cutsAnywhere = true;
};

QByteArray Digits(int n)
{
    // Steps of 7 run through all ten digits before repeating (3, 0, 7, 4, 1, 8, 5, 2, 9, 6), so no
    // digit follows itself.
    QByteArray digits;
    for (int i = 0; i < n; ++i)
        digits += char('0' + (i * 7 + 3) % 10);
    return digits;
}

// Element strings of n digits in fields of identifier 91, which takes up to 90 characters.
QByteArray Field91(int n)
{
    // Each further field costs four extra characters for "@191": n = 100 gives "91" with 90
    // digits, then "@191" with 10. With n = 90 the loop stops after one field, so no empty field
    // is added.
    QByteArray data;
    for (int done = 0; done < n; done += 90)
        data += (done ? "@191" : "91") + Digits(std::min(90, n - done));
    return data;
}

QByteArray Binary(int n)
{
    // Values stay between 0x80 and 0xFF, so no digits or letters occur that a symbology could pack
    // more tightly. As 37 is odd, all 128 values appear before one repeats: 0x80, 0xA5, 0xCA and
    // so on.
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes += char(0x80 + (i * 37) % 128);
    return bytes;
}

std::vector<Code2DSetup> Setups()
{
    const auto qr = [](int model, int level) {
        // The values are captured by copy because the returned function outlives the parameters it
        // was made from.
        return [model, level](LxCode2D& code) {
            code.SetQrModel(model);
            code.SetQrLevel(level);
        };
    };
    const auto pdf = [](int kind) { return [kind](LxCode2D& code) { code.SetPdf417Kind(kind); }; };
    const auto dm = [](int shape) { return [shape](LxCode2D& code) { code.SetDataMatrixShape(shape); }; };
    // The setting is one less than the mode in the names: 1 selects mode 2 and 3 selects mode 4.
    const auto maxi = [](int mode) { return [mode](LxCode2D& code) { code.SetMaxiCodeMode(mode); }; };
    // Two segments make one pair per row, which gives Expanded Stacked its tallest symbols and so
    // the hardest case for the buffer.
    const auto bar = [](int kind) {
        return [kind](LxCode2D& code) {
            code.SetDataBarKind(kind);
            code.SetSegmentsPerRow(2);
        };
    };
    const auto cc = [](int kind) { return [kind](LxCode2D& code) { code.SetCompositeKind(kind); }; };
    // The linear part is fixed and only the part after the line break grows, so the capacity found
    // is that of the two-dimensional part.
    const auto composite = [](int n) { return "0101234567890128\r\n" + Field91(n); };
    const auto gs128 = [](int n) { return "(01)01234567890128\r\n" + Field91(n); };
    // DataBar Limited allows only 0 or 1 as the first digit of its number, hence the fixed 1 after
    // the identifier 01.
    return {
        {"QR Code", LxCode2D::qrCode, qr(2, 0), Binary, 16},
        {"Micro QR", LxCode2D::qrCode, qr(3, 0), Binary, 1},
        {"GS1 QR", LxCode2D::qrCode, qr(4, 0), Field91, 1},
        {"Data Matrix square", LxCode2D::dataMatrix, dm(1), Binary, 16},
        {"Data Matrix rectangular", LxCode2D::dataMatrix, dm(2), Binary, 16},
        {"GS1 Data Matrix", LxCode2D::dataMatrix, dm(1), [](int n) { return "@1" + Field91(n); }, 16, false},
        {"PDF417", LxCode2D::pdf417, pdf(1), Binary, 99},
        {"truncated PDF417", LxCode2D::pdf417, pdf(2), Binary, 99},
        {"Micro PDF417", LxCode2D::pdf417, pdf(3), Binary, 99},
        {"MaxiCode mode 2", LxCode2D::maxiCode, maxi(1), [](int n) { return "123456789,840,1," + Digits(n); }, 8},
        {"MaxiCode mode 4", LxCode2D::maxiCode, maxi(3), Digits, 8},
        {"DataBar", LxCode2D::gs1DataBar, bar(1), [](int n) { return "01" + Digits(n); }, 1},
        {"DataBar Limited", LxCode2D::gs1DataBar, bar(5), [](int n) { return "011" + Digits(n); }, 1},
        {"DataBar Expanded", LxCode2D::gs1DataBar, bar(6), Field91, 1},
        {"DataBar Expanded Stacked", LxCode2D::gs1DataBar, bar(7), Field91, 1},
        {"Composite CC-A", LxCode2D::gs1Composite, cc(1), composite, 1},
        {"Composite CC-B", LxCode2D::gs1Composite, cc(2), composite, 1},
        {"Composite CC-C", LxCode2D::gs1Composite, cc(25), gs128, 1},
    };
}

LxCode2D Prepared(const Code2DSetup& setup)
{
    LxCode2D code;
    EXPECT_TRUE(code.SetSymbolType(setup.type));
    setup.options(code);
    return code;
}

// Encodes by itself, so callers only set what should be refused. Many of them reuse an object that
// has just succeeded, which makes output left from the earlier symbol show up as a failure.
void ExpectRefused(LxCode2D& code)
{
    const Code2DOutput out = EncodeCode2D(code);
    EXPECT_EQ(out.width, 0);
    EXPECT_EQ(out.height, 0);
    EXPECT_TRUE(out.bytes.isEmpty());
    EXPECT_FALSE(code.ErrorMessage().isEmpty());
    EXPECT_TRUE(out.text.isEmpty());
}

// The output has the shape its format gives it and fits the builder's buffer.
void ExpectWithinBuffer(int type, const Code2DOutput& out)
{
    // PDF417 and the matrix symbols are packed bits with rows filled to whole bytes, so the size
    // follows from width and height. DataBar and composites are cell lists without such a formula;
    // there the size limit is checked, and that the first list is complete.
    switch (type) {
    case LxCode2D::pdf417:
        EXPECT_LE(out.height, LxCode2D::maxPdf417Rows);
        EXPECT_LE(out.width, LxCode2D::maxPdf417Width);
        EXPECT_EQ(out.bytes.size(), qsizetype(out.height) * ((out.width + 7) / 8));
        break;
    case LxCode2D::gs1DataBar:
    case LxCode2D::gs1Composite: {
        EXPECT_LE(out.bytes.size(), LxCode2D::maxCellBytes);
        qsizetype end = 0;
        EXPECT_FALSE(ReadCellList(out.bytes, 0, &end).empty());
        break;
    }
    default:
        EXPECT_LE(out.height, LxCode2D::maxMatrixRows);
        EXPECT_LE(out.width, LxCode2D::maxMatrixWidth);
        EXPECT_EQ(out.bytes.size(), qsizetype(out.height) * ((out.width + 7) / 8));
        break;
    }
}

TEST(LxCode2DHardening, EmptyDataIsRefused)
{
    for (const Code2DSetup& setup : Setups()) {
        SCOPED_TRACE(setup.name);
        LxCode2D code = Prepared(setup);
        ExpectRefused(code);  // no input given at all
        code.SetInputBytes({});
        ExpectRefused(code);
    }
}

// The largest data each symbology holds encodes into its buffer; one unit more is refused.
TEST(LxCode2DHardening, CapacityPlusOneIsRefused)
{
    for (const Code2DSetup& setup : Setups()) {
        SCOPED_TRACE(setup.name);
        LxCode2D code = Prepared(setup);
        // From here on, data(refused) is to be refused and data(fits) to encode, apart from the
        // starting 0, which is never tried. With a capacity of 13 the doubling stops at fits 8,
        // refused 16; the halving then tries 12, 14 and 13 and ends at 13 and 14.
        int fits = 0;
        int refused = 1;
        for (;;) {  // grow until refused, then narrow down
            code.SetInputBytes(setup.data(refused));
            if (EncodeCode2D(code).width == 0)
                break;
            fits = refused;
            refused *= 2;
            // Ends the test if 16384 units still encode, since the next doubling passes the limit;
            // otherwise a missing refusal would loop on.
            ASSERT_LT(refused, 20000);
        }
        while (refused - fits > 1) {
            const int middle = (fits + refused) / 2;
            code.SetInputBytes(setup.data(middle));
            (EncodeCode2D(code).width > 0 ? fits : refused) = middle;
        }
        ASSERT_GT(fits, 0);
        // The last probe may have been a refused length, so the largest one is encoded again
        // before its output is measured.
        code.SetInputBytes(setup.data(fits));
        const Code2DOutput largest = EncodeCode2D(code);
        ASSERT_GT(largest.width, 0);
        ExpectWithinBuffer(setup.type, largest);
        code.SetInputBytes(setup.data(fits + 1));
        ExpectRefused(code);
    }
}

TEST(LxCode2DHardening, SeriesOutOfRangeIsRefused)
{
    for (const Code2DSetup& setup : Setups()) {
        SCOPED_TRACE(setup.name);
        LxCode2D code = Prepared(setup);
        // 120 units leave at least one for each symbol of the longest series, 99, so the data is
        // not too short for the count.
        code.SetInputBytes(setup.data(setup.largestSeries > 1 ? 120 : 12));
        code.SetSeriesCount(setup.largestSeries);
        code.SetSeriesIndex(setup.largestSeries);
        if (setup.cutsAnywhere) {
            EXPECT_GT(EncodeCode2D(code).width, 0) << code.ErrorMessage().toStdString();
        }
        // Series indexes start at 1. The setters are called one after the other on the same
        // object, so the count still stands at its largest value for both index checks.
        code.SetSeriesIndex(0);
        ExpectRefused(code);
        code.SetSeriesIndex(setup.largestSeries + 1);
        ExpectRefused(code);
        // The index goes back to 1, which is valid for any series, so the count alone is the
        // reason for the refusal.
        code.SetSeriesCount(setup.largestSeries + 1);
        code.SetSeriesIndex(1);
        ExpectRefused(code);
        code.SetSeriesCount(0);
        ExpectRefused(code);
    }
}

TEST(LxCode2DHardening, SeriesNeedsABytePerSymbol)
{
    LxCode2D code;
    code.SetSymbolType(LxCode2D::dataMatrix);
    code.SetInputBytes("abc");
    // Three bytes cannot give each of four symbols a byte; count and index are both in range.
    code.SetSeriesCount(4);
    code.SetSeriesIndex(1);
    ExpectRefused(code);
}

TEST(LxCode2DHardening, UnknownTypesAndQrModel1AreRefused)
{
    LxCode2D code;
    for (const int type : {-1, 1, 14, 20}) {
        EXPECT_FALSE(code.SetSymbolType(type));
        code.SetInputBytes("data");
        ExpectRefused(code);
    }
    // The input "data" from the loop is still set, so this refusal is due to the model and not to
    // empty input, as the message confirms.
    code.SetSymbolType(LxCode2D::qrCode);
    code.SetQrModel(1);
    ExpectRefused(code);
    EXPECT_EQ(code.ErrorMessage(), QStringLiteral("QR Code model 1 cannot be encoded"));
}

TEST(LxCode2DHardening, MalformedMaxiCodePrimaryMessageIsRefused)
{
    // In turn: a missing field, a letter in the country, a four-digit service class, a ten-digit
    // postcode, an empty postcode and an empty country.
    for (const QByteArray data : {"152382802,840,parcel", "152382802,8A0,1,parcel", "152382802,840,1001,parcel",
                                  "1523828021,840,1,parcel", ",840,1,parcel", "152382802,,1,parcel"}) {
        SCOPED_TRACE(data.toStdString());
        LxCode2D code;
        code.SetSymbolType(LxCode2D::maxiCode);
        code.SetMaxiCodeMode(1);
        code.SetInputBytes(data);
        ExpectRefused(code);
    }
}

TEST(LxCode2DHardening, ZintsMessageIsKept)
{
    LxCode2D code;
    code.SetSymbolType(LxCode2D::qrCode);
    code.SetQrModel(3);
    // The smallest Micro QR symbol, M1, holds digits only, so letters get as far as zint and are
    // turned down there.
    code.SetQrVersion(1);
    code.SetInputBytes("not numeric");
    ExpectRefused(code);
    EXPECT_TRUE(code.ErrorMessage().startsWith(QStringLiteral("zint "))) << code.ErrorMessage().toStdString();
}

TEST(LxCode2DHardening, RandomBytesNeverOverrun)
{
    // The seed is fixed and the standard defines the output of mt19937, so a failing run can be
    // repeated with the same bytes.
    std::mt19937 random(20261213);
    for (const Code2DSetup& setup : Setups()) {
        SCOPED_TRACE(setup.name);
        LxCode2D code = Prepared(setup);
        for (int run = 0; run < 40; ++run) {
            QByteArray bytes(qsizetype(random() % 300), '\0');
            for (char& byte : bytes)
                byte = char(random() % 256);
            // Every fourth run puts a line break in the middle, so that composite data also gets
            // past the split into its two parts.
            if (run % 4 == 0 && bytes.size() > 10)
                bytes.replace(bytes.size() / 2, 2, "\r\n");
            code.SetInputBytes(bytes);
            // The index may exceed the count, such as 3 of 1; both outcomes are accepted as long
            // as a refusal is empty and an output fits.
            code.SetSeriesCount(1 + int(random() % 3));
            code.SetSeriesIndex(1 + int(random() % 3));
            const Code2DOutput out = EncodeCode2D(code);
            if (out.width == 0)
                EXPECT_TRUE(out.bytes.isEmpty());
            else
                ExpectWithinBuffer(setup.type, out);
        }
    }
}

}  // namespace
