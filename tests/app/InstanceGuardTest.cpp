/*
 * Checks that a running instance keeps a lock file and a local socket in the runtime folder, and
 * that a later start hands its arguments over through that socket. The fixture redirects
 * XDG_RUNTIME_DIR, which the guard's paths follow, to a temporary folder and restores it
 * afterwards. The first instance lives on the test's own thread, so its socket is served while
 * that thread turns the event loop, and the later start has to run on another thread. Further
 * tests stage stale, held and early locks by hand before they call Acquire.
 */
#include "app/LxInstanceGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Points the runtime folder at a fresh folder for each test.
class InstanceGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        // qgetenv gives an empty value for an unset variable as well as for an empty one, so
        // TearDown needs this flag to choose between restoring and unsetting.
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    // Runs a later start on its own thread while this one serves the first instance's socket.
    static LxInstanceGuard::Result SecondStart(const QStringList& arguments)
    {
        std::atomic<bool> done = false;
        LxInstanceGuard::Result result = LxInstanceGuard::Result::Failed;
        // Run in place, Acquire would wait for an answer that only this thread's event loop can
        // give. The result needs no atomic of its own: it is written before done is set and read
        // after the join.
        std::thread second([&] {
            LxInstanceGuard guard;
            guard.SetLockAttempts(1);
            result = guard.Acquire(arguments);
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        second.join();
        // One more pass delivers whatever arrived just before the thread ended, so that callers
        // can count activations at once.
        QCoreApplication::processEvents();
        return result;
    }

    QTemporaryDir m_runtime;
    bool m_hadRuntime = false;
    QByteArray m_oldRuntime;
};

TEST_F(InstanceGuardTest, SecondStartHandsItsArgumentsToTheFirst)
{
    LxInstanceGuard first;
    std::vector<QStringList> activations;
    first.SetActivateHandler([&](const QStringList& a) { activations.push_back(a); });
    ASSERT_EQ(first.Acquire({"cardeno"}), LxInstanceGuard::Result::First);
    EXPECT_EQ(LxInstanceGuard::LockPath(), QDir(m_runtime.path()).filePath("LxCardeno Instance.lock"));
    EXPECT_TRUE(QFileInfo::exists(LxInstanceGuard::LockPath()));
    EXPECT_TRUE(QFileInfo::exists(QDir(m_runtime.path()).filePath("LxCardeno Instance")));

    // The non-ASCII name and the empty last argument both have to arrive unchanged; an empty
    // argument must not be dropped on the way.
    EXPECT_EQ(SecondStart({"cardeno", "Käthe Ölund.lxl", ""}), LxInstanceGuard::Result::Handed);
    EXPECT_EQ(SecondStart({"cardeno"}), LxInstanceGuard::Result::Handed);
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0], QStringList({"cardeno", "Käthe Ölund.lxl", ""}));
    EXPECT_EQ(activations[1], QStringList({"cardeno"}));

    // Once the first ends, the next start is the first again.
    first.Release();
    EXPECT_FALSE(QFileInfo::exists(LxInstanceGuard::LockPath()));
    LxInstanceGuard next;
    EXPECT_EQ(next.Acquire({"cardeno"}), LxInstanceGuard::Result::First);
}

