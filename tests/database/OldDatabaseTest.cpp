// The database block of an oldest-format layout: its records, the converter and the
// conversion through the merge link.
#include "MergeFixture.h"

#include "database/DBLbdToCsv.h"
#include "layout/LxDoc.h"
#include "layout/files/LegacyLayoutBuilder.h"
#include "database/LdbRecordInfo.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <tuple>

namespace {

// Packs 22 NUL-terminated texts into one record, so the twelve cases are fields 0 to 11 and the
// fillers run on from there. Bit i of each mask answers for field i.
TEST(LdbRecordInfoTest, ClassifiesTheFirstTwentyFields)
{
    struct Case {
        const char* field;
        bool numeric;
        bool decimal;
    };
    // An empty field counts as numeric, yet one of blanks alone does not; blanks around a number
    // and a leading sign are accepted, a trailing sign is not. The decimal bit reports a point
    // whether or not the field is a number: "1.2.3" and "  . " set it while their numeric bit
    // stays 0.
    const Case cases[] = {
        {"12", true, false},   {" -3.5 ", true, true}, {"+7", true, false},  {"", true, false},
        {"   ", false, false}, {"1 2", false, false},  {"5-", false, false}, {"1.2.3", false, true},
        {"12a", false, false}, {"  . ", false, true},  {" 3.5", true, true}, {"12  ", true, false},
    };
    QByteArray bytes;
    for (const Case& c : cases)
        bytes += QByteArray(c.field) + '\0';
    for (int i = 0; i < 10; ++i)
        bytes += QByteArray("9") + '\0';  // fields 12 to 21: 20 and 21 are never classified
    CLdbRecordInfo record;
    record.SetData(bytes.constData(), uint32_t(bytes.size()));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ((record.numericMask >> i) & 1, cases[i].numeric ? 1u : 0u) << "\"" << cases[i].field << "\"";
        EXPECT_EQ((record.decimalMask >> i) & 1, cases[i].decimal ? 1u : 0u) << "\"" << cases[i].field << "\"";
    }
    // Fields 12 to 19 are eight numeric "9"s, hence 0xFF. Had fields 20 and 21 been classified
    // too, the shifted mask would be 0x3FF.
    EXPECT_EQ(record.numericMask >> 12, 0xFFu);
    EXPECT_EQ(record.GetField(21), QByteArray("9"));
    // A negative index reads field 0, while an index past the last field gives an empty array.
    EXPECT_EQ(record.GetField(-4), QByteArray("12"));
    EXPECT_EQ(record.GetField(22), QByteArray());

    // A last field without its NUL is read up to the record's end; lengths wrap at 65536.
    CLdbRecordInfo open;
    // The length 5 leaves out the NUL the compiler adds to the literal, so "cd" ends at the
    // record's end.
    open.SetData("ab\0cd", 5);
    EXPECT_EQ(open.GetField(1), QByteArray("cd"));
    EXPECT_EQ(open.GetField(2), QByteArray());
    const QByteArray big(65537, 'x');
    // 65537 - 65536 = 1, so just the first "x" remains in the record.
    open.SetData(big.constData(), uint32_t(big.size()));
    EXPECT_EQ(open.length, 1);
    EXPECT_EQ(open.GetField(0), QByteArray("x"));
}

