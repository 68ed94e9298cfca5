// The contact database file: its name and place, the five books made on a first start, the
// book remembered in the profile, the older file copied by the migration, a file of the older
// engine converted, damaged or unreadable files, and a file left by a crash in the middle of
// an import (this test program runs itself again as the child that crashes).
#include "AddressBookFixture.h"
#include "JetContactColumns.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxSqliteDatabase.h"
#include "platform/db/LxSqliteFile.h"
#include "resources/CnStringIds.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ContactDatabaseTest : public AddressBookFixture {
protected:
    QString Folder() const { return m_data.path() + QStringLiteral("/Quenral/Lumarix Address Book/1.0/"); }
    int ProfileTable() { return LxProfile::Instance().GetProfileInt(QStringLiteral("Database"), QStringLiteral("Table"), -99); }
    QStringList AsideFiles(const QString& tag)
    {
        return QDir(Folder()).entryList({QStringLiteral("*.") + tag + QStringLiteral("-*")}, QDir::Files);
    }
    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Put(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(ContactDatabaseTest, FileNameFollowsTheLanguageOfTheResources)
{
    struct Case {
        const char* info;
        const char* name;
    };
    const Case cases[] = {
        {";LANGID=0x0809;CP=1252;COUNTRY=0", "LxCardeno2057.idx"},
        {";LANGID=0x0816;CP=1252;COUNTRY=0", "LxCardeno2070n.idx"},
        {"LANGID=0x0809", "LxCardeno%d.idx"},  // no second item: the pattern itself
    };
    for (const Case& c : cases) {
        OverriddenStrings strings;
        strings.strings[17730] = QString::fromLatin1(c.info);
        EXPECT_EQ(GetContactDatabaseFileName(), QString::fromLatin1(c.name)) << c.info;
    }
    EXPECT_EQ(GetContactDatabasePath(), Folder() + QStringLiteral("LxCardeno2057.idx"));
    EXPECT_TRUE(QFileInfo(Folder()).isDir());
}

TEST_F(ContactDatabaseTest, FirstStartMakesFiveBooksAndOpensBusiness)
{
    ASSERT_TRUE(OpenBook());
    const QString path = Folder() + QStringLiteral("LxCardeno2057.idx");
    QStringList expected = Columns();
    expected << QStringLiteral("INDEX") << QStringLiteral("Temporary");
    ASSERT_EQ(expected.size(), 30);
    for (const char* book : {"Personal", "Business", "Other1", "Other2", "Other3"}) {
        QStringList columns;
        for (const QString& row : Query(path, QStringLiteral("PRAGMA table_info(\"%1\")").arg(QLatin1String(book))))
            columns << row.section(QLatin1Char('|'), 1, 1);
        EXPECT_EQ(columns, expected) << book;
    }
    ASSERT_TRUE(Doc());
    EXPECT_EQ(Doc()->GetTable(), u"Business");
    EXPECT_EQ(Link().GetBookTitle(), u"Business");
    EXPECT_EQ(ProfileTable(), -99);  // a created file does not rewrite the profile
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(ContactDatabaseTest, ABookOutsideTheListOpensPersonalAndIsRewritten)
{
    ASSERT_TRUE(OpenBook());
    CloseLink();
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Database"), QStringLiteral("Table"), 7);
    EXPECT_EQ(Link().GetTableName(), u"");
    EXPECT_EQ(Link().GetBookName(), u"Personal");
    ASSERT_TRUE(OpenBook());
    EXPECT_EQ(Doc()->GetTable(), u"Personal");
    EXPECT_EQ(Link().GetBookTitle(), u"Personal");
    EXPECT_EQ(ProfileTable(), 0);
    Link().SetCurrentBook(QStringLiteral("Other2"));
    EXPECT_EQ(ProfileTable(), 3);
}

TEST_F(ContactDatabaseTest, IndexValuesAreNeverUsedTwice)
{
    ASSERT_TRUE(OpenBook());
    CDBCtl* ctl = Doc()->GetCtl();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ctl->AddEmptyRecord());
    ASSERT_TRUE(ctl->MoveLast());
    ASSERT_TRUE(ctl->DeleteRecord());
    ASSERT_TRUE(ctl->AddEmptyRecord());
    EXPECT_EQ(Query(GetContactDatabasePath(), QStringLiteral("SELECT \"INDEX\" FROM Business ORDER BY 1")),
              (QStringList{"1", "2", "4"}));
}

TEST_F(ContactDatabaseTest, AGarbageFileIsKeptAsideAndANewBookOpens)
{
    const QString path = GetContactDatabasePath();
    const QByteArray garbage = QByteArray("this is not a database at all\n").repeated(200);
    Put(path, garbage);
    ASSERT_TRUE(OpenBook());
    const QStringList aside = AsideFiles(QStringLiteral("damaged"));
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(Bytes(Folder() + aside.at(0)), garbage);
    ASSERT_EQ(m_messages.ids(), std::vector<UINT>{CnStr::ContactFileDamaged});
    EXPECT_TRUE(m_messages.messages[0].text.contains(Folder() + aside.at(0)));
    EXPECT_TRUE(m_messages.messages[0].text.contains(QStringLiteral("Restore Contacts")));
    ASSERT_TRUE(Doc());
    EXPECT_EQ(Doc()->GetCtl()->GetRecordCount(), 0);
}

// A contact file that passed the check at a start is not read through again while its stamp
// stays as it was remembered: damage behind the stamp's back goes unseen then. Any other state
// of the file, a stamp taken within 2 s of the file's modification, a journal beside the file,
// or a file that is not the contact database at start (a backup) is checked.
TEST_F(ContactDatabaseTest, AFileIsCheckedAgainUnlessItKeptTheStampOfItsLastCheck)
{
    using Stamp = LxSqliteFile::Stamp;
    const auto stored = [] {
        return LxProfile::Instance().GetProfileBinary(QStringLiteral("Database"), QStringLiteral("CheckedStamp"));
    };
    const auto remember = [](const Stamp& stamp) {
        LxProfile::Instance().WriteProfileBinary(QStringLiteral("Database"), QStringLiteral("CheckedStamp"),
                                                 stamp.ToBytes());
    };
    const auto age = [](const QString& file) {
        const timespec hourAgo{std::time(nullptr) - 3600, 0};
        const timespec times[2] = {hourAgo, hourAgo};
        return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
    };
    const auto overwrite = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        return f.open(QIODevice::ReadWrite) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(OpenBook());
    CloseLink();
    const QString path = GetContactDatabasePath();
    const QString journal = path + QStringLiteral("-journal");
    Sql(path, QStringLiteral("INSERT INTO Personal (\"Last Name\") VALUES ('Abel')"));
    const QByteArray good = Bytes(path);
    // The pages after the first, where the books begin, overwritten: same size and counter.
    const int pageSize = (uchar(good.at(16)) << 8) | uchar(good.at(17));
    ASSERT_GE(good.size(), 2 * pageSize);
    QByteArray damaged = good;
    damaged.replace(pageSize, damaged.size() - pageSize, QByteArray(damaged.size() - pageSize, '\xA5'));

    // Written just now: checked, and not remembered, as a write within the same tick could
    // not be told from it.
    EXPECT_EQ(ProbeContactFile(path, nullptr, ContactFileCheck::UnlessUnchanged), ContactFileKind::Sqlite);
    EXPECT_FALSE(stored());
    // Settled: remembered, and a start after a write still finds the damage.
    ASSERT_TRUE(age(path));
    EXPECT_EQ(ProbeContactFile(path, nullptr, ContactFileCheck::UnlessUnchanged), ContactFileKind::Sqlite);
    ASSERT_TRUE(stored());
    ASSERT_TRUE(overwrite(path, damaged));
    ASSERT_TRUE(OpenBook());
    EXPECT_EQ(AsideFiles(QStringLiteral("damaged")).size(), 1);
    EXPECT_EQ(m_messages.ids(), std::vector<UINT>{CnStr::ContactFileDamaged});
    CloseLink();

    // The engine's change counter is read from the header.
    const std::optional<Stamp> now = LxSqliteFile::ReadStamp(path);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->counter, qFromBigEndian<quint32>(Bytes(path).constData() + 24));
    EXPECT_GT(now->counter, 0U);

    struct Case {
        const char* what;
        std::function<void(Stamp&)> change;
        bool withJournal;
        ContactFileCheck check;
        ContactFileKind kind;
    };
    const Case cases[] = {
        {"the stamp of the check", [](Stamp&) {}, false, ContactFileCheck::UnlessUnchanged, ContactFileKind::Sqlite},
        {"size", [](Stamp& s) { s.size += 4096; }, false, ContactFileCheck::UnlessUnchanged, ContactFileKind::Damaged},
        {"modification time", [](Stamp& s) { s.modified -= 1; }, false, ContactFileCheck::UnlessUnchanged,
         ContactFileKind::Damaged},
        {"change time", [](Stamp& s) { s.changed -= 1; }, false, ContactFileCheck::UnlessUnchanged,
         ContactFileKind::Damaged},
        {"change counter", [](Stamp& s) { s.counter -= 1; }, false, ContactFileCheck::UnlessUnchanged,
         ContactFileKind::Damaged},
        {"another file", [](Stamp& s) { s.inode += 1; }, false, ContactFileCheck::UnlessUnchanged,
         ContactFileKind::Damaged},
        {"another device", [](Stamp& s) { s.device += 1; }, false, ContactFileCheck::UnlessUnchanged,
         ContactFileKind::Damaged},
        {"taken within 2 s", [](Stamp& s) { s.taken -= 1; }, false, ContactFileCheck::UnlessUnchanged,
         ContactFileKind::Damaged},
        {"a journal beside", [](Stamp&) {}, true, ContactFileCheck::UnlessUnchanged, ContactFileKind::Damaged},
        {"a backup", [](Stamp&) {}, false, ContactFileCheck::Always, ContactFileKind::Damaged},
    };
    for (const Case& c : cases) {
        Put(path, damaged);
        if (c.withJournal)
            Put(journal, QByteArray(512, '\0'));
        std::optional<Stamp> stamp = LxSqliteFile::ReadStamp(path);
        ASSERT_TRUE(stamp);
        // Taken as late after the modification as a stamp is trusted.
        stamp->taken = stamp->modified + 2'000'000'000;
        c.change(*stamp);
        remember(*stamp);
        EXPECT_EQ(ProbeContactFile(path, nullptr, c.check), c.kind) << c.what;
        QFile::remove(journal);
    }
}

