// The cable-label object: kinds and their frames, grids and pens, resizing, the flag's drags,
// the table's drags on other kinds, queries and the rebuild of the cells.
#include "CableTestSupport.h"

#include "layout/LayoutPage.h"
#include "platform/framework/LxKeyboardState.h"

#include <gtest/gtest.h>

namespace {

// Holds Ctrl down for its lifetime.
class HeldCtrl {
public:
    // SetHandler returns the handler it replaces; keeping it lets the destructor put back exactly
    // what was there, so nested holders unwind in the right order.
    HeldCtrl() : m_previous(LxKeyboardState::SetHandler([] { return Qt::KeyboardModifiers(Qt::ControlModifier); })) {}
    ~HeldCtrl() { LxKeyboardState::SetHandler(m_previous); }
    // Not copyable, as a copy would restore the previous handler a second time, and possibly too
    // early.
    HeldCtrl(const HeldCtrl&) = delete;
    HeldCtrl& operator=(const HeldCtrl&) = delete;

private:
    LxKeyboardState::Handler m_previous;
};

// A flag whose column lines are given, pen none, at angle 0.
CablePtr FlagWithLines(const std::vector<int>& lines)
{
    CablePtr flag = MakeCable(CCableObj::CABLEFLAG, RECT(0, 0, 2248, 400));
    // Add appends, so the grid made for the kind is replaced by an empty one first.
    flag->m_columnGrid = CTableGrid();
    for (int v : lines)
        flag->m_columnGrid.Add(v);
    // The frame has to be brought into line with the new grid. It ends one unit past the last
    // line, so a last line at 2247 gives a right edge of 2248.
    flag->UpdateFrameFromGrid();
    return flag;
}

constexpr int kColumnLineCode = 9;

}  // namespace

using CableObj = ObjectTest;

TEST_F(CableObj, KindFramesOfAFacePlate)
{
    struct Case {
        int angle;
        RECT wrap, punchDown, facePlate;
    };
    // The fixed lengths run along the label: 562 for the wrap, 5669 for the punch-down and 1417
    // for the face plate. From 100 they end at 662, 5769 and 1517, on the x axis at angle 0 and on
    // the y axis at 90, while the other side keeps the frame's size.
    const Case cases[] = {
        {0, RECT(100, 100, 662, 500), RECT(100, 100, 5769, 500), RECT(100, 100, 1517, 500)},
        {90, RECT(100, 100, 3000, 662), RECT(100, 100, 3000, 5769), RECT(100, 100, 3000, 1517)},
    };
    for (const Case& c : cases) {
        const RECT frame(100, 100, 3000, 500);
        CablePtr plate =
            MakeCable(CCableObj::FACEPLATE, frame, c.angle, [](CCableObj& o) { o.m_facePlate.BlockNum = 3; });
        auto read = ArchiveRoundTrip(*plate, 80, &m_doc);
        auto* cable = dynamic_cast<CCableObj*>(read.get());
        ASSERT_NE(cable, nullptr);
        EXPECT_EQ(cable->m_rect, frame) << c.angle;
        EXPECT_EQ(cable->m_nColumns, 3) << c.angle;
        EXPECT_EQ(cable->m_nRows, 1) << c.angle;
        EXPECT_EQ(cable->m_wrap.Frame, c.wrap) << c.angle;
        EXPECT_EQ(cable->m_punchDown.Frame, c.punchDown) << c.angle;
        // The face plate is the label's own kind, so after reading, its record holds the real
        // frame and not the default length of 1417.
        EXPECT_EQ(cable->m_general.Frame, frame) << c.angle;
        EXPECT_EQ(cable->m_facePlate.Frame, frame) << c.angle;
        EXPECT_EQ(cable->GetCurrentRecord(), &cable->m_facePlate);
        EXPECT_EQ(cable->m_pen.lopnStyle, UINT(PS_NULL));
    }
    // Turning the label turns every kind's frame about its own centre.
    CablePtr plate = MakeCable(CCableObj::FACEPLATE, RECT(100, 100, 3000, 500));
    ASSERT_TRUE(plate->Rotate(90));
    // The wrap's frame was (100, 100, 662, 500), 562 by 400 about (381, 300). Turned, it is 400 by
    // 562 about the same point, which gives 181 to 581 across and 19 to 581 down.
    EXPECT_EQ(plate->m_wrap.Frame, RECT(181, 19, 581, 581));
    EXPECT_EQ(plate->m_facePlate.Frame, plate->m_rect);
    // The label already stands at 90, so there is nothing to turn and the call reports no change.
    EXPECT_FALSE(plate->Rotate(90));
}

