// Shared main of every test program: a headless Qt application, the fixed test fonts, a
// private settings folder, the C locale for the C library, and the resource library.
#include "common/TestResourceLibrary.h"
#include "common/TestStrings.h"

#include "platform/LxMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("FONTCONFIG_FILE", CARDENO_TEST_FONTS_CONF, 0);
    // Settings written by tests land in a folder of their own, never in the user's.
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", qPrintable(home.path() + QStringLiteral("/config")), 1);
    setenv("XDG_CONFIG_DIRS", qPrintable(home.path() + QStringLiteral("/xdg")), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.path() + QStringLiteral("/data")), 1);
    setenv("TMPDIR", qPrintable(home.path()), 1);
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", qPrintable(runtime), 1);
    // Nor do they see the machine's print queues: a scheduler socket nobody listens on. Tests
    // that need a queue start a scheduler of their own.
    setenv("CUPS_SERVER", qPrintable(runtime + QStringLiteral("/cups.sock")), 1);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cardeno"));
    std::setlocale(LC_ALL, "C");
    // libcups takes its language from the environment when the C library's locale is "C" (its
    // media names, its messages): every test reads libcups' English, whatever the machine's.
    setenv("LC_ALL", "C.UTF-8", 1);
    // Every test sees the program's real resource library, as the program does.
    LxResourceLibrary resources;
    if (!resources.Load(TestResourceLibrary::Folder())) {
        fprintf(stderr, "cannot load the resource library from %s: %s\n", CARDENO_BIN_DIR,
                qPrintable(resources.ErrorString()));
        return 1;
    }
    TestStrings::Install(&resources);

    // A message no test expected would wait for a click that never comes: fail instead.
    LxMessageBox::SetHandler([](const LxMessage& m) {
        ADD_FAILURE() << "unexpected message " << m.id << ": " << qPrintable(m.text);
        return IDCANCEL;
    });

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
