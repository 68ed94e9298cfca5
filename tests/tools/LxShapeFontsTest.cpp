// lxshape --fonts on the test fonts: the installed faces as the fonts panel lists them.
#include <QProcess>
#include <gtest/gtest.h>

TEST(LxShapeToolTest, FontsListsFacesWithTheirVariants)
{
    QProcess p;
    p.start(QStringLiteral(LXSHAPE_PATH), {QStringLiteral("--fonts")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // exitCode() means something only after a normal exit, so a crash has to stop the test here.
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The block is matched as one string, which also fixes the order of the variants and allows no
    // line between them.
    EXPECT_TRUE(out.contains(QStringLiteral("IPAGothic charset 128\n"
                                            "  Regular weight 400\n"
                                            "  Italic weight 400 italic [synthetic]\n"
                                            "  Bold weight 700 [synthetic]\n"
                                            "  Bold Italic weight 700 italic [synthetic]\n")))
        << qPrintable(out);
    // Bold follows the header directly, so a family without a regular face must not be given a
    // Regular or Italic line.
    EXPECT_TRUE(out.contains(QStringLiteral("Nimbus Sans Narrow charset 0\n"
                                            "  Bold weight 700\n"
                                            "  Bold Italic weight 700 italic [synthetic]\n")));
    EXPECT_TRUE(out.contains(QStringLiteral("DejaVu Sans charset 0 complex\n")));
    // No line after the first may start with @, the mark of vertical-writing faces on Windows.
    EXPECT_FALSE(out.contains(QStringLiteral("\n@")));
}
