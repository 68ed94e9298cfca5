// Binding the linear engine: stand-in libraries that report another version or lack one entry
// point, the engine of the build, and the availability probe's memory.
#include "LinearEngineSupport.h"

#include "layout/ProcessValues.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString StubFolder(const QString& name)
{
    return QStringLiteral(LXBCD_STUB_DIR "/") + name;
}

// Counts the messages Qt is given while it lives.
class BindingMessageCounter {
public:
    BindingMessageCounter() { s_count = 0, m_previous = qInstallMessageHandler(&Count); }
    ~BindingMessageCounter() { qInstallMessageHandler(m_previous); }
    BindingMessageCounter(const BindingMessageCounter&) = delete;
    BindingMessageCounter& operator=(const BindingMessageCounter&) = delete;
    int Messages() const { return s_count; }

private:
    static void Count(QtMsgType, const QMessageLogContext&, const QString&) { ++s_count; }
    static inline int s_count = 0;
    QtMessageHandler m_previous = nullptr;
};

// Puts the stand-in of that name, or none, into the folder as the engine library.
void PlaceEngine(const QString& folder, const QString& stub)
{
    const QString target = QDir(folder).filePath(LxBarcodeEngine::FileName());
    QFile::remove(target);
    if (!stub.isEmpty()) {
        ASSERT_TRUE(QFile::copy(QDir(StubFolder(stub)).filePath(LxBarcodeEngine::FileName()), target));
    }
}

}  // namespace

TEST(LinearEngineBinding, Version219IsRefusedAnd220Used)
{
    LxBarcodeEngine engine;
    EXPECT_FALSE(engine.Load(StubFolder("v219")));
    EXPECT_FALSE(engine.IsLoaded());
    EXPECT_EQ(engine.GetVersion(), 0);
    EXPECT_FALSE(engine.CheckProtocol(4));
    _BCDDATA record = {};
    EXPECT_EQ(engine.GetBarcode(&record), 0);

    ASSERT_TRUE(engine.Load(StubFolder("v220")));
    EXPECT_EQ(engine.GetVersion(), 220);
    EXPECT_TRUE(engine.CheckProtocol(4));
    EXPECT_FALSE(engine.CheckProtocol(5));
    int minimum = 0;
    int maximum = 0;
    EXPECT_TRUE(engine.GetProtocolLimit(4, &minimum, &maximum));
    EXPECT_EQ(minimum, 3);
    EXPECT_EQ(maximum, 30);
    EXPECT_EQ(engine.GetBarcode(&record), 7);  // the stand-in's answer, passed on as it is

    engine.Unload();
    EXPECT_FALSE(engine.IsLoaded());
    EXPECT_FALSE(engine.Load(QDir::tempPath() + QStringLiteral("/no-such-folder")));
}

TEST(LinearEngineBinding, AnyMissingEntryPointLeavesTheEngineUnloadedWithoutAMessage)
{
    for (int omitted = 1; omitted <= 7; ++omitted) {
        SCOPED_TRACE(testing::Message() << "entry point " << omitted << " missing");
        const QString folder = StubFolder(QStringLiteral("omit%1").arg(omitted));
        ASSERT_TRUE(QFile::exists(QDir(folder).filePath(LxBarcodeEngine::FileName())));
        BindingMessageCounter messages;
        LxBarcodeEngine engine;
        EXPECT_FALSE(engine.Load(folder));
        EXPECT_FALSE(engine.IsLoaded());
        EXPECT_FALSE(LxBarcodeEngine::IsUsable(folder));
        EXPECT_EQ(messages.Messages(), 0);
    }
}

TEST(LinearEngineBinding, ProbeRemembersSuccessAndProbesFailureAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    EXPECT_FALSE(LxBarcodeEngine::IsUsable(folder));
    PlaceEngine(folder, QStringLiteral("v219"));
    EXPECT_FALSE(LxBarcodeEngine::IsUsable(folder));
    PlaceEngine(folder, QStringLiteral("v220"));
    EXPECT_TRUE(LxBarcodeEngine::IsUsable(folder));  // the failures were not remembered
    PlaceEngine(folder, QString());
    EXPECT_TRUE(LxBarcodeEngine::IsUsable(folder));  // the success is
    LxBarcodeEngine engine;
    EXPECT_FALSE(engine.Load(folder));  // loading always looks
}

TEST(LinearEngineBinding, TheProgramFolderIsWhereTheEngineIsLookedFor)
{
    // A copy: the folder it refers to changes below.
    const QString previous = ProgramFolder();  // NOLINT(performance-unnecessary-copy-initialization)
    SetProgramFolder(QStringLiteral(LXBCD_ENGINE_DIR));
    LxBarcodeEngine engine;
    EXPECT_TRUE(engine.LoadFromProgramFolder());
    EXPECT_EQ(engine.GetVersion(), 220);
    EXPECT_TRUE(LxBarcodeEngine::IsUsable());
    SetProgramFolder(previous);
}
