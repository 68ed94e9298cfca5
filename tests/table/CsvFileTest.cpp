// The table paste's CSV reader: records and fields from the "Csv" clipboard format.
#include "table/CsvFile.h"

#include "platform/framework/LxClipboardFormats.h"
#include "common/QStringPrinter.h"
#include "text/AnsiCodePageScope.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString CsvMimeType()
{
    // The reader looks for its data under this type alone: the last-but-one test offers "text/csv"
    // and gets nothing read.
    return LxClipboardFormats::MimeType(LxClipboardFormats::Register(QStringLiteral("Csv")));
}

// Offers the bytes in this one format, unchanged, so NULs and code page bytes reach the reader.
// The caller owns the object.
std::unique_ptr<QMimeData> CsvData(const QByteArray& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(CsvMimeType(), text);
    return data;
}

}  // namespace

TEST(CsvFile, ReadsRecordsIntoFieldsAndCounts)
{
    struct Case {
        const char* name;
        QByteArray text;
        // The fields of all records in one flat list, with no mark where a record ends.
        QStringList fields;
        // The width of the first record that gave a field, not the widest: 3 for records of three,
        // two and four fields.
        int columns;
        // Counts empty lines and records that gave no field, so it can't be worked out from the
        // number of fields.
        int records;
    };
    const QByteArray longField(5000, 'x');
    // Quotes decide where a record ends. In "ab LF cd",e LF f,g LF the first line feed is inside
    // quotes, so three line feeds make two records, and of the quoted field only "ab" is kept. A
    // quote never closed runs to the end of the text and its field is dropped, which is why a,"b
    // followed by two more lines gives one field and one record. The cases with a NUL pass their
    // length, as QByteArray would otherwise stop at it.
    const Case cases[] = {
        {"CR LF is cut from the last field", "a,b,c\r\n", {"a", "b", "c"}, 3, 1},
        {"LF only, no final line end", "a,b\nc,d", {"a", "b", "c", "d"}, 2, 2},
        {"CR LF records", "a,b\r\nc,d\r\n", {"a", "b", "c", "d"}, 2, 2},
        {"quoted comma and doubled quotes", "\"x,\"\"y\"\"\",z\n", {"x,\"y\"", "z"}, 2, 1},
        {"empty quoted field", "\"\",a\n", {"", "a"}, 2, 1},
        {"quoted field over a line break keeps its first line", "\"ab\ncd\",e\nf,g\n", {"ab", "e", "f", "g"}, 2, 2},
        {"quoted field over CR LF", "\"ab\r\ncd\",e\r\n", {"ab", "e"}, 2, 1},
        {"empty line is one empty field", "a,b\n\nc,d\n", {"a", "b", "", "c", "d"}, 2, 3},
        {"empty first record sets one column", "\na,b\n", {"", "a", "b"}, 1, 2},
        {"shorter and longer records are kept as they are", "a,b,c\nd,e\nf,g,h,i\n",
         {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, 3, 3},
        {"trailing separators give empty fields", "a,b,\n,,\n", {"a", "b", "", "", "", ""}, 3, 2},
        {"text after a closing quote is dropped", "\"a\"b,c\n", {"a", "c"}, 2, 1},
        {"text before an opening quote is dropped", "xy\"z\",w\n", {"z", "w"}, 2, 1},
        {"text after the last closing quote is dropped", "a,\"b\"c\n", {"a", "b"}, 2, 1},
        {"unterminated quote at the end drops the rest", "a,b\nc,\"d,e\n", {"a", "b", "c"}, 2, 2},
        {"unterminated quote swallows later lines", "a,\"b\nc,d\ne\n", {"a"}, 1, 1},
        {"first record without a field leaves the width to the next", "\"abc", {}, 0, 1},
        {"the text ends at its NUL", QByteArray("a,b\n\0c,d\n", 9), {"a", "b"}, 2, 1},
        {"NUL inside a line", QByteArray("a,b\0c\n", 6), {"a", "b"}, 2, 1},
        {"a line beyond 4095 bytes is read whole", longField + ",y\nz\n", {QString::fromLatin1(longField), "y", "z"}, 2, 2},
        {"only the NUL", QByteArray(1, '\0'), {}, 0, 0},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message. A failed ASSERT_TRUE below leaves the whole test,
        // so the later cases are then not run.
        SCOPED_TRACE(c.name);
        const auto data = CsvData(c.text);
        CCsvFile csv;
        ASSERT_TRUE(csv.ReadClipboard(data.get()));
        EXPECT_EQ(csv.GetFields(), c.fields);
        EXPECT_EQ(csv.GetColumnCount(), c.columns);
        EXPECT_EQ(csv.GetRecordCount(), c.records);
    }
}

TEST(CsvFile, CellTakesFieldByTheFirstRecordsWidth)
{
    const auto data = CsvData("a,b,c\nd,e\nf,g,h\n");
    CCsvFile csv;
    ASSERT_TRUE(csv.ReadClipboard(data.get()));
    // (row - 1) x 3 + (column - 1): the short second record shifts the third by one cell.
    EXPECT_EQ(*csv.GetCellField(3, 1), "c");
    EXPECT_EQ(*csv.GetCellField(1, 2), "d");
    EXPECT_EQ(*csv.GetCellField(3, 2), "f");
    EXPECT_EQ(*csv.GetCellField(1, 3), "g");
    EXPECT_EQ(*csv.GetCellField(2, 3), "h");
    // Row 3, column 3 is index 2 x 3 + 2 = 8, one past the eight fields. The answer is a pointer,
    // null where there is no field, so a caller has to check it before using it.
    EXPECT_EQ(csv.GetCellField(3, 3), nullptr);
    // Columns and rows count from 1; a 0 in either place would give a negative index (-1 here, -3
    // below) and is answered with null.
    EXPECT_EQ(csv.GetCellField(0, 1), nullptr);
    EXPECT_EQ(csv.GetCellField(1, 0), nullptr);
}

TEST(CsvFile, RecordKeepsTheLineBreaksItJoins)
{
    CCsvFile csv;
    const QByteArray text = "\"a\r\nb\"\"\nc\"\nd";
    // The view doesn't own its bytes, so the text has to outlive it. Each read moves it past the
    // record taken.
    QByteArrayView cursor(text);
    // Filled beforehand to show that a read replaces the record instead of adding to it.
    QByteArray record = "stale";
    ASSERT_TRUE(csv.ReadRecord(record, cursor));
    // The quotes seen so far number one, three and four at the three line feeds; only at the third
    // is the count even, so the record ends there, its line feed included.
    EXPECT_EQ(record, "\"a\r\nb\"\"\nc\"\n");
    EXPECT_EQ(cursor, "d");
    ASSERT_TRUE(csv.ReadRecord(record, cursor));
    EXPECT_EQ(record, "d");
    EXPECT_TRUE(cursor.isEmpty());
    // At the end of the text the answer is false and the record is emptied, so the "d" of the last
    // read doesn't linger.
    EXPECT_FALSE(csv.ReadRecord(record, cursor));
    EXPECT_TRUE(record.isEmpty());

    // Parsing adds to what is there; the width stays the first record's.
    EXPECT_EQ(csv.ParseRecord("p,q"), 1);
    // The result is not the number of fields: it is 1 for "p,q" and for "r" alike.
    EXPECT_EQ(csv.ParseRecord("r"), 1);
    EXPECT_EQ(csv.GetFields(), QStringList({"p", "q", "r"}));
    EXPECT_EQ(csv.GetColumnCount(), 2);
    // Only the two parsed records count; the ones taken by ReadRecord above added neither fields
    // nor records.
    EXPECT_EQ(csv.GetRecordCount(), 2);
}

TEST(CsvFile, FieldsAreDecodedFromTheAnsiCodePage)
{
    {
        // Set before the read, since the same bytes give other characters under another code page.
        // Here 0xE9 is e acute and 0x80 the euro sign.
        AnsiCodePageScope scope(1252);
        const auto data = CsvData("\xe9t\xe9,\"\x80 5\"\n");
        CCsvFile csv;
        ASSERT_TRUE(csv.ReadClipboard(data.get()));
        EXPECT_EQ(csv.GetFields(), QStringList({QString::fromUtf8("\xc3\xa9t\xc3\xa9"), QString::fromUtf8("\xe2\x82\xac 5")}));
    }
    {
        // Each character takes two bytes here, 0x82 and a second one, so five bytes with the comma
        // give two fields of one character.
        AnsiCodePageScope scope(932);
        // Shift-JIS "ka" and "ki" with a comma between them.
        const auto data = CsvData("\x82\xa9,\x82\xab");
        CCsvFile csv;
        ASSERT_TRUE(csv.ReadClipboard(data.get()));
        EXPECT_EQ(csv.GetFields(), QStringList({QString(QChar(0x304B)), QString(QChar(0x304D))}));
    }
}

TEST(CsvFile, ReadsTheClipboardsCsvData)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Not held by a smart pointer because setMimeData hands it to the clipboard, which deletes it.
    auto* data = new QMimeData;
    // Offered beside the Csv data to show that the reader passes over the plain text.
    data->setText(QStringLiteral("plain,text"));
    static const char text[] = "1,\"two, three\"\r\n4,5\r\n";
    data->setData(CsvMimeType(), QByteArray(text, sizeof text));  // with its NUL
    clipboard->setMimeData(data);

    CCsvFile csv;
    ASSERT_TRUE(csv.ReadClipboard(clipboard->mimeData()));
    EXPECT_EQ(csv.GetFields(), QStringList({"1", "two, three", "4", "5"}));
    EXPECT_EQ(csv.GetColumnCount(), 2);
    EXPECT_EQ(csv.GetRecordCount(), 2);
    // The clipboard is shared by the whole process, so the data is not left there for later tests.
    clipboard->clear();
}

