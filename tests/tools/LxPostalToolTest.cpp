// The lxpostal tool: a dictionary built from the postal-code list, and an address resolved
// through it to its code, town part, barcode data and bars.
#include "common/ToolRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ToolRun Lxpostal(const QStringList& args)
{
    return RunTool(QStringLiteral(LXPOSTAL_PATH), args);
}

TEST(LxPostalTool, BuildThenResolve)
{
    QTemporaryDir dir;
    const QString list = QStringLiteral(CARDENO_SOURCE_DIR "/tests/barcode/data/postal-list.csv");
    const QString dictionary = dir.filePath(QStringLiteral("zonvek.dic"));
    const ToolRun build = Lxpostal({QStringLiteral("build"), list, dictionary});
    ASSERT_EQ(build.exitCode, 0) << build.err.toStdString();

    const ToolRun resolve = Lxpostal({QStringLiteral("resolve"), QStringLiteral("--dictionary"), dictionary,
                                      QStringLiteral("東京都千代田区丸の内１－２－３")});
    ASSERT_EQ(resolve.exitCode, 0) << resolve.err.toStdString();
    EXPECT_EQ(resolve.out.toStdString(),
              "postal code: 1000005\n"
              "consumed: 東京都千代田区丸の内\n"
              "data: 10000051-2-3\n"
              "bars: 1311414414414414414414111441413241431243243243243243243243243223131\n");

    // An address the list does not hold, and a second build over the dictionary.
    const ToolRun unknown = Lxpostal(
        {QStringLiteral("resolve"), QStringLiteral("--dictionary"), dictionary, QStringLiteral("沖縄県那覇市泉崎１")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.err.toStdString(), "lxpostal: no postal code found\n");
    QFile before(dictionary);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    const ToolRun again = Lxpostal({QStringLiteral("build"), list, dictionary});
    EXPECT_EQ(again.exitCode, 1);
    QFile after(dictionary);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_EQ(Lxpostal({QStringLiteral("resolve")}).exitCode, 2);
}

}  // namespace
