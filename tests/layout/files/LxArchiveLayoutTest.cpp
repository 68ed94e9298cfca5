/*
 * Checks that a layout document survives being saved to a compound file and loaded again, that
 * damaged files fail with the right cause, and that a lock on a file keeps a second one out. A
 * test fills a document, bundles it with its summary and merge bytes into Parts, and saves it; it
 * then inspects the raw streams or loads them into a second, empty document. Contents that Save is
 * not asked to produce, such as the 0x300 form, are put together by hand and written straight into
 * the contents stream.
 */
#include "layout/PageTestSupport.h"
#include "layout/RecordingMergeLink.h"
#include "common/OleFileCheck.h"

#include "layout/files/LxArchiveLayout.h"
#include "graphics/RectObj.h"
#include "text/TextObj.h"
#include "layout/files/SummaryInfo.h"

#include "platform/FileException.h"
#include "platform/LxCompoundFile.h"
#include "platform/LxFileLock.h"
#include "platform/LxStorage.h"
#include "platform/LxStream.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

class ArchiveLayoutTest : public PageTest {
protected:
    // Load delivers its results through the Parts into the document, summary and merge bytes named
    // here, so these have to outlive it.
    LxArchiveLayout::Parts PartsOf(TestLayoutDoc& d, CSummaryInfo& summary, QByteArray& merge)
    {
        return LxArchiveLayout::Parts{d.pageList, d.m_listUseDefFields, summary, merge, d.openMode, QString()};
    }
    // A document of two pages, the second in use, with objects, fields and merge data.
    void Fill(TestLayoutDoc& d)
    {
        CLayoutPage* second = d.pageList.AddPage(std::make_unique<CLayoutPage>(2));
        d.pageList.lastNumber = 2;
        // Page() follows the selection, so the rectangle has to be added before SelectPage below,
        // or it would land on the second page.
        d.Page()->objects.AddTail(new CRectObj(RECT(10, 20, 30, 40)));
        second->objects.AddTail(new CTextObj(RECT(100, 200, 300, 400)));
        second->objects.GetAt(0)->m_strName = QStringLiteral("Name");
        second->objects.GetAt(0)->m_pen.lopnStyle = PS_SOLID;  // an empty text is saved for its frame only
        d.pageList.SelectPage(QStringLiteral("Sheet2"));
        // The comma inside the first name would split it in two if the list were stored as
        // comma-separated text.
        d.m_listUseDefFields = {QStringLiteral("a,b"), QStringLiteral("c")};
    }
    // A failure comes back as a marker text instead of an assertion, so a test can also expect a
    // stream to be missing.
    static QByteArray Stream(const QString& path, const QString& name)
    {
        LxCompoundFile file;
        if (!file.Open(path))
            return QByteArray("<no file>");
        std::unique_ptr<LxStream> s = file.GetRootStorage()->OpenStream(name, LxStorage::modeRead | LxStorage::shareExclusive);
        return s ? s->readAll() : QByteArray("<no stream>");
    }
    QString Path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
};