TEST_F(InstanceGuardTest, MessagesOfAnotherKindOrVersionAreIgnored)
{
    LxInstanceGuard first;
    int activations = 0;
    first.SetActivateHandler([&](const QStringList&) { ++activations; });
    ASSERT_EQ(first.Acquire({}), LxInstanceGuard::Result::First);
    for (const auto& [command, version] : {std::pair<QByteArray, qint32>{"activate", 2}, {"quit", 1}}) {
        QLocalSocket socket;
        socket.connectToServer(LxInstanceGuard::ServerPath());
        ASSERT_TRUE(socket.waitForConnected(1000));
        QByteArray message;
        QDataStream out(&message, QIODevice::WriteOnly);
        // The stream format is pinned, so the bytes do not depend on the default of the Qt version
        // in use.
        out.setVersion(QDataStream::Qt_6_0);
        out << command << version << QStringList{"x"};
        socket.write(message);
        socket.flush();
        // The guard reads on this same thread, so the loop has to run for it to see the message.
        // It ends early once the connection is closed, and after 20 rounds at the latest.
        for (int i = 0; i < 20 && socket.state() == QLocalSocket::ConnectedState; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(socket.readAll(), QByteArray()) << command.constData() << version;
    }
    EXPECT_EQ(activations, 0);
}

TEST_F(InstanceGuardTest, DeadOwnersLockAndSocketAreRecovered)
{
    // A lock file as the program writes it, but naming a process that has ended.
    const QString model = QDir(m_runtime.path()).filePath("model.lock");
    {
        // A real lock file serves as the pattern: its first line is the process id, and the
        // remaining lines already fit this program and machine.
        QLockFile lock(model);
        ASSERT_TRUE(lock.tryLock(0));
        QFile file(model);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        // The child ends at once through _exit, without running exit handlers inherited from the
        // test. waitpid then reaps it; as a zombie its id would still count as an existing process
        // and the lock would not look stale.
        const pid_t dead = fork();
        if (dead == 0)
            _exit(0);
        ASSERT_GT(dead, 0);
        waitpid(dead, nullptr, 0);
        lines[0] = QByteArray::number(dead);
        QFile stale(LxInstanceGuard::LockPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(lines.join('\n'));
    }
    // The dead owner's socket file is still there.
    QFile socketFile(LxInstanceGuard::ServerPath());
    ASSERT_TRUE(socketFile.open(QIODevice::WriteOnly));
    socketFile.close();

    LxInstanceGuard guard;
    guard.SetAnswerTimeout(200);
    ASSERT_EQ(guard.Acquire({}), LxInstanceGuard::Result::First);
    // Connecting proves that the plain file left at the socket path gave way to a listening
    // socket.
    QLocalSocket socket;
    socket.connectToServer(LxInstanceGuard::ServerPath());
    EXPECT_TRUE(socket.waitForConnected(1000));
}

TEST_F(InstanceGuardTest, HeldLockWithNobodyAnsweringIsTriedAgain)
{
    // The owner is this live process, so the lock is not stale, but no server listens beside it.
    // Each attempt finds the lock held and gets no answer.
    QLockFile held(LxInstanceGuard::LockPath());
    ASSERT_TRUE(held.tryLock(0));
    {
        LxInstanceGuard guard;
        guard.SetAnswerTimeout(150);
        guard.SetLockAttempts(2);
        EXPECT_EQ(guard.Acquire({}), LxInstanceGuard::Result::Failed);
    }
    // An owner that ends while the next start waits for its answer.
    std::thread ending([&] {
        QThread::msleep(300);
        held.unlock();
    });
    LxInstanceGuard guard;
    guard.SetAnswerTimeout(150);
    guard.SetLockAttempts(10);
    EXPECT_EQ(guard.Acquire({}), LxInstanceGuard::Result::First);
    // The thread uses held by reference, so it has to end before held goes out of scope.
    ending.join();
}

TEST_F(InstanceGuardTest, ALockTriedAheadIsTakenByTheNextAcquire)
{
    // Taken ahead: the start that acquires holds it. Had it tried again, it would have found
    // its own lock held and nobody answering.
    LxInstanceGuard::TryLockAhead();
    LxInstanceGuard first;
    first.SetAnswerTimeout(150);
    first.SetLockAttempts(1);
    ASSERT_EQ(first.Acquire({}), LxInstanceGuard::Result::First);
    // Found held ahead: the start hands over as one that tried it in place.
    LxInstanceGuard::TryLockAhead();
    EXPECT_EQ(SecondStart({"cardeno"}), LxInstanceGuard::Result::Handed);
    first.Release();
    EXPECT_FALSE(QFileInfo::exists(LxInstanceGuard::LockPath()));

    // Dropped, the lock file goes with it.
    LxInstanceGuard::TryLockAhead();
    LxInstanceGuard::DropLockAhead();
    EXPECT_FALSE(QFileInfo::exists(LxInstanceGuard::LockPath()));

    // A try in another runtime folder is given up, not taken.
    LxInstanceGuard::TryLockAhead();
    // Read before the variable changes, because LockPath follows the current runtime folder.
    const QString triedPath = LxInstanceGuard::LockPath();
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    qputenv("XDG_RUNTIME_DIR", other.path().toLocal8Bit());
    // Declared after the other folder and so destroyed before it: the guard lets go while its
    // folder still exists.
    LxInstanceGuard moved;
    ASSERT_EQ(moved.Acquire({}), LxInstanceGuard::Result::First);
    EXPECT_FALSE(QFileInfo::exists(triedPath));
    EXPECT_EQ(QFileInfo(LxInstanceGuard::LockPath()).absolutePath(), QFileInfo(other.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(LxInstanceGuard::LockPath()));
}

TEST_F(InstanceGuardTest, WithoutRuntimeFolderUsesAPrivateFolder)
{
    qunsetenv("XDG_RUNTIME_DIR");
    const QString folder = LxInstanceGuard::Folder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_NE(QDir(folder).canonicalPath(), QDir("/tmp").canonicalPath());
    struct stat st {};
    // The folder must already exist here, before a guard has acquired anything. The mask 0777
    // strips the file type from the mode, leaving 0700: access for the owner alone.
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    LxInstanceGuard first;
    ASSERT_EQ(first.Acquire({}), LxInstanceGuard::Result::First);
    EXPECT_EQ(QFileInfo(LxInstanceGuard::LockPath()).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_EQ(SecondStart({"cardeno"}), LxInstanceGuard::Result::Handed);
}

} // namespace
