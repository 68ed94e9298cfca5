// Art text: its archive form, its handles and style, and its conversion into arranged text
// wherever object lists are read.
#include "decor/ArrangeObj.h"
#include "decor/ArtObj.h"
#include "graphics/GrpObj.h"
#include "layout/LxObjList.h"
#include "layout/LxObjTree.h"
#include "layout/ObjectTestSupport.h"
#include "table/TableCell.h"
#include "table/TableObj.h"
#include "text/LxString.h"

#include <gtest/gtest.h>

namespace {

// Checks that art text survives its own archive format and turns into arranged text when a saved
// layout is loaded. MakeArt builds a sample, WriteList and ReadList carry a list through a byte
// buffer at format version 66, and ExpectConverted compares the object that comes back with a copy
// of the original. Reading a list takes two steps, loading and then a replacement query over the
// object tree, and the tests look at the list only after both. Other tests cover old records,
// handle limits, style copying, the converting constructor and package output. Lists take over the
// objects released to them, so the tests empty them with DeleteAll.
class ArtObjTest : public ObjectTest {
protected:
    static std::unique_ptr<CArtObj, LxObjDelete> MakeArt(int shape, const QString& text, int angle = 0)
    {
        auto art = MakeLxObj<CArtObj>(RECT(100, 100, 1100, 500));
        art->shape = uint8_t(shape);
        art->text = text;
        art->m_nAngle = angle;
        art->fontInfo.SetFaceName(QStringLiteral("DejaVu Sans"));
        art->fontInfo.SetSize(360);
        // The colour goes on the brush, not on the font, because the conversion is expected to
        // take the text colour from there.
        art->m_brush.lbColor = 0x0000FF;
        return art;
    }
    static QByteArray WriteList(CLxObjList& list)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        CArchive ar(&buffer, CArchive::store);
        ar.SetFormatVersion(66);
        list.Serialize(ar);
        // Closing the archive comes before the bytes are taken, so that nothing is still held back
        // in its buffer.
        ar.Close();
        return buffer.data();
    }
    void ReadList(const QByteArray& bytes, CLxObjList& list)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        // Has to be the version WriteList used, or the records would be read by the wrong layout.
        ar.SetFormatVersion(66);
        ar.m_pDocument = &m_doc;
        list.Serialize(ar);
        // Runs once the whole list is loaded, and reaches objects inside groups and tables as well
        // as those in the list itself.
        QueryObjectTree(list, LxQuery::ReplaceAfterLoad);
    }
    static void ExpectConverted(const CLxObj* obj, const CArtObj& from)
    {
        // The fatal assertion below needs a function returning void, and it leaves only this
        // helper; the calling test carries on.
        const auto* arranged = dynamic_cast<const CArrangeObj*>(obj);
        ASSERT_TRUE(arranged);
        EXPECT_EQ(arranged->text, from.text);
        // The same number is expected on both sides, so the shape values of art text and the
        // categories of arranged text have to stay in step.
        EXPECT_EQ(arranged->category, from.shape);
        EXPECT_EQ(arranged->fontInfo.FaceName(), from.fontInfo.FaceName());
        EXPECT_EQ(arranged->fontInfo.textColor, from.m_brush.lbColor);
        // Both guides must exist after a load, although the converting constructor alone leaves
        // the base guide unset, as the angle test shows.
        EXPECT_TRUE(arranged->baseGuide && arranged->subGuide);
    }
};

