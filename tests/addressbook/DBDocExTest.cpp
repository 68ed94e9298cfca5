// The address-book document: the books' sort keys in the profile, the re-query's fallbacks,
// the row stamps and their undo record, photos, and opening files.
#include "AddressBookFixture.h"

#include <QDateTime>
#include <QFile>

namespace {

// Runs contact documents on a real book file and checks them from outside: through the profile,
// SQL on the file and the messages raised. What a document must find when it opens, such as sort
// keys or rows, is put in place before OpenBook(). CloseLink() comes before rows go in by SQL and
// before the written profile is read, and Doc() is asked again after a reopening.
class DBDocExTest : public AddressBookFixture {
protected:
    // The default text tells a missing key from one stored as an empty text.
    QString Profile(const QString& name)
    {
        return LxProfile::Instance().GetProfileString(QStringLiteral("Database"), name, QStringLiteral("<none>"));
    }
};

// Counts the attempts of the re-query chain.
class CountingDoc : public CDBDocEx {
public:
    int queries = 0;

protected:
    // Counts before the query runs, so a failed attempt counts like a successful one.
    BOOL OpenRecordset(const QString& filter) override
    {
        ++queries;
        return CDBDocEx::OpenRecordset(filter);
    }
};

// The two digits of a key are book and sort level: SortField32 is level 2 of book 3. On book 2,
// Shoe Size at level 1 gives way to Last Name with direction -1, and Nickname at level 2 becomes
// an empty key with direction 0. CloseLink() then writes the corrected keys back.
TEST_F(DBDocExTest, SortKeysComeFromTheProfileAndAreWrittenAtExit)
{
    LxProfile::Instance().WriteProfileString(QStringLiteral("Database"), QStringLiteral("SortField21"),
                                             QStringLiteral("Shoe Size"));
    LxProfile::Instance().WriteProfileString(QStringLiteral("Database"), QStringLiteral("SortField22"),
                                             QStringLiteral("Nickname"));
    LxProfile::Instance().WriteProfileString(QStringLiteral("Database"), QStringLiteral("SortField32"),
                                             QStringLiteral("City"));
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Database"), QStringLiteral("SortDirection32"), 1);
    ASSERT_TRUE(OpenBook());  // on Business, book 2
    CDBDocEx* doc = Doc();
    EXPECT_EQ(doc->m_sortKeys[0], u"Last Name");
    EXPECT_EQ(doc->m_sortDirections[0], -1);
    EXPECT_EQ(doc->m_sortKeys[1], u"");
    EXPECT_EQ(doc->m_sortDirections[1], 0);
    EXPECT_EQ(doc->m_aBookSort[2].fields[1], u"City");
    EXPECT_EQ(doc->m_aBookSort[2].directions[1], 1);
    CloseLink();
    EXPECT_EQ(Profile(QStringLiteral("SortField21")), u"Last Name");
    EXPECT_EQ(Profile(QStringLiteral("SortField32")), u"City");
    for (int book = 1; book <= 5; ++book) {
        for (int key = 1; key <= 3; ++key) {
            if (key == 1) {
                EXPECT_EQ(Profile(QStringLiteral("SortField%1%2").arg(book).arg(key)), u"Last Name");
            }
            // The default 99 is no expected direction, so an unwritten key fails here. The five
            // first levels give -1, book 3 level 2 gives 1 and the other nine give 0.
            EXPECT_EQ(LxProfile::Instance().GetProfileInt(QStringLiteral("Database"),
                                                          QStringLiteral("SortDirection%1%2").arg(book).arg(key), 99),
                      key == 1 ? -1 : book == 3 && key == 2 ? 1 : 0);
        }
    }
}

TEST_F(DBDocExTest, RequeryFallsBackStepByStep)
{
    ASSERT_TRUE(OpenBook());
    CloseLink();
    struct Case {
        const char* name;
        const char* table;
        const char* filter;
        bool sorted;
        bool openedBefore;  // a query on Personal without a filter worked before
        BOOL result;
        int queries;
        const char* tableAfter;
    };
    // The counts include the first attempt. A bad filter costs one more query and still succeeds.
    // An unknown table fails after two attempts when nothing worked before, and keeps its name;
    // after an earlier working query it takes four, and the result stays FALSE although the table
    // is Personal again.
    const Case cases[] = {
        {"works at once", "Personal", "[City] = 'Leeds'", true, false, TRUE, 1, "Personal"},
        {"bad filter, the previous one", "Personal", "[Nope] = 1", true, true, TRUE, 2, "Personal"},
        {"unknown table, no previous", "Missing", "", true, false, FALSE, 2, "Missing"},
        {"unknown table, back to the previous", "Missing", "[Nope] = 1", true, true, FALSE, 4, "Personal"},
    };
    for (const Case& c : cases) {
        MessageRecorder quiet;
        CountingDoc doc;
        doc.m_lstColumns = Columns();
        ASSERT_TRUE(doc.OpenFile(GetContactDatabasePath(), FALSE));
        if (c.openedBefore) {
            doc.SetTable(QStringLiteral("Personal"));
            ASSERT_TRUE(doc.Requery());
        }
        // The preparing Requery() was counted too, so the count starts again here.
        doc.queries = 0;
        doc.SetTable(QString::fromLatin1(c.table));
        doc.SetFilter(QString::fromLatin1(c.filter));
        doc.m_sortKeys[0] = c.sorted ? QStringLiteral("Last Name") : QString();
        doc.m_sortDirections[0] = c.sorted ? -1 : 0;
        EXPECT_EQ(doc.Requery(), c.result) << c.name;
        EXPECT_EQ(doc.queries, c.queries) << c.name;
        EXPECT_EQ(doc.GetTable(), QString::fromLatin1(c.tableAfter)) << c.name;
    }
}

TEST_F(DBDocExTest, StampsKeepTheUsersEditUndoable)
{
    ASSERT_TRUE(OpenBook());
    const QString path = GetContactDatabasePath();
    CDBDocEx* doc = Doc();
    CDBCtl* ctl = doc->GetCtl();
    CloseLink();
    // Print Count starts as NULL, as 4 and as a text that is no number. One bump gives 0, 5 and
    // the unchanged text, so NULL becomes 0, not 1.
    Sql(path, QStringLiteral("INSERT INTO Business (\"First Name\", \"Print Count\") VALUES ('Ann', NULL);"
                             "INSERT INTO Business (\"First Name\", \"Print Count\") VALUES ('Ben', 4);"
                             "INSERT INTO Business (\"First Name\", \"Print Count\") VALUES ('Cy', 'many');"));
    ASSERT_TRUE(OpenBook());
    doc = Doc();
    ctl = doc->GetCtl();
    const char* expected[] = {"0", "5", "many"};
    // A second of slack on either side allows for rounding in an OLE date, which holds days as a
    // floating-point number.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    int row = 0;
    for (ctl->MoveFirst(); !ctl->IsEOF(); ctl->MoveNext(), ++row) {
        ASSERT_TRUE(ctl->SetFieldValueByName(QStringLiteral("Notes"), LxVariant::Str(QStringLiteral("edited"))));
        // The stamps write to the row after the user's edit. The undo record must still name Notes
        // with its old empty value, or an undo would take back a stamp instead of the edit.
        doc->BumpPrintCount();
        doc->StampLastDate();
        EXPECT_EQ(doc->GetUndoFieldName(), u"Notes");
        EXPECT_TRUE(doc->GetUndoValue().IsEmptyOrNull());
        LxVariant value;
        ASSERT_TRUE(ctl->GetFieldValueByName(QStringLiteral("Print Count"), 0, value, FALSE));
        EXPECT_EQ(ctl->FormatValue(1, value), QString::fromLatin1(expected[row]));
        ASSERT_TRUE(ctl->GetFieldValueByName(QStringLiteral("Last Date"), 0, value, FALSE));
        const QDateTime stamped = LxVariant::DateTimeFromOleDate(value.RealValue());
        EXPECT_GE(stamped, before);
        EXPECT_LE(stamped, QDateTime::currentDateTime().addSecs(1));
    }
    EXPECT_EQ(row, 3);
}

TEST_F(DBDocExTest, PhotosRoundTripAndFilesOpenQuietlyOrWithTheRightMessage)
{
    ASSERT_TRUE(OpenBook());
    CDBDocEx* doc = Doc();
    ASSERT_TRUE(doc->GetCtl()->AddEmptyRecord());
    ASSERT_TRUE(doc->GetCtl()->MoveFirst());
    const QByteArray photo = QByteArray("BM") + QByteArray(300, '\x7f');
    // The kind, 3 * 16 + 1 = 49, goes in with the 302 photo bytes, and both must come back
    // unchanged for the current row.
    ASSERT_TRUE(doc->SavePhoto(reinterpret_cast<const uint8_t*>(photo.constData()), int(photo.size()), 3 * 16 + 1));
    std::vector<uint8_t> bytes;
    int kind = -1;
    ASSERT_TRUE(doc->LoadPhoto(bytes, kind));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), photo);
    EXPECT_EQ(kind, 49);

    CDBDocEx other;
    // Both files fail to open, but only the name without an extension raises a message, so the
    // list is checked after each call.
    EXPECT_FALSE(other.OpenFile(m_data.filePath(QStringLiteral("missing.idx")), FALSE));
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_FALSE(other.OpenFile(m_data.filePath(QStringLiteral("noextension")), FALSE));
    EXPECT_EQ(m_messages.ids(), std::vector<UINT>{17692});
}