TEST(CsvFile, WithoutCsvDataAnswersFalse)
{
    CCsvFile csv;
    const auto earlier = CsvData("a,b\n");
    ASSERT_TRUE(csv.ReadClipboard(earlier.get()));

    // No data object, or one without the format: nothing read, the earlier fields stay.
    EXPECT_FALSE(csv.ReadClipboard(nullptr));
    QMimeData plain;
    plain.setText(QStringLiteral("c,d\n"));
    plain.setData(QStringLiteral("text/csv"), "c,d\n");
    EXPECT_FALSE(csv.ReadClipboard(&plain));
    EXPECT_EQ(csv.GetFields(), QStringList({"a", "b"}));

    // The format offered without any data: false, and nothing of the earlier read is left.
    const auto empty = CsvData(QByteArray());
    // No bytes at all answer false, whereas a lone NUL in the table of cases above answers true
    // with no records.
    EXPECT_FALSE(csv.ReadClipboard(empty.get()));
    EXPECT_TRUE(csv.GetFields().isEmpty());
    EXPECT_EQ(csv.GetColumnCount(), 0);
    EXPECT_EQ(csv.GetRecordCount(), 0);
}

TEST(CsvFile, SecondReadReplacesTheFirst)
{
    CCsvFile csv;
    const auto first = CsvData("a,b,c\n");
    const auto second = CsvData("d\ne\n");
    ASSERT_TRUE(csv.ReadClipboard(first.get()));
    ASSERT_TRUE(csv.ReadClipboard(second.get()));
    EXPECT_EQ(csv.GetFields(), QStringList({"d", "e"}));
    // The width is taken afresh on each read; kept from the first it would still be 3, and cells
    // would be looked up at the wrong index.
    EXPECT_EQ(csv.GetColumnCount(), 1);
    EXPECT_EQ(csv.GetRecordCount(), 2);
}
