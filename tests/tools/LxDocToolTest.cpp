// The lxdoc tool on fixtures made here: conversions between the two saved formats keep
// everything its dump shows, the oldest format imports, and damaged files of every format end
// in the program's message with nothing written.
#include "common/GoldenImage.h"
#include "common/PrinterModels.h"
#include "common/ToolRun.h"
#include "layout/EveryClassLayout.h"
#include "layout/files/LegacyLayoutBuilder.h"

#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LxObjCodes.h"
#include "layout/LxPlaceholderObjects.h"
#include "layout/LxPanelList.h"
#include "layout/files/SummaryInfo.h"
#include "platform/RuntimeClass.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ToolRun Lxdoc(const QStringList& args) { return RunTool(QStringLiteral(LXDOC_PATH), args); }

class LxDocToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrinterModels();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { CLxPanelList::Instance().DeleteAll(); }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
};

TEST_F(LxDocToolTest, ConversionsThroughBothFormatsKeepTheWholeDump)
{
    SaveEveryClassLayout(Path("a.lbl"));
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("a.lbl"), Path("b.lbx")}).exitCode, 0);
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("b.lbx"), Path("c.lbl")}).exitCode, 0);
    const ToolRun a = Lxdoc({QStringLiteral("dump"), Path("a.lbl")});
    const ToolRun b = Lxdoc({QStringLiteral("dump"), Path("b.lbx")});
    const ToolRun c = Lxdoc({QStringLiteral("dump"), Path("c.lbl")});
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    EXPECT_EQ(a.out.toStdString(), c.out.toStdString());
    EXPECT_EQ(a.out.toStdString(), b.out.toStdString());
    for (const char* name : kEveryClass)
        EXPECT_TRUE(a.out.contains(QString::fromLatin1(name) + QStringLiteral(" rect="))) << name;
    EXPECT_TRUE(a.out.startsWith(QStringLiteral("document currentSheet=\"Sheet2\" pages=2\n")));
    EXPECT_TRUE(a.out.contains(QStringLiteral("useDefFields [\"Name\", \"a,b\"]")));
    EXPECT_TRUE(a.out.contains(QStringLiteral("cutline pitch=1440 cuts=[720 2000]")));
    EXPECT_TRUE(a.out.contains(QStringLiteral("name=\"Object 17\"")));

    // A package saved under another name is still a package when it is opened again.
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("b.lbx"), Path("d.mbl")}).exitCode, 0);
    EXPECT_EQ(Lxdoc({QStringLiteral("dump"), Path("d.mbl")}).out.toStdString(), a.out.toStdString());
}

TEST_F(LxDocToolTest, AnOldestFormatFileImportsWhateverItsName)
{
    LegacyLayoutBuilder b;
    LegacyLayoutBuilder::Page page;
    page.labelWidth = 360;
    page.labelLength = 720;
    page.paperColor = 0x00FFFF;
    page.colors[0] = 0xFF0000;
    LegacyLayoutBuilder::Object rect;
    rect.rect[2] = 180;
    rect.rect[3] = 90;
    page.objects = {rect};
    b.pages = {page};
    QFile f(Path("old.lbx"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b.Build());
    f.close();
    const ToolRun r = Lxdoc({QStringLiteral("dump"), Path("old.lbx")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("CRectObj rect=(0,0,360,180)"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("paper=#00FFFF ink=#FF0000")));
}

TEST_F(LxDocToolTest, DamagedFilesEndInTheirMessageWithNothingWritten)
{
    SaveEveryClassLayout(Path("good.lbl"));
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("good.lbl"), Path("good.lbx")}).exitCode, 0);
    QFile lbl(Path("good.lbl")), lbx(Path("good.lbx"));
    ASSERT_TRUE(lbl.open(QIODevice::ReadOnly) && lbx.open(QIODevice::ReadOnly));
    const QByteArray archive = lbl.readAll(), package = lbx.readAll();
    LegacyLayoutBuilder legacy;
    legacy.resolution = 0;
    legacy.pages = {LegacyLayoutBuilder::Page()};

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"cut.lbl", archive.left(archive.size() / 2), "Failed to open document."},
        {"cut.lbx", package.left(package.size() / 2), "Failed to open document."},
        {"zeroed.lbx", package.left(40) + QByteArray(package.size() - 40, '\0'), "Failed to open document."},
        {"noresolution.lbl", legacy.Build(), "Failed to open document."},
        {"empty.lbl", QByteArray(), "Failed to open document."},
        {"text.lbl", QByteArray("plain text, no layout"), "Failed to open document."},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        const QString out = path + QStringLiteral(".out.lbx");
        const ToolRun r = Lxdoc({QStringLiteral("convert"), path, out});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        // The compound-file library may say more on stderr first; the message ends it.
        EXPECT_TRUE(r.err.trimmed().endsWith(QString::fromLatin1(c.message))) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.name;
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes) << c.name;
        f.close();
    }
    const ToolRun missing = Lxdoc({QStringLiteral("dump"), Path("missing.lbl")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.trimmed(), QStringLiteral("Failed to open document."));
}

