/*
 * Splits, joins, numbers and tests file paths given as strings that may mix Windows and Unix
 * separators. Most helpers are checked through tables of input and expected result, without
 * touching the disk. The unique-name and existence tests create real files in a temporary folder.
 * Joining reports failure as an empty string, so callers must check for it.
 */
#include "platform/FileHelpers.h"
#include "platform/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Creates an empty file, or empties an existing one.
void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}
}  // namespace

TEST(PathHelpers, NamePartsAcceptBothSeparators)
{
    struct Case { const char* path; const char* folder; const char* base; const char* ext; int nameAt; };
    // Without a slash or backslash the folder part is the whole path, as for "file.txt" and
    // "C:name", although the file name does start after a colon. One separator before the name is
    // dropped, but a root "/" and doubled separators are kept. A leading dot belongs to the base
    // name and still yields an extension: ".profile" gives "profile".
    const Case cases[] = {
        {"C:\\dir\\file.txt", "C:\\dir", "file", "txt", 7},
        {"file.txt", "file.txt", "file", "txt", 0},
        {"/home/u/a.b.lbx", "/home/u", "a.b", "lbx", 8},
        {"C:\\x.y/sub\\z", "C:\\x.y/sub", "z", "", 11},
        {"C:name", "C:name", "name", "", 2},
        {"/.profile", "/", ".profile", "profile", 1},
        {"\\\\server", "\\\\", "server", "", 2},
        {"dir//f", "dir//", "f", "", 5},
    };
    for (const Case& c : cases) {
        const QString p = QString::fromUtf8(c.path);
        EXPECT_EQ(GetFolderPart(p), QString::fromUtf8(c.folder)) << c.path;
        EXPECT_EQ(GetFileBaseName(p), QString::fromUtf8(c.base)) << c.path;
        EXPECT_EQ(GetFileExtension(p), QString::fromUtf8(c.ext)) << c.path;
        EXPECT_EQ(FindFileName(p), c.nameAt) << c.path;
    }
    // The result is the index after the last colon, or 0 when there is none, so it can be used as
    // a start position either way.
    EXPECT_EQ(FindAfterLastColon(QStringLiteral("a:b:c")), 4);
    EXPECT_EQ(FindAfterLastColon(QStringLiteral("abc")), 0);
}

