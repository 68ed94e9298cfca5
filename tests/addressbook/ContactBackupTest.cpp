// Backup and restore of the contact database through the address-book document: the whole
// file round trip, the refusals, an older-engine backup, and what a failure leaves behind.
#include "AddressBookFixture.h"
#include "resources/CnStringIds.h"

#include "JetContactColumns.h"
#include "addressbook/ContactBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include <sys/stat.h>

namespace {

// Works on a small database whose books differ in content, with the document open on Business.
// Backups go to m_data, a different folder from the database's, so the tests can demand that the
// database file is the only one in its folder.
class ContactBackupTest : public AddressBookFixture {
protected:
    void SetUp() override
    {
        AddressBookFixture::SetUp();
        ASSERT_TRUE(OpenBook());  // on Business
        m_db = GetContactDatabasePath();
        // One contact has picture bytes and one a line break in its notes, so binary data and
        // multi-line text make the round trip too. Business gets exactly two contacts, the count
        // later tests expect once a restore or a refusal is over.
        Sql(m_db, QStringLiteral("INSERT INTO Personal (\"First Name\", \"Last Name\", Image, ImageExt, Temporary) "
                                 "VALUES ('Ann', 'Moss', x'424D0102', 17, 0);"
                                 "INSERT INTO Business (\"Last Name\", City, \"Print Count\") VALUES ('Lane', 'Leeds', 3);"
                                 "INSERT INTO Business (\"Last Name\", City) VALUES ('Hart', 'Cork');"
                                 "INSERT INTO Other3 (\"Last Name\", Notes) VALUES ('Melo', 'line 1' || char(10) || 'line 2');"));
        // The rows were written by path, not through the document, which must query again to show
        // them.
        ASSERT_TRUE(Doc()->Requery());
        m_backup = m_data.filePath(QStringLiteral("Address Book Backup.lxb"));
    }