// Points, exclamation marks, backquotes and tabs become underscores, leading blanks are dropped,
// and square brackets become round ones. Square brackets delimit column names in the merge
// templates, as in "[First] [Last]".
TEST(LdbRecordInfoTest, SafeColumnNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Last.", "Last_"}, {"a!b`c", "a_b_c"}, {"[x]", "(x)"}, {"  lead", "lead"}, {"t\tab", "t_ab"},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(CDBLbdToCsv::SanitizeColumnName(name), QByteArray(safe)) << name;
}

using OldDatabase = LegacyLayoutBuilder::Database;

OldDatabase People()
{
    OldDatabase old;
    // The -1 marks a column that is not used. It still takes up an index and a value in each full
    // record, so City is column 3, not 2.
    old.columns = {{0, "First"}, {0, "Last"}, {-1, "Gone"}, {0, "City"}};
    // Small values are column indexes, and 0x71xx carries the character xx: 3, 0x712C, 0x7120,
    // 0x7123 comes out as "[City], #". The 25 matches none of the four columns and adds nothing to
    // the template.
    old.lines = {{0, 0x7120, 1, 0xFFFF}, {3, 0x712C, 0x7120, 0x7123, 25, 0xFFFF}};
    // The sizes are given because the values hold NULs, at which a plain C string would end. The
    // second record has an empty value for the unused column; the third stops after its first
    // value, and its missing ones must come out empty.
    old.records = {QByteArray("Ann\0Lee\0x\0Leeds\0", 16), QByteArray("Bob\0Ray, Jr\0\0\"York\"\0", 20),
                   QByteArray("Cy\0", 3)};
    return old;
}

// A layout of the oldest format (version 40) selecting its one label page, with a box bound
// to a merge field, followed by the database block.
LegacyLayoutBuilder OldLayout(const OldDatabase& database)
{
    LegacyLayoutBuilder b;
    b.version = 40;
    b.pageNumber = 1;
    b.selectPage = 1;
    LegacyLayoutBuilder::Page page;
    page.labelWidth = 1000;
    LegacyLayoutBuilder::Object box;
    box.baseFlags = 0x20;
    page.objects = {box};
    b.pages = {page};
    b.trailer = database.Build();
    return b;
}

// Where the block starts in OldLayout's file.
int BlockStart(const LegacyLayoutBuilder& b)
{
    // Counts back from the end, which holds as long as the trailer is the last thing Build writes.
    return int(b.Build().size() - b.trailer.size());
}

// Only values with a comma or a quote are quoted, and inner quotes are doubled: "York" with its
// quotes becomes """York""". The unused column is gone from the header and from the rows.
const QByteArray kPeopleCsv("First,Last,City\r\nAnn,Lee,Leeds\r\nBob,\"Ray, Jr\",\"\"\"York\"\"\"\r\nCy,,\r\n");
// The used columns come first, in file order, then one template for each label line.
const QStringList kPeopleTemplates{QStringLiteral("First"), QStringLiteral("Last"), QStringLiteral("City"),
                                   QStringLiteral("[First] [Last]"), QStringLiteral("[City], #")};

class OldDatabaseTest : public MergeFixture {
protected:
    // Each call overwrites the same old.lbd, so the CSV names start from "old" every time. The
    // file is closed on return, which puts the bytes on disk before the converter opens it.
    QString WriteOld(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("old.lbd"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    QStringList Csvs() const { return QDir(m_dir.path()).entryList({QStringLiteral("*.csv")}, QDir::Files); }
};

TEST_F(OldDatabaseTest, ConvertsTheBlockAndOpensTheCsv)
{
    const QString old = WriteOld(OldLayout(People()).Build());
    QFile(m_dir.filePath(QStringLiteral("old1.csv"))).open(QIODevice::WriteOnly);  // taken: the next number
    MessageRecorder yes(IDYES);
    m_link.AdoptDocument(new CDBDoc);
    ASSERT_TRUE(m_link.ConvertOldDatabase(old));
    // 17695 is the question whether to convert; a conversion that succeeds shows nothing else.
    EXPECT_EQ(yes.ids(), std::vector<UINT>{17695});
    const QString csv = m_dir.filePath(QStringLiteral("old2.csv"));
    EXPECT_EQ(m_link.GetDatabasePath(), csv);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kPeopleCsv);
    EXPECT_EQ(m_link.OfferedFieldNames(), kPeopleTemplates);
    ASSERT_EQ(m_link.GetJoint().tables.size(), 1u);
    const CDBJointCtl& table = *m_link.GetJoint().tables[0];
    EXPECT_EQ(table.tableName, QStringLiteral("old2.csv"));
    ASSERT_EQ(table.fields.size(), 5u);
    EXPECT_EQ(table.fields[3]->templateText, QStringLiteral("[First] [Last]"));
    EXPECT_EQ(table.fields[3]->joined, 1);
    EXPECT_EQ(table.fields[0]->joined, 0);

    // The CSV reads back whole through the link: the comma stays inside its value.
    auto* name = static_cast<CDBMergeField*>(m_link.AddColumnField(QStringLiteral("First Last")));
    // Ties the added field to its template in the joined table; the text below is built through
    // that jointField.
    m_link.AttachJoinedFields();
    ASSERT_NE(name, nullptr);
    ASSERT_NE(name->jointField, nullptr);
    // Positions count from 1, so this is Bob's record.
    ASSERT_TRUE(m_link.GetDocument()->GetCtl()->MoveToPosition(2));
    EXPECT_EQ(m_link.GetMergeFieldText(name, 0), QStringLiteral("Bob Ray, Jr"));
    EXPECT_EQ(m_link.GetMergeFieldText(m_link.AddColumnField(QStringLiteral("City")), 0), QStringLiteral("\"York\""));
}

// The cuts fall 5, 300 and 600 bytes into the block and 4 bytes before its end, so the layout
// ahead of it stays whole. A failed conversion also drops the link's document, which is why each
// round adopts a new one.
TEST_F(OldDatabaseTest, DamagedBlocksLeaveNoCsv)
{
    const LegacyLayoutBuilder layout = OldLayout(People());
    const QByteArray bytes = layout.Build();
    const int block = BlockStart(layout);
    for (const int cut : {block + 5, block + 300, block + 12 + 480 + 8 + 100, int(bytes.size()) - 4}) {
        SCOPED_TRACE(cut);
        const QString old = WriteOld(bytes.left(cut));
        MessageRecorder yes(IDYES);
        m_link.AdoptDocument(new CDBDoc);
        EXPECT_FALSE(m_link.ConvertOldDatabase(old));
        // The question comes first, then 17690 for the failure.
        EXPECT_EQ(yes.ids(), (std::vector<UINT>{17695, 17690}));
        EXPECT_EQ(m_link.GetDocument(), nullptr);
        EXPECT_TRUE(Csvs().isEmpty()) << Csvs().join(u' ').toStdString();
    }
    // Answering No converts nothing.
    const QString old = WriteOld(bytes);
    // The file is whole again here, so the answer alone stops the conversion.
    MessageRecorder no(IDNO);
    m_link.AdoptDocument(new CDBDoc);
    EXPECT_FALSE(m_link.ConvertOldDatabase(old));
    EXPECT_TRUE(Csvs().isEmpty());
    EXPECT_EQ(m_link.GetDocument(), nullptr);
}

// Runs the converter by itself, without the link and its question.
TEST_F(OldDatabaseTest, AnUnusedFirstColumnAndTheFirstBlockVersion)
{
    OldDatabase old = People();
    old.columns[0].used = -1;
    old.blockVersion = 1;
    const LegacyLayoutBuilder layout = OldLayout(old);
    const QString path = WriteOld(layout.Build());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Convert reads from the file's current position, so the file must stand at the block's first
    // byte.
    ASSERT_TRUE(file.seek(BlockStart(layout)));
    CDBLbdToCsv converter;
    const QString csv = m_dir.filePath(QStringLiteral("out.csv"));
    ASSERT_TRUE(converter.Convert(file, csv));
    QFile out(csv);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // An unused first column keeps its place with an empty name and empty values, whereas the
    // unused third one is left out. Cy's record had only that first value, so its row is all
    // empty.
    EXPECT_EQ(out.readAll(), QByteArray(",Last,City\r\n,Lee,Leeds\r\n,\"Ray, Jr\",\"\"\"York\"\"\"\r\n,,\r\n"));
    EXPECT_EQ(converter.Records().size(), 3u);
}

// The layout import hands its database block to the link: the objects come in, the block
// becomes a CSV file beside the old layout and the link reads it.
TEST_F(OldDatabaseTest, ImportingAnOldLayoutConvertsItsDatabase)
{
    const LegacyLayoutBuilder layout = OldLayout(People());
    const QString old = WriteOld(layout.Build());
    const QString csv = m_dir.filePath(QStringLiteral("old1.csv"));
    // Opens the old layout with the link and a new data-source document, answering Yes;
    // answers the import's result, the messages shown and the objects imported.
    const auto import = [&] {
        CLxDoc doc;
        doc.InitNewDocument(FALSE);
        doc.SetMergeLink(&m_link);
        m_link.AdoptDocument(new CDBDoc);
        MessageRecorder yes(IDYES);
        const BOOL opened = doc.OnOpenDocument(old);
        const int objects = doc.GetCurrentPageObjList()->GetCount();
        // The link belongs to the fixture and outlives this layout document, so the two are parted
        // before the document goes out of scope.
        doc.SetMergeLink(nullptr);
        return std::tuple(opened, yes.ids(), objects);
    };
    const auto [opened, messages, objects] = import();
    ASSERT_TRUE(opened);
    EXPECT_EQ(messages, std::vector<UINT>{17695});
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(m_link.GetDatabasePath(), csv);
    EXPECT_EQ(m_link.OfferedFieldNames(), kPeopleTemplates);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kPeopleCsv);
    // Closed before the removal below, since Windows does not delete a file that is held open this
    // way.
    file.close();
    CDBDoc* converted = m_link.GetDocument();
    // The link lets go of the document before it is deleted, so it never holds a dead pointer. The
    // CSV is removed as well, or the checks for no CSV below would find this one.
    m_link.AdoptDocument(nullptr);
    delete converted;
    ASSERT_TRUE(QFile::remove(csv));

    // A damaged block fails the import after the link's message, and leaves no CSV.
    const QByteArray bytes = layout.Build();
    const int block = BlockStart(layout);
    for (const int cut : {block + 5, block + 12 + 480 + 8 + 100, int(bytes.size()) - 4}) {
        SCOPED_TRACE(cut);
        WriteOld(bytes.left(cut));
        const auto [failed, shown, kept] = import();
        EXPECT_FALSE(failed);
        // The import may add messages of its own after the link's two, so only the first two are
        // compared; the assertion guards the indexing.
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown[0], 17695u);
        EXPECT_EQ(shown[1], 17690u);
        EXPECT_EQ(m_link.GetDocument(), nullptr);
        EXPECT_TRUE(Csvs().isEmpty()) << Csvs().join(u' ').toStdString();
    }
}

} // namespace