TEST_F(CableObj, SelfLaminatingFrameFollowsTheSheet)
{
    for (BOOL portrait : {TRUE, FALSE}) {
        m_doc.GetCurrentSheet()->orientation = portrait;
        CablePtr general = MakeCable(CCableObj::GENERAL, RECT(0, 0, 900, 300));
        // The frames are computed again once the document is set, since the sheet's orientation is
        // reached through it; those made by MakeCable came from a label without a document.
        general->SetDocument(&m_doc);
        general->InitKindFrames(general->m_rect);
        // The frame is a third of the label: the right third of the width in portrait (600 to
        // 900), the top third of the height in landscape (0 to 100).
        EXPECT_EQ(general->m_selfLami.Frame, portrait ? RECT(600, 0, 900, 300) : RECT(0, 0, 900, 100)) << portrait;
    }
    CablePtr loose = MakeCable(CCableObj::GENERAL, RECT(0, 0, 900, 300));
    EXPECT_EQ(loose->m_selfLami.Frame, RECT(0, 0, 900, 100)) << "without a document: landscape";
}

TEST_F(CableObj, KindsGiveGridsAndPens)
{
    // Punch-down columns by block type, without and with the backbone sequence.
    const int plain[] = {1, 25, 12, 8, 6, 5};
    // Both tables are indexed by the block type. For types 2 to 4 a plain label has 24 / type
    // columns, and for type 5 it has 25 / 5; the backbone sequence has a column for each single
    // position, 24 or 25 in all.
    const int backbone[] = {25, 25, 24, 24, 24, 25};
    for (int blockType = 0; blockType <= 5; ++blockType) {
        for (int sequence : {0, 2}) {
            CablePtr punch = MakeCable(CCableObj::PUNCHDOWN, RECT(0, 0, 5669, 600), 0, [&](CCableObj& o) {
                o.m_punchDown.BlockType = blockType;
                o.m_punchDown.SequenceType = sequence;
            });
            EXPECT_EQ(punch->m_nColumns, sequence == 2 ? backbone[blockType] : plain[blockType])
                << blockType << "/" << sequence;
            EXPECT_EQ(punch->m_nRows, 2);
            EXPECT_EQ(punch->m_pen.lopnStyle, UINT(PS_SOLID));
            EXPECT_EQ(punch->m_pen.lopnWidth, POINT(10, 10));
        }
    }
    // Patch-panel pens by separator.
    struct Pen {
        int separator;
        UINT style;
        int width;
    };
    // Separator 0 leaves the label without a pen, 2 is the dotted one and 4 the one of double
    // width.
    const Pen pens[] = {{0, PS_NULL, 0},  {1, PS_SOLID, 5},  {2, PS_DOT, 5},
                        {3, PS_SOLID, 5}, {4, PS_SOLID, 10}, {5, PS_SOLID, 5}};
    for (const Pen& p : pens) {
        CablePtr patch = MakeCable(CCableObj::PATCHPANEL, RECT(0, 0, 2000, 300), 0,
                                   [&](CCableObj& o) { o.m_patchPanel.Separator = p.separator; });
        EXPECT_EQ(patch->m_pen.lopnStyle, p.style) << p.separator;
        EXPECT_EQ(patch->m_pen.lopnWidth.x, p.width) << p.separator;
        // The separator changes the pen alone; the panel keeps its four blocks.
        EXPECT_EQ(patch->m_nColumns, 4);
    }
    // The general kind's auto size, the flag's three parts.
    CablePtr general =
        MakeCable(CCableObj::GENERAL, RECT(0, 0, 900, 300), 0, [](CCableObj& o) { o.m_general.AutoSize = 0; });
    EXPECT_EQ(general->m_bAutoSize, 0);
    EXPECT_EQ(general->m_nColumns, 1);
    EXPECT_EQ(MakeCable(CCableObj::CABLEFLAG, RECT(0, 0, 2248, 400))->m_nColumns, 3);
}

