/*
 * Checks that compound files can be written, reopened, abandoned and read by an independent tool.
 * WriteLayoutLike builds the sample used by several tests: a root holding a "Contents" stream and
 * a "Layouts" storage with two page streams. Data passes from streams to the file, and the target
 * path changes only when the file object is closed successfully. The remaining tests cover names,
 * error codes and what streams may still do after their file is closed.
 */
#include "common/OleFileCheck.h"
#include "platform/Archive.h"
#include "platform/LxCompoundFile.h"
#include "platform/LxStorage.h"
#include "platform/LxStream.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {

constexpr UINT CreateMode = LxStorage::modeCreate | LxStorage::shareExclusive | LxStorage::modeReadWrite;
constexpr UINT ReadMode = LxStorage::shareExclusive | LxStorage::modeRead;

// Since 7 is odd, the bytes repeat only after 256 positions, and two different small seeds differ
// at every offset. Data swapped between streams would therefore show up.
QByteArray Pattern(int size, char seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 7);
    return b;
}

QByteArray ReadAll(LxStorage* storage, const QString& name)
{
    std::unique_ptr<LxStream> s = storage->OpenStream(name, ReadMode);
    // The marker text separates a stream that cannot be opened from one that is empty.
    return s ? s->readAll() : QByteArray("<missing>");
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file shaped like an older layout: the main archive in "Contents", the pages in "Layouts".
// Large streams are created and written interleaved to show that they do not mix.
bool WriteLayoutLike(const QString& path, const QByteArray& page1, const QByteArray& page2)
{
    LxCompoundFile file;
    if (!file.Create(path))
        return false;
    LxStorage* root = file.GetRootStorage();
    std::unique_ptr<LxStream> contents = root->CreateStream(LxCompoundFile::ContentsStreamName, CreateMode);
    CArchive ar(contents.get(), CArchive::store);
    // Two 16-bit values make the 4 bytes that the size checks expect; each is stored low byte
    // first, giving 58 4C 20 04.
    ar << WORD(0x4C58) << WORD(0x420);
    std::unique_ptr<LxStorage> layouts = root->CreateStorage(QStringLiteral("Layouts"), CreateMode);
    std::unique_ptr<LxStream> s1 = layouts->CreateStream(QStringLiteral("1"), CreateMode);
    std::unique_ptr<LxStream> s2 = layouts->CreateStream(QStringLiteral("2"), CreateMode);
    // Page 1 is written in two parts with page 2 in between. Pages shorter than 3000 bytes also
    // work, as left() then returns everything and mid() nothing.
    s1->write(page1.left(3000));
    s2->write(page2);
    s1->write(page1.mid(3000));
    if (!s2->Commit() || !s1->Commit())
        return false;
    // The archive works on the raw stream pointer, so it is closed before the stream is released,
    // and the file is closed last.
    ar.Close();
    contents.reset();
    return file.Close();
}

}  // namespace

TEST(LxCompoundFile, WrittenFileReadsBackThroughEnumerationAndCaseInsensitiveNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.lbl"));
    const QByteArray page1 = Pattern(9000, 1), page2 = Pattern(5000, 2);
    ASSERT_TRUE(WriteLayoutLike(path, page1, page2));

    LxCompoundFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_TRUE(file.IsReadOnly());
    LxStorage* root = file.GetRootStorage();
    std::vector<LxStorageElement> elements;
    ASSERT_TRUE(root->EnumElements(elements));
    // Enumeration covers one level only: the page streams inside "Layouts" are not listed at the
    // root.
    ASSERT_EQ(elements.size(), 2u);
    for (const LxStorageElement& e : elements) {
        if (e.name == QStringLiteral("Contents")) {
            EXPECT_EQ(e.type, LxStorage::typeStream);
            EXPECT_EQ(e.size, 4u);
        } else {
            EXPECT_EQ(e.name, QStringLiteral("Layouts"));
            EXPECT_EQ(e.type, LxStorage::typeStorage);
        }
    }
    EXPECT_EQ(ReadAll(root, QStringLiteral("CONTENTS")).toHex(), "584c2004");
    // Asking for write access does not fail here, yet the storage stays read-only, as the refused
    // CreateStream below shows.
    std::unique_ptr<LxStorage> layouts = root->OpenStorage(QStringLiteral("layouts"), ReadMode | LxStorage::modeReadWrite);
    ASSERT_TRUE(layouts);
    EXPECT_EQ(ReadAll(layouts.get(), QStringLiteral("1")), page1);
    EXPECT_EQ(ReadAll(layouts.get(), QStringLiteral("2")), page2);

    // Reading is all a file opened this way allows.
    EXPECT_EQ(layouts->CreateStream(QStringLiteral("3"), CreateMode), nullptr);
    EXPECT_EQ(layouts->GetLastError(), LxStorage::E_ACCESSDENIED);
    EXPECT_EQ(root->OpenStream(QStringLiteral("Layouts"), ReadMode), nullptr);
    // A name of the wrong kind is reported as not found: "Layouts" exists, but it is a storage and
    // not a stream.
    EXPECT_EQ(root->GetLastError(), LxStorage::E_FILENOTFOUND);
    EXPECT_EQ(root->OpenStorage(QStringLiteral("Contents"), ReadMode), nullptr);

    // A stream outlives its file object and reads on.
    std::unique_ptr<LxStream> s = layouts->OpenStream(QStringLiteral("2"), ReadMode);
    file.Close();
    ASSERT_TRUE(s->seek(4990));
    // Only 10 of the 5000 bytes remain after offset 4990, so a read of 100 returns those 10.
    EXPECT_EQ(s->read(100), page2.mid(4990));
}

