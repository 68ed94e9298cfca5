/*
 * Builds old-format label files in memory with LegacyLayoutBuilder, damages some of them on
 * purpose, and checks what LxLegacyLayout makes of the bytes. Most cases go through the fixture's
 * Import, which reads the header and then lets the page scan put its objects into the document's
 * current page, where the assertions look. Tests that import more than once empty that page's
 * object list in between, so each count belongs to one file. The header and object-context tests
 * need no document and call the reader directly.
 */
#include "layout/files/LegacyLayoutBuilder.h"
#include "layout/PageTestSupport.h"

#include "layout/files/LxLegacyLayout.h"
#include "graphics/FrameObj.h"
#include "graphics/GrpObj.h"
#include "graphics/RectObj.h"
#include "text/TextObj.h"

#include <QBuffer>

namespace {

class LegacyLayoutTest : public PageTest {
protected:
    // Runs the page scan over the bytes into the document's current page.
    qint64 Import(const QByteArray& bytes)
    {
        // The buffer is shared by all imports of a test, and QBuffer ignores setData while it is
        // open. Without this close a second Import would read the first file's bytes again.
        buffer.close();
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        LxLegacyLayout::Header header;
        EXPECT_TRUE(LxLegacyLayout::ReadHeader(buffer, header));
        return LxLegacyLayout::ImportPages(buffer, header, *doc->Page(), doc.get());
    }
    CLxObjList& Objects() { return doc->Page()->objects; }