// Runs only when the parent starts it: imports the CSV file of CARDENO_IMPORT_CSV into
// Business of CARDENO_IMPORT_DB and kills itself halfway, with the import's pages already
// written into the file.
TEST(ContactImportCrashChild, DISABLED_Run)
{
    const QString db = qEnvironmentVariable("CARDENO_IMPORT_DB");
    const QString csv = qEnvironmentVariable("CARDENO_IMPORT_CSV");
    ASSERT_FALSE(db.isEmpty());
    CDBDocEx doc;
    GetContactColumnNames(doc.m_lstColumns);
    ASSERT_TRUE(doc.OpenFile(db, FALSE));
    doc.SetTable(QStringLiteral("Business"));
    ASSERT_TRUE(doc.Requery());
    doc.m_mapImportFields.insert(QStringLiteral("Last Name"), QStringLiteral("Last"));
    doc.m_mapImportFields.insert(QStringLiteral("Notes"), QStringLiteral("Notes"));
    sqlite3* handle = doc.GetCtl()->Connection()->Database()->Db();
    // A small page cache spills the transaction's pages into the file long before the commit.
    ASSERT_EQ(sqlite3_exec(handle, "PRAGMA cache_size = 4", nullptr, nullptr, nullptr), SQLITE_OK);
    static int inserted = 0;
    sqlite3_update_hook(
        handle,
        [](void*, int op, const char*, const char*, sqlite3_int64) {
            if (op == SQLITE_INSERT && ++inserted == 2500)
                std::raise(SIGKILL);
        },
        nullptr);
    doc.ImportCsv(csv, QLatin1Char(','), TRUE);
    ADD_FAILURE() << "the import ended";
}

