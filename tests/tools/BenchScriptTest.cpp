// scripts/bench in a copy of the source tree: a run started while another holds the build
// folder stops at once and leaves that run's results alone.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct BenchTree {
    BenchTree()
    {
        QDir dir(root.path());
        valid = root.isValid() && dir.mkpath(QStringLiteral("scripts")) && dir.mkpath(QStringLiteral("bench")) &&
                dir.mkpath(QStringLiteral("build-bench/bench-results"));
        for (const char* file : {"scripts/bench", "scripts/bench-table", "bench/ratios.tsv"})
            valid = valid && QFile::copy(QStringLiteral(CARDENO_SOURCE_DIR "/") + QLatin1String(file),
                                         root.filePath(QLatin1String(file)));
        QFile earlier(Earlier());
        valid = valid && earlier.open(QIODevice::WriteOnly) && earlier.write("{}") == 2;
    }
    QString Earlier() const { return root.filePath(QStringLiteral("build-bench/bench-results/bench_text.json")); }
    // A run with nothing built: it gets as far as clearing the results and printing the table.
    QProcess* Run()
    {
        process.start(QStringLiteral("bash"),
                      {root.filePath(QStringLiteral("scripts/bench")), QStringLiteral("--no-build")});
        process.waitForFinished(60000);
        return &process;
    }
    QTemporaryDir root;
    QProcess process;
    bool valid = false;
};

}  // namespace

TEST(BenchScriptTest, ARunStartedDuringAnotherLeavesItsResultsAlone)
{
    BenchTree tree;
    ASSERT_TRUE(tree.valid);
    // The other run holds the lock as the script takes it.
    const QByteArray lockPath = QFile::encodeName(tree.root.filePath(QStringLiteral("build-bench/bench.lock")));
    const int other = ::open(lockPath.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    QProcess* second = tree.Run();
    ASSERT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 2);
    EXPECT_TRUE(second->readAllStandardError().contains("another run is using"));
    EXPECT_TRUE(QFile::exists(tree.Earlier()));
    ::close(other);

    // With the other run ended, the next one goes ahead and clears the old results.
    QProcess* next = tree.Run();
    ASSERT_EQ(next->exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(next->readAllStandardError().contains("another run is using"));
    EXPECT_FALSE(QFile::exists(tree.Earlier()));
}