TEST_F(ArtObjTest, ArchiveFormAndTheFirstVersionsCircle)
{
    auto art = MakeArt(CArtObj::WaveBand, QString::fromUtf16(u"\u0416x"));
    art->orientation = 3;
    art->spacing = 4;
    art->handleValues[0] = 70;
    std::unique_ptr<CLxObj> read = ArchiveRoundTrip(*art, 66, &m_doc);
    auto* back = dynamic_cast<CArtObj*>(read.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, art->text);
    EXPECT_EQ(back->orientation, 3);
    EXPECT_EQ(back->spacing, 4);
    EXPECT_EQ(back->handleValues[0], 70);

    // Version 0 stood circles a quarter turn further round.
    struct Case {
        // A circle's angle goes from 10 to 100 and its orientation changes with it, 1 to 4 and 2
        // to 1. The rectangle shows that other values pass through unchanged.
        int shape, orientation, expectOrientation, expectAngle;
    } cases[] = {{CArtObj::Circle, 1, 4, 100}, {CArtObj::Circle, 2, 1, 100}, {CArtObj::Rectangle, 1, 1, 10}};
    for (const Case& c : cases) {
        // The text must stay one character long, because the offset worked out below counts back
        // over it from the end of the record.
        auto old = MakeArt(c.shape, QStringLiteral("o"), 10);
        old->orientation = c.orientation;
        QByteArray bytes = WriteBaseRecord(*old, 66);
        // From the end: six handle values, six words, the shape byte, the one-character text.
        const qsizetype at = bytes.size() - 24 - 24 - 1 - 6 - 4;
        // Confirms that the offset, 59 bytes from the end, lands on the version number 1 in
        // little-endian order. If the record's layout changes, this stops the test before it
        // overwrites some other field.
        ASSERT_EQ(bytes.mid(at, 4), QByteArray::fromHex("01000000"));
        // Zeroes the version, so the reader treats a record written today as one of the first
        // version.
        bytes.replace(at, 4, QByteArray(4, '\0'));
        CArtObj into;
        ReadBaseRecord(into, bytes, 66, &m_doc);
        EXPECT_EQ(into.orientation, c.expectOrientation) << c.shape << c.orientation;
        EXPECT_EQ(into.m_nAngle, c.expectAngle);
    }
}

TEST_F(ArtObjTest, HandlesStyleCopyAndLimits)
{
    // A shape's own handles are numbered from 9, so a count of 12 gives the straight band four of
    // them, a circle has two and a wave band six. An unknown shape has no handles at all.
    EXPECT_EQ(MakeArt(CArtObj::WaveBand, QString())->GetHandleCount(1), 14);
    EXPECT_EQ(MakeArt(CArtObj::Circle, QString())->GetHandleCount(1), 10);
    EXPECT_EQ(MakeArt(CArtObj::StraightBand, QString())->GetHandleCount(1), 12);
    EXPECT_EQ(MakeArt(6, QString())->GetHandleCount(1), 0);

    auto target = MakeArt(CArtObj::StraightBand, QStringLiteral("mine"));
    target->spacing = 2;
    target->handleValues[1] = 77;
    auto source = MakeArt(CArtObj::ArchBand, QStringLiteral("theirs"));
    source->orientation = 5;
    source->spacing = 9;
    source->handleValues[1] = 33;
    source->showGuide = 1;
    // Even with every flag set, only the look is taken over: shape, orientation and guide display.
    // Spacing, text and handle values stay the target's own.
    EXPECT_EQ(target->CopyStyle(source.get(), 0xFFFFFFFFu), 1);
    EXPECT_EQ(target->shape, CArtObj::ArchBand);
    EXPECT_EQ(target->orientation, 5);
    EXPECT_EQ(target->showGuide, 1);
    EXPECT_EQ(target->spacing, 2);
    EXPECT_EQ(target->text, QStringLiteral("mine"));
    EXPECT_EQ(target->handleValues[1], 77);

    // Wave band: moving 9 sets 11, and the middle handle stays within reach.
    auto wave = MakeArt(CArtObj::WaveBand, QString());
    std::copy_n(std::begin({80, 95, 80, 20, 20, 20}), 6, wave->handleValues);
    const RECT r = wave->m_rect;
    // The frame is 400 units high, so the point lies 120 above its bottom edge, and the value
    // becomes 30 percent counted upwards. The middle value drops from 95 to 55, which is 25 above
    // the new 30.
    EXPECT_TRUE(wave->MoveHandleTo(9, r.left + 50, r.bottom - r.Height() * 30 / 100, 1));
    EXPECT_EQ(wave->handleValues[0], 30);
    EXPECT_EQ(wave->handleValues[2], 30);
    EXPECT_EQ(wave->handleValues[1], 55);
    // Circle values are held to 10..95.
    auto circle = MakeArt(CArtObj::Circle, QString());
    // The point lies far outside the frame, so the value stops at its upper limit, and the
    // circle's second value follows it.
    EXPECT_TRUE(circle->MoveHandleTo(9, r.left - 500, r.top - 500, 1));
    EXPECT_EQ(circle->handleValues[0], 95);
    EXPECT_EQ(circle->handleValues[1], 95);
    auto unknown = MakeArt(7, QString());
    EXPECT_FALSE(unknown->MoveHandleTo(9, 0, 0, 1));
}

