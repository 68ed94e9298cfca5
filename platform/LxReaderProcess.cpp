/*
 * Runs a helper program on one file and pipes its output to a callback, under resource limits set
 * in the child and a deadline kept here. Run alternates between waiting for bytes and handing over
 * pieces until the output ends, the callback refuses or time runs out. A reader still running
 * after that is killed before Run returns.
 */
#include "platform/LxReaderProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>

namespace {

constexpr int kReaderTimeoutMs = 120000;

// Runs in the child between fork and exec: only async-signal-safe calls.
void LimitReaderChild()
{
    auto limit = [](int resource, rlim_t soft, rlim_t hard) {
        const struct rlimit r {
            soft, hard
        };
        setrlimit(resource, &r);
    };
    // CPU time does not pass while a reader sleeps, so one that hangs without computing is ended
    // by the deadline in Run, not by these limits.
    limit(RLIMIT_AS, rlim_t(1) << 30, rlim_t(1) << 30);
    limit(RLIMIT_CPU, 60, 65);
    limit(RLIMIT_CORE, 0, 0);
    // It writes to the pipe only, never to a file.
    limit(RLIMIT_FSIZE, 0, 0);
}

}  // namespace

QString LxReaderProcess::DefaultProgram() const
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(m_fileName);
}

LxReaderProcess::Outcome LxReaderProcess::Run(const QString& path,
                                              const std::function<bool(QByteArrayView)>& consume) const
{
    QProcess process;
    process.setProgram(m_program.isEmpty() ? DefaultProgram() : m_program);
    process.setArguments({path});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier(LimitReaderChild);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(30000))
        return Outcome::CannotStart;

    const int timeout = m_timeoutMs > 0 ? m_timeoutMs : kReaderTimeoutMs;
    QElapsedTimer clock;
    clock.start();
    Outcome outcome = Outcome::Finished;
    while (outcome == Outcome::Finished) {
        // Buffered bytes are taken before the state is looked at, so the last output of a reader
        // that has already exited is still delivered.
        if (process.bytesAvailable() == 0) {
            if (process.state() == QProcess::NotRunning)
                break;
            const qint64 left = timeout - clock.elapsed();
            if (left <= 0) {
                outcome = Outcome::Failed;
                break;
            }
            process.waitForReadyRead(int(std::min<qint64>(left, 1000)));
            continue;
        }
        if (!consume(process.read(qint64(1) << 20)))
            outcome = Outcome::Stopped;
    }
    // The exit status counts only for a reader that ended by itself with all its output accepted;
    // a refusal of the last piece stays Stopped.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    } else if (outcome == Outcome::Finished &&
               (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)) {
        outcome = Outcome::Failed;
    }
    return outcome;
}
