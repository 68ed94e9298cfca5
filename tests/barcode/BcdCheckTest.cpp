// Data checks of the settings records and the extents the fitting code compares.
#include "barcode/BcdAztecData.h"
#include "barcode/BcdDataMatrixData.h"
#include "barcode/BcdGs1CompositeData.h"
#include "barcode/BcdPdf417Data.h"
#include "barcode/BcdQrCodeData.h"
#include "barcode/BcdRssData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ByteCheck = std::function<BOOL(const QByteArray&, QByteArray&, BOOL)>;

// `n` characters, with `markers` of them starting a "[>" marker.
QByteArray LimitData(qsizetype n, int markers)
{
    QByteArray data;
    for (int i = 0; i < markers; ++i)
        data += "[>";
    // The count includes the markers, so the filler is whatever is left: LimitData(10, 1) gives
    // "[>" and eight 'A's. `n` must be at least twice `markers`; below that no filler is added and
    // the result is longer than `n`.
    data += QByteArray(n - data.size(), 'A');
    return data;
}

}  // namespace

TEST(BcdSettingsChecks, LengthLimits)
{
    struct Row {
        const char* name;
        ByteCheck check;
        int limit;
    };
    // Each limit is the largest size that still passes, so the loop tries every check at the limit
    // and one byte above it.
    const Row rows[] = {
        {"Aztec", CheckAztecData, 99632},
        {"PDF417", CheckPdf417Data, 5000},
        {"Data Matrix", CheckDataMatrixData, 49856},
    };
    for (const Row& r : rows) {
        QByteArray out;
        EXPECT_TRUE(r.check(LimitData(r.limit, 0), out, TRUE)) << r.name;
        EXPECT_EQ(out, LimitData(r.limit, 0)) << r.name;
        EXPECT_FALSE(r.check(LimitData(r.limit + 1, 0), out, TRUE)) << r.name;
        // One marker takes four bytes out of the count, its own two and the two after it. With
        // PDF417's limit of 5000, 5004 bytes holding one marker count as 5000 and pass, while 5005
        // count as 5001 and fail.
        EXPECT_TRUE(r.check(LimitData(r.limit + 4, 1), out, TRUE)) << r.name;
        EXPECT_FALSE(r.check(LimitData(r.limit + 5, 1), out, TRUE)) << r.name;
        EXPECT_FALSE(r.check(QByteArray(), out, TRUE)) << r.name;
        // A marker alone counts as nothing.
        EXPECT_FALSE(r.check("[>..", out, TRUE)) << r.name;
        // Five bytes less the marker's four leave a count of one, just enough not to be taken as
        // empty.
        EXPECT_TRUE(r.check("[>A<]", out, TRUE)) << r.name;
        // Without checking everything passes unchanged.
        EXPECT_TRUE(r.check(LimitData(r.limit + 1, 0), out, FALSE)) << r.name;
        EXPECT_EQ(out.size(), r.limit + 1) << r.name;
        EXPECT_TRUE(r.check(QByteArray(), out, FALSE)) << r.name;
    }

    // QR Code counts UTF-16 units: a character outside the basic plane counts twice.
    const QString pair = QStringLiteral("\U0001F600");
    QString out;
    // 56712 pairs of two units each make exactly 113424, so the single 'A' added in the next check
    // is one unit too many.
    EXPECT_TRUE(CheckQrCodeData(pair.repeated(113424 / 2), out, TRUE));
    EXPECT_EQ(out.size(), 113424);
    EXPECT_FALSE(CheckQrCodeData(pair.repeated(113424 / 2) + u'A', out, TRUE));
    // The string is 113428 units long, the limit plus the four that a marker takes out of the
    // count.
    EXPECT_TRUE(CheckQrCodeData(QStringLiteral("[>") + QString(113424 + 2, u'A'), out, TRUE));
    EXPECT_FALSE(CheckQrCodeData(QString(), out, TRUE));
    EXPECT_TRUE(CheckQrCodeData(QString(113425, u'A'), out, FALSE));
}