    QBuffer buffer;
};

// Coordinates are in the file's own units. At 360 per inch they come out doubled on the page, so
// 36 becomes 72.
LegacyLayoutBuilder::Object Rect(int16_t l, int16_t t, int16_t r, int16_t b, uint16_t type = 3)
{
    LegacyLayoutBuilder::Object o;
    o.type = type;
    o.rect[0] = l, o.rect[1] = t, o.rect[2] = r, o.rect[3] = b;
    return o;
}

TEST(LegacyLayoutHeader, IsRecognisedByMagicAndVersionOnly)
{
    struct Case {
        const char* what;
        int size;
        uint16_t magic;
        uint16_t version;
        bool recognised;
    } cases[] = {
        {"version 49", 98, 0x524F, 49, true},
        {"version 0", 98, 0x524F, 0, true},
        {"version 50", 98, 0x524F, 50, false},
        {"another magic", 98, 0x4F52, 10, false},
        {"short header", 97, 0x524F, 10, false},
        {"empty file", 0, 0x524F, 10, false},
    };
    for (const Case& c : cases) {
        LegacyLayoutBuilder builder;
        builder.version = c.version;
        QByteArray bytes = builder.Build();
        // The magic is patched in before the cut, because the empty-file case leaves no offset 4
        // to write to. Cutting to 98 bytes leaves just the header, so the accepted cases show that
        // no page is needed.
        LegacyLayoutBuilder::Put16(bytes, 4, c.magic);
        bytes.truncate(c.size);
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        LxLegacyLayout::Header header;
        EXPECT_EQ(LxLegacyLayout::ReadHeader(file, header), c.recognised) << c.what;
    }
}

TEST_F(LegacyLayoutTest, TakesTheSelectedLabelPageWithItsSheetColoursAndObjects)
{
    LegacyLayoutBuilder b;
    b.selectPage = 1;
    b.pageNumber = 2;
    b.resolution = 360;
    LegacyLayoutBuilder::Page first;
    first.number = 1;
    first.labelWidth = 100;
    // This rectangle must not reach the document: were the first page imported too, the count
    // below would be 3 instead of 2.
    first.objects = {Rect(0, 0, 10, 10)};
    LegacyLayoutBuilder::Page second;
    second.number = 2;
    second.labelWidth = 360;   // 1 inch
    second.labelLength = 720;  // 2 inches
    second.marginLeftRight = 18;
    second.marginTopBottom = 36;
    second.paperColor = 0x00FFFF;
    second.colors[0] = 0x0000FF;
    second.colors[2] = 0x00FF00;
    auto colored = Rect(36, 72, 360, 180);
    colored.colorIndex = 2;
    colored.baseFlags = 0x10;
    auto clamped = Rect(0, 0, 36, 36);
    clamped.colorIndex = 9;  // beyond the table: the last entry
    // Entry 4 is the one that index 9 falls back to, so its colour is distinct and the pen check
    // can tell it from the other entries.
    second.colors[4] = 0x123456;
    second.objects = {colored, clamped};
    b.pages = {first, second};
    const qint64 end = Import(b.Build());
    // The selected page is the last one in the file, so the scan ends exactly at the file's size.
    EXPECT_EQ(end, b.Build().size());

    CLayoutPage* page = doc->Page();
    EXPECT_EQ(page->sheet.paperColor, 0x00FFFFu);
    EXPECT_EQ(page->sheet.paperInk, 0x0000FFu);
    EXPECT_EQ(page->background->m_brush.lbStyle, 1u);
    EXPECT_EQ(page->background->m_brush.lbColor, 0x0000FFu);
    EXPECT_EQ(page->background->m_clrBack, 0x00FFFFu);
    EXPECT_FALSE(page->sheet.autoLength);
    EXPECT_EQ(page->sheet.orientation, 0);

    ASSERT_EQ(Objects().GetCount(), 2);
    CLxObj* rect = Objects().GetAt(0);
    EXPECT_TRUE(rect->IsKindOf(RUNTIME_CLASS(CRectObj)));
    EXPECT_EQ(rect->m_rect, RECT(72, 144, 720, 360));
    EXPECT_EQ(rect->m_nAngle, 270);
    EXPECT_EQ(rect->m_pen.lopnColor, 0x00FF00u);
    EXPECT_EQ(rect->m_clrBack, 0x00FFFFu);
    EXPECT_EQ(rect->m_pDocument, doc.get());
    CLxObj* clampedRect = Objects().GetAt(1);
    EXPECT_TRUE(clampedRect->IsKindOf(RUNTIME_CLASS(CRectObj)));
    EXPECT_EQ(clampedRect->m_pen.lopnColor, 0x123456u);
}

TEST_F(LegacyLayoutTest, EarlyVersionsGetWhitePaperAndBlackInk)
{
    LegacyLayoutBuilder b;
    b.version = 31;
    LegacyLayoutBuilder::Page page;
    // A reader that ignored the shorter record would pick this colour up; the test expects the
    // fixed white instead.
    page.paperColor = 0x112233;  // lies past the 82-byte record of this version
    b.pages = {page};
    Import(b.Build());
    EXPECT_EQ(doc->Page()->sheet.paperColor, 0xFFFFFFu);
    EXPECT_EQ(doc->Page()->sheet.paperInk, 0u);
    EXPECT_TRUE(doc->Page()->sheet.autoLength);
}

TEST_F(LegacyLayoutTest, RecordsThatDoNotReadExactlyAreDroppedAndTheChainGoesOn)
{
    LegacyLayoutBuilder b;
    b.version = 16;
    LegacyLayoutBuilder::Page page;
    auto longer = Rect(0, 0, 10, 10);
    longer.consumedDelta = 1;  // the reader leaves one byte of its record
    auto shorter = Rect(0, 0, 10, 10);
    shorter.consumedDelta = -1;
    auto unknown = Rect(0, 0, 10, 10, 13);
    auto group = Rect(360, 0, 720, 36, 9);  // a group in files of version 16
    page.objects = {longer, shorter, unknown, group, Rect(0, 360, 36, 396)};
    b.pages = {page};
    Import(b.Build());
    // Of five records only the group and the last rectangle remain. That last one, 0,360,36,396
    // doubled to 0,720,72,792, proves that the scan found its way past the three dropped ones.
    ASSERT_EQ(Objects().GetCount(), 2);
    EXPECT_TRUE(Objects().GetAt(0)->IsKindOf(RUNTIME_CLASS(CGrpObj)));
    EXPECT_EQ(Objects().GetAt(1)->m_rect, RECT(0, 720, 72, 792));

    LegacyLayoutBuilder later;
    // One version later the same type number 9 means a frame instead of a group, so the type can
    // only be resolved together with the file version.
    later.version = 17;
    LegacyLayoutBuilder::Page frame;
    frame.objects = {Rect(0, 0, 1, 1, 9)};
    frame.objects[0].extraBytes = 14;  // the frame's own block
    later.pages = {frame};
    Objects().DeleteAll();
    Import(later.Build());
    ASSERT_EQ(Objects().GetCount(), 1);
    EXPECT_TRUE(Objects().GetAt(0)->IsKindOf(RUNTIME_CLASS(CFrameObj)));
}

TEST_F(LegacyLayoutTest, MemberRecordsAreSkippedOverAndTheNextRecordRead)
{
    LegacyLayoutBuilder b;
    LegacyLayoutBuilder::Page page;
    auto group = Rect(0, 0, 100, 100, 12);
    group.members = {Rect(0, 0, 10, 10), Rect(10, 10, 20, 20)};
    page.objects = {group, Rect(36, 36, 72, 72)};
    b.pages = {page};
    Import(b.Build());
    // The two members are not added to the page's list. The second object has to be the rectangle
    // after the group, 36 doubled to 72, and not a member taken for a page object.
    ASSERT_EQ(Objects().GetCount(), 2);
    EXPECT_EQ(Objects().GetAt(1)->m_rect, RECT(72, 72, 144, 144));
}

TEST_F(LegacyLayoutTest, DamagedLengthsEndTheChainInsideTheFile)
{
    // Each case damages one length of a page whose chain holds two rectangles (48-byte
    // records); the objects
    // accepted before the damage stay, nothing is read outside the record.
    struct Case {
        const char* what;
        int at;          // offset inside the page's object chain
        uint32_t value;  // written as a DWORD there
        int kept;
    } cases[] = {
        {"record length below its header", 48, 4, 1},
        {"record length past the page", 48, 0x7FFFFFF0, 1},
        {"record length zero", 0, 0, 0},
        {"member length past the page", 96, 0xFFFFFFFF, 2},
    };
    for (const Case& c : cases) {
        LegacyLayoutBuilder b;
        LegacyLayoutBuilder::Page page;
        auto withMembers = Rect(0, 0, 10, 10);
        withMembers.members = {Rect(1, 1, 2, 2)};
        page.objects = {Rect(0, 0, 10, 10), withMembers};
        b.pages = {page};
        QByteArray bytes = b.Build();
        // The chain starts after the 98-byte header and the 122-byte page record. Offset 48 is
        // therefore the second rectangle's length, at byte 268 of the file, and offset 96 its
        // member's length, which follows that rectangle's own 48 bytes. Damage there still keeps
        // both rectangles.
        LegacyLayoutBuilder::Put32(bytes, 98 + 122 + c.at, c.value);
        Objects().DeleteAll();
        Import(bytes);
        EXPECT_EQ(Objects().GetCount(), c.kept) << c.what;
    }
}

TEST_F(LegacyLayoutTest, PageScanStopsAtTheCountAZeroLengthOrTheFileEnd)
{
    LegacyLayoutBuilder b;
    LegacyLayoutBuilder::Page page;
    page.objects = {Rect(0, 0, 10, 10)};
    b.pages = {page, page, page};
    b.pageCountOverride = 2;
    Import(b.Build());
    // No page is selected here, so the objects of all scanned pages gather in the current page:
    // one from each of the two counted pages, none from the third.
    EXPECT_EQ(Objects().GetCount(), 2);

    LegacyLayoutBuilder huge;
    LegacyLayoutBuilder::Page broken = page;
    broken.lengthOverride = 0xFFFFFFFF;  // the next record would lie past the file
    huge.pages = {broken, page};
    Objects().DeleteAll();
    Import(huge.Build());
    EXPECT_EQ(Objects().GetCount(), 1);

    LegacyLayoutBuilder truncated;
    truncated.pages = {page};
    QByteArray bytes = truncated.Build();
    // Byte 198 lies before the page record's end at 220, so the scan must give up before it
    // reaches any object.
    bytes.truncate(98 + 100);  // inside the page record
    Objects().DeleteAll();
    Import(bytes);
    EXPECT_EQ(Objects().GetCount(), 0);
}

TEST(LegacyLayoutContext, HoldsPaperColoursAndResolutionWhereObjectReadersLook)
{
    LxLegacyLayout::Header header;
    header.resolution = 600;
    LxLegacyLayout::PageRecord page;
    page.paperColor = 0xABCDEF;
    for (int i = 0; i < 20; ++i)
        page.bytes[size_t(82 + i)] = BYTE(i + 1);
    const QByteArray context = LxLegacyLayout::ObjectContext(header, page);
    ASSERT_EQ(context.size(), 110);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(context.constData() + 78), 0xABCDEFu);
    EXPECT_EQ(context.mid(82, 20), QByteArray(reinterpret_cast<const char*>(page.bytes.data() + 82), 20));
    // The resolution fills the last four of the 110 bytes, behind the block copied to 82 to 101 at
    // the same offsets it has in the page record.
    EXPECT_EQ(qFromLittleEndian<uint32_t>(context.constData() + 106), 600u);
}

}  // namespace