TEST_F(ContactDatabaseTest, AnImportKilledHalfwayLeavesTheContactsOfBefore)
{
    ASSERT_TRUE(OpenBook());
    CloseLink();
    const QString path = GetContactDatabasePath();
    Sql(path, QStringLiteral("INSERT INTO Business (\"Last Name\", Notes) VALUES ('Abel', 'kept');"
                             "INSERT INTO Business (\"Last Name\", Notes) VALUES ('Byrne', 'kept');"));
    QByteArray csv = "Last,Notes\n";
    for (int i = 0; i < 5000; ++i)
        csv += "Imported " + QByteArray::number(i) + "," + QByteArray(200, 'n') + "\n";
    const QString csvPath = Write("five-thousand.csv", csv);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CARDENO_IMPORT_DB"), path);
    env.insert(QStringLiteral("CARDENO_IMPORT_CSV"), csvPath);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ContactImportCrashChild.*"),
                                                          QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-journal")));

    // The next start rolls the journal back and opens the book with exactly what it held.
    ASSERT_TRUE(OpenBook());
    EXPECT_TRUE(m_messages.messages.empty());
    ASSERT_TRUE(Doc());
    EXPECT_EQ(Doc()->GetCtl()->GetRecordCount(), 2);
    EXPECT_EQ(Query(path, QStringLiteral("SELECT \"Last Name\", Notes FROM Business ORDER BY \"INDEX\"")),
              (QStringList{"Abel|kept", "Byrne|kept"}));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
    EXPECT_TRUE(AsideFiles(QStringLiteral("damaged")).isEmpty());
}

