/*
 * Packs files or memory blocks into ZIP archives and unpacks them again, with checks on member
 * names, member types and sizes. Ordinary archives come from Create, while hostile ones are
 * written through libzip directly, since Create refuses such names. Tests then list folders and
 * read files back to see what an operation left on disk, above all after a failure. Each archive
 * test works in its own temporary folder.
 */
#include "common/QStringPrinter.h"
#include "platform/LxZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

namespace {

// An ASSERT in a helper returns from the helper only; the calling test is marked failed but goes
// on.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// One member for WriteRawZip. The mode can carry a file type such as a link as well as
// permissions.
struct Raw {
    const char* name;
    QByteArray data;
    zip_uint32_t unixMode = 0;  // 0: leave the attributes alone
};

// Writes an archive with libzip directly, member names unchecked: what a hostile file holds.
void WriteRawZip(const QString& path, const std::vector<Raw>& members)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const Raw& m : members) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it only when the
        // archive is closed. The members must therefore stay alive and unchanged until zip_close.
        zip_source_t* src = zip_source_buffer(za, m.data.constData(), zip_uint64_t(m.data.size()), 0);
        const zip_int64_t idx = zip_file_add(za, m.name, src, ZIP_FL_ENC_RAW);
        ASSERT_GE(idx, 0) << m.name;
        // Unix archives keep the mode in the upper 16 bits of the external attributes, hence the
        // shift.
        if (m.unixMode)
            zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, m.unixMode << 16);
    }
    ASSERT_EQ(zip_close(za), 0);
}

QStringList Entries(const QString& dir)
{
    QStringList all;
    QDir d(dir);
    // Hidden and System also bring in dot files, broken links and devices, so a leftover temporary
    // or an extracted link would show. The list is sorted by name and does not descend into
    // folders.
    for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name))
        all << fi.fileName();
    return all;
}

}  // namespace

TEST(LxZipArchive, MembersKeepTheirOrderAndContent)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/sub"));
    WriteFile(src + QStringLiteral("/label.xml"), "<a/>");
    WriteFile(src + QStringLiteral("/Object0"), QByteArray(100000, 'x'));
    WriteFile(src + QStringLiteral("/sub/deep"), "d");
    WriteFile(src + QStringLiteral("/prop.xml"), "");
    const QString zip = dir.filePath(QStringLiteral("p.lbx"));
    ASSERT_TRUE(LxZipArchive::Create(zip, {{QStringLiteral("label.xml"), src + QStringLiteral("/label.xml")},
                                           {QStringLiteral("Object0"), src + QStringLiteral("/Object0")},
                                           {QStringLiteral("sub/deep"), src + QStringLiteral("/sub/deep")},
                                           {QStringLiteral("prop.xml"), src + QStringLiteral("/prop.xml")}}));
    // The names are in the order given to Create, which is not alphabetical.
    EXPECT_EQ(LxZipArchive::MemberNames(zip).value_or(QStringList()),
              (QStringList{"label.xml", "Object0", "sub/deep", "prop.xml"}));
    EXPECT_LT(QFileInfo(zip).size(), 10000);  // compressed
    EXPECT_EQ(Entries(dir.path()), (QStringList{"p.lbx", "src"}));  // no temporary left beside it

    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkdir(out);
    // The target folder is made beforehand, but the subfolder for sub/deep is left to the
    // extraction.
    ASSERT_TRUE(LxZipArchive::ExtractAll(zip, out));
    EXPECT_EQ(ReadFile(out + QStringLiteral("/label.xml")), "<a/>");
    EXPECT_EQ(ReadFile(out + QStringLiteral("/Object0")), QByteArray(100000, 'x'));
    EXPECT_EQ(ReadFile(out + QStringLiteral("/sub/deep")), "d");
    EXPECT_EQ(ReadFile(out + QStringLiteral("/prop.xml")), "");
}

