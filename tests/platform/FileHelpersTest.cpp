/*
 * Checks the helpers that read, write and remove files, place temporary files, and copy metafile
 * bytes or byte-array variants. The fixture gives each of its tests a fresh folder, and
 * TempFolderOverride redirects TMPDIR for one scope at a time. Image tests pass an Importer as
 * owner, which counts progress calls and decides whether failures are shown, while a
 * MessageRecorder captures the messages. Many checks separate a null result from one that is
 * merely empty, because the helpers use null to signal failure.
 */
#include "common/MessageRecorder.h"
#include "platform/FileHelpers.h"
#include "platform/ImageFileData.h"
#include "platform/ImageFileDataOwner.h"
#include "platform/MemoryHelpers.h"
#include "resources/CnStringIds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A failed ASSERT here leaves only this helper; the calling test carries on with its next line.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Points the temporary folder elsewhere for the lifetime of the object.
class TempFolderOverride {
public:
    // The old value is saved in the initialiser list, before the body overwrites the variable.
    explicit TempFolderOverride(const QString& folder) : m_old(qgetenv("TMPDIR")) { qputenv("TMPDIR", folder.toUtf8()); }
    ~TempFolderOverride() { qputenv("TMPDIR", m_old); }

private:
    QByteArray m_old;
};

// A minimal owner: progressCompleted lets a test see whether a copy reported completion, and
// showMessages switches the error message on or off.
class Importer : public CImageFileDataOwner {
public:
    explicit Importer(bool show) : showMessages(show) {}
    void CompleteProgress() override { ++progressCompleted; }
    bool ShowsMessages() const override { return showMessages; }
    bool showMessages;
    int progressCompleted = 0;
};

QByteArray EmfBytes()
{
    // The explicit length is needed because the literal holds zero bytes; without it the array
    // would end after the first byte. With the filler the result is 4 + 84 = 88 bytes.
    QByteArray b("\x01\x00\x00\x00", 4);
    b += QByteArray(84, '\x7F');
    return b;
}

}  // namespace

class FileHelpers : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString At(const char* name) const { return dir.path() + u'/' + QString::fromUtf8(name); }
    QTemporaryDir dir;
};

TEST_F(FileHelpers, ReadWholeFileAnswersNullForEmptyMissingAndFolders)
{
    Write(At("empty"), QByteArray());
    Write(At("abc"), QByteArray("a\0c", 3));
    // An empty file gives the same null as a missing one, so callers cannot tell the two apart
    // from the result alone.
    EXPECT_TRUE(ReadWholeFile(At("empty")).isNull());
    EXPECT_TRUE(ReadWholeFile(At("missing")).isNull());
    EXPECT_TRUE(ReadWholeFile(dir.path()).isNull());
    // The zero byte in the middle must survive, so contents are not treated as a C string.
    EXPECT_EQ(ReadWholeFile(At("abc")), QByteArray("a\0c", 3));
    EXPECT_EQ(GetFileLength(At("abc")), 3);
    EXPECT_EQ(GetFileLength(At("missing")), 0);
    EXPECT_EQ(GetFileLength(dir.path()), 0);
}

TEST_F(FileHelpers, WriteAndRemoveReportFailure)
{
    EXPECT_TRUE(WriteFileData(At("out"), QByteArray("xyz")));
    EXPECT_EQ(ReadWholeFile(At("out")), QByteArray("xyz"));
    // The second write is shorter on purpose: "1" must replace "xyz" entirely, not leave "1yz".
    EXPECT_TRUE(WriteFileData(At("out"), QByteArray("1")));
    EXPECT_EQ(ReadWholeFile(At("out")), QByteArray("1"));
    EXPECT_FALSE(WriteFileData(At("no/such/folder"), QByteArray("xyz")));
    EXPECT_TRUE(RemoveFile(At("out")));
    // Removing a file that is already gone counts as failure.
    EXPECT_FALSE(RemoveFile(At("out")));
}