TEST_F(CableObj, ResizingRecomputesBlockAndFlagLengths)
{
    CablePtr patch = MakeCable(CCableObj::PATCHPANEL, RECT(0, 0, 1000, 300), 0,
                               [](CCableObj& o) { o.m_patchPanel.Multipliers[2] = 20; });
    ASSERT_TRUE(patch->SetRect(RECT(0, 0, 2500, 300)));
    EXPECT_EQ(patch->m_rect, RECT(0, 0, 2500, 300));
    // The multipliers are 10, 10, 20 and 10, five tenfold shares in all, so a block of multiplier
    // 10 is 2500 / 5 = 500 long.
    EXPECT_EQ(patch->m_patchPanel.BlockLen, 500);
    EXPECT_EQ(patch->m_patchPanel.Frame, patch->m_rect);
    EXPECT_FALSE(patch->SetRect(patch->m_rect));

    struct Case {
        std::vector<int> lines;
        int flagLen, dim;
    };
    // FlagLen is the first divider's position and Dim follows the length of the middle part: 647
    // gives 170, 646 gives 169, and a middle of 50 gives 0 rather than a negative value.
    const Case cases[] = {
        {{0, 800, 1447, 2247}, 800, 170}, {{0, 800, 1446, 2246}, 800, 169}, {{0, 100, 150, 400}, 100, 0}};
    for (const Case& c : cases) {
        CablePtr flag = FlagWithLines(c.lines);
        RECT moved = flag->m_rect;
        // Moving the frame without changing its size is enough to have the lengths computed from
        // the grid, while the lines, which count from the frame's left, stay as they were.
        moved.OffsetRect(10, 0);
        ASSERT_TRUE(flag->SetRect(moved));
        EXPECT_EQ(Lines(flag->m_columnGrid), c.lines);
        EXPECT_EQ(flag->m_flag.FlagLen, c.flagLen);
        EXPECT_EQ(flag->m_flag.Dim, c.dim);
    }

    // Changing a wrap's length by hand makes its unit the length.
    CablePtr wrap = MakeCable(CCableObj::CABLEWRAP, RECT(0, 0, 562, 300));
    // Only the height changes here, so the unit stays 0; the step from 562 to 700 in width is what
    // switches it to 1.
    ASSERT_TRUE(wrap->SetRect(RECT(0, 0, 562, 400)));
    EXPECT_EQ(wrap->m_wrap.UnitOfMeasure, 0);
    ASSERT_TRUE(wrap->SetRect(RECT(0, 0, 700, 400)));
    EXPECT_EQ(wrap->m_wrap.UnitOfMeasure, 1);
}

TEST_F(CableObj, FlagDrags)
{
    struct Case {
        const char* name;
        int line;
        int dx;  // from the frame's left (lines 0 to 2) or right (line 3)
        std::vector<int> lines;
        int flagLen;
    };
    // An end drag keeps the middle part at 647 and halves the rest: (2348 - 647) / 2 gives 850,
    // and 850 + 647 = 1497. A divider drag keeps the total at 2247 and mirrors the other divider:
    // 2247 - 1400 = 847. Drags that go too far stop at a limit, such as 85 for the flag's length
    // or 934 for the first divider.
    const Case cases[] = {
        {"right end by +101", 3, 101, {0, 850, 1497, 2348}, 850},
        {"right end past the middle part", 3, -5000, {0, 85, 732, 816}, 85},
        {"divider 1 to 1000", 1, 1000, {0, 934, 1313, 2247}, 934},
        {"divider 2 to 1000", 2, 1000, {0, 935, 1312, 2247}, 935},
        {"divider 2 within its range", 2, 1400, {0, 847, 1400, 2247}, 847},
    };
    for (const Case& c : cases) {
        CablePtr flag = FlagWithLines({0, 800, 1447, 2247});
        const RECT frame = flag->m_rect;
        const int x = c.line == 3 ? frame.right + c.dx : frame.left + c.dx;
        EXPECT_TRUE(flag->MoveHandleTo(kColumnLineCode + c.line, x, 200, 0)) << c.name;
        EXPECT_EQ(Lines(flag->m_columnGrid), c.lines) << c.name;
        EXPECT_EQ(flag->m_flag.FlagLen, c.flagLen) << c.name;
        EXPECT_EQ(flag->m_rect.left, frame.left) << c.name;
    }
    // The left end keeps the right end in place.
    CablePtr flag = FlagWithLines({0, 800, 1447, 2247});
    const RECT frame = flag->m_rect;
    // The total shrinks by 100 to 2147, so the flags become (2147 - 647) / 2 = 750 long. The lines
    // still start at 0 because they are relative to the frame, whose left edge is what moved.
    EXPECT_TRUE(flag->MoveHandleTo(kColumnLineCode, frame.left + 100, 200, 0));
    EXPECT_EQ(Lines(flag->m_columnGrid), (std::vector<int>{0, 750, 1397, 2147}));
    EXPECT_EQ(flag->m_rect.right, frame.right);
    // Codes that are no line or handle move nothing.
    EXPECT_FALSE(flag->MoveHandleTo(500, 0, 0, 0));
    EXPECT_EQ(flag->MoveGridLine(1024, 0, 0, true), 0);
}