TEST_F(LxDocToolTest, RenderDrawsTheChosenPageAtItsPaperSize)
{
    SaveEveryClassLayout(Path("r.lbl"));
    const ToolRun r = Lxdoc({QStringLiteral("render"), Path("r.lbl"), Path("r.png"), QStringLiteral("--page"),
                             QStringLiteral("2"), QStringLiteral("--dpi"), QStringLiteral("144")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QImage image(Path("r.png"));
    ASSERT_FALSE(image.isNull());
    // Page 2 is 1000 units wide across the tape; the sheet lies in landscape.
    EXPECT_TRUE(image.width() == 200 || image.height() == 200) << image.width() << "x" << image.height();

    const ToolRun missing = Lxdoc({QStringLiteral("render"), Path("r.lbl"), Path("s.png"), QStringLiteral("--page"),
                                   QStringLiteral("3")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("no page 3")));
    EXPECT_FALSE(QFile::exists(Path("s.png")));
}

TEST_F(LxDocToolTest, RenderDrawsThePageAsTheViewShowsItOrAsThePrinterGetsIt)
{
    {
        // A label with wide margins, and a link parent that shows its badge on the screen.
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        CLayoutSheet* sheet = doc.GetCurrentSheet();
        sheet->margins = RECT(120, 120, 120, 120);
        auto* parent = new CRectObj(RECT(200, 200, 600, 400));
        parent->m_nLinkStatus = LxLink::Parent;
        parent->m_nLinkID = 1;
        doc.AddObject(parent, FALSE);
        ASSERT_TRUE(doc.OnSaveDocument(Path("v.lbx")));
    }
    const ToolRun screen =
        Lxdoc({QStringLiteral("render"), Path("v.lbx"), Path("screen.png"), QStringLiteral("--dpi"), QStringLiteral("192")});
    ASSERT_EQ(screen.exitCode, 0) << screen.err.toStdString();
    const ToolRun print = Lxdoc({QStringLiteral("render"), Path("v.lbx"), Path("print.png"), QStringLiteral("--dpi"),
                                 QStringLiteral("192"), QStringLiteral("--print")});
    ASSERT_EQ(print.exitCode, 0) << print.err.toStdString();
    EXPECT_TRUE(GoldenImage::Matches(QImage(Path("screen.png")), QStringLiteral(CARDENO_TEST_DATA),
                                     QStringLiteral("lxdoc_render_screen"), {16, 0.003}));
    EXPECT_TRUE(GoldenImage::Matches(QImage(Path("print.png")), QStringLiteral(CARDENO_TEST_DATA),
                                     QStringLiteral("lxdoc_render_print"), {16, 0.003}));
}

}  // namespace
