/*
 * Tests a document's list of layout pages: how a page is chosen, and how pages survive each stored
 * form, which are archive records, numbered streams in a compound file, and sheet elements in a
 * package's XML. The round trips write from the fixture's document and read into a second one, so
 * a back pointer to the wrong document shows up. Page numbers tie the forms together: they name
 * the streams, and writing the storage settles clashes that earlier loads or additions left.
 * Failed loads are tested for what they leave in the list as well as for the error.
 */
#include "PageTestSupport.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "graphics/RectObj.h"

#include "platform/OleException.h"
#include "platform/LxCompoundFile.h"
#include "platform/LxStorage.h"
#include "platform/LxStream.h"

#include <QTemporaryDir>

#include <climits>
#include <vector>

namespace {

class LayoutPageTest : public PageTest {
protected:
    // The sheet, cut-line and background records as the page writes them.
    static QByteArray PartsOf(CLayoutPage& page)
    {
        // The order matters: the byte-exact tests compare this concatenation with the middle of a
        // whole page record.
        return StoreRecord(page.sheet) + StoreRecord(page.cutline) + StoreRecord(*page.background);
    }
    // Widens each char with a zero high byte, so it is right for ASCII text only. It adds neither
    // mark nor length; callers put the fffeff prefix and the character count in front, as in
    // fffeff06 for the six characters of "Sheet1".
    static QByteArray Utf16(const char* text)
    {
        QByteArray out;
        for (const char* p = text; *p; ++p)
            out.append(*p).append('\0');
        return out;
    }
};

}  // namespace