TEST_F(FileHelpers, WriteTempFileAnswersThePathOrNothing)
{
    {
        TempFolderOverride tmp(dir.path());
        // The folder comes back canonical and with a trailing slash, so a file name can be
        // appended directly.
        EXPECT_EQ(GetTempFolderPath(), QDir(dir.path()).canonicalPath() + u'/');
        const QString path = WriteTempFile(QStringLiteral("~img.emf"), QByteArray("data"));
        EXPECT_EQ(path, GetTempFolderPath() + QStringLiteral("~img.emf"));
        EXPECT_EQ(ReadWholeFile(path), QByteArray("data"));
    }
    {
        // A temporary "folder" that is a file takes nothing.
        Write(At("plainfile"), QByteArray("x"));
        TempFolderOverride tmp(At("plainfile"));
        EXPECT_TRUE(WriteTempFile(QStringLiteral("t.bin"), QByteArray("data")).isEmpty());
    }
    {
        // A missing folder must not send the file to the working folder.
        TempFolderOverride tmp(At("gone"));
        EXPECT_TRUE(GetTempFolderPath().isEmpty());
        EXPECT_TRUE(WriteTempFile(QStringLiteral("t.bin"), QByteArray("data")).isEmpty());
        // An empty folder path plus "t.bin" would be a relative name, which would land in the
        // working folder.
        EXPECT_FALSE(QFile::exists(QStringLiteral("t.bin")));
    }
    // Root ignores the permission bits, so the read-only folder would still accept the file and
    // the check would fail.
    if (geteuid() != 0) {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ro")));
        QFile::setPermissions(At("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        TempFolderOverride tmp(At("ro"));
        EXPECT_TRUE(WriteTempFile(QStringLiteral("t.bin"), QByteArray("data")).isEmpty());
    }
}

TEST_F(FileHelpers, CopyEmfDataCopiesOnlyMetafiles)
{
    Write(At("a.emf"), EmfBytes());
    Write(At("a.bmp"), QByteArray("BM\x36\x00\x00\x00", 6) + QByteArray(48, '\0'));
    Write(At("short"), QByteArray("\x01\x00", 2));

    MessageRecorder rec;
    Importer importer(true);
    {
        CImageFileData emf(At("a.emf"), &importer);
        EXPECT_EQ(emf.length, EmfBytes().size());
        const QByteArray copy = emf.CopyEmfData();
        EXPECT_EQ(copy, EmfBytes());
        // Equal bytes at different addresses show a real copy; an ordinary QByteArray copy would
        // share the buffer.
        EXPECT_NE(copy.constData(), emf.data.constData());
        EXPECT_EQ(importer.progressCompleted, 1);
    }
    EXPECT_TRUE(CImageFileData(At("a.bmp"), &importer).CopyEmfData().isNull());
    EXPECT_TRUE(CImageFileData(At("short"), &importer).CopyEmfData().isNull());
    // Data that is not a metafile yields null without reporting progress, so the count stays at 1,
    // and no message appears either.
    EXPECT_EQ(importer.progressCompleted, 1);
    EXPECT_TRUE(rec.messages.empty());

    // A file that cannot be read is told to the user only when the importer shows messages.
    EXPECT_TRUE(CImageFileData(At("missing"), &importer).CopyEmfData().isNull());
    ASSERT_EQ(rec.ids(), std::vector<UINT>{CnStr::FileNotOpened});
    EXPECT_EQ(rec.messages[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(rec.messages[0].text, QStringLiteral("The file could not be opened!"));
    Importer quiet(false);
    EXPECT_TRUE(CImageFileData(At("missing"), &quiet).CopyEmfData().isNull());
    EXPECT_TRUE(CImageFileData(At("missing"), nullptr).CopyEmfData().isNull());
    // Neither the quiet importer nor the null owner adds to the one message recorded before.
    EXPECT_EQ(rec.messages.size(), 1u);

    // Paths beyond the file system's limits are not taken.
    CImageFileData tooLong(dir.path() + u'/' + QString(300, u'n'), &quiet);
    // A name of 300 characters exceeds the 255-byte limit that common Linux file systems set for a
    // single name.
    EXPECT_TRUE(tooLong.data.isNull());
    EXPECT_EQ(tooLong.length, 0);
}

TEST(MemoryHelpers, ZeroedBlocksAndByteArrayVariants)
{
    EXPECT_EQ(AllocZeroed(5), QByteArray(5, '\0'));
    // A negative size gives null, whereas size zero gives an empty array that is not null.
    EXPECT_TRUE(AllocZeroed(-1).isNull());
    EXPECT_FALSE(AllocZeroed(0).isNull());
    EXPECT_TRUE(AllocZeroed(0).isEmpty());

    const QByteArray bytes("ab\0c", 4);
    const QVariant v(bytes);
    const QByteArray copy = CopyByteArrayVariant(v);
    EXPECT_EQ(copy, bytes);
    EXPECT_NE(copy.constData(), bytes.constData());
    EXPECT_FALSE(CopyByteArrayVariant(QVariant(QByteArray(""))).isNull());
    // A string variant is refused, although QVariant itself could convert it to bytes.
    EXPECT_TRUE(CopyByteArrayVariant(QVariant(QStringLiteral("ab"))).isNull());
    EXPECT_TRUE(CopyByteArrayVariant(QVariant(42)).isNull());
    EXPECT_TRUE(CopyByteArrayVariant(QVariant()).isNull());
}