TEST_F(ArtObjTest, BecomesArrangedTextInListsGroupsCellsAndRuns)
{
    auto listArt = MakeArt(CArtObj::BentBand, QStringLiteral("List"));
    auto groupArt = MakeArt(CArtObj::Circle, QStringLiteral("Group"));
    auto cellArt = MakeArt(CArtObj::Rectangle, QStringLiteral("Cell"));
    // The copies are taken first because the originals are handed to the list, the group and the
    // table, and are gone after DeleteAll.
    const CArtObj listCopy = *listArt;
    CArtObj groupCopy(groupArt->m_rect);
    groupCopy.CopyFrom(*groupArt);
    // The qualified call runs the font base's CopyStyle alone. Text and shape are then set by
    // hand, as the comparison reads both.
    groupCopy.CFontObj::CopyStyle(groupArt.get(), 0xFFFFFFFFu);
    groupCopy.text = groupArt->text;
    groupCopy.shape = groupArt->shape;
    const CArtObj cellCopy = *cellArt;

    CLxObjList list;
    list.AddTail(listArt.release());
    auto group = MakeLxObj<CGrpObj>();
    group->AddObject(groupArt.release());
    list.AddTail(group.release());
    auto table = MakeLxObj<CTableObj>(RECT(0, 0, 2400, 1200));
    table->m_nColumns = 2;
    table->m_nRows = 1;
    // The order matters: the column and row counts come before the grid, the grid before the
    // cells, and the cells must exist before one can be given content.
    table->InitGrid(0, 0, 0);
    table->BuildCells();
    table->GetCellAt(2, 1)->SetContent(std::move(cellArt));
    table->Relayout(0);
    // Taken after Relayout, since the table gives its content a new frame in place of the one from
    // MakeArt. GetCellAt counts from 1, so this is the second column of the only row.
    const RECT cellFrame = table->GetCellAt(2, 1)->m_pContent->m_rect;
    list.AddTail(table.release());
    const QByteArray bytes = WriteList(list);
    list.DeleteAll();

    CLxObjList read;
    ReadList(bytes, read);
    ASSERT_EQ(read.GetCount(), 3);
    ExpectConverted(read.GetAt(0), listCopy);
    auto* readGroup = dynamic_cast<CGrpObj*>(read.GetAt(1));
    ASSERT_TRUE(readGroup);
    ASSERT_EQ(readGroup->GetMemberList().GetCount(), 1);
    const CLxObj* member = readGroup->GetMemberList().GetAt(0);
    ExpectConverted(member, groupCopy);
    // The circle keeps its frame; its text runs from 180 to 180.
    EXPECT_EQ(member->m_rect, groupCopy.m_rect);
    EXPECT_EQ(static_cast<const CArrangeObj*>(member)->beginOfRange, 180);
    // A rectangle in a table cell keeps its frame as the table laid it out.
    auto* readTable = dynamic_cast<CTableObj*>(read.GetAt(2));
    ASSERT_TRUE(readTable);
    const CTableCell* cell = readTable->GetCellAt(2, 1);
    ASSERT_TRUE(cell);
    ExpectConverted(cell->m_pContent.get(), cellCopy);
    EXPECT_EQ(cell->m_pContent->m_rect, cellFrame);
    // The replacement has to be linked to the table just as the art text was; a new object left
    // without its parent would fail here.
    EXPECT_EQ(cell->m_pContent->m_pParent, readTable);
    read.DeleteAll();

    // A text run holding art text.
    CLxString run(listCopy.fontInfo);
    auto embedded = MakeArt(CArtObj::Rectangle, QStringLiteral("Run"));
    // The run takes the raw pointer, so ownership passes out of the unique_ptr.
    run.SetEmbeddedObject(embedded.release());
    std::unique_ptr<CLxObj> unused;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        CArchive ar(&buffer, CArchive::store);
        ar.SetFormatVersion(66);
        ar.WriteObject(&run);
        ar.Close();
    }
    // Writing left the position at the end of the buffer, so it has to be rewound before the
    // second archive reads from it.
    buffer.seek(0);
    CArchive ar(&buffer, CArchive::load);
    ar.SetFormatVersion(66);
    // No replacement query follows here, so the embedded art text must already be converted while
    // the run itself is being read.
    std::unique_ptr<CObject> readRun(ar.ReadNewObject(RUNTIME_CLASS(CLxString)));
    auto* runBack = dynamic_cast<CLxString*>(readRun.get());
    ASSERT_TRUE(runBack);
    auto* arranged = dynamic_cast<CArrangeObj*>(runBack->GetEmbeddedObject());
    ASSERT_TRUE(arranged);
    EXPECT_EQ(arranged->text, QStringLiteral("Run"));
}

