// The customer barcode's bars, proved against zint's encoder of the same symbology, and the
// texts that become its data: postal codes and address numbers.
#include "barcode/CustomerBarcode.h"
#include "barcode/PostalText.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <memory>
#include <random>
#include <string>

namespace {

QString CustomerBars(const QString& data)
{
    _CUSTOMERBARCODE request;
    request.data = data;
    const int count = EncodeCustomerBarcode(&request);
    QString bars;
    for (int i = 0; i < count; ++i)
        bars += QChar(u'0' + CustomerBarAt(request, i));
    return bars;
}

// zint's bars in the same four kinds: its three rows hold the upper half, the timing part and
// the lower half of every bar. Empty when zint refuses the data.
QString ZintCustomerBars(const QString& data)
{
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    symbol->symbology = BARCODE_JAPANPOST;
    const QByteArray bytes = data.toLatin1();
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size())) >=
        ZINT_ERROR)
        return {};
    const auto set = [&](int row, int column) { return (symbol->encoded_data[row][column >> 3] >> (column & 7)) & 1; };
    QString bars;
    for (int column = 0; column < symbol->width; column += 2) {
        const bool upper = set(0, column);
        const bool lower = set(2, column);
        bars += QChar(upper && lower ? u'1' : upper ? u'2' : lower ? u'3' : u'4');
    }
    return bars;
}

// Data that zint also takes: a postal code and an address number of digits, hyphens and
// letters in at most 20 positions, no letter split at the end.
QString GeneratedData(std::mt19937& random)
{
    QString data;
    for (int i = 0; i < 7; ++i)
        data += QChar(u'0' + int(random() % 10));
    int positions = 7;
    const int length = int(random() % 14);
    static const QString alphabet = QStringLiteral("0123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    for (int i = 0; i < length && positions < 20; ++i) {
        QChar ch = alphabet[qsizetype(random() % alphabet.size())];
        if (ch.isLetter() && positions > 18)
            ch = u'-';
        data += ch;
        positions += ch.isLetter() ? 2 : 1;
    }
    return data;
}

}  // namespace

TEST(CustomerBarcode, BarsAgreeWithZint)
{
    std::mt19937 random(66);
    for (int i = 0; i < 300; ++i) {
        const QString data = GeneratedData(random);
        const QString expected = ZintCustomerBars(data);
        ASSERT_FALSE(expected.isEmpty()) << qPrintable(data);
        EXPECT_EQ(CustomerBars(data), expected) << qPrintable(data);
    }
    // Every letter group and both ends of each, and "1234567" alone (13 positions of CC4).
    for (const QString& data :
         {QStringLiteral("12345671-2A"), QStringLiteral("1234567K"), QStringLiteral("1234567Z"),
          QStringLiteral("1234567J-T-U"), QStringLiteral("1234567"), QStringLiteral("12345671-2a")})
        EXPECT_EQ(CustomerBars(data), ZintCustomerBars(data)) << qPrintable(data);
}

TEST(CustomerBarcode, DataBeyondTwentyPositionsIsCut)
{
    // zint refuses both; a letter in the last position keeps its control character only.
    struct Row {
        QString data;
        QString bars;
    };
    const Row rows[] = {
        {QStringLiteral("1234567890123456789A"),
         QStringLiteral("1311413231212314132121323141114411413231212314132121323141132423431")},
        {QStringLiteral("123456789012345678901234"),
         QStringLiteral("1311413231212314132121323141114411413231212314132121323141114414131")},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(ZintCustomerBars(row.data).isEmpty()) << qPrintable(row.data);
        EXPECT_EQ(CustomerBars(row.data), row.bars) << qPrintable(row.data);
    }
    _CUSTOMERBARCODE request;
    request.data = QStringLiteral("1234567");
    EXPECT_EQ(EncodeCustomerBarcode(&request), kCustomerBarCount);
    EXPECT_EQ(request.barCount, kCustomerBarCount);
    EXPECT_EQ(CustomerBars(request.data),
              QStringLiteral("1311413231212314132121343243243243243243243243243243243243243211131"));
}

TEST(CustomerBarcode, PostalCodeKindAndDirectData)
{
    struct Row {
        QString text;
        int kind;
        bool direct;
    };
    const Row rows[] = {
        {QStringLiteral("1234567"), 7, true},      {QStringLiteral("123-4567"), 7, true},
        {QStringLiteral("123"), 3, false},         {QStringLiteral("12345"), 3, false},
        {QStringLiteral("123-45"), 3, false},      {QStringLiteral("1234-567"), 0, false},
        {QStringLiteral("123456"), 0, false},      {QStringLiteral("１２３４５６７"), 0, false},
        {QStringLiteral("1234567-2-5A"), 0, true}, {QStringLiteral("123-4567 2-5A"), 0, false},
        {QStringLiteral("123-4567b"), 0, true},    {QStringLiteral("1234567東京都"), 0, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PostalCodeKind(row.text), row.kind) << qPrintable(row.text);
        EXPECT_EQ(IsPostalCodeData(row.text), row.direct) << qPrintable(row.text);
    }
}

TEST(CustomerBarcode, AddressNumbers)
{
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("１丁目２番３号"), QStringLiteral("1-2-3")},
        {QStringLiteral("三丁目５番地１２"), QStringLiteral("3-5-12")},
        {QStringLiteral("3-12-5F"), QStringLiteral("3-12-5")},
        {QStringLiteral("二十三番地"), QStringLiteral("23")},
        {QStringLiteral("百五号"), QStringLiteral("105")},
        {QStringLiteral("千二百三十四の五番"), QStringLiteral("1234-5")},
        {QStringLiteral("第十地割"), QStringLiteral("10")},
        // Kanji numerals that no marker follows stay words.
        {QStringLiteral("三条通１２"), QStringLiteral("12")},
        {QStringLiteral("１－２Ａ"), QStringLiteral("1-2A")},
        {QStringLiteral("Ａ棟１０１"), QStringLiteral("A101")},
        {QStringLiteral("１２３ビル４０５"), QStringLiteral("123-405")},
        {QStringLiteral("5-6 MAISON 101"), QStringLiteral("5-6-101")},
        {QStringLiteral("５・６＆７/８.９"), QStringLiteral("56789")},
        {QStringLiteral("10F"), QStringLiteral("10")},
        {QStringLiteral("b-5"), QStringLiteral("B5")},
        {QString(), QString()},
    };
    for (const auto& [address, number] : rows)
        EXPECT_EQ(NormalizeAddressNumber(address), number) << qPrintable(address);
}

TEST(CustomerBarcode, DataIsCutAtNinetyNineBytes)
{
    EXPECT_EQ(CutPostalData(QString(120, u'1')), QString(99, u'1'));
    // A double-byte character that would end at byte 100 goes too.
    EXPECT_EQ(CutPostalData(QString(60, u'あ')), QString(49, u'あ'));
    EXPECT_EQ(CutPostalData(u'1' + QString(60, u'あ')), u'1' + QString(49, u'あ'));
    // Half-width katakana are single bytes.
    EXPECT_EQ(CutPostalData(QString(120, u'ｱ')).size(), 99);
    EXPECT_EQ(CutPostalData(QStringLiteral("東京都")), QStringLiteral("東京都"));
}
