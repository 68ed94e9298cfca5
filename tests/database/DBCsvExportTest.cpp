/*
 * Exports database tables and merge data to CSV files and compares the results byte by byte with
 * expected contents. Each test opens a table of the contact file through the fixture, hands the
 * link and the document to an exporter, and reads the written file back raw, so that quoting, line
 * ends, byte order marks and encoding all count. Two exporter subclasses replace the byte-writing
 * step to fail at once or part of the way. The failure tests first put an earlier file at the
 * target path and then check that it is unchanged and that nothing else was left in the folder.
 */
#include "MergeFixture.h"

#include "database/DBCsvExport.h"
#include "platform/LxCodePage.h"

#include <QDir>
#include <QFile>

namespace {

// Fails every write, as a full disk does.
class FailingExport : public CDBCsvExport {
public:
    using CDBCsvExport::CDBCsvExport;

protected:
    bool WriteBytes(QIODevice& file, const QByteArray& bytes) override
    {
        // Half of the block does reach the file before the failure is reported, so an export
        // writing straight to its target would damage the earlier file and be noticed.
        file.write(bytes.left(bytes.size() / 2));
        return false;
    }
};

// Fails the second write: the first block is already in the temporary file.
class FailingLaterExport : public CDBCsvExport {
public:
    using CDBCsvExport::CDBCsvExport;

protected:
    bool WriteBytes(QIODevice& file, const QByteArray& bytes) override
    {
        return ++m_writes < 2 && CDBCsvExport::WriteBytes(file, bytes);
    }

private:
    // Counts over the life of the object and is not reset, so once the second write has failed,
    // later ones fail too: use one object for one export.
    int m_writes = 0;
};

class DBCsvExportTest : public MergeFixture {
protected:
    void SetUp() override
    {
        // The base class goes first: the statements below run on the contact file at m_path.
        MergeFixture::SetUp();
        // The rows of Notes cover the quoting cases: quotes with a comma, a line break inside a
        // value (char(13, 10) is CR LF), NULL, an empty string and a negative number. Names pairs
        // an ASCII name with a Cyrillic one.
        Sql(m_path, QStringLiteral("CREATE TABLE Notes (Name VARWCHAR(50), Note VARWCHAR(200), Score INTEGER);"
                                   "INSERT INTO Notes VALUES ('Ann', 'say \"hi\", then go', 3);"
                                   "INSERT INTO Notes VALUES ('Bob', 'two' || char(13, 10) || 'lines', NULL);"
                                   "INSERT INTO Notes VALUES (NULL, '', -7);"
                                   "INSERT INTO Notes VALUES ('Dee', 'x', 4);"
                                   "CREATE TABLE Names (Name VARWCHAR(50));"
                                   "INSERT INTO Names VALUES ('Ann');"
                                   "INSERT INTO Names VALUES ('\u0418\u0432\u0430\u043d');"));
    }

