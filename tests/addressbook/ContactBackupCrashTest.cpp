// Crash safety of backup and restore, out of process: this test program runs itself again as
// a child that backs up or restores a 10,000-contact database with photos, and the test kills
// the child with SIGKILL at every step boundary and at chosen chunks of the copy (the child
// stops at a test-only pause point), and at random moments of the copy. After each kill both
// files must pass integrity_check and hold the old or the new complete contents.
#include "addressbook/ContactBackup.h"
#include "addressbook/ContactDatabase.h"
#include "addressbook/DBDocEx.h"
#include "common/MessageRecorder.h"
#include "database/DBCtl.h"
#include "database/DBCtlOwner.h"
#include "platform/LxResourceStrings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace {

// Some seven megabytes: the copy goes in several chunks, so that a first, a middle and a last
// chunk differ.
constexpr int kContacts = 10000;
constexpr int kPhotoBytes = 600;
const char* const kChildTest = "BackupCrashChild.DISABLED_Run";

// ---- The child ---------------------------------------------------------------------------

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Runs only when the parent starts it: CARDENO_CRASH_MODE names the operation. The child
// pauses at CARDENO_CRASH_PAUSE: a step's name, or "name#k" for the k-th time the step is
// heard (the copy's step is heard after every chunk). At its end it prints how many chunks
// it copied.
TEST(BackupCrashChild, DISABLED_Run)
{
    const QString mode = qEnvironmentVariable("CARDENO_CRASH_MODE");
    const QString db = qEnvironmentVariable("CARDENO_CRASH_DB");
    const QString file = qEnvironmentVariable("CARDENO_CRASH_FILE");
    const QList<QByteArray> pause = qgetenv("CARDENO_CRASH_PAUSE").split('#');
    const int pauseAt = pause.size() > 1 ? pause.at(1).toInt() : 1;
    ASSERT_FALSE(mode.isEmpty());
    MessageRecorder messages;
    std::map<QByteArray, int> heard;
    int chunks = 0;
    CContactBackup::SetStepHook([&](const char* step) {
        const QByteArray name(step);
        const int times = ++heard[name];
        if (name.endsWith(":copy")) {
            chunks = times;
            if (times == 1)
                Say("copying");
        }
        if (name == pause.at(0) && times == pauseAt) {
            Say("paused");
            for (;;)
                ::pause();
        }
    });
    CDBDocEx doc;
    GetContactColumnNames(doc.m_lstColumns);
    ASSERT_TRUE(doc.OpenFile(db, FALSE));
    doc.SetTable(QStringLiteral("Business"));
    ASSERT_TRUE(doc.Requery());
    Say("started");
    const bool done = mode == u"backup" ? doc.BackupTo(file) : doc.RestoreFrom(file) != 0;
    Say(done ? "done" : "failed");
    std::printf("chunks %d\n", chunks);
    for (const LxMessage& m : messages.messages)
        std::printf("message %u: %s\n", m.id, qPrintable(m.text));
    CContactBackup::SetStepHook({});
}

// ---- The parent --------------------------------------------------------------------------