TEST_F(ArtObjTest, ConversionTruncatesTheAngleAndMapsTheOrientation)
{
    // The angle loses its full turns and is then cut towards zero to a multiple of 90: 450 leaves
    // 90, -100 becomes -90 rather than -180, and -360 ends at 0.
    struct Case {
        int angle, expected;
    } cases[] = {{450, 90}, {-100, -90}, {270, 270}, {-360, 0}};
    for (const Case& c : cases) {
        auto art = MakeArt(CArtObj::StraightBand, QStringLiteral("Angle"), c.angle);
        art->orientation = 1;
        art->reverseOrder = 1;
        // Calls the converting constructor directly, without a list or a load, so only what it
        // sets by itself is visible.
        CArrangeObj arranged(art.get());
        EXPECT_EQ(arranged.m_nAngle, c.expected) << c.angle;
        EXPECT_EQ(arranged.orient, 2);
        EXPECT_EQ(arranged.reverse, 1);
        EXPECT_EQ(arranged.alignment, CArrangeObj::CENTER);
        EXPECT_EQ(arranged.m_pen.lopnStyle, PS_NULL);
        // The constructor makes no base guide, so code that uses it directly cannot count on
        // having one.
        EXPECT_FALSE(arranged.baseGuide);
    }
}

TEST_F(ArtObjTest, APackageHasNoElementForArtText)
{
    CLxObjList list;
    list.AddTail(MakeArt(CArtObj::Circle, QStringLiteral("Gone")).release());
    list.AddTail(MakeLxObj<CArrangeObj>(RECT(0, 0, 100, 100)).release());
    PackageWriter writer(&m_doc);
    ASSERT_TRUE(list.XmlSerialize(&writer.package, writer.body, TRUE));
    const QByteArray xml = writer.Bytes();
    // The arranged text in the same list shows that writing works; without it, an empty body would
    // also pass the check for the missing art text.
    EXPECT_EQ(xml.count("<text:arrangetext"), 1) << xml.constData();
    EXPECT_FALSE(xml.contains("Gone"));
    list.DeleteAll();
}

}  // namespace
