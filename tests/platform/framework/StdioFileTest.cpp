/*
 * Writes a small file and reads it back through CStdioFile, checking that lines keep their ends
 * and that a read from an unopened, exhausted or closed file fails.
 */
#include "platform/framework/StdioFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(StdioFile, ReadsPhysicalLinesWithTheirLineEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // One line ending in CR LF, one that is a bare LF, and a last one with no end at all.
    out.write("one\r\n\ntwo");
    out.close();

    CStdioFile file;
    // Old content shows that a failed read empties the buffer.
    QByteArray line = "stale";
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_TRUE(line.isEmpty());
    EXPECT_FALSE(file.Open(dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_FALSE(file.IsOpen());

    ASSERT_TRUE(file.Open(path));
    EXPECT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "one\r\n");
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "\n");
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "two");
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_TRUE(line.isEmpty());

    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.ReadString(line));
}
