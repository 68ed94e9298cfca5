#include "FuzzEnvironment.h"

#include "common/SeedParts.h"

#include "platform/LxMessageBox.h"
#include "platform/LxResourceLibrary.h"
#include "platform/LxResourceStrings.h"
#include "printer/LxPrinterDescription.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QTemporaryDir* g_home = nullptr;

}  // namespace

void FuzzEnvironment::Init(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("FONTCONFIG_FILE", CARDENO_TEST_FONTS_CONF, 0);
    // Made before the application, so that it is removed after it when the process ends:
    // exit() from the fuzzer, or the return from the replay's main.
    static QTemporaryDir folder;
    g_home = &folder;
    const QString home = g_home->path();
    setenv("XDG_CONFIG_HOME", qPrintable(home + QStringLiteral("/config")), 1);
    setenv("XDG_CONFIG_DIRS", qPrintable(home + QStringLiteral("/xdg")), 1);
    setenv("XDG_DATA_HOME", qPrintable(home + QStringLiteral("/data")), 1);
    setenv("TMPDIR", qPrintable(home), 1);
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", qPrintable(runtime), 1);
    QDir().mkpath(home + QStringLiteral("/scratch"));

    static QApplication app(*argc, *argv);
    // Fontconfig reloads its configuration when its rescan interval has passed and leaks the
    // parse of the old one; a run longer than that would report the leak against whatever input
    // was running.
    FcConfigSetRescanInterval(nullptr, 0);
    QApplication::setApplicationName(QStringLiteral("Cardeno"));
    std::setlocale(LC_ALL, "C");
    static LxResourceLibrary resources;
    if (!resources.LoadFromProgramFolder()) {
        fprintf(stderr, "cannot load the resource library: %s\n", qPrintable(resources.ErrorString()));
        std::abort();
    }
    resources.Install();
    LxPrinterDescription::SetFolders({QStringLiteral(CARDENO_SOURCE_DIR "/printer/models")});
    // Damaged input is answered with a message; nobody is there to click it away.
    LxMessageBox::SetHandler([](const LxMessage&) { return IDOK; });
}

QString FuzzEnvironment::Folder()
{
    return g_home->path() + QStringLiteral("/scratch");
}

QString FuzzEnvironment::Path(const QString& name)
{
    return Folder() + QLatin1Char('/') + name;
}

bool FuzzEnvironment::WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

std::vector<std::pair<QString, QByteArray>> FuzzEnvironment::SplitParts(const uint8_t* data, size_t size,
                                                                        const QString& firstName)
{
    return SplitSeedParts(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), firstName);
}

// Every target starts the same way.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::Init(argc, argv);
    return 0;
}