TEST(BcdSettingsChecks, DataBarData)
{
    struct Row {
        QByteArray data;
        int kind;
        BOOL auto01;
        BOOL result;
        // The output is compared for refused rows too. A character the kind does not take is
        // dropped, so "12A45" gives "1245", whereas "0212345678901" is refused with its digits
        // left whole.
        QByteArray output;
    };
    // Literals are broken after a \x escape because the escape would otherwise take the following
    // hex digits as part of itself.
    const std::vector<Row> rows = {
        {"0212345678901", 0, FALSE, FALSE, "0212345678901"},
        {"0112345678901", 0, FALSE, TRUE, "0112345678901"},
        {"2112345678901", 4, TRUE, TRUE, "2112345678901"},
        {"12A45", 1, TRUE, FALSE, "1245"},
        {"\xd5"
         "123\xd6",
         2, TRUE, TRUE,
         "\xd5"
         "123\xd6"},
        {"12\xd1"
         "3",
         3, TRUE, FALSE, "123"},
        {"(01)12345678901231", 5, TRUE, TRUE, "(01)12345678901231"},
        {"AB\xd1"
         "_x ?:",
         6, TRUE, TRUE,
         "AB\xd1"
         "_x ?:"},
        {"1#2", 5, TRUE, FALSE, "12"},
        {"@", 6, TRUE, FALSE, ""},
    };
    for (const Row& r : rows) {
        QByteArray out;
        EXPECT_EQ(CheckRssData(r.data, out, r.kind, r.auto01), r.result) << r.data.toStdString();
        // Hex keeps function bytes such as 0xd1 readable in a failure message.
        EXPECT_EQ(out.toHex().toStdString(), r.output.toHex().toStdString()) << r.data.toStdString();
    }
}

TEST(BcdSettingsChecks, CompositeSplitAndCheck)
{
    struct SplitRow {
        QByteArray data;
        BOOL result;
        QByteArray linear;
        QByteArray composite;
    };
    // The split is at the first CR, and the character after it is skipped whatever it is:
    // "12\rXABC\r\nD" loses the 'X' and keeps its later line break in the second part. Both parts
    // must be non-empty for success, but they are filled in on failure as well.
    const std::vector<SplitRow> splits = {
        {"0112345678901\r\nABC", TRUE, "0112345678901", "ABC"},
        {"12\rXABC\r\nD", TRUE, "12", "ABC\r\nD"},
        {"0112345678901", FALSE, "", ""},
        {"\r\nABC", FALSE, "", "ABC"},
        {"123\r\n", FALSE, "123", ""},
        {"123\r", FALSE, "123", ""},
    };
    for (const SplitRow& s : splits) {
        QByteArray linear, composite;
        EXPECT_EQ(SplitCompositeData(s.data, linear, composite), s.result) << s.data.toStdString();
        // For data without a CR only the result is checked, not what the two outputs hold.
        if (s.data.contains('\r')) {
            EXPECT_EQ(linear, s.linear) << s.data.toStdString();
            EXPECT_EQ(composite, s.composite) << s.data.toStdString();
        }
    }

    std::vector<int> protocols;
    // The "P" in front shows in the output whether the linear part came through this function, and
    // `protocols` records the order of the calls.
    const BcdPrepareLinearFn stub = [&](int protocol, const QByteArray& data, QByteArray& prepared) {
        protocols.push_back(protocol);
        prepared = "P" + data;
        return data != "reject" ? TRUE : FALSE;
    };
    const CBcdGs1CompositeData gs1;
    QByteArray out;
    // DataBar kinds: "[FNC1]" is checked as the function byte and kept as the token.
    EXPECT_TRUE(gs1.CheckData("12345678901\r\nAB", out, TRUE, 0, TRUE, stub));
    EXPECT_EQ(out, "12345678901\r\nAB");
    EXPECT_TRUE(gs1.CheckData("0112345678901231[FNC1]10AB\r\n21X", out, TRUE, 10, TRUE, stub));
    EXPECT_EQ(out, "0112345678901231[FNC1]10AB\r\n21X");
    // Omnidirectional DataBar takes digits only, so the function byte is refused there.
    EXPECT_FALSE(gs1.CheckData("0112345678901[FNC1]\r\nAB", out, TRUE, 0, TRUE, stub));
    // The same data passed above with the fifth argument TRUE; its linear part does not begin with
    // "01".
    EXPECT_FALSE(gs1.CheckData("12345678901\r\nAB", out, TRUE, 0, FALSE, stub));
    EXPECT_TRUE(protocols.empty());

    // Linear kinds go through the object's preparation with their linear protocol.
    EXPECT_TRUE(gs1.CheckData("01234567890\r\nAB", out, TRUE, 18, TRUE, stub));
    EXPECT_EQ(out, "P01234567890\r\nAB");
    EXPECT_EQ(protocols, std::vector<int>{2});
    // Protocols for kinds 14 to 24 in order: kinds 14 to 21 share one per pair, and 22, 23 and 24
    // all use 8.
    const int expected[] = {4, 4, 5, 5, 2, 2, 3, 3, 8, 8, 8};
    protocols.clear();
    for (int kind = 14; kind <= 24; ++kind)
        EXPECT_TRUE(gs1.CheckData("1\r\n2", out, TRUE, kind, TRUE, stub)) << kind;
    EXPECT_EQ(protocols, std::vector<int>(std::begin(expected), std::end(expected)));
    EXPECT_FALSE(gs1.CheckData("reject\r\nAB", out, TRUE, 22, TRUE, stub));
    // The refused call above was recorded too, so the list is emptied before testing that kinds
    // outside the range fail without reaching the stub.
    protocols.clear();
    EXPECT_FALSE(gs1.CheckData("1\r\n2", out, TRUE, 25, TRUE, stub));
    EXPECT_FALSE(gs1.CheckData("1\r\n2", out, TRUE, -1, TRUE, stub));
    EXPECT_TRUE(protocols.empty());

    // The two-dimensional part takes the PDF417 limit when checking is on.
    const QByteArray big = "1\r\n" + QByteArray(5001, 'A');
    EXPECT_FALSE(gs1.CheckData(big, out, TRUE, 18, TRUE, stub));
    EXPECT_TRUE(gs1.CheckData(big, out, FALSE, 18, TRUE, stub));
    // An empty second part is refused even with checking off.
    EXPECT_FALSE(gs1.CheckData("1\r\n", out, FALSE, 18, TRUE, stub));
}

