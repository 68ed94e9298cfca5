#include "platform/LxCodePage.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxCsvReader.h"
#include "platform/db/LxSourceTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

QStringList CsvRow(std::initializer_list<const char*> fields)
{
    QStringList row;
    for (const char* f : fields)
        row << (f ? QString::fromUtf8(f) : QString());
    return row;
}

// The rows of ParseBytes as text, null fields null.
std::vector<QStringList> ByteRowsText(const QByteArray& bytes, const LxCsvReader::ByteRows& rows)
{
    std::vector<QStringList> out;
    size_t start = 0;
    for (const size_t end : rows.rowEnds) {
        QStringList row;
        for (size_t f = start; f < end; ++f) {
            const LxCsvReader::ByteField& field = rows.fields[f];
            row << (field.length < 0 ? QString() : QString::fromUtf8(bytes.constData() + field.at, field.length));
        }
        out.push_back(row);
        start = end;
    }
    return out;
}

} // namespace

TEST(LxCsvReaderTest, QuotesLineBreaksAndRowLengths)
{
    struct Case {
        const char* text;
        std::vector<QStringList> rows;
    };
    const Case cases[] = {
        // A doubled quotation mark inside quotes is one mark.
        {"a,\"say \"\"hi\"\"\",c\n", {CsvRow({"a", "say \"hi\"", "c"})}},
        // Line breaks inside quotes stay; CR LF, LF and CR all end rows; blank lines go.
        {"\"1\r\n2\",x\r\n\r\ny,z\rq\n\n", {CsvRow({"1\r\n2", "x"}), CsvRow({"y", "z"}), CsvRow({"q"})}},
        // An empty field is null, "" is empty text; a short row stays short.
        {"a,,\"\"\nb", {CsvRow({"a", nullptr, ""}), CsvRow({"b"})}},
        // A quotation mark inside an unquoted field is text.
        {"5'2\",x", {CsvRow({"5'2\"", "x"})}},
        // Text after a closing quotation mark is kept.
        {"\"a\"b,\"\"c\n", {CsvRow({"ab", "c"})}},
        {"", {}},
        // Multi-byte characters around doubled quotation marks and after a closing one.
        {"\"\xC3\xA4\"\"\xF0\x9F\x98\x80\"x\xE2\x82\xAC,\xE2\x82\xAC\n",
         {CsvRow({"\xC3\xA4\"\xF0\x9F\x98\x80x\xE2\x82\xAC", "\xE2\x82\xAC"})}},
    };
    // Split on the UTF-8 bytes, the fields are those of the text.
    for (const Case& c : cases) {
        QByteArray bytes(c.text);
        LxCsvReader reader;
        LxCsvReader::ByteRows rows;
        ASSERT_TRUE(reader.ParseBytes(bytes, rows)) << c.text;
        const std::vector<QStringList> got = ByteRowsText(bytes, rows);
        EXPECT_EQ(got, c.rows) << c.text;
        for (size_t i = 0; i < got.size() && i < c.rows.size(); ++i) {
            for (qsizetype k = 0; k < got[i].size() && k < c.rows[i].size(); ++k)
                EXPECT_EQ(got[i][k].isNull(), c.rows[i][k].isNull()) << c.text << " field " << k;
        }
    }
    // Fields that refer to the text read as copied ones do.
    for (const bool shares : {false, true}) {
        for (const Case& c : cases) {
            const QString text = QString::fromUtf8(c.text);
            LxCsvReader reader(QLatin1Char(','), shares);
            ASSERT_TRUE(reader.Parse(text)) << c.text;
            ASSERT_EQ(reader.Rows().size(), c.rows.size()) << c.text;
            for (size_t i = 0; i < c.rows.size(); ++i) {
                EXPECT_EQ(reader.Rows()[i], c.rows[i]) << c.text << " shares " << shares;
                for (qsizetype k = 0; k < c.rows[i].size(); ++k)
                    EXPECT_EQ(reader.Rows()[i][k].isNull(), c.rows[i][k].isNull()) << c.text << " field " << k;
            }
        }
    }
    // A plain field refers to the text; one with a doubled quotation mark is a copy.
    const QString text = QStringLiteral("plain,\"say \"\"hi\"\"\"");
    LxCsvReader reader(QLatin1Char(','), true);
    ASSERT_TRUE(reader.Parse(text));
    EXPECT_EQ(reader.Rows()[0][0].constData(), text.constData());
    EXPECT_EQ(reader.Rows()[0][1], QStringLiteral("say \"hi\""));
}

TEST(LxCsvReaderTest, UnclosedQuoteNamesTheLineWhereItBegan)
{
    LxCsvReader reader;
    EXPECT_FALSE(reader.Parse(u"a,b\n\"c\nd\",e\nf,\"g\nh\ni\n"));
    EXPECT_EQ(reader.OpenQuoteLine(), 4);
    EXPECT_TRUE(reader.Rows().empty());
}