TEST(LxCompoundFile, OpenNeverCreatesAndRefusesWhatIsNotACompoundFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.lbl"));
    LxCompoundFile file;
    EXPECT_FALSE(file.Open(missing));
    EXPECT_EQ(file.GetLastError(), LxStorage::E_FILENOTFOUND);
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(file.Open(dir.filePath(QStringLiteral("no/such/folder.lbl"))));
    // A missing folder gives a different error from a missing file in an existing folder.
    EXPECT_EQ(file.GetLastError(), LxStorage::E_PATHNOTFOUND);

    const QString text = dir.filePath(QStringLiteral("text.lbl"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 2048 bytes exceed the 512-byte header of a compound file, so it is the content that gets
    // refused, not the length.
    f.write(QByteArray(2048, 'x'));
    f.close();
    EXPECT_FALSE(file.Open(text));
    EXPECT_EQ(file.GetLastError(), LxStorage::E_INVALIDHEADER);
    EXPECT_FALSE(file.IsOpen());
}

TEST(LxCompoundFile, AnAbandonedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.lbl"));
    ASSERT_TRUE(WriteLayoutLike(path, Pattern(100, 3), Pattern(100, 4)));
    // The bytes are captured before either attempt, because both aim at this same path.
    const QByteArray before = FileBytes(path);
    {
        LxCompoundFile file;
        ASSERT_TRUE(file.Create(path));
        std::unique_ptr<LxStream> s = file.GetRootStorage()->CreateStream(QStringLiteral("Contents"), CreateMode);
        s->write(Pattern(10000, 5));
        // Committing a stream does not touch the target file; that takes a Close of the file
        // object.
        s->Commit();
        // destroyed without Close
    }
    {
        LxCompoundFile file;
        ASSERT_TRUE(file.Create(path));
        file.GetRootStorage()->CreateStream(QStringLiteral("Contents"), CreateMode)->write("x");
        file.Abort();
    }
    EXPECT_EQ(FileBytes(path), before);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.lbl")});
}

TEST(LxCompoundFile, NamesAreCheckedAndCreatedOnce)
{
    QTemporaryDir dir;
    LxCompoundFile file;
    ASSERT_TRUE(file.Create(dir.filePath(QStringLiteral("n.lbl"))));
    LxStorage* root = file.GetRootStorage();
    // The longest name allowed is 31 characters, so 32 is refused here and 31 is accepted below.
    // An empty name and names with a slash or colon fail in the same way.
    for (const QString& bad : {QString(), QStringLiteral("a/b"), QStringLiteral("a:b"), QString(32, u'n')}) {
        EXPECT_EQ(root->CreateStream(bad, CreateMode), nullptr) << bad.toStdString();
        EXPECT_EQ(root->GetLastError(), LxStorage::E_INVALIDNAME);
    }
    EXPECT_NE(root->CreateStream(QString(31, u'n'), CreateMode), nullptr);
    std::unique_ptr<LxStream> keep = root->CreateStream(QStringLiteral("Contents"), CreateMode);
    EXPECT_EQ(root->CreateStream(QStringLiteral("contents"), CreateMode), nullptr);
    // Names that differ only in case collide, while the original stream is still open in keep.
    EXPECT_EQ(root->GetLastError(), LxStorage::E_FILEALREADYEXISTS);
    EXPECT_NE(root->CreateStorage(QStringLiteral("Layouts"), CreateMode), nullptr);
    EXPECT_NE(root->OpenStorage(QStringLiteral("LAYOUTS"), LxStorage::modeReadWrite), nullptr);
    EXPECT_EQ(root->CreateStorage(QStringLiteral("Layouts"), CreateMode), nullptr);
    // The stream still open is committed by Close.
    keep->write("abc");
    ASSERT_TRUE(file.Close());
    EXPECT_TRUE(keep->Commit());  // Close committed it
    // After Close the stream object still exists but takes no more data, so the file keeps just
    // "abc".
    EXPECT_EQ(keep->write("more"), -1);
    ASSERT_TRUE(file.Open(dir.filePath(QStringLiteral("n.lbl"))));
    EXPECT_EQ(ReadAll(file.GetRootStorage(), QStringLiteral("Contents")), "abc");
}

TEST(LxCompoundFile, AnIndependentReaderSeesOurStreams)
{
    // The independent reader may not be available on a machine; the test is then skipped with the
    // reason instead of failing.
    const QString missing = OleFileCheck::MissingReason();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("olefile.lbl"));
    // The sizes lie on both sides of the format's usual 4096-byte limit for small streams: 300 and
    // 4 bytes below it, 9000 above. The reader thus meets both ways of storing a stream.
    ASSERT_TRUE(WriteLayoutLike(path, Pattern(9000, 1), Pattern(300, 2)));
    QString error;
    const QJsonObject report = OleFileCheck::Run(path, &error);
    // An empty report means that the check itself did not work, and the error text says why.
    ASSERT_FALSE(report.isEmpty()) << error.toStdString();
    EXPECT_EQ(report.value(QStringLiteral("storages")).toArray(), QJsonArray{QStringLiteral("Layouts")});
    const QJsonObject streams = report.value(QStringLiteral("streams")).toObject();
    // Streams are reported across all levels with their path: "Contents" plus the two pages under
    // "Layouts/".
    EXPECT_EQ(streams.size(), 3);
    EXPECT_EQ(streams.value(QStringLiteral("Contents")).toInt(), 4);
    EXPECT_EQ(streams.value(QStringLiteral("Layouts/1")).toInt(), 9000);
    EXPECT_EQ(streams.value(QStringLiteral("Layouts/2")).toInt(), 300);
}