TEST_F(ContactDatabaseTest, ALockedFileIsLeftAlone)
{
    ASSERT_TRUE(OpenBook());
    CloseLink();
    const QString path = GetContactDatabasePath();
    Sql(path, QStringLiteral("INSERT INTO Business (\"Last Name\") VALUES ('Kept')"));
    const QByteArray before = Bytes(path);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_FALSE(OpenBook());
    EXPECT_FALSE(Doc());
    EXPECT_EQ(m_messages.ids(), std::vector<UINT>{CnStr::FileNotOpened});
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_TRUE(AsideFiles(QStringLiteral("damaged")).isEmpty());
    EXPECT_EQ(Bytes(path), before);
}

TEST_F(ContactDatabaseTest, AFileWithoutReadPermissionIsLeftAlone)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads any file";
    ASSERT_TRUE(OpenBook());
    CloseLink();
    const QString path = GetContactDatabasePath();
    const QByteArray before = Bytes(path);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    EXPECT_FALSE(OpenBook());
    EXPECT_FALSE(Doc());
    EXPECT_EQ(m_messages.ids(), std::vector<UINT>{CnStr::FileNotOpened});
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(Bytes(path), before);
    EXPECT_TRUE(AsideFiles(QStringLiteral("damaged")).isEmpty());
}