TEST_F(ArchiveLayoutTest, SaveAndLoadKeepPagesCurrentPageFieldsAndMergeData)
{
    Fill(*doc);
    CSummaryInfo summary;
    summary.SetAuthor(QStringLiteral("Ann"));
    QByteArray merge("merge-link bytes");
    LxArchiveLayout::Parts parts = PartsOf(*doc, summary, merge);
    parts.defaultTitle = QStringLiteral("Default");
    LxArchiveLayout::Save(Path("a.lbl"), parts, doc.get());
    // The summary had no title, so Save took the default one and put it into the caller's summary
    // as well as the file.
    EXPECT_EQ(summary.GetTitle(), QStringLiteral("Default"));

    // Magic, version, the field list in Unicode form, the merge flag.
    const QByteArray contents = Stream(Path("a.lbl"), LxCompoundFile::ContentsStreamName);
    // Numbers are little-endian: 20 04 is version 0x420 and 02 00 is the count of the two field
    // names, the first of which starts at ff.
    EXPECT_EQ(contents.left(7).toHex(), QByteArray("584c20040200ff"));
    // The stream ends in a four-byte item count; the truncation test cuts off just these bytes and
    // expects the load to fail.
    EXPECT_EQ(contents.right(4), QByteArray(4, '\0'));
    EXPECT_EQ(Stream(Path("a.lbl"), LxArchiveLayout::MergeStreamName), merge);

    TestLayoutDoc loaded;
    CSummaryInfo loadedSummary;
    QByteArray loadedMerge;
    LxArchiveLayout::Parts in = PartsOf(loaded, loadedSummary, loadedMerge);
    LxArchiveLayout::Load(Path("a.lbl"), in, &loaded);
    ASSERT_EQ(loaded.pageList.GetCount(), 2);
    EXPECT_EQ(loaded.Page()->name, QStringLiteral("Sheet2"));
    EXPECT_EQ(loaded.Page()->objects.GetCount(), 1);
    EXPECT_EQ(loaded.Page()->objects.GetAt(0)->m_strName, QStringLiteral("Name"));
    EXPECT_EQ(loaded.m_listUseDefFields, doc->m_listUseDefFields);
    EXPECT_EQ(loadedMerge, merge);
    EXPECT_EQ(loadedSummary.GetTitle(), QStringLiteral("Default"));
    EXPECT_EQ(loadedSummary.GetAuthor(), QStringLiteral("Ann"));
}

TEST_F(ArchiveLayoutTest, MergeDataIsLeftOutUnderOpenModeBitsTwoAndFour)
{
    for (DWORD mode : {DWORD(2), DWORD(4)}) {
        CSummaryInfo summary;
        QByteArray merge("merge");
        // Set before PartsOf, which passes the mode on to Save. Each bit is tried alone, so either
        // one is enough to drop the stream.
        doc->openMode = mode;
        LxArchiveLayout::Parts parts = PartsOf(*doc, summary, merge);
        LxArchiveLayout::Save(Path("m.lbl"), parts, doc.get());
        EXPECT_EQ(Stream(Path("m.lbl"), LxArchiveLayout::MergeStreamName), QByteArray("<no stream>")) << mode;
        // No field list entries, then merge flag 0.
        EXPECT_EQ(Stream(Path("m.lbl"), LxCompoundFile::ContentsStreamName).mid(4, 4).toHex(), QByteArray("00000000"));
    }
}

// Writes a compound file whose contents stream holds the bytes.
void WriteContents(const QString& path, const QByteArray& bytes)
{
    LxCompoundFile file;
    // A failed ASSERT leaves this helper but not the test that called it, which then goes on to
    // its Load.
    ASSERT_TRUE(file.Create(path));
    std::unique_ptr<LxStream> s = file.GetRootStorage()->CreateStream(
        LxCompoundFile::ContentsStreamName, LxStorage::modeCreate | LxStorage::modeReadWrite | LxStorage::shareExclusive);
    ASSERT_TRUE(s);
    s->write(bytes);
    ASSERT_TRUE(s->Commit());
    // The stream is committed and released first, so none is still open on the file when it is
    // closed.
    s.reset();
    ASSERT_TRUE(file.Close());
}

