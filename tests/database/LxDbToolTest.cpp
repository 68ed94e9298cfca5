// The lxdb tool on a CSV fixture: the catalogue with ADO types, typed rows with a limit, and
// the program's message for a file it cannot read.
#include "common/ToolRun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the tool as a separate process, so the tests see its exit code and both output streams as a
// user would.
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
    // The rows cover the special cases: doubled quotation marks inside a quoted field, an empty
    // date, and a last row with fewer fields than the header.
    f.write("Name,Zip,Score,Born\nAnn,01234,1.5,2024-05-01\n\"B \"\"2\"\"\",99,2,\nCy\n");
    // Closing writes out the buffered data; the tool would otherwise find an incomplete file.
    f.close();

    ToolRun r = Lxdb({QStringLiteral("catalog"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Each column line gives name, ADO type and size. Zip stays text although its values are all
    // digits, so 01234 keeps its leading zero.
    EXPECT_EQ(r.out, QStringLiteral("list.csv\tTABLE\n\tName\t202\t255\n\tZip\t202\t255\n\tScore\t5\t8\n\tBorn\t7\t8\n"));

    r = Lxdb({QStringLiteral("rows"), path, QStringLiteral("list.csv"), QStringLiteral("--limit"), QStringLiteral("2")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The limit of 2 cuts off Cy. Texts are quoted with inner marks escaped, dates stand between #
    // signs, and the empty Born is NULL.
    EXPECT_EQ(r.out, QStringLiteral("Name\tZip\tScore\tBorn\n"
                                    "\"Ann\"\t\"01234\"\t1.5\t#2024-05-01 00:00:00#\n"
                                    "\"B \\\"2\\\"\"\t\"99\"\t2\tNULL\n"));

    QFile bad(dir.filePath(QStringLiteral("bad.csv")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The open quotation mark is on the second line, the number the message has to name.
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

TEST(LxDbToolTest, GridRowsWithFilterSortFormAndOffset)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("people.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name,Score\nO'Brien,1234.5\nSmith,2\nO'Brady,-0.25\nOBrown,7\n");
    f.close();
    const QByteArray previous = qgetenv("LC_ALL");
    // The tool inherits this environment. The locale is fixed because the display output is
    // expected to group thousands, as in 1,234.5.
    qputenv("LC_ALL", "en_US.UTF-8");
    // The doubled quotation mark in the filter stands for a single one, so O'Brien and O'Brady
    // match while OBrown does not.
    const QStringList common = {QStringLiteral("rows"), path, QStringLiteral("people.csv"), QStringLiteral("--filter"),
                                QStringLiteral("([Name] Like 'O''Br%')"), QStringLiteral("--sort"),
                                QStringLiteral("Name ASC"), QStringLiteral("--dbformat"), QStringLiteral("0x01000000")};
    ToolRun display = Lxdb(common + QStringList{QStringLiteral("--display")});
    ToolRun raw = Lxdb(common + QStringList{QStringLiteral("--raw"), QStringLiteral("--offset"), QStringLiteral("-1")});
    ToolRun bad = Lxdb({QStringLiteral("rows"), path, QStringLiteral("people.csv"), QStringLiteral("--filter"),
                        QStringLiteral("[Name] = 'x")});
    // Put back as soon as the three runs are done, ahead of the checks.
    qputenv("LC_ALL", previous);

    EXPECT_EQ(display.exitCode, 0) << display.err.toStdString();
    // Position counts the filtered and sorted rows, while Bookmark is the row's place in the file:
    // O'Brady is listed first but is the third record.
    EXPECT_EQ(display.out, QStringLiteral("Position\tBookmark\tName\tScore\n"
                                          "1\t3\tO'Brady\t-0.25\n"
                                          "2\t1\tO'Brien\t1,234.5\n"));
    EXPECT_EQ(raw.exitCode, 0) << raw.err.toStdString();
    // With an offset of -1 each position shows the values of the row before it. The first has none
    // and prints dashes, the second shows O'Brady, and the bookmarks do not move.
    EXPECT_EQ(raw.out, QStringLiteral("Position\tBookmark\tName\tScore\n"
                                      "1\t3\t-\t-\n"
                                      "2\t1\tO'Brady\t-0.25\n"));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_FALSE(bad.err.isEmpty());
}

TEST(LxDbToolTest, MergePrintsTheJoinedTextsOfARange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("contacts.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("First,Middle,Last,City\nAnn,B,Smith,Leeds\nBob,,Jones,York\nCy,C,Low,Hull\nDee,,Ray,Bath\n"
            "Ed,E,Fox,Ely\nFay,,Gee,Wells\nGus,,Ho,Ripon\nHal,H,Ip,Derby\nIda,I,Jo,Truro\nJo,,Ka,Perth\n");
    f.close();
    // The template holds a backslash and an n as two characters; the tool turns them into the line
    // break seen in the output.
    const QString text = QStringLiteral("[First] [Middle] [Last]\\n[City]");
    // A range is first, last and step, so 1:9:3 gives records 1, 4 and 7. An end past the last
    // record stops at 10, and a range wholly beyond it prints nothing yet succeeds. The word
    // current takes the number given with --record. An empty Middle leaves a single space, as in
    // Dee Ray.
    const struct {
        const char* range;
        const char* out;
    } cases[] = {
        {"1:9:3", "[1]\nAnn B Smith\nLeeds\n[4]\nDee Ray\nBath\n[7]\nGus Ho\nRipon\n"},
        {"9:20:1", "[9]\nIda I Jo\nTruro\n[10]\nJo Ka\nPerth\n"},
        {"current", "[3]\nCy C Low\nHull\n"},
        {"11:12:1", ""},
    };
    for (const auto& c : cases) {
        ToolRun r = Lxdb({QStringLiteral("merge"), QStringLiteral("--source"), path, QStringLiteral("--template"), text,
                          QStringLiteral("--range"), QString::fromLatin1(c.range), QStringLiteral("--record"),
                          QStringLiteral("3")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QString::fromLatin1(c.out)) << c.range;
    }
    ToolRun all = Lxdb({QStringLiteral("merge"), QStringLiteral("--source"), path, QStringLiteral("--template"),
                        QStringLiteral("[Last]"), QStringLiteral("--range"), QStringLiteral("all")});
    // Every record starts with its number in brackets and the data contains none, so counting them
    // counts the records.
    EXPECT_EQ(all.out.count(QLatin1Char('[')), 10);
    EXPECT_TRUE(all.out.endsWith(QStringLiteral("[10]\nKa\n")));

    ToolRun missing = Lxdb({QStringLiteral("merge"), QStringLiteral("--source"), dir.filePath(QStringLiteral("no.csv")),
                            QStringLiteral("--template"), text});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, QStringLiteral("lxdb: The file could not be opened!\n"));
    // A range that is not a number is a usage error with exit code 2, unlike the 1 for a file that
    // cannot be read.
    EXPECT_EQ(Lxdb({QStringLiteral("merge"), QStringLiteral("--source"), path, QStringLiteral("--range"),
                    QStringLiteral("1:x:1"), QStringLiteral("--template"), text})
                  .exitCode,
              2);
}
