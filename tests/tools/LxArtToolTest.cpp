// The lxart tool: an item's polygons as text, and the review sheet of every item.
#include "common/ToolRun.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ToolRun Lxart(const QStringList& args) { return RunTool(QStringLiteral(LXART_PATH), args); }

TEST(LxArtTool, DumpSheetAndErrors)
{
    // The banner clip shape at 100 x 50: its six corners scaled from the 1000 box.
    const ToolRun dump = Lxart({QStringLiteral("dump"), QStringLiteral("205"), QStringLiteral("3"),
                                QStringLiteral("100"), QStringLiteral("50")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    EXPECT_EQ(dump.out.toStdString(),
              "category 205 item 3 flags 0 shapes 1\n"
              "shape 0 colour #000000 polygons 1\n"
              "  polygon 0: 0,7 100,7 85,25 100,42 0,42 15,25\n");

    const ToolRun missing = Lxart({QStringLiteral("dump"), QStringLiteral("205"), QStringLiteral("99")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.toStdString(), "lxart: no item 99 of category 205\n");
    EXPECT_EQ(Lxart({QStringLiteral("dump"), QStringLiteral("x"), QStringLiteral("1")}).exitCode, 2);

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("sheet.png"));
    const ToolRun sheet = Lxart({QStringLiteral("sheet"), out});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err.toStdString();
    const QImage image(out);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 16 * 96);
    // The first cell holds the zigzag: ink in its middle.
    EXPECT_EQ(image.pixel(48, 48), qRgb(20, 40, 110));
}

}  // namespace