TEST_F(ArchiveLayoutTest, BadMagicVersionOrTruncationFailWithTheirCauses)
{
    CSummaryInfo summary;
    QByteArray merge;
    LxArchiveLayout::Parts parts = PartsOf(*doc, summary, merge);
    LxArchiveLayout::Save(Path("good.lbl"), parts, doc.get());
    const QByteArray good = Stream(Path("good.lbl"), LxCompoundFile::ContentsStreamName);

    struct Case {
        const char* what;
        QByteArray bytes;
        int cause;
    } cases[] = {
        {"version 0x410", QByteArray::fromHex("584c1004") + good.mid(4), CArchiveException::badIndex},
        {"another magic", QByteArray::fromHex("4c580004") + good.mid(4), CArchiveException::badIndex},
        {"cut inside the pages", good.left(good.size() / 2), CArchiveException::endOfFile},
        {"no item count", good.left(good.size() - 4), CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        WriteContents(Path("bad.lbl"), c.bytes);
        TestLayoutDoc loaded;
        CSummaryInfo s;
        QByteArray m;
        LxArchiveLayout::Parts in = PartsOf(loaded, s, m);
        // Load has to throw, so reaching the line after it is a failure. Just CArchiveException is
        // caught here; another type would leave the test body and be reported by the framework.
        try {
            LxArchiveLayout::Load(Path("bad.lbl"), in, &loaded);
            ADD_FAILURE() << c.what << " loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
    }
}

TEST_F(ArchiveLayoutTest, ReadsTheSinglePageOfVersion300)
{
    CLayoutPage source(1);
    source.sheet.width = 1234;
    source.background->m_clrBack = 0x00FF00;
    source.objects.AddTail(new CRectObj(RECT(1, 2, 3, 4)));
    // Version 0x300 has no field list and no page count: the sheet follows the header directly,
    // then a two-byte merge flag, here 0, the background, the objects and a four-byte zero.
    QByteArray bytes = QByteArray::fromHex("584c0003");
    bytes += StoreRecord(source.sheet);
    bytes += QByteArray::fromHex("0000");
    bytes += StoreRecord(*source.background);
    bytes += StoreRecord(source.objects);
    bytes += QByteArray(4, '\0');
    WriteContents(Path("v300.lbl"), bytes);

    CSummaryInfo summary;
    QByteArray merge;
    LxArchiveLayout::Parts parts = PartsOf(*doc, summary, merge);
    LxArchiveLayout::Load(Path("v300.lbl"), parts, doc.get());
    ASSERT_EQ(doc->pageList.GetCount(), 1);
    EXPECT_EQ(doc->Page()->sheet.width, source.sheet.width);
    EXPECT_EQ(doc->Page()->background->m_clrBack, 0x00FF00u);
    ASSERT_EQ(doc->Page()->objects.GetCount(), 1);
    EXPECT_EQ(doc->Page()->objects.GetAt(0)->m_rect, RECT(1, 2, 3, 4));

    // Its inline merge record cannot be stepped over without a merge link to read it.
    QByteArray withMerge = QByteArray::fromHex("584c0003") + StoreRecord(source.sheet) + QByteArray::fromHex("01002a000000") +
                           StoreRecord(*source.background) + StoreRecord(source.objects) + QByteArray(4, '\0');
    // Here the merge flag is 1 and four bytes follow it, 2a 00 00 00, which is 42. The format
    // gives no length for them, so without a link the load has to throw.
    WriteContents(Path("v300m.lbl"), withMerge);
    EXPECT_THROW(LxArchiveLayout::Load(Path("v300m.lbl"), parts, doc.get()), CArchiveException);
    TestLayoutDoc linked;
    RecordingMergeLink link;
    LxArchiveLayout::Parts in = PartsOf(linked, summary, merge);
    in.merge = &link;
    LxArchiveLayout::Load(Path("v300m.lbl"), in, &linked);
    EXPECT_EQ(link.inlineRecord, 42u);
    // The link has to consume exactly its four bytes; one more or less would shift the background
    // and objects read after it.
    ASSERT_EQ(linked.Page()->objects.GetCount(), 1);
    EXPECT_EQ(linked.Page()->objects.GetAt(0)->m_rect, RECT(1, 2, 3, 4));
}

TEST_F(ArchiveLayoutTest, AMergeLinkWritesAndReadsItsOwnStreamWhileInUse)
{
    Fill(*doc);
    CSummaryInfo summary;
    QByteArray kept("bytes of a file read without a merge link");
    RecordingMergeLink link;
    LxArchiveLayout::Parts parts = PartsOf(*doc, summary, kept);
    parts.merge = &link;
    LxArchiveLayout::Save(Path("m.lbl"), parts, doc.get());
    // The link's own data is in the stream and not the kept bytes, although both were passed to
    // Save.
    EXPECT_EQ(Stream(Path("m.lbl"), LxArchiveLayout::MergeStreamName), QByteArray("contacts.csv"));

    TestLayoutDoc loaded;
    CSummaryInfo loadedSummary;
    QByteArray loadedKept;
    RecordingMergeLink reader;
    // Cleared so that the name checked after loading can have come from the stream alone.
    reader.source.clear();
    LxArchiveLayout::Parts in = PartsOf(loaded, loadedSummary, loadedKept);
    in.merge = &reader;
    LxArchiveLayout::Load(Path("m.lbl"), in, &loaded);
    EXPECT_EQ(reader.source, QStringLiteral("contacts.csv"));
    EXPECT_TRUE(loadedKept.isEmpty());
    EXPECT_EQ(loaded.pageList.GetCurrentPage()->name, QStringLiteral("Sheet2"));

    // A link without a data source leaves the stream out.
    link.linkCount = 0;
    // The kept bytes do not step in for a link that has no source.
    LxArchiveLayout::Save(Path("n.lbl"), parts, doc.get());
    EXPECT_EQ(Stream(Path("n.lbl"), LxArchiveLayout::MergeStreamName), QByteArray("<no stream>"));
}

TEST_F(ArchiveLayoutTest, AnIndependentReaderListsTheStreamsAndReadsTheSummary)
{
    const QString missing = OleFileCheck::MissingReason();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    Fill(*doc);
    CSummaryInfo summary;
    summary.SetTitle(QStringLiteral("Shelf labels"));
    summary.SetAuthor(QStringLiteral("Ann"));
    summary.SetPageCount(2);
    summary.IncrementRevision();
    QByteArray merge("merge");
    LxArchiveLayout::Parts parts = PartsOf(*doc, summary, merge);
    LxArchiveLayout::Save(Path("ole.lbl"), parts, doc.get());

    QString error;
    const QJsonObject report = OleFileCheck::Run(Path("ole.lbl"), &error);
    ASSERT_FALSE(report.isEmpty()) << error.toStdString();
    const QJsonObject streams = report.value(QStringLiteral("streams")).toObject();
    // The keys of a QJsonObject come sorted, so the name starting with the control character is
    // first. The full list is compared, so an extra stream fails too.
    EXPECT_EQ(streams.keys(), (QStringList{QStringLiteral("\u0005SummaryInformation"), QStringLiteral("Contents"),
                                           QStringLiteral("Lumarix4 Database")}));
    // The size of the five bytes in merge.
    EXPECT_EQ(streams.value(QStringLiteral("Lumarix4 Database")).toInt(), 5);
    EXPECT_EQ(report.value(QStringLiteral("title")).toString(), QStringLiteral("Shelf labels"));
    EXPECT_EQ(report.value(QStringLiteral("author")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(report.value(QStringLiteral("revision")).toString(), QStringLiteral("1"));
    EXPECT_EQ(report.value(QStringLiteral("num_pages")).toInt(), 2);
}

TEST(LxFileLock, ASecondLockOnTheSameFileIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("l.lbx"));
    // The file has to exist before it can be locked, and the test's own handle is closed so that
    // it cannot affect the result.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();

    LxFileLock first, second;
    EXPECT_FALSE(LxFileLock::IsLockedElsewhere(path));
    ASSERT_TRUE(first.Lock(path));
    EXPECT_EQ(first.GetPath(), path);
    // A lock held by another object in the same process counts as elsewhere.
    EXPECT_TRUE(LxFileLock::IsLockedElsewhere(path));
    EXPECT_FALSE(second.Lock(path));
    EXPECT_FALSE(second.IsLocked());
    first.Unlock();
    EXPECT_TRUE(first.GetPath().isEmpty());
    EXPECT_TRUE(second.Lock(path));
    // first was released above, so this refusal is due to the missing file.
    EXPECT_FALSE(first.Lock(dir.filePath(QStringLiteral("missing.lbx"))));
}

}  // namespace
