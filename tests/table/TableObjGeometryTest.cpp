// The table's grid: hit codes, derived lengths, the cell rebuild, fitting lines to contents,
// the frame at the four angles and where contents sit in their cells.
#include "TableTestSupport.h"

#include "graphics/GrpObj.h"
#include "text/TextObj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using TableGeometry = ObjectTest;

// For 3 x 2 the codes run in blocks: 1 to 8 are kind 1, then come 3 + 1 column lines (9 to 12) and
// 2 + 1 row lines (13 to 15), which makes the handle count 8 + 4 + 3 = 15. Cells start at 1024,
// and the codes in between are kind 6. The blocks after 8 shift with the column and row counts, so
// these numbers hold for this table size only.
TEST_F(TableGeometry, HitCodesOfThreeByTwo)
{
    TablePtr t = MakeTable(3, 2, RECT(0, 0, 3000, 2000));
    EXPECT_EQ(t->GetHandleCount(1), 15);
    struct Case {
        int code;
        int kind;
        int line;
    };
    const Case cases[] = {{0, 0, -1}, {1, 1, -1},  {8, 1, -1},    {9, 3, 0},     {12, 3, 3},   {13, 4, 0},
                          {15, 4, 2}, {16, 6, -1}, {1023, 6, -1}, {1024, 5, -1}, {1029, 5, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(t->ClassifyHitCode(c.code), c.kind) << c.code;
        EXPECT_EQ(t->GetGridLineIndex(c.code), c.line) << c.code;
    }
    // Cells are numbered row by row from 1024 and addressed from 1: 1028 - 1024 = 4, which is
    // column 4 % 3 + 1 = 2 and row 4 / 3 + 1 = 2. A code that is not a cell gives (0, 0).
    EXPECT_EQ(t->GetCellAddress(1028), POINT(2, 2));
    EXPECT_EQ(t->GetCellAddress(1026), POINT(3, 1));
    EXPECT_EQ(t->GetCellAddress(12), POINT(0, 0));
    EXPECT_EQ(t->GetCellAtCode(1028), Cell(*t, 2, 2));
    EXPECT_TRUE(t->IsInnerColumnLine(10));
    EXPECT_FALSE(t->IsInnerColumnLine(12));
    EXPECT_TRUE(t->IsInnerRowLine(14));
    EXPECT_FALSE(t->IsInnerRowLine(15));
}

TEST_F(TableGeometry, LengthsFollowThePenWidth)
{
    struct Case {
        int pen, margin, gap, inset, strip;
    };
    // In each row the inset is half the gap. The strip stays at 10 for the two thin pens and
    // reaches 15 at pen 30.
    for (const Case& c : {Case{0, 0, 2, 1, 10}, Case{5, 13, 68, 34, 10}, Case{30, 25, 92, 46, 15}}) {
        TablePtr t = MakeTable(1, 1, RECT(0, 0, 1000, 1000), c.pen);
        EXPECT_EQ(t->GetCellMargin(), c.margin) << c.pen;
        EXPECT_EQ(t->GetMinimumGap(), c.gap) << c.pen;
        EXPECT_EQ(t->GetDragInset(), c.inset) << c.pen;
        EXPECT_EQ(t->GetLineStripHalfWidth(), c.strip) << c.pen;
    }
}

TEST_F(TableGeometry, EvenSplitOfTheFrame)
{
    TablePtr t = MakeTable(3, 2, RECT(0, 0, 3001, 2001));
    // The first interval is 1000 and the later ones 999, so the last line is 2998 and not the
    // frame's right edge less one.
    EXPECT_EQ(Lines(t->m_columnGrid), (std::vector<int>{0, 1000, 1999, 2998}));
    EXPECT_EQ(Lines(t->m_rowGrid), (std::vector<int>{0, 1000, 1999}));
    EXPECT_EQ(t->m_cells.size(), 6u);
}

// Raw cell pointers are held across the rebuilds here, so BuildCells has to keep the surviving
// cell objects and not recreate them all.
TEST_F(TableGeometry, BuildCellsAfterTheColumnsFell)
{
    TablePtr t = MakeTable(3, 2, RECT(0, 0, 3000, 2000));
    // Row 1 becomes one cell spanning all three columns.
    CTableCell* wide = Cell(*t, 1, 1);
    wide->m_nColumnSpan = 3;
    // This content marks the cell in the column about to go. Once that column falls, no remaining
    // cell may hold it.
    Cell(*t, 3, 2)->SetContent(LxObjPtr(Block(10, 10)));
    t->BuildCells();
    // One wide cell in row 1 plus three in row 2. Looking up a covered position such as (3, 1)
    // returns the cell that spans it.
    ASSERT_EQ(t->m_cells.size(), 4u);
    EXPECT_EQ(Cell(*t, 3, 1), wide);

    t->m_nColumns = 2;
    t->BuildCells();
    // The span is cut to the columns left, from 3 to 2, so the count becomes one wide cell plus
    // two in row 2.
    EXPECT_EQ(wide->m_nColumnSpan, 2);
    EXPECT_EQ(Cell(*t, 2, 1), wide);
    ASSERT_EQ(t->m_cells.size(), 3u);
    for (const auto& cell : t->m_cells) {
        EXPECT_LE(cell->m_nColumn, 2);
        EXPECT_EQ(cell->m_pContent.get(), nullptr);
    }
    // A span narrowed to nothing leaves its positions to new cells.
    wide->m_nColumnSpan = 1;
    t->BuildCells();
    // A null cell would also differ from wide, so the next check means something only after this
    // one.
    ASSERT_NE(Cell(*t, 2, 1), nullptr);
    EXPECT_NE(Cell(*t, 2, 1), wide);
}

TEST_F(TableGeometry, FitColumnsByMode)
{
    struct Case {
        const char* name;
        int mode;
        int contentWidth;
        std::vector<int> lines;
    };
    // Two columns 1000 apart; the content sits in column 1.
    const Case cases[] = {
        {"exact fit, empty column keeps its width", 0, 500, {0, 501, 1501}},
        {"grow only, no need", 1, 500, {0, 1000, 2000}},
        {"grow only", 1, 1300, {0, 1301, 2301}},
        {"grow in place: the next cell sees the moved line", 2, 1300, {0, 1301, 2000}},
        {"growth taken back from the empty column", 3, 1300, {0, 1301, 2000}},
        {"the empty column gives no more than it has", 3, 2500, {0, 2501, 2503}},
    };
    for (const Case& c : cases) {
        TablePtr t = MakeGridTable({0, 1000, 2000}, {0, 1000});
        Cell(*t, 1, 1)->SetContent(LxObjPtr(Block(c.contentWidth, 100)));
        t->FitColumns(c.mode);
        EXPECT_EQ(Lines(t->m_columnGrid), c.lines) << c.name;
    }
}

TEST_F(TableGeometry, FittingContentsAsWideAsIntAllowsEndsAtTheIntRange)
{
    // A crafted file's grid and contents reach the int range: the fitted lines stay in order and
    // end at INT_MAX rather than wrapping below zero.
    for (int mode = 0; mode <= 3; ++mode) {
        TablePtr t = MakeGridTable({0, INT_MAX - 100, INT_MAX}, {0, 1000});
        Cell(*t, 1, 1)->SetContent(LxObjPtr(Block(INT_MAX - 50, 100)));
        // Column 1 alone already ends near INT_MAX, so adding this width of 67108864 to its line
        // would overflow an int.
        Cell(*t, 2, 1)->SetContent(LxObjPtr(Block(1 << 26, 100)));
        t->FitColumns(mode);
        const std::vector<int> lines = Lines(t->m_columnGrid);
        // Equal neighbours pass as sorted, so lines may collapse onto the limit.
        EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << mode;
        EXPECT_EQ(lines.back(), INT_MAX) << mode;
    }
}

TEST_F(TableGeometry, ColumnHiddenInASpanGetsAnEvenLine)
{
    TablePtr t = MakeGridTable({0, 100, 200, 300}, {0, 100});
    Cell(*t, 1, 1)->m_nColumnSpan = 3;
    t->BuildCells();
    ASSERT_EQ(t->m_cells.size(), 1u);
    Cell(*t, 1, 1)->SetContent(LxObjPtr(Block(600, 50)));
    t->FitColumns(0);
    // The spanning cell fixes only the last line, 600 + 1 = 601. The two lines inside the span
    // have no content of their own and get the thirds, rounded up: 200.33 to 201 and 400.67 to
    // 401.
    EXPECT_EQ(Lines(t->m_columnGrid), (std::vector<int>{0, 201, 401, 601}));
}

TEST_F(TableGeometry, SpreadUnsetLines)
{
    struct Case {
        std::vector<int> in, out;
    };
    // A 0 after the first line means unset. Each run of zeros is spread between the set lines on
    // either side, rounding up: between 10 and 20 the steps land on 13.33 and 16.67, giving 14 and
    // 17.
    const Case cases[] = {
        {{0, 0, 0, 9}, {0, 3, 6, 9}},
        {{0, 0, 10, 0, 0, 20}, {0, 5, 10, 14, 17, 20}},
        {{0, 0, 0, 10}, {0, 4, 7, 10}},
        {{0, 5, 0, 0}, {0, 5, 0, 0}},  // nothing set after the gap: the walk ends
        {{0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        CTableGrid g;
        for (int v : c.in)
            g.Add(v);
        g.SpreadUnsetLines();
        std::vector<int> got;
        got.reserve(size_t(g.GetSize()));
        for (int i = 0; i < g.GetSize(); ++i)
            got.push_back(g[i]);
        EXPECT_EQ(got, c.out);
    }
}

TEST_F(TableGeometry, FrameKeepsItsCornerAtEachAngle)
{
    struct Case {
        int angle;
        RECT frame;
    };
    // Grid 3000 x 1000 (extent 3001 x 1001); the old frame is (1000, 2000, 5000, 6000).
    const Case cases[] = {
        {0, RECT(1000, 2000, 4001, 3001)},
        {90, RECT(3999, 2000, 5000, 5001)},
        {180, RECT(1999, 4999, 5000, 6000)},
        {270, RECT(1000, 2999, 2001, 6000)},
        {45, RECT(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        TablePtr t = MakeGridTable({0, 1000, 3000}, {0, 1000});
        t->m_rect = RECT(1000, 2000, 5000, 6000);
        t->m_nAngle = c.angle;
        t->UpdateFrameFromGrid();
        EXPECT_EQ(t->m_rect, c.frame) << c.angle;
    }
}

TEST_F(TableGeometry, GridPointsFollowTheAngle)
{
    TablePtr t = MakeGridTable({0, 1000, 3000}, {0, 1000});
    t->m_rect = RECT(0, 0, 3001, 1001);
    EXPECT_EQ(t->GetGridPoint(0, 1, 1), POINT(1000, 1000));
    t->m_nAngle = 90;
    // The frame must be refitted after the angle changes, since grid points are measured from it.
    // The right edge stays at 3001 and the width becomes 1001, so the left moves to 2000.
    t->UpdateFrameFromGrid();
    EXPECT_EQ(t->m_rect, RECT(2000, 0, 3001, 3001));
    // Column line 1 runs across the page at 90 degrees, 1000 below the top.
    EXPECT_EQ(t->GetGridPoint(90, 1, 0), POINT(2000 + 1000, 1000));
    // Rows run from right to left at 90 degrees, and the rectangle takes in the lines on both
    // sides, hence 1001 and not 1000 each way.
    EXPECT_EQ(t->GetGridRect(1, 1, 2, 2), RECT(2000, 0, 3001, 1001));
}

TEST_F(TableGeometry, ContentsSitInTheirCornerOfTheCell)
{
    struct Case {
        int angle;
        POINT topLeft;
    };
    // Cell inner rectangle (1, 1, 1000, 1000) with pen 0: a 100 x 50 text.
    const Case cases[] = {{0, POINT(1, 1)}, {90, POINT(900, 1)}, {180, POINT(900, 950)}, {270, POINT(1, 950)}};
    for (const Case& c : cases) {
        TablePtr t = MakeGridTable({0, 1000}, {0, 1000});
        auto* text = new CTextObj(RECT(0, 0, 100, 50));
        text->m_nAngle = c.angle;
        Cell(*t, 1, 1)->SetContent(LxObjPtr(text));
        Cell(*t, 1, 1)->AlignContent();
        EXPECT_EQ(text->m_rect.TopLeft(), c.topLeft) << c.angle;
    }
    TablePtr t = MakeGridTable({0, 1000}, {0, 1000});
    CLxObj* block = Block(100, 50);
    Cell(*t, 1, 1)->SetContent(LxObjPtr(block));
    Cell(*t, 1, 1)->AlignContent();
    // An object that is not a text is centred instead: 1 + (999 - 100) / 2 = 450 and 1 + (999 -
    // 50) / 2 = 475, with the halves cut off.
    EXPECT_EQ(block->m_rect, RECT(450, 475, 550, 525));
}

TEST_F(TableGeometry, SetContentOnAFullCellMakesAGroup)
{
    TablePtr t = MakeGridTable({0, 1000}, {0, 1000});
    // The document is set before any content goes in, as the group made later is expected to carry
    // it.
    t->SetDocument(&m_doc);
    CTableCell* cell = Cell(*t, 1, 1);
    CLxObj* first = new CLxObj(RECT(100, 100, 300, 200));
    CLxObj* second = new CLxObj(RECT(500, 500, 600, 550));
    cell->SetContent(LxObjPtr(first));
    EXPECT_EQ(first->m_pParent, t.get());
    cell->SetContent(LxObjPtr(second));
    auto* group = dynamic_cast<CGrpObj*>(cell->m_pContent.get());
    ASSERT_NE(group, nullptr);
    // The group takes over the content's place under the table, while the objects in it get the
    // group as parent.
    EXPECT_EQ(group->m_pParent, t.get());
    EXPECT_EQ(group->m_pDocument, &m_doc);
    ASSERT_EQ(group->m_list.GetCount(), 2);
    EXPECT_EQ(group->m_list.GetAt(0), first);
    EXPECT_EQ(group->m_list.GetAt(1), second);
    // The newcomer keeps its size but moves under the first object, flush with its left edge: top
    // at 200, bottom at 200 + 50. The group's frame then covers both.
    EXPECT_EQ(second->m_rect, RECT(100, 200, 200, 250));
    EXPECT_EQ(second->m_pParent, group);
    EXPECT_EQ(group->m_rect, RECT(100, 100, 300, 250));
    // A third object joins the same group.
    CLxObj* third = new CLxObj(RECT(0, 0, 10, 10));
    cell->SetContent(LxObjPtr(third));
    EXPECT_EQ(cell->m_pContent.get(), group);
    EXPECT_EQ(third->m_rect, RECT(100, 250, 110, 260));
}

TEST_F(TableGeometry, RelayoutKeepsOrFitsTheFrame)
{
    TablePtr kept = MakeGridTable({0, 1000, 2000}, {0, 1000});
    Cell(*kept, 1, 1)->SetContent(LxObjPtr(Block(400, 300)));
    const RECT frame = kept->m_rect;
    kept->Relayout(0);
    EXPECT_EQ(kept->m_rect, frame);
    // Without auto size the grid stays and the content is stretched to the cell's inner rectangle,
    // where AlignContent alone would have kept its 400 x 300.
    EXPECT_EQ(Cell(*kept, 1, 1)->m_pContent->m_rect, RECT(1, 1, 1000, 1000));

    TablePtr fitted = MakeGridTable({0, 1000, 2000}, {0, 1000});
    fitted->m_bAutoSize = 1;
    Cell(*fitted, 1, 1)->SetContent(LxObjPtr(Block(400, 300)));
    fitted->Relayout(0);
    // Column 1 fits the block, column 2 (empty) keeps its width, the row fits the block.
    EXPECT_EQ(Lines(fitted->m_columnGrid), (std::vector<int>{0, 401, 1401}));
    EXPECT_EQ(Lines(fitted->m_rowGrid), (std::vector<int>{0, 301}));
    // The frame reaches one past the last line each way: 1401 + 1 and 301 + 1.
    EXPECT_EQ(fitted->m_rect, RECT(0, 0, 1402, 302));
}

TEST_F(TableGeometry, RelayoutFitsEachContentToItsCellAtEachAngle)
{
    // Columns and rows of unequal sizes and a cell spanning two columns: a content put in the
    // wrong cell, or with its lines taken across instead of along, lands elsewhere.
    for (int angle : {0, 90, 180, 270, 45}) {
        TablePtr t = MakeGridTable({0, 1000, 3000, 3500}, {0, 700, 1000});
        t->m_nAngle = angle;
        // MakeGridTable fitted the frame at angle 0, so it has to be fitted again for this angle
        // before the layout.
        t->UpdateFrameFromGrid();
        Cell(*t, 1, 2)->m_nColumnSpan = 2;
        t->BuildCells();
        for (const auto& cell : t->m_cells)
            cell->SetContent(LxObjPtr(Block(10, 10)));
        t->Relayout(0);
        for (const auto& cell : t->m_cells)
            EXPECT_EQ(cell->m_pContent->m_rect, t->GetCellRect(cell.get(), 0))
                << angle << " column " << cell->m_nColumn << " row " << cell->m_nRow;
    }
}

TEST_F(TableGeometry, QueriesOfTheTable)
{
    TablePtr t = MakeGridTable({0, 1000, 2000}, {0, 1000});
    EXPECT_EQ(t->QueryInt(LxQuery::IsEmpty, 1), 1);
    Cell(*t, 2, 1)->SetContent(MakeLxObj<CTextObj>(RECT(0, 0, 100, 100)));
    // Filling a cell is not enough to make the table non-empty, but a pen with a width is, even
    // while the contents stay empty.
    EXPECT_EQ(t->QueryInt(LxQuery::IsEmpty, 1), 1);  // an empty text is empty
    t->m_pen.lopnWidth.x = 5;
    EXPECT_EQ(t->QueryInt(LxQuery::IsEmpty, 1), 0);
    EXPECT_EQ(t->QueryInt(LxQuery::ContentKind), LxContentKind::Table);
    EXPECT_EQ(t->QueryInt(LxQuery::IniExportKind), 4);

    LxTableCellQuery cell;
    // 1025 is the second cell, column 2 of row 1, which holds the text.
    cell.cellCode = 1025;
    EXPECT_EQ(t->Query(LxQuery::TableCell, 2, &cell), 1);
    EXPECT_EQ(t->Query(LxQuery::TableCell, 1, &cell), 1);
    EXPECT_EQ(cell.object, Cell(*t, 2, 1)->m_pContent.get());
    cell.cellCode = 1024;
    EXPECT_EQ(t->Query(LxQuery::TableCell, 1, &cell), 0);
    // The first cell has no content, so the query clears the pointer left by the previous call as
    // well as returning 0.
    EXPECT_EQ(cell.object, nullptr);
    // Code 10 is a column line, not a cell.
    cell.cellCode = 10;
    EXPECT_EQ(t->Query(LxQuery::TableCell, 2, &cell), 0);
    EXPECT_EQ(t->Query(LxQuery::TableCell, 0, &cell), 0);
    EXPECT_EQ(t->Query(LxQuery::TableCell, 3, &cell), 0);
}