TEST_F(DBDocExTest, ImportsGoIntoTheOpenBookThroughTheFieldMap)
{
    ASSERT_TRUE(OpenBook());
    CDBDocEx* doc = Doc();
    // The map leads from the book's field to the file's column heading: Surname fills Last Name.
    doc->m_mapImportFields.insert(QStringLiteral("Last Name"), QStringLiteral("Surname"));
    doc->m_mapImportFields.insert(QStringLiteral("City"), QStringLiteral("Town"));
    const QString csv = m_data.filePath(QStringLiteral("in.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Surname,Town\nMoss,Leeds\nHart,York\n");
    f.close();
    // A contact added before: undoing it after the import would delete another row.
    doc->RestoreUndo(QString(), LxVariant(), LxVariant::I4(1));
    EXPECT_EQ(doc->ImportCsv(csv, QLatin1Char(','), TRUE), 3);
    EXPECT_TRUE(doc->GetUndoRow().IsEmpty());
    EXPECT_TRUE(doc->GetUndoFieldName().isEmpty());
    EXPECT_EQ(Query(GetContactDatabasePath(),
                    QStringLiteral("SELECT \"Last Name\", City, Temporary, \"Print Count\" FROM Business")),
              (QStringList{"Moss|Leeds|1|0", "Hart|York|1|0"}));
    EXPECT_EQ(doc->GetCtl()->GetRecordCount(), 2);
}

} // namespace