TEST(LxCsvReaderTest, UnclosedQuoteInBytes)
{
    QByteArray bytes("a,b\n\"c\nd\",e\nf,\"g\nh\ni\n");
    LxCsvReader reader;
    LxCsvReader::ByteRows rows;
    EXPECT_FALSE(reader.ParseBytes(bytes, rows));
    EXPECT_EQ(reader.OpenQuoteLine(), 4);
    EXPECT_TRUE(rows.rowEnds.empty());
}

TEST(LxCsvReaderTest, OtherDelimiter)
{
    LxCsvReader reader(QLatin1Char('\t'));
    ASSERT_TRUE(reader.Parse(u"a,b\t\"c\td\"\n"));
    EXPECT_EQ(reader.Rows()[0], CsvRow({"a,b", "c\td"}));
    // In bytes too; one outside ASCII splits nothing there.
    QByteArray bytes("a,b\t\"c\td\"\n");
    LxCsvReader::ByteRows rows;
    ASSERT_TRUE(reader.ParseBytes(bytes, rows));
    EXPECT_EQ(ByteRowsText(bytes, rows), std::vector<QStringList>{CsvRow({"a,b", "c\td"})});
    QByteArray accented(
        "a\xC3\xA9\xC3\xA9"
        "b\n");
    ASSERT_TRUE(LxCsvReader(QChar(0xE9)).ParseBytes(accented, rows));
    EXPECT_EQ(ByteRowsText(accented, rows), std::vector<QStringList>{CsvRow({"a\xC3\xA9\xC3\xA9"
                                                                             "b"})});
}

TEST(LxCsvReaderTest, RowsKeepOneFieldPastTheWidest)
{
    const QByteArray line = QByteArray(LxCsvReader::kMaxFields + 10, ',') + "\nx,y\n";
    LxCsvReader reader;
    ASSERT_TRUE(reader.Parse(QString::fromLatin1(line)));
    QByteArray bytes = line;
    LxCsvReader::ByteRows rows;
    ASSERT_TRUE(reader.ParseBytes(bytes, rows));
    const std::vector<QStringList> got = ByteRowsText(bytes, rows);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].size(), LxCsvReader::kMaxFields + 1);
    EXPECT_EQ(got[0].size(), reader.Rows()[0].size());
    EXPECT_EQ(got[1], CsvRow({"x", "y"}));
}

TEST(LxCsvReaderTest, DecodesByByteOrderMarkThenUtf8ThenAnsi)
{
    const QString text = QStringLiteral("Name,Ort\nM\u00fcller,K\u00f6ln\n");
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    for (QChar c : text) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    LxCodePage::SetAnsi(1252);
    EXPECT_EQ(LxCsvReader::Decode(le), text);
    EXPECT_EQ(LxCsvReader::Decode(be), text);
    EXPECT_EQ(LxCsvReader::Decode(QByteArray("\xEF\xBB\xBF") + text.toUtf8()), text);
    EXPECT_EQ(LxCsvReader::Decode(text.toUtf8()), text);
    EXPECT_EQ(LxCsvReader::Decode(text.toLatin1()), text);
    EXPECT_EQ(LxCsvReader::Decode(QByteArray("\x80")), QStringLiteral("\u20ac"));
}