TEST(BcdSettingsChecks, SymbolExtents)
{
    struct Row {
        int margin;
        int n;
        int index;
        double module;
        int extent;
    };
    // The extent is a border plus `n` steps, each truncated to whole units first. The border is 92
    // modules with a margin and 2 without; the steps for index 0 to 3 are 1.5, 2, 3 and 4 modules.
    // At module 3.3 and index 2, 6.6 becomes 6 and 9.9 becomes 9, giving 6 + 7 * 9 = 69.
    const Row rows[] = {
        {1, 10, 0, 4.0, 368 + 10 * 6}, {0, 10, 3, 4.0, 8 + 10 * 16}, {1, 5, 1, 2.5, 230 + 5 * 5},
        {0, 7, 2, 3.3, 6 + 7 * 9},     {0, 10, 7, 4.0, 8 + 10 * 8},  // an index outside 0-3 counts as 1
    };
    for (const Row& r : rows) {
        CBcdRssData rss;
        rss.Margin = r.margin;
        EXPECT_EQ(rss.GetSymbolExtent(r.n, r.index, r.module), r.extent) << r.n << "/" << r.index << "/" << r.module;
    }

    CBcdGs1CompositeData gs1;
    gs1.work[0] = 50;
    gs1.work[1] = 3;
    EXPECT_EQ(gs1.GetSymbolExtent(40, 1, 4.0), 368 + 50 * 8);  // the two-dimensional part is wider
    gs1.work[0] = 10;
    gs1.work[1] = 0;
    gs1.work[2] = 2;
    gs1.Margin = 0;
    EXPECT_EQ(gs1.GetSymbolExtent(40, 0, 4.0), 8 + 40 * 6);
    // The 12 is work[0] + work[2], 10 + 2, which exceeds the 1 passed in.
    EXPECT_EQ(gs1.GetSymbolExtent(1, 3, 4.0), 8 + 12 * 16);
    // A product too large for an int is held at INT_MAX instead of wrapping round.
    EXPECT_EQ(gs1.GetSymbolExtent(INT_MAX, 3, 4.0), INT_MAX);

    // These are the steps of the extents above at module 4; an index outside 0 to 3 again gives 8,
    // the step of index 1.
    const int steps[][2] = {{0, 6}, {1, 8}, {2, 12}, {3, 16}, {-1, 8}, {4, 8}};
    for (const auto& s : steps)
        EXPECT_EQ(CompositeRowStep(s[0]), s[1]) << s[0];
}
