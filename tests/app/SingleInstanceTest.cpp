// The built program started out of process: one running instance per user.
#include "common/TestResourceLibrary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <signal.h>
#include <unistd.h>

namespace {

// The program is expected in the same folder as the resource library.
QString Program() { return TestResourceLibrary::Folder() + QStringLiteral("/cardeno"); }

// A private home for each test: settings, data, runtime folder and temporary folder.
class SingleInstanceTest : public ::testing::Test {
protected:
    // Starts from the caller's environment and redirects what the program could share with the
    // real user. Processes of one test get the same root, which is what lets a second start find
    // the first.
    QProcessEnvironment Environment(bool withRuntimeDir) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString root = m_home.path();
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The tests follow the program through its log lines, so the info level of this category
        // has to be switched on.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("cardeno.instance.info=true"));
        // A leak report at exit would write to standard error and change the exit status, and the
        // tests check both.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        if (withRuntimeDir)
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        else
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        return env;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        for (const char* sub : {"run", "tmp", "config", "data"})
            QDir(m_home.path()).mkpath(QString::fromLatin1(sub));
        // The XDG rules want the runtime folder open to its owner only, and Qt complains on
        // standard error about other permissions.
        QFile::setPermissions(m_home.path() + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void TearDown() override
    {
        // Also reached when a test stops early at a failed ASSERT. Waiting after the kill makes
        // sure that no process still uses the home folder when it is deleted.
        for (auto& p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // The process belongs to m_processes. The returned pointer stays valid when the vector grows,
    // because only the unique_ptr moves and not the QProcess. A failed start is reported with
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    QProcess* Start(bool withRuntimeDir = true)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(Environment(withRuntimeDir));
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(Program(), {});
        EXPECT_TRUE(process->waitForStarted(5000));
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    // Reads the process's log until the text appears; false after the time limit.
    static bool WaitForLog(QProcess* process, QByteArray& log, const char* text, int msecs = 30000)
    {
        // Reading empties the process's buffer, so what was read is kept in the caller's log.
        // Passing the same log again lets a later call find a line that arrived together with an
        // earlier one.
        QElapsedTimer timer;
        timer.start();
        while (!log.contains(text)) {
            if (timer.elapsed() > msecs)
                return false;
            // No event loop runs here, so this wait is what lets QProcess collect output and
            // notice an exit. Its result does not matter, as the loop tests the log itself.
            process->waitForReadyRead(100);
            log += process->readAllStandardError();
            // A process that has ended will write nothing more, so the remaining output is read
            // once and decides the result without waiting for the time limit.
            if (process->state() == QProcess::NotRunning && !log.contains(text)) {
                log += process->readAllStandardError();
                return log.contains(text);
            }
        }
        return true;
    }

    void SecondStartHandsOver(bool withRuntimeDir)
    {
        QProcess* first = Start(withRuntimeDir);
        QByteArray firstLog;
        // The second start must wait for this line. Otherwise the two would race, and either could
        // become the first instance.
        ASSERT_TRUE(WaitForLog(first, firstLog, "running as the first instance")) << firstLog.constData();

        QProcess* second = Start(withRuntimeDir);
        ASSERT_TRUE(second->waitForFinished(10000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
        // Logged only when the running instance answered, not when the guard's wait ran out.
        EXPECT_TRUE(second->readAllStandardError().contains("handed over to the running instance"));
        EXPECT_TRUE(WaitForLog(first, firstLog, "activated by another start")) << firstLog.constData();
        EXPECT_EQ(first->state(), QProcess::Running);
    }

    // Declared before the processes, so the folder is removed only after the QProcess objects are
    // gone.
    QTemporaryDir m_home;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace

TEST_F(SingleInstanceTest, ASecondStartHandsOverAndEnds)
{
    SecondStartHandsOver(true);
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheUsersOwnFallbackIsUsed)
{
    // Both starts lack XDG_RUNTIME_DIR, so they have to agree on another meeting place by
    // themselves.
    SecondStartHandsOver(false);
}

TEST_F(SingleInstanceTest, AKilledInstanceDoesNotBlockTheNextStart)
{
    QProcess* first = Start();
    QByteArray log;
    ASSERT_TRUE(WaitForLog(first, log, "running as the first instance")) << log.constData();
    ::kill(pid_t(first->processId()), SIGKILL);
    // SIGKILL cannot be caught, so the program had no chance to tidy up, and whatever it left in
    // the home folder is still there. Waiting here makes sure it is gone before the next start.
    ASSERT_TRUE(first->waitForFinished(5000));

    QProcess* next = Start();
    QByteArray nextLog;
    EXPECT_TRUE(WaitForLog(next, nextLog, "running as the first instance")) << nextLog.constData();
    EXPECT_EQ(next->state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, TwoSimultaneousStartsLeaveOne)
{
    QProcess* a = Start();
    QProcess* b = Start();
    QByteArray logA, logB;
    // One becomes the first; the other hands over and ends with status 0.
    QElapsedTimer timer;
    timer.start();
    // waitForFinished also brings state() up to date, as no event loop does it. Each turn takes at
    // most about 200 ms, and the loop ends as soon as either process does.
    while (a->state() == QProcess::Running && b->state() == QProcess::Running && timer.elapsed() < 30000) {
        a->waitForFinished(100);
        b->waitForFinished(100);
    }
    // If neither has ended, b is taken and the ASSERT on its state fails. If both have ended, a
    // counts as the ended one and the last check fails on b.
    QProcess* ended = a->state() == QProcess::NotRunning ? a : b;
    QProcess* running = ended == a ? b : a;
    ASSERT_EQ(ended->state(), QProcess::NotRunning);
    EXPECT_EQ(ended->exitCode(), 0);
    QByteArray runningLog;
    EXPECT_TRUE(WaitForLog(running, runningLog, "running as the first instance")) << runningLog.constData();
    EXPECT_EQ(running->state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, WithoutItsResourceLibraryTheProgramEndsSilently)
{
    // A hard link of the program in a folder of its own: the folder holds no resource library.
    QTemporaryDir folder(QFileInfo(Program()).absolutePath() + QStringLiteral("/alone-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString alone = folder.path() + QStringLiteral("/cardeno");
    // A hard link has a path of its own, whereas a symbolic link could be resolved back to the
    // folder that holds the library. Hard links cannot cross file systems, which is why the folder
    // is made next to the program.
    ASSERT_EQ(::link(QFile::encodeName(Program()).constData(), QFile::encodeName(alone).constData()), 0);
    // Start() always runs Program(), so this process is set up by hand. TearDown does not know it,
    // but a QProcess kills a program that is still running when it is destroyed.
    QProcess process;
    process.setProcessEnvironment(Environment(true));
    process.start(alone, {});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    // Nothing was shown or said: no window could have been made, and the log holds nothing.
    EXPECT_EQ(process.readAllStandardError(), QByteArray());
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
}