// Without a byte order mark, UTF-16 is told by its zero bytes, mostly on one side of each pair
// and never on both, and by its start, which reads as text; the text of other encodings has
// no zero bytes.
TEST(LxCsvReaderTest, Utf16WithoutAMarkIsToldByItsZeroBytes)
{
    const auto utf16 = [](const QString& text, bool big) {
        QByteArray bytes;
        for (QChar c : text) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            bytes.append(big ? high : low).append(big ? low : high);
        }
        return bytes;
    };
    const QString latin = QStringLiteral("Name,Ort\r\nM\u00fcller,K\u00f6ln\r\n");
    // Japanese names: the separators and line ends give the zeros; U+3000 and U+4E00 put one
    // on the other side of their pairs.
    const QString japanese = QStringLiteral(
        "\u5c71\u7530\u3000\u592a\u90ce,\u3084\u307e\u3060\n\u9234\u6728\u3000\u4e00\u90ce,\u3059\u305a\u304d\n"
        "\u4f50\u85e4\u3000\u82b1\u5b50,\u3055\u3068\u3046\n");
    QByteArray strayZero = latin.toUtf8();
    strayZero[4] = '\0';
    // A pair of surrogates is whole in the file though the sniffed start ends between them.
    const QString cutPair = QString(LxCsvReader::kUtf16SniffBytes / 2 - 3, u'a') + QStringLiteral("\r\n\U0001F600\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<QStringConverter::Encoding> encoding;
        QString text;
    } cases[] = {
        {"big-endian", utf16(latin, true), QStringConverter::Utf16BE, latin},
        {"little-endian", utf16(latin, false), QStringConverter::Utf16LE, latin},
        {"Japanese, big-endian", utf16(japanese, true), QStringConverter::Utf16BE, japanese},
        {"Japanese, little-endian", utf16(japanese, false), QStringConverter::Utf16LE, japanese},
        {"a byte order mark", "\xFE\xFF" + utf16(latin, false), QStringConverter::Utf16BE, {}},
        {"UTF-8", latin.toUtf8(), std::nullopt, latin},
        {"one zero byte in UTF-8", strayZero, std::nullopt, QString::fromUtf8(strayZero)},
        {"zeros on both sides", QByteArray("\0\x01\x01\0\0\x02\x02\0", 8), std::nullopt, {}},
        {"UTF-32", QByteArray("a\0\0\0b\0\0\0", 8), std::nullopt, {}},
        {"one byte", QByteArray("\0", 1), std::nullopt, {}},
        // The start must read as text.
        {"a surrogate pair", utf16(QStringLiteral("Name\r\n\U0001F600\r\n"), false), QStringConverter::Utf16LE, {}},
        {"a pair cut by the start's end", utf16(cutPair, true), QStringConverter::Utf16BE, cutPair},
        {"a lone low surrogate",
         utf16(QStringLiteral("Name\r\n") + QChar(0xDC00) + QStringLiteral("x\r\n"), false),
         std::nullopt,
         {}},
        {"a lone high surrogate",
         utf16(QStringLiteral("Name\r\n") + QChar(0xD800) + QStringLiteral("x\r\n"), true),
         std::nullopt,
         {}},
        {"a control character", utf16(QStringLiteral("Name\r\nA\u0001B\r\n"), false), std::nullopt, {}},
        {"a NUL",
         utf16(QStringLiteral("Name,Ort\r\nA") + QChar(0) + QStringLiteral("B,C\r\nD,E\r\n"), false),
         std::nullopt,
         {}},
        {"an unassigned code point", utf16(QStringLiteral("Name\r\n\u0378\r\n"), false), std::nullopt, {}},
        {"no line end", utf16(QStringLiteral("Name,Ort,Stadt"), false), std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LxCsvReader::Utf16Form> form = LxCsvReader::Utf16(c.bytes);
        ASSERT_EQ(form.has_value(), c.encoding.has_value());
        if (form) {
            EXPECT_EQ(form->encoding, *c.encoding);
        }
        if (!c.text.isNull()) {
            EXPECT_EQ(LxCsvReader::Decode(c.bytes), c.text);
        }
    }
}

// Each row knows the line it begins on, in text and in bytes: blank lines and the line breaks
// of quoted values count.
TEST(LxCsvReaderTest, RowsKnowTheLineTheyBeginOn)
{
    const QByteArray text = "a,b\n\n\"c\r\nd\",e\r\nf\rg\n\n";
    LxCsvReader reader;
    ASSERT_TRUE(reader.Parse(QString::fromLatin1(text)));
    EXPECT_EQ(reader.RowLines(), (std::vector<int>{1, 3, 5, 6}));
    QByteArray bytes = text;
    LxCsvReader::ByteRows rows;
    ASSERT_TRUE(reader.ParseBytes(bytes, rows));
    EXPECT_EQ(std::vector<int>(rows.rowLines.begin(), rows.rowLines.end()), (std::vector<int>{1, 3, 5, 6}));
}

TEST(LxCsvReaderTest, SanitizeColumnName)
{
    EXPECT_EQ(LxCsvReader::SanitizeColumnName(QStringLiteral("  a!b.c`d[e]\tf ")), QStringLiteral("a_b_c_d(e)_f "));
}

TEST(LxSourceTableTest, GuessType)
{
    struct Case {
        std::vector<const char*> values;
        int type;
    };
    const std::string longText(256, 'x');
    const Case cases[] = {
        {{"12", "-3", nullptr}, adInteger},
        // Leading zeros would be lost: text.
        {{"12", "01234"}, adVarWChar},
        {{"1.5", "2"}, adDouble},
        {{"1.50"}, adVarWChar},
        {{"3000000000"}, adDouble},
        {{"2024-05-01", "1999-12-31"}, adDate},
        {{"2024-05-01", "7"}, adVarWChar},
        {{"abc", "12"}, adVarWChar},
        {{longText.c_str()}, adLongVarWChar},
        {{nullptr}, adVarWChar},
    };
    for (const Case& c : cases) {
        std::vector<QString> storage;
        for (const char* v : c.values)
            storage.push_back(v ? QString::fromUtf8(v) : QString());
        std::vector<const QString*> values;
        for (const QString& s : storage)
            values.push_back(&s);
        EXPECT_EQ(LxSourceTable::GuessType(values), c.type) << (c.values[0] ? c.values[0] : "null");
    }
}