    QByteArray FileBytes(const QString& name)
    {
        QFile f(m_dir.filePath(name));
        // A file that can't be opened gives a marker text that no expected content equals, so a
        // missing file fails the comparison instead of passing for an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    QString Out(const char* name) { return m_dir.filePath(QString::fromLatin1(name)); }

    // An earlier export that a failed one must leave as it is.
    void WriteEarlier()
    {
        // The file is closed, and its bytes flushed, when this object goes out of scope, before
        // the export under test starts.
        QFile earlier(Out("kept.csv"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\r\n");
    }
    void ExpectEarlierAlone()
    {
        EXPECT_FALSE(m_doc->GetCtl()->IsPrintCopyOpen());
        EXPECT_EQ(FileBytes(QStringLiteral("kept.csv")), QByteArray("earlier\r\n"));
        // The full listing is what reveals a leftover temporary file. A test that exported
        // anything else into the folder has to remove it before calling this.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files),
                  (QStringList{QStringLiteral("kept.csv"), QStringLiteral("people.idx")}));
    }
};

TEST_F(DBCsvExportTest, TablesAsTheFileHoldsThem)
{
    ASSERT_TRUE(Open(m_path, QStringLiteral("Notes")));
    CDBCsvExport exporter(&m_link, m_doc);
    ASSERT_TRUE(exporter.ExportTable(Out("all.csv"), nullptr, nullptr, TRUE));
    // A NULL and an empty string both come out as "", and Bob's line break stays as it is inside
    // the quotes.
    EXPECT_EQ(FileBytes(QStringLiteral("all.csv")),
              QByteArray("\"Name\",\"Note\",\"Score\"\r\n"
                         "\"Ann\",\"say \"\"hi\"\", then go\",\"3\"\r\n"
                         "\"Bob\",\"two\r\nlines\",\"\"\r\n"
                         "\"\",\"\",\"-7\"\r\n"
                         "\"Dee\",\"x\",\"4\""));

    // Rows 4 and 2 come in recordset order, and no line end follows the last one.
    const std::vector<int32_t> columns = {2, 0};
    // Columns count from 0 and keep the order given, while rows count from 1: {2, 0} gives Score,
    // then Name, and {4, 2} gives Bob (row 2), then Dee (row 4).
    const std::vector<int32_t> rows = {4, 2};
    ASSERT_TRUE(exporter.ExportTable(Out("some.csv"), &columns, &rows, FALSE));
    EXPECT_EQ(FileBytes(QStringLiteral("some.csv")), QByteArray("\"Score\",\"Name\"\r\n\"\",\"Bob\"\r\n\"4\",\"Dee\""));
    const std::vector<int32_t> first = {1};
    // The same list serves twice: as a column, 1 is Note, and as a row, 1 is Ann's.
    ASSERT_TRUE(exporter.ExportTable(Out("first.csv"), &first, &first, FALSE));
    EXPECT_EQ(FileBytes(QStringLiteral("first.csv")), QByteArray("\"Note\"\r\n\"say \"\"hi\"\", then go\""));

    // Two columns of one name: refused, no file.
    const std::vector<int32_t> twice = {1, 1};
    EXPECT_FALSE(exporter.ExportTable(Out("twice.csv"), &twice, nullptr, FALSE));
    EXPECT_FALSE(QFile::exists(Out("twice.csv")));
}

TEST_F(DBCsvExportTest, EmptyTablesAndNamesOutsideTheCodePage)
{
    ASSERT_TRUE(Open(m_path, QStringLiteral("Empty")));
    CDBCsvExport exporter(&m_link, m_doc);
    ASSERT_TRUE(exporter.ExportTable(Out("empty.csv"), nullptr, nullptr, FALSE));
    // With no rows the header keeps its line end, unlike the last row of a table that has some.
    EXPECT_EQ(FileBytes(QStringLiteral("empty.csv")), QByteArray("\"First\"\r\n"));
    // The exporter above was built on this document and must not be used after this. The next
    // table gets an exporter of its own, made after Open.
    delete m_doc;

    ASSERT_TRUE(Open(m_path, QStringLiteral("Names")));
    CDBCsvExport names(&m_link, m_doc);
    ASSERT_TRUE(names.ExportTable(Out("names.csv"), nullptr, nullptr, FALSE));
    // One name that the code page can't hold turns the whole file, header included, into UTF-8
    // with a byte order mark.
    EXPECT_EQ(FileBytes(QStringLiteral("names.csv")),
              QByteArray("\xEF\xBB\xBF\"Name\"\r\n\"Ann\"\r\n\"") + QStringLiteral("\u0418\u0432\u0430\u043d").toUtf8() +
                  QByteArray("\""));
}

// A recordset sorted against the table's order, with a row deleted after it was opened: the
// file holds the rows in recordset order, each as its text quoted and encoded whole would be,
// whether the values are ASCII, in the code page or outside it.
TEST_F(DBCsvExportTest, SortedRowsEncodedAsTheirTextWouldBe)
{
    struct Case {
        const char* name;
        // Goes between single quotes in the SQL below, so a value must not hold an apostrophe;
        // double quotes are fine.
        QString value;
    };
    const Case cases[] = {{"ascii", QStringLiteral("a,b")},
                          {"code page", QStringLiteral("caf\u00e9, \u00fcber")},
                          {"outside it", QStringLiteral("\u65e5\u672c \"\u8a9e\"")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The passes share one contact file, so the table of the pass before has to be dropped
        // first.
        Sql(m_path, QStringLiteral("DROP TABLE IF EXISTS Sorted;"
                                   "CREATE TABLE Sorted (Name VARWCHAR(50), Note VARWCHAR(200), Score INTEGER);"
                                   "INSERT INTO Sorted VALUES ('Ann', 'say \"hi\", then go', 3);"
                                   "INSERT INTO Sorted VALUES ('Bob', 'two' || char(13, 10) || 'lines', NULL);"
                                   "INSERT INTO Sorted VALUES ('Cyd', '', 5);"
                                   "INSERT INTO Sorted VALUES ('Dee', '%1', 4);"
                                   "INSERT INTO Sorted VALUES ('Eve', NULL, -1);")
                        .arg(c.value));
        ASSERT_TRUE(Open(m_path, QStringLiteral("Sorted")));
        // Sorts by Name descending, which gives the positions 1 Eve, 2 Dee, 3 Cyd, 4 Bob, 5 Ann.
        ASSERT_TRUE(m_doc->SortByColumn(0, TRUE));
        // Deleted behind the open recordset's back: Bob keeps position 4, and his row is expected
        // as empty fields rather than skipped.
        Sql(m_path, QStringLiteral("DELETE FROM Sorted WHERE Name = 'Bob'"));
        CDBCsvExport exporter(&m_link, m_doc);
        ASSERT_TRUE(exporter.ExportTable(Out("sorted.csv"), nullptr, nullptr, FALSE));
        const std::vector<int32_t> columns = {1, 0};
        const std::vector<int32_t> rows = {4, 2, 5};
        // Rows 4, 2 and 5 are positions in the sorted recordset, so the file holds Dee, the
        // deleted row and Ann, in that order.
        ASSERT_TRUE(exporter.ExportTable(Out("some.csv"), &columns, &rows, FALSE));

        // Builds the expected bytes from the whole text at once: in the code page without a mark,
        // or, if a single character would be lost, all of it in UTF-8 with a mark.
        const auto encoded = [](const QStringList& lines) {
            const QString text = lines.join(QStringLiteral("\r\n"));
            bool lossy = false;
            const QByteArray bytes = LxCodePage::FromUnicode(text, LxCodePage::CP_ACP, &lossy);
            return lossy ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : bytes;
        };
        // Quotes with the exporter's own function, so this test checks order and encoding; the
        // literal bytes in TablesAsTheFileHoldsThem pin down the quoting itself.
        const auto line = [](const QStringList& fields) {
            QStringList quoted;
            for (const QString& field : fields)
                quoted << CDBCsvExport::Quoted(field);
            return quoted.join(QLatin1Char(','));
        };
        const QStringList dee = {QStringLiteral("Dee"), c.value, QStringLiteral("4")};
        const QStringList ann = {QStringLiteral("Ann"), QStringLiteral("say \"hi\", then go"), QStringLiteral("3")};
        EXPECT_EQ(FileBytes(QStringLiteral("sorted.csv")),
                  encoded({line({"Name", "Note", "Score"}), line({"Eve", "", "-1"}), line(dee), line({"Cyd", "", "5"}),
                           line({"", "", ""}), line(ann)}));
        EXPECT_EQ(FileBytes(QStringLiteral("some.csv")),
                  encoded({line({"Note", "Name"}), line({c.value, "Dee"}), line({"", ""}), line({ann[1], "Ann"})}));
        delete m_doc;
    }
}

TEST_F(DBCsvExportTest, AFailedExportLeavesTheEarlierFile)
{
    ASSERT_TRUE(Open(m_path, QStringLiteral("Notes")));
    WriteEarlier();
    FailingExport exporter(&m_link, m_doc);
    EXPECT_FALSE(exporter.ExportTable(Out("kept.csv"), nullptr, nullptr, FALSE));
    EXPECT_FALSE(exporter.ExportMergeData(Out("kept.csv"), nullptr, TRUE, TRUE));
    // Checked after both exports, so a leftover of either one shows.
    ExpectEarlierAlone();
}

// A table larger than one write: the file holds every row as a small one would, and a write
// failing part of the way leaves the earlier file alone.
TEST_F(DBCsvExportTest, LargeTablesAcrossSeveralWrites)
{
    constexpr int kRows = 80000;
    Sql(m_path, QStringLiteral("CREATE TABLE Big (Note VARWCHAR(50));"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO Big SELECT 'row \"' || i || '\"' FROM n;")
                    .arg(kRows));
    ASSERT_TRUE(Open(m_path, QStringLiteral("Big")));
    QByteArray expected = "\"Note\"";
    // The line end stands before each row, so none follows the last. The quotes in each value make
    // the exporter double them throughout the file.
    for (int i = 1; i <= kRows; ++i)
        expected += "\r\n\"row \"\"" + QByteArray::number(i) + "\"\"\"";
    // Each row takes 12 bytes plus its digits, 1,348,900 with the header, against 1,048,576 here.
    // With fewer rows the export might fit in one write, and the exporter that fails on the second
    // would then succeed.
    ASSERT_GT(expected.size(), 1 << 20);
    CDBCsvExport exporter(&m_link, m_doc);
    ASSERT_TRUE(exporter.ExportTable(Out("big.csv"), nullptr, nullptr, FALSE));
    EXPECT_EQ(FileBytes(QStringLiteral("big.csv")), expected);

    WriteEarlier();
    FailingLaterExport failing(&m_link, m_doc);
    EXPECT_FALSE(failing.ExportTable(Out("kept.csv"), nullptr, nullptr, FALSE));
    // ExpectEarlierAlone lists the folder, where this file would count as a leftover.
    QFile::remove(Out("big.csv"));
    ExpectEarlierAlone();
}

// The data layer fails on the third row: the value is computed as it is read, and that
// row's computation overflows. Neither export touches the earlier file or leaves a part.
TEST_F(DBCsvExportTest, ADataErrorOnALaterRowLeavesTheEarlierFile)
{
    // Added after the rows, so that it is first computed when the export reads it.
    Sql(m_path, QStringLiteral("CREATE TABLE Bad (n INTEGER);"
                               "INSERT INTO Bad (n) VALUES (1), (2), (3), (4);"
                               "ALTER TABLE Bad ADD COLUMN v TEXT GENERATED ALWAYS AS "
                               "(CASE WHEN n = 3 THEN abs(n - 9223372036854775807 - 4) ELSE 'x' || n END) VIRTUAL;"));
    // For n = 3 the sum 3 - 9223372036854775807 - 4 is -9223372036854775808, the smallest 64-bit
    // integer. It has no positive counterpart, so SQLite's abs raises an error; the other rows
    // give 'x1', 'x2' and 'x4'. Opening the table must still succeed.
    ASSERT_TRUE(Open(m_path, QStringLiteral("Bad")));
    WriteEarlier();
    CDBCsvExport exporter(&m_link, m_doc);
    EXPECT_FALSE(exporter.ExportTable(Out("kept.csv"), nullptr, nullptr, FALSE));
    EXPECT_FALSE(exporter.ExportMergeData(Out("kept.csv"), nullptr, FALSE, FALSE));
    ExpectEarlierAlone();
    // The rows before it are readable: the failure is the third row's.
    const std::vector<int32_t> column = {0};
    // Exports n without the computed column, and all four rows come out. It has to follow
    // ExpectEarlierAlone, since n.csv would be one file too many there.
    EXPECT_TRUE(exporter.ExportTable(Out("n.csv"), &column, nullptr, FALSE));
    EXPECT_EQ(FileBytes(QStringLiteral("n.csv")), QByteArray("\"n\"\r\n\"1\"\r\n\"2\"\r\n\"3\"\r\n\"4\""));
}

TEST_F(DBCsvExportTest, MergeDataThroughTheLink)
{
    ASSERT_TRUE(Open(m_path, QStringLiteral("Notes")));
    Plain(QStringLiteral("Name"));
    Joined(QStringLiteral("[Name]: [Note]"));
    // This template must appear in none of the exports below.
    m_link.GetJoint().tables[0]->AddField(QStringLiteral("not offered [Name]"), 0, 1);
    CDBMergeList* list = m_link.GetCurrentMergeList();

    // The first flag decides on the joined column: FALSE here leaves Name alone, TRUE below adds
    // the template as a second column with its own text as the header.
    ASSERT_TRUE(m_link.ExportCsv(Out("plain.csv"), list, FALSE, FALSE));
    EXPECT_EQ(FileBytes(QStringLiteral("plain.csv")), QByteArray("\"Name\"\r\n\"Ann\"\r\n\"Bob\"\r\n\"\"\r\n\"Dee\""));

    ASSERT_TRUE(m_link.ExportCsv(Out("joined.csv"), list, TRUE, FALSE));
    // In the third row both fields are empty, and the template's ": " is expected as ":", without
    // its trailing space.
    EXPECT_EQ(FileBytes(QStringLiteral("joined.csv")),
              QByteArray("\"Name\",\"[Name]: [Note]\"\r\n\"Ann\",\"Ann: say \"\"hi\"\", then go\"\r\n"
                         "\"Bob\",\"Bob: two\r\nlines\"\r\n\"\",\":\"\r\n\"Dee\",\"Dee: x\""));

    // Without a list: every column, then the offered templates expanded as they stand.
    ASSERT_TRUE(m_link.ExportAllCsv(Out("all.csv"), TRUE));
    const QByteArray all = FileBytes(QStringLiteral("all.csv"));
    ASSERT_TRUE(all.startsWith("\xFF\xFE"));
    // Skips the two bytes of the mark and reads the rest as 16-bit units, hence the halved length.
    // The file is little-endian, so the cast relies on a little-endian machine.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(all.constData() + 2), (all.size() - 2) / 2);
    // Here the third row's template keeps its trailing space, ": ", unlike in the export through
    // the list.
    EXPECT_EQ(text, QStringLiteral("\"Name\",\"Note\",\"Score\",\"[Name]: [Note]\"\r\n"
                                   "\"Ann\",\"say \"\"hi\"\", then go\",\"3\",\"Ann: say \"\"hi\"\", then go\"\r\n"
                                   "\"Bob\",\"two\r\nlines\",\"\",\"Bob: two\r\nlines\"\r\n"
                                   "\"\",\"\",\"-7\",\": \"\r\n"
                                   "\"Dee\",\"x\",\"4\",\"Dee: x\""));
    // The print copy must be closed after successful exports as well as after failed ones.
    EXPECT_FALSE(m_doc->GetCtl()->IsPrintCopyOpen());
    // The layout's record did not move.
    EXPECT_EQ(m_link.GetPosition(), 1);
}

} // namespace
