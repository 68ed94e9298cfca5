// Start-up of the program, out of process: from starting it to its first idle time, with 200
// layout styles in the user's style folder (10 categories of 20), the opening dialog switched
// off. Each iteration starts the program and ends it once it reports its first idle time.
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const QString kAppKey = QStringLiteral("Software\\Quenral Industries, Ltd.\\Lumarix Address Book\\1.2");

// A home of its own: settings naming the style folder and switching the opening dialog off,
// 200 copies of a shipped style.
struct Home {
    Home()
    {
        const QString root = dir.path();
        for (const char* sub : {"config", "data", "run", "tmp", "styles"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(root + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + QStringLiteral("/etc")));
        LxRegistry::ResetInstance();
        LxProfile::ResetInstance();
        LxRegistry::Instance().WriteString(HKEY_CURRENT_USER, kAppKey + QStringLiteral("\\Path\\LayoutStyle"),
                                           QStringLiteral("Default"), root + QStringLiteral("/styles"));
        LxRegistry::Instance().WriteDword(HKEY_CURRENT_USER, kAppKey + QStringLiteral("\\Layout Settings"),
                                          QStringLiteral("StartAction"), 1);

        const QString program = QCoreApplication::applicationDirPath();
        QString style;
        for (const QString& category : QDir(program + QStringLiteral("/LayoutStyle")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QDir media(program + QStringLiteral("/LayoutStyle/") + category);
            for (const QString& sub : media.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QStringList files = QDir(media.filePath(sub)).entryList({QStringLiteral("*.lbx")});
                if (!files.isEmpty() && style.isEmpty())
                    style = media.filePath(sub) + QLatin1Char('/') + files.front();
            }
        }
        for (int c = 0; c < 10; ++c) {
            const QString folder = root + QStringLiteral("/styles/Category %1").arg(c);
            QDir().mkpath(folder);
            for (int f = 0; f < 20; ++f)
                QFile::copy(style, folder + QStringLiteral("/Style %1.lbx").arg(f));
        }
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), root + QStringLiteral("/etc"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("cardeno.startup.info=true"));
    }
    QTemporaryDir dir;
    QProcessEnvironment env;
};

void BM_StartToFirstIdle(benchmark::State& state)
{
    static Home home;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/cardeno");
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(home.env);
        QElapsedTimer timer;
        timer.start();
        process.start(program, {});
        QByteArray log;
        while (!log.contains("first idle") && process.state() != QProcess::NotRunning && timer.elapsed() < 60000) {
            process.waitForReadyRead(5);
            log += process.readAllStandardError();
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        process.kill();
        process.waitForFinished(5000);
        if (!log.contains("first idle")) {
            state.SkipWithError("the program did not reach its idle time");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartToFirstIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