    // Every book of the file, every column, in INDEX order.
    QStringList Dump(const QString& path)
    {
        QStringList all;
        QStringList books;
        GetBookNames(books);
        // The book's name goes in before its rows, so a contact that lands in the wrong book
        // changes the result, and an empty book still leaves an entry.
        for (const QString& book : books) {
            all << book;
            all << Query(path, QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"INDEX\"").arg(book));
        }
        return all;
    }
    static QByteArray Bytes(const QString& path)
    {
        // A file that cannot be opened gives the same empty array as an empty one.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Put(const QString& path, const QByteArray& bytes)
    {
        // The file is closed when f goes out of scope, so the bytes can be read back by path after
        // the call. A failed ASSERT leaves only Put, not the test.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static ino_t Inode(const QString& path)
    {
        // Tells a file that was replaced from one that was left alone, even when the bytes are
        // equal: a rename over it brings another inode. 0 means that stat failed.
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
    }
    // The files of a folder: no temporary copy may stay behind.
    static QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    QString m_db;
    QString m_backup;
};

TEST_F(ContactBackupTest, RestoringABackupBringsBackEveryBookAndEmptiesTheFilters)
{
    const QStringList before = Dump(m_db);
    ASSERT_TRUE(Doc()->BackupTo(m_backup));
    EXPECT_EQ(Dump(m_backup), before);
    EXPECT_EQ(Query(m_backup, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});

    // A deleted, an added and a changed contact: a restore that merely added missing rows would
    // leave 'Extra' and 'changed' behind.
    Sql(m_db, QStringLiteral("DELETE FROM Personal; INSERT INTO Business (\"Last Name\") VALUES ('Extra');"
                             "UPDATE Other3 SET Notes = 'changed';"));
    CDBDocEx* doc = Doc();
    // Only Lane is in Leeds, so the filter brings the two contacts of Business down to one, or the
    // assertion two lines below stops the test.
    doc->SetFilter(QStringLiteral("[City] = 'Leeds'"));
    ASSERT_TRUE(doc->Requery());
    ASSERT_EQ(doc->GetCtl()->GetRecordCount(), 1);
    // The current filter and those remembered for each book are filled separately, since a restore
    // has to empty both.
    doc->m_filterSettings[0] = {10, 1, QStringLiteral("Leeds")};
    for (int book = 0; book < CDBDocEx::kBooks; ++book) {
        doc->m_aBookFilter[book] = {10, 1, QStringLiteral("Leeds")};
        doc->m_aBookFilterText[book] = QStringLiteral("[City] = 'Leeds'");
    }
    // The sort order is set as a contrast: unlike the filters, it must survive the restore.
    doc->m_aBookSort[3].fields[1] = QStringLiteral("City");
    doc->m_aBookSort[3].directions[1] = 1;
    doc->m_sortKeys[1] = QStringLiteral("City");
    doc->m_sortDirections[1] = 1;
    // Without a real difference here, the equality after the restore would prove nothing.
    ASSERT_NE(Dump(m_db), before);

    EXPECT_TRUE(doc->RestoreFrom(m_backup));
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_EQ(Dump(m_db), before);
    EXPECT_EQ(Query(m_db, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    // The book shown stays, now with all its contacts, in the kept sort order.
    EXPECT_EQ(doc->GetTable(), u"Business");
    // Lane and Hart: 'Extra' is gone and the filter no longer hides Hart.
    EXPECT_EQ(doc->GetCtl()->GetRecordCount(), 2);
    EXPECT_EQ(doc->GetFilter(), u"");
    EXPECT_EQ(doc->m_filterSettings[0].field, 0);
    EXPECT_EQ(doc->m_filterSettings[0].value, u"");
    for (int book = 0; book < CDBDocEx::kBooks; ++book) {
        EXPECT_EQ(doc->m_aBookFilter[book].field, 0);
        EXPECT_EQ(doc->m_aBookFilter[book].condition, 0);
        EXPECT_EQ(doc->m_aBookFilter[book].value, u"");
        EXPECT_EQ(doc->m_aBookFilterText[book], u"");
    }
    EXPECT_EQ(doc->m_aBookSort[3].fields[1], u"City");
    EXPECT_EQ(doc->m_aBookSort[3].directions[1], 1);
    EXPECT_EQ(doc->m_sortKeys[1], u"City");
    EXPECT_EQ(doc->m_sortDirections[1], 1);
    // Nothing temporary stays beside either file.
    EXPECT_EQ(Files(QFileInfo(m_db).absolutePath()), QStringList{QFileInfo(m_db).fileName()});
    // This folder also holds the backup, so names with "partial" are looked for instead of
    // comparing the whole list.
    EXPECT_EQ(Files(m_data.path()).filter(QStringLiteral("partial")), QStringList());
}

TEST_F(ContactBackupTest, AFileThatIsNoBackupOfTheseBooksIsRefusedAndNothingChanges)
{
    ASSERT_TRUE(Doc()->BackupTo(m_backup));
    const QByteArray good = Bytes(m_backup);
    // The damage below begins at byte 8192; in a shorter file it would change nothing and the
    // "damaged" case would be a good backup.
    ASSERT_GT(good.size(), 8192);
    // A copy of the backup with SQL applied to it.
    auto edited = [&](const char* name, const char* sql) {
        // Each case works on its own copy, so the edits do not add up and the good backup stays as
        // it was.
        const QString path = m_data.filePath(QString::fromLatin1(name));
        Put(path, good);
        Sql(path, QString::fromLatin1(sql));
        return path;
    };
    // A book that is a view of the right columns over rows without end.
    QStringList viewColumns;
    // Gives the view each expected column name, so the names alone do not give it away. INDEX and
    // Temporary are added in the SQL because Columns() does not contain them.
    for (const QString& name : Columns())
        viewColumns << QStringLiteral("NULL AS \"%1\"").arg(name);
    // Reading or counting these rows to the end would never finish, so the restore has to turn the
    // file down without doing so.
    const QByteArray endless = QStringLiteral(
                                   "DROP TABLE Other1; CREATE VIEW Other1 AS WITH RECURSIVE n(i) AS "
                                   "(SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT %1, i AS \"INDEX\", "
                                   "0 AS Temporary FROM n;")
                                   .arg(viewColumns.join(u','))
                                   .toUtf8();
    // The first 8192 bytes stay intact and from there every seventh byte becomes 0xA5: 8192, 8199,
    // 8206 and so on. The file therefore still starts like a database, and the fault lies in its
    // contents.
    QByteArray damaged = good;
    // The pages after the schema hold the books' rows and trees.
    for (qsizetype i = 4096 * 2; i < damaged.size(); i += 7)
        damaged[i] = char(0xA5);
    // The lambdas are called on the spot, so every file exists before the first restore is tried.
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"a text file", [&] {
             const QString p = m_data.filePath(QStringLiteral("notes.lxb"));
             Put(p, "Title,First Name\r\nDr,Ann\r\n");
             return p;
         }()},
        {"another language's book", edited("german.lxb", "ALTER TABLE Other2 RENAME COLUMN \"Last Name\" TO Nachname;")},
        {"a book missing", edited("four.lxb", "DROP TABLE Other3;")},
        {"a column more", edited("wide.lxb", "ALTER TABLE Personal ADD COLUMN Extra TEXT;")},
        {"a book that is an endless view", edited("endless.lxb", endless.constData())},
        {"truncated", [&] {
             const QString p = m_data.filePath(QStringLiteral("truncated.lxb"));
             // The header is whole, but half of the pages it speaks of are missing.
             Put(p, good.left(good.size() / 2));
             return p;
         }()},
        {"damaged", [&] {
             const QString p = m_data.filePath(QStringLiteral("damaged.lxb"));
             Put(p, damaged);
             return p;
         }()},
        {"empty", [&] {
             const QString p = m_data.filePath(QStringLiteral("empty.lxb"));
             // SQLite opens a file of zero bytes as a valid database without tables, so opening it
             // successfully is not enough to accept it.
             Put(p, QByteArray());
             return p;
         }()},
    };
    const QByteArray database = Bytes(m_db);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.messages.clear();
        EXPECT_EQ(Doc()->RestoreFrom(c.path), 0);
        // ASSERT, because the next line reads the first message and needs it to exist.
        ASSERT_EQ(m_messages.ids(), std::vector<UINT>{CnStr::BadFormat});
        // The message names the file without its folder.
        EXPECT_EQ(m_messages.messages[0].text, QFileInfo(c.path).fileName() + QStringLiteral(" has a bad format."));
        // Compared byte by byte, so even a rewrite with the same contacts would be noticed. The
        // document must also be usable still, with its recordset open on both contacts.
        EXPECT_EQ(Bytes(m_db), database);
        EXPECT_TRUE(Doc()->GetCtl()->IsRecordsetOpen());
        EXPECT_EQ(Doc()->GetCtl()->GetRecordCount(), 2);
    }
    EXPECT_EQ(Files(QFileInfo(m_db).absolutePath()), QStringList{QFileInfo(m_db).fileName()});
}

TEST_F(ContactBackupTest, ABackupOfTheOlderEngineRestoresEveryContactWithItsIndex)
{
    const std::vector<JetFileWriter::Column> columns = JetContactColumns();
    const QStringList names = Columns();
    // Position 3 is the last name and 26 the image, as the queries below confirm; INDEX and
    // Temporary follow after the named columns. The image bytes 42 4D 05 06 come back as hex
    // 424D0506.
    auto row = [&](const char* last, int index, int temporary) {
        std::vector<LxVariant> values(names.size(), LxVariant::Null());
        values[3] = LxVariant::Str(QString::fromLatin1(last));
        values[26] = LxVariant::Bytes(QByteArrayLiteral("BM\x05\x06"));
        values.push_back(LxVariant::I4(index));
        values.push_back(LxVariant::I4(temporary));
        return values;
    };
    JetFileWriter jet;
    jet.AddTable(QStringLiteral("Personal"), columns, {row("Stone", 4, 0), row("Reed", 9, 1)});
    // The INDEX values have gaps and are out of order, so numbering the contacts anew as 1, 2, 3
    // could not pass for keeping them. Two books stay empty to show that this is no reason for a
    // refusal.
    jet.AddTable(QStringLiteral("Business"), columns, {row("Wren", 21, 0), row("Fox", 3, 0), row("Kerr", 30, 1)});
    jet.AddTable(QStringLiteral("Other1"), columns, {});
    jet.AddTable(QStringLiteral("Other2"), columns, {row("Pike", 2, 0)});
    jet.AddTable(QStringLiteral("Other3"), columns, {});
    const QString path = m_data.filePath(QStringLiteral("old.lxb"));
    Put(path, jet.Build());
    const QByteArray jetBytes = Bytes(path);

    EXPECT_TRUE(Doc()->RestoreFrom(path));
    EXPECT_TRUE(m_messages.messages.empty());
    const QString select =
        QStringLiteral("SELECT \"INDEX\", \"Last Name\", hex(Image), Temporary FROM %1 ORDER BY \"INDEX\"");
    EXPECT_EQ(Query(m_db, select.arg(QStringLiteral("Personal"))), (QStringList{"4|Stone|424D0506|0", "9|Reed|424D0506|1"}));
    EXPECT_EQ(Query(m_db, select.arg(QStringLiteral("Business"))),
              (QStringList{"3|Fox|424D0506|0", "21|Wren|424D0506|0", "30|Kerr|424D0506|1"}));
    EXPECT_EQ(Query(m_db, select.arg(QStringLiteral("Other2"))), (QStringList{"2|Pike|424D0506|0"}));
    EXPECT_TRUE(Query(m_db, select.arg(QStringLiteral("Other1"))).isEmpty());
    EXPECT_EQ(Query(m_db, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    // Business is still the book shown, and its temporary contact Kerr counts as well.
    EXPECT_EQ(Doc()->GetCtl()->GetRecordCount(), 3);
    // A restore only reads the backup, also when it has to convert it.
    EXPECT_EQ(Bytes(path), jetBytes);
    // New contacts continue after the highest restored INDEX.
    ASSERT_TRUE(Doc()->GetCtl()->AddEmptyRecord());
    // The highest INDEX in Business was Kerr's 30, so the new contact gets 31.
    EXPECT_EQ(Query(m_db, QStringLiteral("SELECT max(\"INDEX\") FROM Business")), QStringList{"31"});
    EXPECT_EQ(Files(QFileInfo(m_db).absolutePath()), QStringList{QFileInfo(m_db).fileName()});
}

TEST_F(ContactBackupTest, AFailedBackupKeepsTheOldFileAndSaysWhy)
{
    // What is replaced need not be a database: any existing file at the target gives way to a
    // finished backup.
    Put(m_backup, "the old backup");
    // A leftover of a crashed backup goes with the next one.
    Put(CContactBackup::BackupTemporaryPath(m_backup), "left by a crash");
    // This one lies beside the database, where a restore makes its copy, so the restore below has
    // to clear it.
    Put(CContactBackup::RestoreTemporaryPath(m_db), "left by a crash");
    ASSERT_TRUE(Doc()->BackupTo(m_backup));
    EXPECT_FALSE(QFileInfo::exists(CContactBackup::BackupTemporaryPath(m_backup)));
    EXPECT_EQ(Dump(m_backup), Dump(m_db));
    ASSERT_TRUE(Doc()->RestoreFrom(m_backup));
    EXPECT_FALSE(QFileInfo::exists(CContactBackup::RestoreTemporaryPath(m_db)));
    // A backup that crashed in another folder is noted while it runs: a restore removes it.
    ASSERT_TRUE(QDir().mkdir(m_data.filePath(QStringLiteral("elsewhere"))));
    const QString other = m_data.filePath(QStringLiteral("elsewhere/b.lxb"));
    // Throws after the copy is complete and checked but before it is renamed. The exception passes
    // right through BackupTo, whose temporary file stays behind as after a crash.
    CContactBackup::SetStepHook([&](const char* step) {
        if (QByteArray(step) == "backup:checked")
            throw std::runtime_error("crash");
    });
    EXPECT_THROW(Doc()->BackupTo(other), std::runtime_error);
    // The hook is static and would otherwise stay in place for the calls that follow.
    CContactBackup::SetStepHook({});
    // Makes sure there is a leftover, or its absence after the restore would show nothing.
    ASSERT_TRUE(QFileInfo::exists(CContactBackup::BackupTemporaryPath(other)));
    // The file restored from lies in another folder than the leftover, so looking beside the two
    // files in use would not find it.
    ASSERT_TRUE(Doc()->RestoreFrom(m_backup));
    EXPECT_FALSE(QFileInfo::exists(CContactBackup::BackupTemporaryPath(other)));
    // The name of the target itself was never reached, as the rename did not happen.
    EXPECT_FALSE(QFileInfo::exists(other));

    // The backup's target is a folder: the rename cannot replace it.
    const QString folder = m_data.filePath(QStringLiteral("taken.lxb"));
    ASSERT_TRUE(QDir().mkdir(folder));
    m_messages.messages.clear();
    EXPECT_FALSE(Doc()->BackupTo(folder));
    ASSERT_EQ(m_messages.ids(), std::vector<UINT>{20320});
    EXPECT_TRUE(m_messages.messages[0].text.startsWith(QStringLiteral("The backup could not be written.\n")));
    EXPECT_TRUE(m_messages.messages[0].text.contains(folder)) << m_messages.messages[0].text.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // An ordinary failure, unlike the crash above, clears its own temporary file.
    EXPECT_FALSE(QFileInfo::exists(CContactBackup::BackupTemporaryPath(folder)));

    m_messages.messages.clear();
    // The target's folder does not exist, so nothing can be written there in the first place.
    EXPECT_FALSE(Doc()->BackupTo(m_data.filePath(QStringLiteral("missing/b.lxb"))));
    EXPECT_EQ(m_messages.ids(), std::vector<UINT>{20320});

    // Not over the open database itself.
    m_messages.messages.clear();
    const QByteArray database = Bytes(m_db);
    // Equal bytes would not be enough: a copy renamed over the database has the same contents,
    // while the open connection would go on using the file it replaced.
    const ino_t inode = Inode(m_db);
    EXPECT_FALSE(Doc()->BackupTo(m_db));
    EXPECT_EQ(m_messages.ids(), std::vector<UINT>{20320});
    EXPECT_EQ(Bytes(m_db), database);
    EXPECT_EQ(Inode(m_db), inode);
}

TEST_F(ContactBackupTest, PathsLongerThanTheOldBufferWork)
{
    QString folder = m_data.path();
    // Each round adds 42 characters, so the folder's path ends up between 400 and 441 long. The
    // length comes from many levels, because file systems commonly limit a single name to 255
    // bytes.
    while (folder.size() < 400)
        folder += QStringLiteral("/a-rather-long-folder-name-for-the-backups");
    // mkpath creates all the missing levels; mkdir would make only the last.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/Address Book Backup.lxb");
    ASSERT_TRUE(Doc()->BackupTo(target));
    const QStringList before = Dump(m_db);
    // Emptying the book shown gives the restore something to bring back.
    Sql(m_db, QStringLiteral("DELETE FROM Business;"));
    EXPECT_TRUE(Doc()->RestoreFrom(target));
    EXPECT_EQ(Dump(m_db), before);
}

}  // namespace