class ContactBackupCrashTest : public ::testing::Test {
protected:
    struct DbOwner : CDBCtlOwner {
        QString GetCurrentTable() const override { return QStringLiteral("Personal"); }
    };

    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(s_dir->isValid());
        s_old = s_dir->filePath(QStringLiteral("old.idx"));
        s_new = s_dir->filePath(QStringLiteral("new.idx"));
        MakeDatabase(s_old, "Old", 0);
        MakeDatabase(s_new, "New", 7);
        s_oldSignature = Signature(s_old);
        s_newSignature = Signature(s_new);
        ASSERT_NE(s_oldSignature, s_newSignature);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // Five books, 10,000 contacts in all, each with a photo; `extra` contacts more in Other1.
    static void MakeDatabase(const QString& path, const char* prefix, int extra)
    {
        QStringList books;
        GetBookNames(books);
        {
            DbOwner owner;
            CDBCtl maker(&owner);
            ASSERT_TRUE(CreateContactBooks(maker, path));
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (qsizetype b = 0; b < books.size(); ++b) {
            const QString sql = QStringLiteral("INSERT INTO \"%1\" (\"First Name\", \"Last Name\", City, Phone, "
                                               "Image, ImageExt, Temporary) VALUES (?, ?, 'Leeds', ?, randomblob(%2), 0, 0)")
                                    .arg(books.at(b))
                                    .arg(kPhotoBytes);
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK);
            const int rows = kContacts / int(books.size()) + (b == 2 ? extra : 0);
            for (int i = 0; i < rows; ++i) {
                const QByteArray first = QByteArray("Given ") + QByteArray::number(i);
                const QByteArray last = QByteArray(prefix) + QByteArray::number(b) + '-' + QByteArray::number(i);
                const QByteArray phone = QByteArray("0113 ") + QByteArray::number(100000 + i);
                sqlite3_bind_text(st, 1, first.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, last.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, phone.constData(), -1, SQLITE_TRANSIENT);
                ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        }
        ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // "bad: ..." unless the file passes integrity_check; then what identifies its contents:
    // per book the count, the sum of INDEX and of the photo sizes and the last name.
    static QString Signature(const QString& path)
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return QStringLiteral("bad: cannot open");
        }
        auto text = [db](const QString& sql) {
            sqlite3_stmt* st = nullptr;
            QString out;
            if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
                return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    out += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) + u'|';
            }
            sqlite3_finalize(st);
            return out;
        };
        QString signature;
        const QString check = text(QStringLiteral("PRAGMA integrity_check"));
        if (check != u"ok|")
            signature = QStringLiteral("bad: ") + check;
        else {
            QStringList books;
            GetBookNames(books);
            for (const QString& book : books)
                signature += text(QStringLiteral("SELECT count(*), total(\"INDEX\"), total(length(Image)), "
                                                 "max(\"Last Name\") FROM \"%1\"").arg(book)) + u';';
        }
        sqlite3_close(db);
        return signature;
    }

    static void Copy(const QString& from, const QString& to)
    {
        QFile::remove(to);
        ASSERT_TRUE(QFile::copy(from, to));
    }

    // Puts the database and the backup file back to old and new.
    void Reset()
    {
        m_db = s_dir->filePath(QStringLiteral("LxCardeno2057.idx"));
        m_file = s_dir->filePath(QStringLiteral("Address Book Backup.lxb"));
        if (!QFileInfo::exists(m_db) || Signature(m_db) != s_oldSignature)
            Copy(s_old, m_db);
        if (!QFileInfo::exists(m_file) || Signature(m_file) != s_newSignature)
            Copy(s_new, m_file);
    }

    // Starts the child; it runs until it prints `until` (then killed at once, or after
    // `delay` ms) or ends. The lines it printed.
    QStringList RunChild(const char* mode, const QByteArray& pause, const char* until, int delayMs = -1)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CARDENO_CRASH_MODE"), QString::fromLatin1(mode));
        env.insert(QStringLiteral("CARDENO_CRASH_DB"), m_db);
        env.insert(QStringLiteral("CARDENO_CRASH_FILE"), m_file);
        env.insert(QStringLiteral("CARDENO_CRASH_PAUSE"), QString::fromLatin1(pause));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=") + QLatin1String(kChildTest),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        QStringList lines;
        QElapsedTimer timer;
        timer.start();
        qint64 copying = -1;
        qint64 finished = -1;
        bool killed = false;
        while (timer.elapsed() < 120000) {
            if (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                lines << line;
                if (line == u"copying")
                    copying = timer.elapsed();
                if (line == u"done")
                    finished = timer.elapsed();
                if (until && line == QLatin1String(until)) {
                    if (delayMs > 0)
                        QThread::usleep(uint64_t(delayMs) * 1000);
                    child.kill();
                    killed = true;
                    break;
                }
                continue;
            }
            if (child.state() == QProcess::NotRunning)
                break;
            child.waitForReadyRead(100);
        }
        if (!killed && child.state() != QProcess::NotRunning) {
            ADD_FAILURE() << "the child did not get to " << (until ? until : "its end");
            child.kill();
        }
        child.waitForFinished(30000);
        m_copyMs = copying < 0 || finished < 0 ? 0 : int(finished - copying);
        while (child.canReadLine())
            lines << QString::fromUtf8(child.readLine()).trimmed();
        return lines;
    }

    // Both files whole, each holding one of the contents it may hold.
    void ExpectWhole(const char* mode)
    {
        const QString db = Signature(m_db);
        const QString file = Signature(m_file);
        if (QByteArray(mode) == "backup") {
            EXPECT_EQ(db, s_oldSignature);
            EXPECT_TRUE(file == s_oldSignature || file == s_newSignature) << file.toStdString();
        } else {
            EXPECT_TRUE(db == s_oldSignature || db == s_newSignature) << db.toStdString();
            EXPECT_EQ(file, s_newSignature);
        }
    }

    // The number of chunks a child that ran to its end copied.
    static int CopiedChunks(const QStringList& lines)
    {
        for (const QString& line : lines) {
            if (line.startsWith(u"chunks "))
                return line.mid(7).toInt();
        }
        return 0;
    }

    static QTemporaryDir* s_dir;
    static QString s_old, s_new, s_oldSignature, s_newSignature;
    QString m_db;
    QString m_file;
    int m_copyMs = 0;  // the last child's time from its first copied chunk to the end of the operation
};

QTemporaryDir* ContactBackupCrashTest::s_dir = nullptr;
QString ContactBackupCrashTest::s_old;
QString ContactBackupCrashTest::s_new;
QString ContactBackupCrashTest::s_oldSignature;
QString ContactBackupCrashTest::s_newSignature;

