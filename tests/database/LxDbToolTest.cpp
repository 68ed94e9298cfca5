// The lxdb tool on a CSV fixture: the catalogue with ADO types, typed rows with a limit, and
// the program's message for a file it cannot read.
#include "common/ToolRun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ToolRun Lxdb(const QStringList& args)
{
    return RunTool(QStringLiteral(LXDB_PATH), args);
}

} // namespace

TEST(LxDbToolTest, CatalogRowsAndFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name,Zip,Score,Born\nAnn,01234,1.5,2024-05-01\n\"B \"\"2\"\"\",99,2,\nCy\n");
    f.close();

    ToolRun r = Lxdb({QStringLiteral("catalog"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("list.csv\tTABLE\n\tName\t202\t255\n\tZip\t202\t255\n\tScore\t5\t8\n\tBorn\t7\t8\n"));

    r = Lxdb({QStringLiteral("rows"), path, QStringLiteral("list.csv"), QStringLiteral("--limit"), QStringLiteral("2")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Name\tZip\tScore\tBorn\n"
                                    "\"Ann\"\t\"01234\"\t1.5\t#2024-05-01 00:00:00#\n"
                                    "\"B \\\"2\\\"\"\t\"99\"\t2\tNULL\n"));

    QFile bad(dir.filePath(QStringLiteral("bad.csv")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("a\n\"open\n");
    bad.close();
    r = Lxdb({QStringLiteral("catalog"), bad.fileName()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err, QStringLiteral("lxdb: A quotation mark in the file is never closed. The quoted text begins on line 2.\n"));

    r = Lxdb({QStringLiteral("catalog"), dir.filePath(QStringLiteral("none.csv"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("lxdb: The file could not be opened!\n"));
}