TEST(PathHelpers, SetFileExtensionReplacesOrAppends)
{
    struct Case { const char* in; const char* out; };
    // A dot in a folder name is not taken for an extension, so "dir.x/Label" gets one appended. A
    // trailing dot is reused, not doubled.
    const Case cases[] = {
        {"Label.old", "Label.lbx"},
        {"dir.x/Label", "dir.x/Label.lbx"},
        {"dir.x\\Label", "dir.x\\Label.lbx"},
        {"C:x", "C:x.lbx"},
        {"a.", "a.lbx"},
    };
    for (const Case& c : cases) {
        QString p = QString::fromUtf8(c.in);
        SetFileExtension(p, QStringLiteral("lbx"));
        EXPECT_EQ(p, QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(PathHelpers, MakePathJoinsOnceAndFailsInsteadOfCutting)
{
    const QString L = QStringLiteral("Label");
    const QString lbx = QStringLiteral("lbx");
    // A separator is added only when the folder does not already end in one of either kind, and
    // none is added for an empty folder.
    EXPECT_EQ(MakePath(QStringLiteral("C:\\dir\\"), L, lbx, 1), QStringLiteral("C:\\dir\\Label.lbx"));
    EXPECT_EQ(MakePath(QStringLiteral("/tmp/"), L, lbx, 1), QStringLiteral("/tmp/Label.lbx"));
    EXPECT_EQ(MakePath(QStringLiteral("/tmp"), L, lbx, 1), QStringLiteral("/tmp/Label.lbx"));
    EXPECT_EQ(MakePath(QString(), L, lbx, 1), QStringLiteral("Label.lbx"));
    // The last argument decides about an extension already in the name: 0 replaces it, 1 keeps it
    // and appends the new one.
    EXPECT_EQ(MakePath(QStringLiteral("/tmp"), QStringLiteral("L.old"), lbx, 0), QStringLiteral("/tmp/L.lbx"));
    EXPECT_EQ(MakePath(QStringLiteral("/tmp"), QStringLiteral("L.old"), lbx, 1), QStringLiteral("/tmp/L.old.lbx"));
    EXPECT_EQ(MakePath(QStringLiteral("/tmp"), L), QStringLiteral("/tmp/Label"));

    // The file-name limit counts UTF-8 bytes of the whole name with its extension.
    EXPECT_EQ(MakePath(QStringLiteral("/tmp"), QString(251, u'n'), lbx, 1).size(), 4 + 1 + 255);
    EXPECT_TRUE(MakePath(QStringLiteral("/tmp"), QString(252, u'n'), lbx, 1).isEmpty());
    EXPECT_TRUE(MakePath(QStringLiteral("/tmp"), QString(300, u'n'), lbx, 1).isEmpty());
    // This character takes two bytes in UTF-8, so 128 of them make 256 bytes and fail, while 127
    // make 254 and pass.
    EXPECT_TRUE(MakePath(QStringLiteral("/tmp"), QString(128, QChar(0xE9))).isEmpty());
    EXPECT_FALSE(MakePath(QStringLiteral("/tmp"), QString(127, QChar(0xE9))).isEmpty());
    // And the path limit the whole path.
    QString deep;
    // Folder names of 99 characters stay within the name limit, so only the total length can fail.
    // "/a.lbx" adds 6: 4080 gives 4086 and passes, 4090 gives 4096 and fails.
    while (deep.size() < 4200)
        deep += QStringLiteral("/") + QString(99, u'd');
    EXPECT_FALSE(MakePath(deep.left(4080), QStringLiteral("a"), lbx, 1).isEmpty());
    EXPECT_TRUE(MakePath(deep.left(4090), QStringLiteral("a"), lbx, 1).isEmpty());
}

TEST(PathHelpers, MakeUniquePathCountsUpTheTrailingNumber)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    EXPECT_EQ(MakeUniquePath(folder + QStringLiteral("/Label.lbx"), QStringLiteral("lbx")), folder + QStringLiteral("/Label.lbx"));
    Touch(folder + QStringLiteral("/Label.lbx"));
    Touch(folder + QStringLiteral("/Label1.lbx"));
    // Label and Label1 are both taken, so counting goes on to the first free number.
    EXPECT_EQ(MakeUniquePath(folder + QStringLiteral("/Label.lbx"), QStringLiteral("lbx")), folder + QStringLiteral("/Label2.lbx"));
    // Other extensions do not block the name.
    EXPECT_EQ(MakeUniquePath(folder + QStringLiteral("/Label.lbx"), QStringLiteral("csv")), folder + QStringLiteral("/Label.csv"));

    // A bare name stays in the working folder rather than becoming a folder of itself.
    const QString old = QDir::currentPath();
    // The working folder belongs to the whole process, so it is put back below for later tests.
    ASSERT_TRUE(QDir::setCurrent(folder));
    EXPECT_EQ(MakeUniquePath(QStringLiteral("Label.lbx"), QStringLiteral("lbx")), QStringLiteral("Label2.lbx"));
    QDir::setCurrent(old);
}

TEST(PathHelpers, IncrementTrailingNumber)
{
    struct Case { const char* in; const char* out; };
    // Leading zeros take up the carry, so 09 becomes 10. A lone digit is treated as a name and
    // gets a 1 appended, while "12" counts up. The twenty nines exceed a 64-bit integer, so the
    // carry must not depend on one.
    const Case cases[] = {
        {"Label", "Label1"},   {"Label9", "Label10"}, {"Label09", "Label10"}, {"Label199", "Label200"},
        {"Label0", "Label1"},  {"5", "51"},           {"12", "13"},           {"", "1"},
        {"L99999999999999999999", "L100000000000000000000"},
    };
    for (const Case& c : cases) {
        QString s = QString::fromUtf8(c.in);
        IncrementTrailingNumber(s);
        EXPECT_EQ(s, QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(PathHelpers, LinkPrefixesAndInvalidCharacters)
{
    // Case is ignored, and each recognised prefix has its own number. Zero means none, which
    // includes https and a "www" without its dot.
    EXPECT_EQ(GetLinkPrefixKind(QStringLiteral("HTTP://x")), 1);
    EXPECT_EQ(GetLinkPrefixKind(QStringLiteral("file:///tmp")), 2);
    EXPECT_EQ(GetLinkPrefixKind(QStringLiteral("Www.example.org")), 3);
    EXPECT_EQ(GetLinkPrefixKind(QStringLiteral("https://x")), 0);
    EXPECT_EQ(GetLinkPrefixKind(QStringLiteral("www")), 0);
    // The forbidden characters are removed, not replaced, and the space stays.
    EXPECT_EQ(StripInvalidFileNameChars(QStringLiteral("a:b<c>d\\e/f*g?h|i\"j k")), QStringLiteral("abcdefghij k"));
}

TEST(PathHelpers, FileExistsHonoursWildcardsInTheName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString f = dir.path();
    Touch(f + QStringLiteral("/a.txt"));
    Touch(f + QStringLiteral("/[x].txt"));
    struct Case { const char* rel; bool exists; };
    // Only * and ? act as wildcards. Brackets are literal: "[x]*" finds the file "[x].txt", while
    // "[a]*" does not find "a.txt". Case matters, and a pattern in a missing folder matches
    // nothing.
    const Case cases[] = {
        {"/a.txt", true},   {"/a.TXT", false}, {"/*.txt", true},  {"/?.txt", true},
        {"/??.txt", false}, {"/*.*", true},    {"/b*", false},    {"/[x]*", true},
        {"/[a]*", false},   {"/a.txt/x", false}, {"/", false},    {"/nothere/*", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileExists(f + QString::fromUtf8(c.rel)), c.exists) << c.rel;
    // A folder counts as existing when named without a trailing slash; with one, as in the "/"
    // case above, the name is empty and the answer is false.
    EXPECT_TRUE(FileExists(f));
    EXPECT_FALSE(FileExists(QString()));
}