TEST_F(LayoutPageTest, NewListAndSelection)
{
    CLayoutPageList& pages = doc->pageList;
    ASSERT_EQ(pages.GetCount(), 1);
    CLayoutPage* first = pages.GetAt(0);
    EXPECT_EQ(first->name, QStringLiteral("Sheet1"));
    EXPECT_EQ(first->number, 1);
    EXPECT_EQ(first->GetStreamName(), QStringLiteral("1"));
    EXPECT_EQ(first->background->m_pDocument, doc.get());
    EXPECT_EQ(first->cutline.document, doc.get());
    EXPECT_EQ(pages.active, first);

    CLayoutPage* second = pages.AddPage(std::make_unique<CLayoutPage>(2));
    EXPECT_EQ(pages.SelectPage(QStringLiteral("Sheet2")), second);
    // Names are compared with case. FindPage reports a miss as null, whereas SelectPage below
    // falls back to the first page.
    EXPECT_EQ(pages.FindPage(QStringLiteral("sheet2")), nullptr);
    EXPECT_EQ(pages.SelectPage(QStringLiteral("Nowhere")), first);

    // The print loop's page wins while it is set, and only a page of the list can be it.
    pages.active = second;
    EXPECT_EQ(pages.GetCurrentPage(), second);
    EXPECT_EQ(pages.SetCurrentPage(first), 0);
    EXPECT_EQ(pages.GetCurrentPage(), first);
    // Setting the print loop's page also empties the document's invalid rectangles, which the test
    // document counts.
    EXPECT_EQ(doc->invalidRectsEmptied, 1);
    CLayoutPage stray;
    pages.SetCurrentPage(&stray);
    // A page outside the list clears the print loop's page instead of leaving the former one set.
    EXPECT_EQ(pages.printing, nullptr);
    pages.active = nullptr;
    // With neither a print loop's page nor an active page, the first page of the list is the
    // answer.
    EXPECT_EQ(pages.GetCurrentPage(), first);

    // Removing the pages takes the print loop's page with them.
    pages.SetCurrentPage(second);
    pages.RemoveAllPages();
    EXPECT_EQ(pages.printing, nullptr);
    EXPECT_EQ(pages.GetCurrentPage(), nullptr);
    // Selecting in an empty list makes a page rather than returning null. The new page has the
    // default name, not the one asked for.
    CLayoutPage* fresh = pages.SelectPage(QStringLiteral("Sheet2"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->name, QStringLiteral("Sheet1"));
    EXPECT_EQ(pages.GetCount(), 1);
}

TEST_F(LayoutPageTest, PageAndListRecordsAreByteExact)
{
    CLayoutPage* page = doc->Page();
    const QByteArray header = QByteArray::fromHex("584c0100" "fffeff00" "fffeff06") + Utf16("Sheet1");
    // The page has no objects, so its record ends in two zero bytes straight after the background.
    EXPECT_EQ(StoreRecord(*page, doc.get()).toHex(), (header + PartsOf(*page) + QByteArray::fromHex("0000")).toHex());

    const QByteArray list = StoreRecord(doc->pageList, doc.get());
    const QByteArray expected = QByteArray::fromHex("01000000" "00000000000000000000000000000000" "fffeff01") +
                                Utf16("1") + header + PartsOf(*page) + QByteArray::fromHex("0000");
    EXPECT_EQ(list.toHex(), expected.toHex());

    // Archives of version 66 keep the Unicode strings of numbers, headers and sheets; only the
    // object records (the background here) change form with the version.
    const QByteArray unicode = StoreRecord(doc->pageList, doc.get(), 80);
    // Offset at which the background record starts: counted from the end, it is followed only by
    // the two closing zero bytes. Everything before it must match in both versions, and the rest
    // must differ.
    const qsizetype objectsAt = expected.size() - StoreRecord(*page->background).size() - 2;
    EXPECT_EQ(unicode.left(objectsAt), expected.left(objectsAt));
    EXPECT_NE(unicode.mid(objectsAt), expected.mid(objectsAt));

    // The document's own object form when it asks for it.
    doc->openMode = 2;
    EXPECT_TRUE(StoreRecord(*page, doc.get()).endsWith(QByteArray::fromHex("0df0edfe")));
    // Back to the normal form, because the active page's record is compared below with the list
    // stored before the switch.
    doc->openMode = 0;

    QBuffer active;
    active.open(QIODevice::WriteOnly);
    {
        // The archive is closed and gone before the buffer is read, so that nothing is still held
        // back in it.
        CArchive ar(&active, CArchive::store);
        doc->pageList.WriteActivePage(ar);
        ar.Close();
    }
    // With a single page, writing the active page gives the same bytes as writing the whole list.
    EXPECT_EQ(active.data(), list);
}

TEST_F(LayoutPageTest, ListRecordRoundTrip)
{
    CLayoutPageList& pages = doc->pageList;
    auto owned = std::make_unique<CLayoutPage>(5);
    // Kept because the unique_ptr is empty once the page has moved into the list.
    CLayoutPage* second = owned.get();
    second->objects.AddTail(new CRectObj(RECT(10, 20, 30, 40)));
    second->cutline.freeCuts = {1000};
    pages.AddPage(std::move(owned));
    const QByteArray bytes = StoreRecord(pages, doc.get());

    TestLayoutDoc other;
    LoadRecord(other.pageList, bytes, &other);
    ASSERT_EQ(other.pageList.GetCount(), 2);
    CLayoutPage* read = other.pageList.GetAt(1);
    EXPECT_EQ(read->number, 5);
    EXPECT_EQ(read->name, QStringLiteral("Sheet5"));
    // Each page becomes the active one as it is read, so the last one stays active after a load.
    EXPECT_EQ(other.pageList.active, read);
    EXPECT_EQ(other.pageList.lastNumber, 5);
    ASSERT_EQ(read->objects.GetCount(), 1);
    EXPECT_EQ(read->objects.GetAt(0)->m_rect, RECT(10, 20, 30, 40));
    EXPECT_EQ(read->cutline.freeCuts, (std::vector<DWORD>{1000}));
    // The back pointers must name the document being loaded, not the one that wrote the record.
    EXPECT_EQ(read->cutline.document, &other);
    EXPECT_EQ(read->background->m_pDocument, &other);

    // A header of another version is refused; the pages read before it stay.
    QByteArray damaged = bytes;
    // The first page header starts at byte 26 (4 + 16 bytes, then 4 + 2 for the string "1"), so a
    // search from 30 passes it and finds the second page's.
    const qsizetype second_header = damaged.indexOf(QByteArray::fromHex("584c0100"), 30);
    ASSERT_GT(second_header, 0);
    damaged[second_header + 2] = 2;
    try {
        LoadRecord(other.pageList, damaged, &other);
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
    // The load replaced the two pages from before: only the first page of the damaged record is
    // left, and it is active. Pointers to the earlier pages, such as read, are no longer usable
    // here.
    EXPECT_EQ(other.pageList.GetCount(), 1);
    EXPECT_EQ(other.pageList.active, other.pageList.GetAt(0));
}

TEST_F(LayoutPageTest, StorageRoundTrip)
{
    // Declared before the compound files so that it is destroyed after them, when they no longer
    // hold the file in the folder.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("layout.mbl"));
    CLayoutPageList& pages = doc->pageList;
    // Pages read from a package all carry number 1: each still gets a stream of its own.
    auto owned = std::make_unique<CLayoutPage>(1);
    CLayoutPage* second = owned.get();
    second->name = QStringLiteral("Back");
    second->objects.AddTail(new CRectObj(RECT(1, 2, 3, 4)));
    pages.AddPage(std::move(owned));
    {
        LxCompoundFile file;
        ASSERT_TRUE(file.Create(path));
        pages.WriteStorage(file.GetRootStorage());
        ASSERT_TRUE(file.Close());
    }
    // Writing renumbers the page itself, not just its stream: 1 is taken by the first page, so the
    // duplicate gets 2.
    EXPECT_EQ(second->number, 2);
    EXPECT_EQ(pages.lastNumber, 2);

    LxCompoundFile file;
    ASSERT_TRUE(file.Open(path));
    TestLayoutDoc other;
    other.pageList.ReadStorage(file.GetRootStorage());
    ASSERT_EQ(other.pageList.GetCount(), 2);
    EXPECT_EQ(other.pageList.GetAt(0)->number, 1);
    EXPECT_EQ(other.pageList.GetAt(1)->number, 2);
    EXPECT_EQ(other.pageList.GetAt(1)->name, QStringLiteral("Back"));
    EXPECT_EQ(other.pageList.GetAt(1)->objects.GetCount(), 1);
    EXPECT_EQ(other.pageList.lastNumber, 2);

    // The header alone.
    std::unique_ptr<LxStorage> layouts = file.GetRootStorage()->OpenStorage(QStringLiteral("Layouts"), LxStorage::modeRead);
    ASSERT_TRUE(layouts);
    CLayoutPage header;
    // FALSE stops after the header, so the name is read but the rectangle stored in this stream is
    // not. The number comes from the stream's name.
    header.ReadStream(layouts.get(), QStringLiteral("2"), &other, FALSE);
    EXPECT_EQ(header.name, QStringLiteral("Back"));
    EXPECT_EQ(header.number, 2);
    EXPECT_TRUE(header.objects.IsEmpty());
    // A stream that is not there cannot be made in a file opened for reading.
    EXPECT_THROW(header.ReadStream(layouts.get(), QStringLiteral("9"), &other, TRUE), CException);

    // No "Layouts" storage.
    QTemporaryDir dir2;
    const QString bare = dir2.filePath(QStringLiteral("bare.mbl"));
    {
        LxCompoundFile f;
        ASSERT_TRUE(f.Create(bare));
        ASSERT_TRUE(f.GetRootStorage()->CreateStream(QStringLiteral("Contents"), LxStorage::modeCreate));
        ASSERT_TRUE(f.Close());
    }
    LxCompoundFile f;
    ASSERT_TRUE(f.Open(bare));
    EXPECT_THROW(other.pageList.ReadStorage(f.GetRootStorage()), COleException);
    // The two pages read earlier are gone although the load threw, so a caller that catches this
    // is left with an empty list.
    EXPECT_EQ(other.pageList.GetCount(), 0);
}

TEST_F(LayoutPageTest, StreamNamesStayDistinctWhenAFileHoldsTheHighestNumber)
{
    // A page numbered INT_MAX (a stream name or page record can say so) leaves no number
    // above it: the duplicate and the unnumbered page take the lowest free ones.
    CLayoutPageList& pages = doc->pageList;
    pages.GetAt(0)->number = INT_MAX;
    pages.AddPage(std::make_unique<CLayoutPage>(INT_MAX));
    pages.AddPage(std::make_unique<CLayoutPage>(0));
    pages.AddPage(std::make_unique<CLayoutPage>(2));
    QTemporaryDir dir;
    LxCompoundFile file;
    ASSERT_TRUE(file.Create(dir.filePath(QStringLiteral("high.mbl"))));
    pages.WriteStorage(file.GetRootStorage());
    std::vector<int> numbers;
    for (int i = 0; i < pages.GetCount(); ++i)
        numbers.push_back(pages.GetAt(i)->number);
    // The first page keeps INT_MAX. Its duplicate gets 1, and the page numbered 0 gets 3, because
    // 2 belongs to the page after it; numbers held by later pages must therefore be known before
    // any is given out.
    EXPECT_EQ(numbers, (std::vector<int>{INT_MAX, 1, 3, 2}));
    EXPECT_EQ(pages.lastNumber, 3);
}

TEST_F(LayoutPageTest, EmptyStreamGivesADefaultPage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.mbl"));
    {
        LxCompoundFile file;
        ASSERT_TRUE(file.Create(path));
        std::unique_ptr<LxStorage> layouts =
            file.GetRootStorage()->CreateStorage(QStringLiteral("Layouts"), LxStorage::modeCreate);
        ASSERT_TRUE(layouts);
        // The stream is created and released without a write, so it has no bytes at all.
        ASSERT_TRUE(layouts->CreateStream(QStringLiteral("7"), LxStorage::modeCreate));
        ASSERT_TRUE(file.Close());
    }
    LxCompoundFile file;
    ASSERT_TRUE(file.Open(path));
    doc->pageList.ReadStorage(file.GetRootStorage());
    ASSERT_EQ(doc->pageList.GetCount(), 1);
    CLayoutPage* page = doc->pageList.GetAt(0);
    // The number is taken from the stream's name even though there is no record to read, while the
    // page name is the default and does not follow the number.
    EXPECT_EQ(page->number, 7);
    EXPECT_EQ(page->name, QStringLiteral("Sheet1"));
    EXPECT_EQ(doc->pageList.lastNumber, 7);
}

TEST_F(LayoutPageTest, SheetElementsRoundTrip)
{
    CLayoutPageList& pages = doc->pageList;
    CLayoutPage* first = doc->Page();
    // The ampersand checks that names are escaped on writing and restored on reading.
    first->name = QStringLiteral("Front & back");
    first->cutline.pitch = 720;
    first->background->m_clrBack = RGB(10, 20, 30);
    first->objects.AddTail(new CRectObj(RECT(100, 200, 300, 400)));
    pages.AddPage(std::make_unique<CLayoutPage>(2));
    pages.AddPage(std::make_unique<CLayoutPage>(3));

    CLayoutPackage out(doc.get());
    ASSERT_TRUE(out.CreateDomDocument(FALSE));
    out.CreateDocumentRoot(QStringLiteral("document"));
    const LxXmlElement body = out.CreateBodyElement();
    ASSERT_TRUE(pages.XmlSerialize(&out, body, TRUE));
    const QByteArray xml = out.xmlDocument->ToByteArray();
    EXPECT_TRUE(xml.contains("<style:sheet name=\"Front &amp; back\"><style:paper ")) << xml.constData();
    // The pitch of 720 is written in points, ten units to the point. Each of these strings spans
    // the border between two elements, so the checks also fix the order paper, cut line,
    // background, objects.
    EXPECT_TRUE(xml.contains("<style:cutLine regularCut=\"72pt\" freeCut=\"\"/><style:backGround ")) << xml.constData();
    EXPECT_TRUE(xml.contains("backColor=\"#0A141E\"/><lx:objects>")) << xml.constData();
    EXPECT_EQ(xml.count("<style:sheet "), 3);

    CLayoutPackage in(doc.get());
    ASSERT_TRUE(in.CreateDomDocument(FALSE));
    ASSERT_TRUE(in.xmlDocument->LoadData(xml));
    TestLayoutDoc other;
    CLayoutPackage inOther(&other);
    ASSERT_TRUE(inOther.CreateDomDocument(FALSE));
    ASSERT_TRUE(inOther.xmlDocument->LoadData(xml));
    ASSERT_TRUE(other.pageList.XmlSerialize(&inOther, inOther.GetBodyElement(), FALSE));
    ASSERT_EQ(other.pageList.GetCount(), 3);
    EXPECT_EQ(other.pageList.lastNumber, 3);
    // Numbers do not travel in the XML, so pages written as 1, 2 and 3 all come back as 1,
    // although lastNumber is 3. WriteStorage has to separate them before they can name streams.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(other.pageList.GetAt(i)->number, 1);
    CLayoutPage* read = other.pageList.GetAt(0);
    EXPECT_EQ(read->name, QStringLiteral("Front & back"));
    EXPECT_EQ(read->cutline.pitch, 720);
    EXPECT_EQ(read->cutline.document, &other);
    EXPECT_EQ(read->background->m_clrBack, RGB(10, 20, 30));
    ASSERT_EQ(read->objects.GetCount(), 1);
    EXPECT_EQ(read->objects.GetAt(0)->m_rect, RECT(100, 200, 300, 400));
    EXPECT_EQ(read->sheet.width, first->sheet.width);
    EXPECT_EQ(other.pageList.GetAt(1)->name, QStringLiteral("Sheet2"));
    EXPECT_EQ(other.pageList.active, other.pageList.GetAt(2));

    // A sheet element without its objects fails the load.
    QByteArray broken = xml;
    // Both tags are renamed so that the XML stays well formed: LoadData must still succeed, and
    // the failure has to come from reading the sheet.
    broken.replace("<lx:objects>", "<lx:things>").replace("</lx:objects>", "</lx:things>");
    CLayoutPackage bad(&other);
    ASSERT_TRUE(bad.CreateDomDocument(FALSE));
    ASSERT_TRUE(bad.xmlDocument->LoadData(broken));
    EXPECT_FALSE(other.pageList.XmlSerialize(&bad, bad.GetBodyElement(), FALSE));
}