// The contacts and the user's own address are the user's alone, whatever the umask: a first
// start makes the data and settings folders 0700 and the files 0600, a journal, a backup and a
// damaged settings file's copy take 0600, and a file found open to others is closed to them
// when it is next read.
TEST_F(ContactDatabaseTest, TheContactFilesAndFoldersAreTheUsersAlone)
{
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    // The umask of most accounts, which leaves new files readable by all.
    const struct MaskScope {
        mode_t old = ::umask(022);
        ~MaskScope() { ::umask(old); }
    } mask;
    ASSERT_TRUE(OpenBook());
    const QString path = GetContactDatabasePath();
    for (const QString& folder : {m_data.path() + QStringLiteral("/Quenral"),
                                  m_data.path() + QStringLiteral("/Quenral/Lumarix Address Book"), Folder()})
        EXPECT_EQ(mode(folder), 0700) << folder.toStdString();
    EXPECT_EQ(mode(path), 0600);

    const QString backup = m_data.filePath(QStringLiteral("Address Book Backup.lxb"));
    ASSERT_TRUE(Doc()->BackupTo(backup));
    EXPECT_EQ(mode(backup), 0600);

    CloseLink();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN; INSERT INTO Business (\"Last Name\") VALUES ('Pending');", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    EXPECT_EQ(mode(path + QStringLiteral("-journal")), 0600);
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    ASSERT_TRUE(OpenBook());
    EXPECT_EQ(mode(path), 0600);

    // The user's own name and address (File > User Information) live in the settings file:
    // its folder and the file are the user's alone as well.
    const QString section = QStringLiteral("Settings\\ReturnAddress");
    const QString address = QStringLiteral("Ann Abel\n1 Mill Lane");
    ASSERT_TRUE(LxProfile::Instance().WriteProfileString(section, QStringLiteral("TextData"), address));
    const QString settings = m_settings.UserFile();
    EXPECT_EQ(mode(m_settings.UserFolder()), 0700);
    EXPECT_EQ(mode(settings), 0600);
    // One an older version left open to others, with a line that cannot be read: closed to
    // them when it is read, and so is the damaged copy kept aside when it is written.
    LxRegistry::ResetInstance();
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("not a setting\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(m_settings.UserFolder()).constData(), 0755), 0);
    EXPECT_EQ(LxProfile::Instance().GetProfileString(section, QStringLiteral("TextData")), address);
    EXPECT_EQ(mode(m_settings.UserFolder()), 0700);
    EXPECT_EQ(mode(settings), 0600);
    ASSERT_TRUE(
        LxProfile::Instance().WriteProfileString(section, QStringLiteral("ImgPath"), QStringLiteral("logo.png")));
    EXPECT_EQ(mode(settings + QStringLiteral(".broken")), 0600);
    EXPECT_EQ(mode(settings), 0600);
}

TEST_F(ContactDatabaseTest, TheOlderLayoutIsCopiedIntoANewFile)
{
    OverriddenStrings strings;
    strings.strings[17730] = QStringLiteral(";LANGID=0x0816;CP=1252;COUNTRY=0");
    strings.strings[20250] = QStringLiteral("Old Title,Old First,Old Last");
    const QString older = Folder() + QStringLiteral("LxCardeno2070.idx");
    QDir().mkpath(Folder());
    QString sql;
    for (const char* book : {"Personal", "Business", "Other1", "Other2", "Other3"})
        sql += QStringLiteral("CREATE TABLE \"%1\" (\"Old Title\" TEXT, \"Old First\" TEXT, \"Old Last\" TEXT, "
                              "\"INDEX\" INTEGER PRIMARY KEY, Temporary INTEGER);")
                   .arg(QLatin1String(book));
    sql += QStringLiteral("INSERT INTO Personal VALUES ('Dr', 'Ana', 'Silva', 40, 1);"
                          "INSERT INTO Personal VALUES (NULL, 'Rui', 'Costa', 17, 0);"
                          "INSERT INTO Other3 VALUES ('Ms', 'Eva', 'Melo', 99, 1);");
    Sql(older, sql);

    ASSERT_TRUE(OpenBook());
    const QString path = Folder() + QStringLiteral("LxCardeno2070n.idx");
    EXPECT_EQ(GetContactDatabasePath(), path);
    const QString columns = QStringLiteral("SELECT Title, \"First Name\", \"Middle Name\", \"INDEX\", Temporary FROM ");
    // Copied by position, in the older file's query order (Temporary first), renumbered.
    EXPECT_EQ(Query(path, columns + QStringLiteral("Personal ORDER BY \"INDEX\"")),
              (QStringList{"Dr|Ana|Silva|1|1", "NULL|Rui|Costa|2|0"}));
    EXPECT_EQ(Query(path, columns + QStringLiteral("Other3")), (QStringList{"Ms|Eva|Melo|1|1"}));
    EXPECT_TRUE(Query(path, columns + QStringLiteral("Business")).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(older));
    ASSERT_TRUE(Doc());
    EXPECT_EQ(Doc()->GetTable(), u"Business");
}

TEST_F(ContactDatabaseTest, AFileOfTheOlderEngineIsConvertedWithItsIndexAndTemporary)
{
    const std::vector<JetFileWriter::Column> columns = JetContactColumns();
    const QStringList names = Columns();
    auto row = [&](const char* last, int printCount, int index, int temporary) {
        std::vector<LxVariant> values(names.size(), LxVariant::Null());
        values[3] = LxVariant::Str(QString::fromLatin1(last));
        values[19] = LxVariant::I4(printCount);
        values[26] = LxVariant::Bytes(QByteArrayLiteral("BM\x01\x02"));
        values.push_back(LxVariant::I4(index));
        values.push_back(LxVariant::I4(temporary));
        return values;
    };
    JetFileWriter jet;
    jet.AddTable(QStringLiteral("Personal"), columns, {row("Moss", 3, 7, 0), row("Hart", 0, 12, 1)});
    jet.AddTable(QStringLiteral("Business"), columns, {row("Lane", 1, 5, 1)});
    for (const char* book : {"Other1", "Other2", "Other3"})
        jet.AddTable(QString::fromLatin1(book), columns, {});
    const QByteArray file = jet.Build();
    const QString path = GetContactDatabasePath();
    Put(path, file);

    ASSERT_TRUE(OpenBook());
    const QStringList aside = AsideFiles(QStringLiteral("jet"));
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(Bytes(Folder() + aside.at(0)), file);
    const QString select =
        QStringLiteral("SELECT \"Last Name\", \"Print Count\", hex(Image), \"INDEX\", Temporary FROM %1 ORDER BY \"INDEX\"");
    EXPECT_EQ(Query(path, select.arg(QStringLiteral("Personal"))),
              (QStringList{"Moss|3|424D0102|7|0", "Hart|0|424D0102|12|1"}));
    EXPECT_EQ(Query(path, select.arg(QStringLiteral("Business"))), (QStringList{"Lane|1|424D0102|5|1"}));
    ASSERT_TRUE(Doc());
    EXPECT_EQ(Doc()->GetCtl()->GetRecordCount(), 1);
    // A new contact continues after the highest kept INDEX.
    ASSERT_TRUE(Doc()->GetCtl()->AddEmptyRecord());
    EXPECT_EQ(Query(path, QStringLiteral("SELECT max(\"INDEX\") FROM Business")), QStringList{"6"});
}

} // namespace