TEST_F(CableObj, FacePlateLineDragWithAndWithoutCtrl)
{
    auto plate = [] {
        CablePtr p =
            MakeCable(CCableObj::FACEPLATE, RECT(0, 0, 3001, 400), 0, [](CCableObj& o) { o.m_facePlate.BlockNum = 3; });
        // The lines are set by hand to round numbers, so that the results do not depend on how the
        // kind divides its length.
        p->m_columnGrid = CTableGrid();
        for (int v : {0, 1000, 2000, 3000})
            p->m_columnGrid.Add(v);
        p->UpdateFrameFromGrid();
        return p;
    };
    CablePtr free = plate();
    EXPECT_TRUE(free->MoveHandleTo(kColumnLineCode + 1, 2500, 200, 0));
    // Without Ctrl the neighbouring lines stay, so the dragged one stops at 1998, two units short
    // of the line at 2000, and the frame keeps its size.
    EXPECT_EQ(Lines(free->m_columnGrid), (std::vector<int>{0, 1998, 2000, 3000}));
    EXPECT_EQ(free->m_rect, RECT(0, 0, 3001, 400));

    CablePtr held = plate();
    {
        // The block limits the held key to this single drag; the handler is restored on leaving
        // it.
        HeldCtrl ctrl;
        EXPECT_TRUE(held->MoveHandleTo(kColumnLineCode + 1, 2500, 200, 0));
    }
    // With Ctrl the lines after the dragged one move along by the same 1500, so the later columns
    // keep their width and the frame grows from 3001 to 4501.
    EXPECT_EQ(Lines(held->m_columnGrid), (std::vector<int>{0, 2500, 3500, 4500}));
    EXPECT_EQ(held->m_rect, RECT(0, 0, 4501, 400));
}

TEST_F(CableObj, QueriesAndNames)
{
    CablePtr cable = MakeCable(CCableObj::GENERAL, RECT(0, 0, 900, 300));
    EXPECT_EQ(cable->Query(LxQuery::ContentKind, 0, nullptr), 65);
    EXPECT_EQ(cable->Query(LxQuery::IniExportKind, 0, nullptr), 0);
    // The same query answers differently by its parameter: 0x1000 has to be passed to get the
    // export kind.
    EXPECT_EQ(cable->Query(LxQuery::IniExportKind, 0x1000, nullptr), 1280);
    EXPECT_EQ(cable->Query(LxQuery::SavablePackage, 0, nullptr), 1);
    EXPECT_EQ(cable->Query(LxQuery::SavableOldArchive, 0, nullptr), 0);
    // Worth saving while it has an extent; never in the oldest archives.
    CCableObj flat(RECT(0, 0, 0, 300));
    EXPECT_EQ(flat.Query(LxQuery::SavablePackage, 0, nullptr), 0);
    EXPECT_EQ(cable->GetCapabilities(0xFFFFFFFF), 0x3Fu);
    // Starts out non-empty, so that the check shows the call clearing the name and not just
    // leaving it alone.
    QString name = QStringLiteral("x");
    cable->GetTypeName(name);
    EXPECT_TRUE(name.isEmpty());
}

TEST_F(CableObj, RebuildKeepsContentsByAddress)
{
    CablePtr plate =
        MakeCable(CCableObj::FACEPLATE, RECT(0, 0, 3000, 400), 0, [](CCableObj& o) { o.m_facePlate.BlockNum = 3; });
    plate->SetDocument(&m_doc);
    plate->GetCellAt(1, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("A"))));
    plate->GetCellAt(3, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("C"))));
    // The order matters: the column count first, then the grid made from it, then the cells, which
    // are matched to the new grid by column and row.
    plate->m_nColumns = 2;
    plate->InitGrid(0, 0, 0);
    plate->RebuildCells();
    ASSERT_EQ(plate->m_cells.size(), 2u);
    EXPECT_EQ(CableTextIn(*plate, 1, 1), QStringLiteral("A"));
    EXPECT_EQ(plate->GetCellAt(1, 1)->m_pContent->m_pParent, plate.get());
    EXPECT_EQ(plate->GetCellAt(1, 1)->m_pContent->m_pDocument, &m_doc);
    // Growing back to three columns brings an empty cell: "C" was dropped when its column went
    // away, and nothing keeps it for later.
    plate->m_nColumns = 3;
    plate->InitGrid(0, 0, 0);
    plate->RebuildCells();
    EXPECT_EQ(plate->GetCellAt(3, 1)->m_pContent.get(), nullptr);

    // A copy is a label of the same kind and records, with clones of its cells.
    auto copy = plate->Clone();
    auto* cable = dynamic_cast<CCableObj*>(copy.get());
    ASSERT_NE(cable, nullptr);
    // The copy's pointer must lead to its own record; one copied as it stood would still point
    // into the original label.
    EXPECT_EQ(cable->GetCurrentRecord(), &cable->m_facePlate);
    EXPECT_EQ(cable->m_facePlate.BlockNum, 3);
    EXPECT_EQ(CableTextIn(*cable, 1, 1), QStringLiteral("A"));
    EXPECT_NE(cable->GetCellAt(1, 1)->m_pContent.get(), plate->GetCellAt(1, 1)->m_pContent.get());
}