TEST_F(ContactBackupCrashTest, UninterruptedRunsReplaceTheWholeFile)
{
    Reset();
    QStringList lines = RunChild("backup", {}, nullptr);
    EXPECT_TRUE(lines.contains(QStringLiteral("done"))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(Signature(m_file), s_oldSignature);
    Copy(s_new, m_file);
    lines = RunChild("restore", {}, nullptr);
    EXPECT_TRUE(lines.contains(QStringLiteral("done"))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(Signature(m_db), s_newSignature);
    EXPECT_FALSE(CContactBackup::HasJournal(m_db));
}

TEST_F(ContactBackupCrashTest, AKillAtEveryStepBoundaryLeavesBothFilesWhole)
{
    const struct {
        const char* mode;
        const char* step;
    } steps[] = {
        {"backup", "backup:start"},      {"backup", "backup:copy"},     {"backup", "backup:checked"},
        {"backup", "backup:synced"},     {"backup", "backup:renamed"},  {"backup", "backup:done"},
        {"restore", "restore:copy"},     {"restore", "restore:copied"}, {"restore", "restore:closed"},
        {"restore", "restore:synced"},   {"restore", "restore:renamed"}, {"restore", "restore:done"},
        {"restore", "restore:reopened"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        Reset();
        const QStringList lines = RunChild(s.mode, s.step, "paused");
        ASSERT_TRUE(lines.contains(QStringLiteral("paused"))) << lines.join(u'\n').toStdString();
        ExpectWhole(s.mode);
        // A kill after the rename has the new contents in place.
        const bool renamed = QByteArray(s.step).endsWith("renamed") || QByteArray(s.step).endsWith("done") ||
                             QByteArray(s.step).endsWith("reopened");
        if (renamed) {
            EXPECT_EQ(Signature(QByteArray(s.mode) == "backup" ? m_file : m_db),
                      QByteArray(s.mode) == "backup" ? s_oldSignature : s_newSignature);
        }
        // The next run clears what the killed one left and completes.
        const QStringList again = RunChild(s.mode, {}, nullptr);
        EXPECT_TRUE(again.contains(QStringLiteral("done"))) << again.join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(CContactBackup::BackupTemporaryPath(m_file)));
        EXPECT_FALSE(QFileInfo::exists(CContactBackup::RestoreTemporaryPath(m_db)));
    }
}

TEST_F(ContactBackupCrashTest, AKillAtTheFirstMiddleAndLastChunkOfTheCopyLeavesBothFilesAsTheyWere)
{
    for (const char* mode : {"backup", "restore"}) {
        SCOPED_TRACE(mode);
        Reset();
        const QStringList whole = RunChild(mode, {}, nullptr);
        ASSERT_TRUE(whole.contains(QStringLiteral("done"))) << whole.join(u'\n').toStdString();
        const int chunks = CopiedChunks(whole);
        // Fewer, and the first, middle and last kills would not be three different moments.
        ASSERT_GE(chunks, 3) << whole.join(u'\n').toStdString();
        for (const int k : {1, (chunks + 1) / 2, chunks}) {
            SCOPED_TRACE(QStringLiteral("killed after chunk %1 of %2").arg(k).arg(chunks).toStdString());
            Reset();
            const QByteArray pause = QByteArray(mode) + ":copy#" + QByteArray::number(k);
            const QStringList lines = RunChild(mode, pause, "paused");
            ASSERT_TRUE(lines.contains(QStringLiteral("paused"))) << lines.join(u'\n').toStdString();
            // Nothing is renamed before the copy is complete and checked.
            EXPECT_EQ(Signature(m_db), s_oldSignature);
            EXPECT_EQ(Signature(m_file), s_newSignature);
        }
    }
}

// Random moments reach a kill inside a chunk's writing, where no pause point is. Whether a
// kill lands before the operation's end depends on the machine's load, so nothing counts them.
TEST_F(ContactBackupCrashTest, AKillAtRandomMomentsOfTheCopyLeavesBothFilesWhole)
{
    // How long each operation takes here, from its first copied chunk to its end.
    int copyMs[2] = {0, 0};
    const char* modes[2] = {"backup", "restore"};
    for (int m = 0; m < 2; ++m) {
        Reset();
        const QStringList lines = RunChild(modes[m], {}, nullptr);
        ASSERT_TRUE(lines.contains(QStringLiteral("done"))) << lines.join(u'\n').toStdString();
        copyMs[m] = std::max(2, m_copyMs);
    }
    QRandomGenerator random(4711);
    for (int i = 0; i < 20; ++i) {
        const int m = i % 2;
        const int delay = 1 + int(random.bounded(copyMs[m]));
        SCOPED_TRACE(QStringLiteral("%1 killed %2 ms into the copy").arg(QLatin1String(modes[m])).arg(delay).toStdString());
        Reset();
        const QStringList lines = RunChild(modes[m], {}, "copying", delay);
        ASSERT_TRUE(lines.contains(QStringLiteral("copying"))) << lines.join(u'\n').toStdString();
        ExpectWhole(modes[m]);
    }
}

}  // namespace