TEST(LxZipArchive, MemberNamesThatCouldLeaveTheFolderAreUnsafe)
{
    // Names are judged by their parts between slashes: "..x" and "x.." merely contain dots, and
    // one trailing slash marks a folder.
    for (const char* ok : {"label.xml", "Object12", "a/b/c", "dir/", "..x", "x..", "a.b"})
        EXPECT_TRUE(LxZipArchive::IsSafeMemberName(QString::fromLatin1(ok))) << ok;
    // Empty, "." and ".." parts are refused, even in "a/..", which would not leave the folder.
    // Backslashes and drive prefixes are refused on this platform too.
    for (const char* bad : {"", "/", "/etc/passwd", "../x", "a/../../x", "..", ".", "a/./b", "a//b", "..\\x",
                            "\\x", "C:\\x", "C:x", "a/.."})
        EXPECT_FALSE(LxZipArchive::IsSafeMemberName(QString::fromLatin1(bad))) << bad;
}

TEST(LxZipArchive, HostileArchivesAreRefusedBeforeAnythingIsWritten)
{
    struct Case { const char* what; std::vector<Raw> members; };
    // Each archive starts with a harmless label.xml. An extractor that checked members one at a
    // time while writing would leave that file behind, and the empty listing of the work folder
    // below rules this out.
    const Case cases[] = {
        {"parent path", {{"label.xml", "<a/>"}, {"../evil", "x"}}},
        {"deep parent path", {{"label.xml", "<a/>"}, {"a/../../evil", "x"}}},
        {"backslash parent", {{"label.xml", "<a/>"}, {"..\\evil", "x"}}},
        {"absolute path", {{"label.xml", "<a/>"}, {"/tmp/evil", "x"}}},
        {"link", {{"label.xml", "<a/>"}, {"evil", "/etc/passwd", S_IFLNK | 0777}}},
        {"device", {{"label.xml", "<a/>"}, {"evil", "", S_IFCHR | 0666}}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString zip = dir.filePath(QStringLiteral("p.lbx"));
        WriteRawZip(zip, c.members);
        // The target lies two levels down, so that "../evil" and "a/../../evil" would both land in
        // the work folder, where the listing below would show them.
        const QString work = dir.filePath(QStringLiteral("work/inner"));
        QDir().mkpath(work);
        QString error;
        EXPECT_FALSE(LxZipArchive::ExtractAll(zip, work, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(Entries(work), QStringList()) << c.what;
        EXPECT_EQ(Entries(dir.filePath(QStringLiteral("work"))), QStringList{"inner"}) << c.what;
        EXPECT_EQ(Entries(dir.path()), (QStringList{"p.lbx", "work"})) << c.what;
    }
}

TEST(LxZipArchive, DamagedAndOversizedArchivesFailCleanly)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("p.lbx"));
    // Varied digits keep the compressed members long enough to be cut in half and damaged at a
    // chosen offset.
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += QByteArray::number(i * 7919) + ' ';
    WriteRawZip(zip, {{"label.xml", big}, {"Object0", big}});
    const QByteArray whole = ReadFile(zip);
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkdir(out);

    // Truncated: the central directory is gone.
    WriteFile(zip, whole.left(whole.size() / 2));
    // A ZIP reader starts from the directory at the end of the file, so the first half alone
    // cannot even be listed.
    EXPECT_FALSE(LxZipArchive::ExtractAll(zip, out));
    EXPECT_FALSE(LxZipArchive::MemberNames(zip).has_value());

    // Data damaged inside the first member: the checksum catches it.
    QByteArray damaged = whole;
    // The member's header takes 30 bytes and its name 9, so offset 200 lies in the compressed
    // data. XOR with a nonzero value is certain to change the byte.
    damaged[200] = char(damaged[200] ^ 0x55);
    WriteFile(zip, damaged);
    EXPECT_FALSE(LxZipArchive::ExtractAll(zip, out));

    // Not an archive at all.
    WriteFile(zip, "<?xml version='1.0'?><a/>");
    EXPECT_FALSE(LxZipArchive::ExtractAll(zip, out));

    // Members larger than the limit are refused before extraction.
    WriteFile(zip, whole);
    LxZipArchive::Limits limits;
    limits.maxMemberSize = 1000;
    EXPECT_FALSE(LxZipArchive::ExtractAll(zip, out, limits));
    limits = LxZipArchive::Limits();
    // One member fits in this limit but the two together do not, so it is the sum that is refused.
    // The final call with default limits shows that the archive itself is good.
    limits.maxTotalSize = big.size() + 10;
    EXPECT_FALSE(LxZipArchive::ExtractAll(zip, out, limits));
    EXPECT_TRUE(LxZipArchive::ExtractAll(zip, out));
}

TEST(LxZipArchive, AFailedWriteLeavesTheExistingFileAsItWas)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("p.lbx"));
    WriteFile(target, "precious");
    // A new file would not usually get mode 0640, so finding it at the end shows it was carried
    // over from the replaced file.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    const QString part = dir.filePath(QStringLiteral("part"));
    WriteFile(part, "data");

    // The first member is good and the second has no source file, so this fails partway through
    // the list. An unsafe name and an empty member list must fail as well.
    EXPECT_FALSE(LxZipArchive::Create(target, {{QStringLiteral("a"), part}, {QStringLiteral("b"), dir.filePath(QStringLiteral("gone"))}}));
    EXPECT_FALSE(LxZipArchive::Create(target, {{QStringLiteral("../a"), part}}));
    EXPECT_FALSE(LxZipArchive::Create(target, {}));
    EXPECT_EQ(ReadFile(target), "precious");
    // The failed attempts leave no temporary file beside the target.
    EXPECT_EQ(Entries(dir.path()), (QStringList{"p.lbx", "part"}));

    // A successful write replaces the file completely and keeps its permissions.
    ASSERT_TRUE(LxZipArchive::Create(target, {{QStringLiteral("only"), part}}));
    EXPECT_EQ(LxZipArchive::MemberNames(target).value_or(QStringList()), QStringList{"only"});
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(LxZipArchive, MembersFromMemoryAndExtractingOnlyNamedMembers)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("part")), QByteArray(5000, 'p'));
    const QString zip = dir.filePath(QStringLiteral("m.lbx"));
    // An entry with an empty path takes its content from the third field. If that is empty too, as
    // for prop.xml, the member exists with zero bytes.
    ASSERT_TRUE(LxZipArchive::Create(zip, {{QStringLiteral("label.xml"), QString(), QByteArray(3000, 'l')},
                                           {QStringLiteral("big"), dir.filePath(QStringLiteral("part"))},
                                           {QStringLiteral("prop.xml"), QString(), QByteArray()}}));
    EXPECT_EQ(LxZipArchive::MemberNames(zip).value_or(QStringList()), (QStringList{"label.xml", "big", "prop.xml"}));

    // Only the members asked for are written, and only they count against the limits: the
    // 5000-byte member is over them but never touched. A name the archive lacks is no error.
    LxZipArchive::Limits limits;
    limits.maxMemberSize = 4000;
    limits.maxTotalSize = 4000;
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkdir(out);
    ASSERT_TRUE(LxZipArchive::ExtractMembers(zip, out, {QStringLiteral("label.xml"), QStringLiteral("prop.xml"),
                                                        QStringLiteral("absent")}, limits));
    EXPECT_EQ(Entries(out), (QStringList{"label.xml", "prop.xml"}));
    EXPECT_EQ(ReadFile(out + QStringLiteral("/label.xml")), QByteArray(3000, 'l'));
    EXPECT_EQ(ReadFile(out + QStringLiteral("/prop.xml")), QByteArray());
    // Once named, the member is measured: 5000 bytes exceed the 4000 allowed, and no partial file
    // appears.
    EXPECT_FALSE(LxZipArchive::ExtractMembers(zip, out, {QStringLiteral("big")}, limits));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/big")));
    // Raising the total to 5000 does not help, because big alone is still over the member limit,
    // and 3000 + 5000 is over the total as well.
    limits.maxTotalSize = 4000 + 1000;
    EXPECT_FALSE(LxZipArchive::ExtractMembers(zip, out, {QStringLiteral("label.xml"), QStringLiteral("big")}, limits));
}
