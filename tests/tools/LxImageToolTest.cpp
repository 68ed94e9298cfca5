// The lximage tool on pictures written here: what import makes of each file, and a drawing of
// a bitmap and of a metafile.
#include "common/MetafileWriter.h"
#include "common/ToolRun.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ToolRun Lximage(const QStringList& args) { return RunTool(QStringLiteral(LXIMAGE_PATH), args); }

TEST(LxImageTool, InfoAndRender)
{
    QTemporaryDir dir;
    QImage photo(40, 20, QImage::Format_RGB32);
    photo.fill(qRgb(200, 0, 0));
    // 11811 dots per metre is 300 dpi (11811 * 0.0254 = 299.9994); info must give the same number
    // back in its ppm field.
    photo.setDotsPerMeterX(11811);
    photo.setDotsPerMeterY(11811);
    // The name ends in png but the bytes written are JPEG, so code=4 and ext=jpg below prove that
    // the type comes from the content.
    const QString jpeg = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(QImageWriter(jpeg, "jpeg").write(photo));
    metafile::WmfWriter wmf(QRect(0, 0, 100, 100), 100);
    // The colour is split into words, low word first: 0xFF00 then 0 make 0x0000FF00, which the
    // render check reads back as qRgb(0, 255, 0).
    wmf.Record(0x02FC, {0, 0xFF00, 0, 0});  // green solid brush
    wmf.Record(0x012D, {0});
    wmf.Record(0x041B, {100, 100, 0, 0});
    const QString meta = dir.filePath(QStringLiteral("a.wmf"));
    QFile file(meta);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wmf.Finish());
    // Closing flushes the buffer, so the tool, a separate process, finds the complete file.
    file.close();
    const QString junk = dir.filePath(QStringLiteral("junk.bmp"));
    QFile junkFile(junk);
    ASSERT_TRUE(junkFile.open(QIODevice::WriteOnly));
    junkFile.write("no picture here");
    junkFile.close();

    // One unreadable file turns the exit code to 1, yet each file still gets its line, in argument
    // order.
    const ToolRun info = Lximage({QStringLiteral("info"), jpeg, meta, junk});
    EXPECT_EQ(info.exitCode, 1);
    const QStringList lines = info.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].toStdString(), (jpeg + QStringLiteral("\tcode=4\text=jpg\tkind=bitmap\tsize=40x20\tbits=24\tppm=11811x11811")).toStdString());
    EXPECT_EQ(lines[1].toStdString(), (meta + QStringLiteral("\tcode=6\text=wmf\tkind=placeable-metafile\tsize=100x100 /100in\tbits=-\tppm=-")).toStdString());
    EXPECT_EQ(lines[2].toStdString(), (junk + QStringLiteral("\tcode=255\text=-\tkind=none\tsize=-\tbits=-\tppm=-")).toStdString());

    const QString out = dir.filePath(QStringLiteral("out.png"));
    ASSERT_EQ(Lximage({QStringLiteral("render"), meta, out, QStringLiteral("--size"), QStringLiteral("50x30")}).exitCode, 0);
    QImage drawn(out);
    ASSERT_EQ(drawn.size(), QSize(50, 30));
    EXPECT_EQ(drawn.pixel(25, 15), qRgb(0, 255, 0));
    // The same output path is used again, so the new size also shows that the earlier 50x30
    // picture was replaced.
    ASSERT_EQ(Lximage({QStringLiteral("render"), jpeg, out, QStringLiteral("--size"), QStringLiteral("20x10")}).exitCode, 0);
    drawn = QImage(out);
    ASSERT_EQ(drawn.size(), QSize(20, 10));
    // JPEG is lossy, so the red of 200 is checked against bounds and not for equality.
    EXPECT_GT(qRed(drawn.pixel(10, 5)), 180);
    EXPECT_LT(qGreen(drawn.pixel(10, 5)), 40);
    EXPECT_EQ(Lximage({QStringLiteral("render"), junk, out, QStringLiteral("--size"), QStringLiteral("20x10")}).exitCode, 1);
}

}  // namespace
