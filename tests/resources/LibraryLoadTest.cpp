// Loading the resource library at run time, and what happens when it cannot be loaded.
#include "common/TestResourceLibrary.h"
#include "platform/LxMenuTemplate.h"
#include "platform/LxVersionInfo.h"
#include "resources/CnStringIds.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Restores the test program's resource source after a test changed it.
struct SourceGuard {
    const LxResourceSource* previous = LxResources::Source();
    ~SourceGuard() { LxResources::SetSource(previous); }
};

TEST(ResourceLibraryLoad, LoadsFromAFolderAndAnswersLookups)
{
    SourceGuard guard;
    LxResourceLibrary lib;
    ASSERT_TRUE(lib.Load(TestResourceLibrary::Folder())) << qPrintable(lib.ErrorString());
    EXPECT_TRUE(lib.IsLoaded());
    EXPECT_TRUE(lib.ErrorString().isEmpty());
    EXPECT_TRUE(lib.Path().endsWith(QStringLiteral("/libcnres.so")));
    QString text;
    EXPECT_TRUE(lib.String(CnStr::FailedToOpen, &text));
    EXPECT_EQ(text, QStringLiteral("Failed to open document."));
    // Loading alone does not replace the program's resource source.
    EXPECT_EQ(LxResources::Source(), guard.previous);
    lib.Install();
    EXPECT_EQ(LxResources::LoadString(CnStr::FailedToSave), QStringLiteral("Failed to save document."));
}

TEST(ResourceLibraryLoad, UnloadingRemovesItAsTheSource)
{
    SourceGuard guard;
    {
        LxResourceLibrary lib;
        ASSERT_TRUE(lib.Load(TestResourceLibrary::Folder()));
        lib.Install();
        EXPECT_EQ(LxResources::Source(), &lib);
    }
    EXPECT_EQ(LxResources::Source(), nullptr);
    QString text = QStringLiteral("stale");
    EXPECT_FALSE(LxResources::LoadString(CnStr::FailedToOpen, text));
    EXPECT_TRUE(text.isEmpty());
}

TEST(ResourceLibraryLoad, FailuresAreReportedAndLeaveNothingLoaded)
{
    SourceGuard guard;
    QTemporaryDir garbage;
    QFile file(garbage.filePath(QStringLiteral("libcnres.so")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();
    // A real library that is not ours: it lacks the entry point.
    QTemporaryDir foreign;
    ASSERT_TRUE(QFile::link(QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"), foreign.filePath(QStringLiteral("libcnres.so"))));

    for (const QString& folder : {QStringLiteral("/nonexistent/folder"), garbage.path(), foreign.path()}) {
        SCOPED_TRACE(qPrintable(folder));
        LxResourceLibrary lib;
        EXPECT_FALSE(lib.Load(folder));
        EXPECT_FALSE(lib.IsLoaded());
        EXPECT_FALSE(lib.ErrorString().isEmpty());
        QString text;
        EXPECT_FALSE(lib.String(CnStr::FailedToOpen, &text));
        LxMenuTemplate menu;
        EXPECT_FALSE(lib.Menu(128, &menu));
        EXPECT_TRUE(lib.Bitmap(154).isNull());
        EXPECT_FALSE(lib.VersionInfo().IsValid());
        EXPECT_EQ(LxResources::Source(), guard.previous);
    }
}

TEST(ResourceLibraryLoad, AFailedReloadDropsTheOldLibrary)
{
    SourceGuard guard;
    LxResourceLibrary lib;
    ASSERT_TRUE(lib.Load(TestResourceLibrary::Folder()));
    lib.Install();
    EXPECT_FALSE(lib.Load(QStringLiteral("/nonexistent/folder")));
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(LxResources::Source(), nullptr);
}

TEST(ResourceLibraryLoad, ProgramEndsSilentlyWithoutTheLibrary)
{
    // A copy of the program in a folder without libcnres.so.
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("cardeno"));
    ASSERT_TRUE(QFile::copy(TestResourceLibrary::Folder() + QStringLiteral("/cardeno"), program));
    QProcess process;
    process.start(program, {});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(process.readAllStandardError().isEmpty());
}

// A start decodes its tool bars' bitmaps ahead. Each answers, in any order, as it decodes in
// place, and so does a second asking or a bitmap listed twice; one the library lacks stays
// absent. Another decoding ahead, a reload and the end of the library wait for the thread.
TEST(ResourceLibraryLoad, BitmapsDecodedAheadAreThoseDecodedInPlace)
{
    LxResourceLibrary inPlace;
    ASSERT_TRUE(inPlace.Load(TestResourceLibrary::Folder()));
    const QList<UINT> listed = {581, 592, 584, 99999, 581};
    LxResourceLibrary lib;
    ASSERT_TRUE(lib.Load(TestResourceLibrary::Folder()));
    lib.DecodeAhead(listed);
    for (UINT id : {584u, 99999u, 581u, 592u, 581u, 581u, 585u}) {
        SCOPED_TRACE(id);
        const QImage expected = inPlace.Bitmap(id);
        const QImage image = lib.Bitmap(id);
        EXPECT_EQ(image.isNull(), id == 99999u);
        EXPECT_EQ(image.format(), expected.format());
        EXPECT_EQ(image, expected);
    }

    lib.DecodeAhead(listed);
    lib.DecodeAhead(listed);
    EXPECT_EQ(lib.Bitmap(592), inPlace.Bitmap(592));
    ASSERT_TRUE(lib.Load(TestResourceLibrary::Folder()));
    EXPECT_EQ(lib.Bitmap(584), inPlace.Bitmap(584));
    lib.DecodeAhead(listed);
    EXPECT_FALSE(lib.Load(QStringLiteral("/nonexistent/folder")));
    EXPECT_TRUE(lib.Bitmap(581).isNull());
    lib.DecodeAhead(listed);
    EXPECT_TRUE(lib.Bitmap(581).isNull());
    ASSERT_TRUE(lib.Load(TestResourceLibrary::Folder()));
    lib.DecodeAhead(listed);
}

} // namespace
