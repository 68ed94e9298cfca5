// Editing a table: grid-line drags with and without Ctrl, hit codes over spans, cell ranges,
// dropping into and taking out of cells, and pasting CSV data.
#include "TableTestSupport.h"

#include "table/CsvFile.h"

#include "platform/framework/LxClipboardFormats.h"
#include "platform/framework/LxKeyboardState.h"
#include "table/CableObj.h"
#include "table/TablePanel.h"
#include "text/TextObj.h"

#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// Holds Ctrl down for the scope.
class CtrlHeld {
public:
    // SetHandler hands back the handler it replaces, and the destructor installs that one again.
    // Scopes can therefore nest: inside a TableEdit test the no-keys handler comes back when this
    // object goes.
    CtrlHeld() : m_previous(LxKeyboardState::SetHandler([] { return Qt::KeyboardModifiers(Qt::ControlModifier); })) {}
    ~CtrlHeld() { LxKeyboardState::SetHandler(m_previous); }
    CtrlHeld(const CtrlHeld&) = delete;
    CtrlHeld& operator=(const CtrlHeld&) = delete;

private:
    LxKeyboardState::Handler m_previous;
};

// Reports no modifier keys for its lifetime, so that a key held on the machine running the tests
// cannot turn a plain drag into a Ctrl drag.
class NoKeys {
public:
    NoKeys() : m_previous(LxKeyboardState::SetHandler([] { return Qt::KeyboardModifiers(); })) {}
    ~NoKeys() { LxKeyboardState::SetHandler(m_previous); }
    NoKeys(const NoKeys&) = delete;
    NoKeys& operator=(const NoKeys&) = delete;

private:
    LxKeyboardState::Handler m_previous;
};

// Stores the text under the MIME type that belongs to the registered format "Csv". The name must
// be the one CsvFormat() registers, or ImportData would be asked for a format the data does not
// carry.
std::unique_ptr<QMimeData> TableCsvData(const QByteArray& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(LxClipboardFormats::MimeType(LxClipboardFormats::Register(QStringLiteral("Csv"))), text);
    return data;
}

UINT CsvFormat()
{
    return LxClipboardFormats::Register(QStringLiteral("Csv"));
}

// Gives an empty string for a missing cell, for a cell without content and for an empty text
// alike. Tests that must tell these apart look at m_pContent themselves.
QString CellText(const CTableObj& table, int column, int row)
{
    QString out;
    const CTableCell* cell = table.GetCellAt(column, row);
    if (cell && cell->m_pContent)
        cell->m_pContent->GetText(out);
    return out;
}

}  // namespace

// The member lives as long as the test, so a CtrlHeld made in a test body is destroyed before it
// and the handlers are restored in reverse order.
class TableEdit : public ObjectTest {
protected:
    NoKeys m_keys;
};

TEST_F(TableEdit, InnerLineStopsAtItsNeighbours)
{
    struct Case {
        const char* name;
        std::vector<int> grid;
        int code;
        int x;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"left past the neighbour", {0, 1000, 2000, 3000}, 10, -500, {0, 2, 2000, 3000}},
        {"right past the neighbour", {0, 1000, 2000, 3000}, 10, 5000, {0, 1998, 2000, 3000}},
        {"no room on either side", {0, 1000, 1001, 1003}, 11, 1500, {0, 1000, 1001, 1003}},
        {"no room, dragged left", {0, 1000, 1001, 1003}, 11, 500, {0, 1000, 1001, 1003}},
    };
    for (const Case& c : cases) {
        TablePtr t = MakeGridTable(c.grid, {0, 1000});
        EXPECT_EQ(t->DragGridLine(c.code, false, c.x, 500), 1) << c.name;
        EXPECT_EQ(Lines(t->m_columnGrid), c.lines) << c.name;
    }
}

TEST_F(TableEdit, CtrlMovesTheFollowingLinesAlong)
{
    struct Case {
        int x;
        std::vector<int> lines;
    };
    CtrlHeld ctrl;
    // With Ctrl the line to the right sets no limit, because it moves by the same distance. From
    // 1000 to 5000 is 4000, so 2000 and 3000 become 6000 and 7000. To the left the line still
    // stops at 2, and the others follow by 998 to 1002 and 2002.
    for (const Case& c : {Case{5000, {0, 5000, 6000, 7000}}, Case{-500, {0, 2, 1002, 2002}}}) {
        TablePtr t = MakeGridTable({0, 1000, 2000, 3000}, {0, 1000});
        t->DragGridLine(10, false, c.x, 500);
        EXPECT_EQ(Lines(t->m_columnGrid), c.lines) << c.x;
        // The right and bottom of the frame lie one unit past the last grid line.
        EXPECT_EQ(t->m_rect, RECT(0, 0, c.lines.back() + 1, 1001)) << c.x;
    }
}

TEST_F(TableEdit, OuterLinesMoveTheirEdge)
{
    TablePtr left = MakeGridTable({0, 1000, 2000, 3000}, {0, 1000});
    EXPECT_TRUE(left->MoveHandleTo(9, 100, 500, 0));
    EXPECT_EQ(left->m_rect, RECT(100, 0, 3001, 1001));
    EXPECT_EQ(Lines(left->m_columnGrid), (std::vector<int>{0, 900, 1900, 2900}));

    TablePtr right = MakeGridTable({0, 1000, 2000, 3000}, {0, 1000});
    EXPECT_TRUE(right->MoveHandleTo(12, 3100, 500, 0));
    EXPECT_EQ(right->m_rect, RECT(0, 0, 3101, 1001));

    // At 90 degrees column line 0 is the top edge on the page.
    EXPECT_EQ(CTableObj::RotateEdgeHandle(4, 90), 2);
    EXPECT_EQ(CTableObj::RotateEdgeHandle(2, 270), 4);
    // Codes of grid lines pass through unchanged; the edge handles 2 and 4 are the ones exchanged
    // here.
    EXPECT_EQ(CTableObj::RotateEdgeHandle(9, 90), 9);
    TablePtr turned = MakeGridTable({0, 1000, 2000, 3000}, {0, 1000});
    turned->m_nAngle = 90;
    // The angle was set directly, so the frame has to be worked out again. The 3001 x 1001 frame
    // becomes 1001 wide and 3001 high, keeping its top at 0 and its right edge at 3001.
    turned->UpdateFrameFromGrid();
    ASSERT_EQ(turned->m_rect, RECT(2000, 0, 3001, 3001));
    const POINT top = turned->GetHandlePoint(9, 1);
    EXPECT_EQ(top.y, 0);
    EXPECT_TRUE(turned->MoveHandleTo(9, top.x, 100, 0));
    EXPECT_EQ(turned->m_rect.top, 100);
    EXPECT_EQ(turned->m_rect.bottom, 3001);
    EXPECT_EQ(turned->m_nAngle, 90);
}

TEST_F(TableEdit, HitCodesOverASpan)
{
    TablePtr t = MakeGridTable({0, 1000, 2000, 3000}, {0, 1000});
    t->GetCellAt(1, 1)->m_nColumnSpan = 2;
    // The span takes effect when the list is rebuilt: the cell at column 2 is covered and goes,
    // which leaves two cells for three columns.
    t->BuildCells();
    ASSERT_EQ(t->m_cells.size(), 2u);
    // Column line 1 lies under the spanning cell.
    EXPECT_EQ(t->HitTest(POINT(1000, 500), nullptr, 2), 1024);
    EXPECT_EQ(t->HitTest(POINT(1000, 500), nullptr, 1), 0);
    EXPECT_EQ(t->HitTest(POINT(2000, 500), nullptr, 2), 11);
    // A cell code is 1024 plus the position in the full grid, row after row, not the index in
    // m_cells. The cell in column 3 is second in the list but has position 2, hence 1026.
    EXPECT_EQ(t->HitTest(POINT(2500, 500), nullptr, 2), 1026);
    EXPECT_EQ(t->HitTest(POINT(2500, 500), nullptr, 0), 1);
    EXPECT_EQ(t->HitTest(POINT(5000, 500), nullptr, 2), 0);
    EXPECT_EQ(t->HitTest(POINT(2500, 500), nullptr, 3), 0);
}

TEST_F(TableEdit, CellRanges)
{
    TablePtr t = MakeGridTable({0, 1000, 2000, 3000}, {0, 1000, 2000, 3000});
    for (const auto& cell : t->m_cells)
        cell->SetContent(LxObjPtr(Block(10 * cell->m_nColumn, 10 * cell->m_nRow)));
    // The list starts with an entry of its own to show that the call replaces what was there
    // instead of adding to it.
    std::vector<CLxObj*> list{nullptr};
    // The end column and end row are excluded: columns 2 to 3 and rows 1 to 2 give four contents,
    // listed row after row.
    ASSERT_EQ(t->GetCellObjectsInRange(list, 2, 1, 4, 3), 4);
    const std::vector<CLxObj*> expected{t->GetCellAt(2, 1)->m_pContent.get(), t->GetCellAt(3, 1)->m_pContent.get(),
                                        t->GetCellAt(2, 2)->m_pContent.get(), t->GetCellAt(3, 2)->m_pContent.get()};
    EXPECT_EQ(list, expected);
    EXPECT_EQ(t->GetAllCellObjects(list), 9);
    EXPECT_EQ(t->GetCellHitCode(t->GetCellAt(3, 2)->m_pContent.get()), 1024 + 3 + 2);
    EXPECT_EQ(t->GetCellHitCode(nullptr), 0);
}

TEST_F(TableEdit, TakeOutWithAndWithoutCtrl)
{
    TablePtr t = MakeGridTable({0, 1000, 2000}, {0, 1000});
    CLxObj* kept = Block(100, 100);
    t->GetCellAt(1, 1)->SetContent(LxObjPtr(kept));
    {
        CtrlHeld ctrl;
        // The caller owns what is returned. With Ctrl that is a copy without a parent, and the
        // cell keeps its object; without Ctrl the object itself leaves the cell.
        LxObjPtr copy(t->TakeObjectFromCell(1024));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy.get(), kept);
        EXPECT_EQ(copy->m_pParent, nullptr);
        EXPECT_EQ(t->GetCellAt(1, 1)->m_pContent.get(), kept);
    }
    LxObjPtr taken(t->TakeObjectFromCell(1024));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->m_pParent, nullptr);
    EXPECT_EQ(t->GetCellAt(1, 1)->m_pContent.get(), nullptr);
    EXPECT_EQ(t->TakeObjectFromCell(1024), nullptr);
    // Codes below 1024 do not name a cell, so nothing can be taken with them.
    EXPECT_EQ(t->TakeObjectFromCell(12), nullptr);
}

TEST_F(TableEdit, DropsIntoEmptyCellsOnly)
{
    TablePtr t = MakeGridTable({0, 1000, 2000}, {0, 1000});
    t->SetDocument(&m_doc);
    LxObjPtr dragged(Block(300, 200));
    // The cell receives a copy, so the dragged object stays with the caller and can be offered
    // again below.
    EXPECT_EQ(t->DropIntoCell(POINT(500, 500), nullptr, dragged.get()), 1);
    CLxObj* dropped = t->GetCellAt(1, 1)->m_pContent.get();
    ASSERT_NE(dropped, nullptr);
    EXPECT_NE(dropped, dragged.get());
    EXPECT_EQ(dropped->m_pParent, t.get());
    EXPECT_EQ(dropped->m_pDocument, &m_doc);

    EXPECT_EQ(t->CanDropIntoCell(POINT(500, 500), nullptr, dragged.get()), 0);  // occupied
    EXPECT_EQ(t->DropIntoCell(POINT(500, 500), nullptr, dragged.get()), 0);
    EXPECT_EQ(t->CanDropIntoCell(POINT(5000, 500), nullptr, dragged.get()), 0);  // not a cell
    CCableObj cable(RECT(0, 0, 100, 100));
    EXPECT_EQ(t->CanDropIntoCell(POINT(1500, 500), nullptr, &cable), 0);
    // The same empty cell that refused the cable takes the block, so the refusal came from the
    // kind of object and not from the place.
    EXPECT_EQ(t->CanDropIntoCell(POINT(1500, 500), nullptr, dragged.get()), 1);
}

TEST_F(TableEdit, CsvIntoATableOfTheDocument)
{
    TablePtr t = MakeGridTable({0, 1000, 2000}, {0, 1000, 2000});
    t->SetDocument(&m_doc);
    t->GetCellAt(2, 2)->SetContent(LxObjPtr(Block(10, 10)));
    // The records have three fields but the table two columns. An existing table keeps its size,
    // so "3" and "6" are dropped.
    const auto data = TableCsvData("1,2,3\r\n4,,6\r\n");
    EXPECT_EQ(t->ImportData(data.get(), CsvFormat(), 0), 1);
    EXPECT_EQ(t->m_nColumns, 2);
    EXPECT_EQ(t->m_nRows, 2);
    EXPECT_EQ(CellText(*t, 1, 1), QStringLiteral("1"));
    EXPECT_EQ(CellText(*t, 2, 1), QStringLiteral("2"));
    EXPECT_EQ(CellText(*t, 1, 2), QStringLiteral("4"));
    // An empty field empties its cell.
    EXPECT_EQ(t->GetCellAt(2, 2)->m_pContent.get(), nullptr);
    EXPECT_EQ(t->GetCellAt(1, 1)->m_pContent->m_pDocument, &m_doc);
    // In-place editing starts on the text under a point, never on an empty cell.
    const POINT inFirst = t->GetCellRect(t->GetCellAt(1, 1), 0).CenterPoint();
    const POINT inEmpty = t->GetCellRect(t->GetCellAt(2, 2), 0).CenterPoint();
    EXPECT_EQ(t->GetTextObjAt(inFirst), t->GetCellAt(1, 1)->m_pContent.get());
    EXPECT_EQ(t->GetTextObjAt(inEmpty), nullptr);
}

TEST_F(TableEdit, CsvMakesANewTable)
{
    struct Case {
        const char* name;
        QByteArray text;
        int columns, rows;
        QStringList cells;  // row after row
    };
    const Case cases[] = {
        {"3 x 2", "a,b,c\nd,e,f\n", 3, 2, {"a", "b", "c", "d", "e", "f"}},
        {"a short record leaves cells empty", "a,b,c\nd\n", 3, 2, {"a", "b", "c", "d", "", ""}},
    };
    for (const Case& c : cases) {
        // An empty frame without a grid makes the import take its size from the data: the longest
        // record gives the columns and the records give the rows. The table panel takes over the
        // same counts.
        TablePtr t(new CTableObj(RECT(0, 0, 0, 0)));
        const auto data = TableCsvData(c.text);
        ASSERT_EQ(t->ImportData(data.get(), CsvFormat(), 0), 1) << c.name;
        ASSERT_EQ(t->m_nColumns, c.columns) << c.name;
        ASSERT_EQ(t->m_nRows, c.rows) << c.name;
        EXPECT_EQ(t->m_cells.size(), size_t(c.columns * c.rows));
        QStringList got;
        for (int row = 1; row <= c.rows; ++row) {
            for (int column = 1; column <= c.columns; ++column)
                got << CellText(*t, column, row);
        }
        EXPECT_EQ(got, c.cells) << c.name;
        EXPECT_FALSE(t->m_rect.IsRectEmpty());
        const auto* panel = CLxPanelList::Instance().Singleton<CTablePanel>();
        EXPECT_EQ(panel->m_nColumns, c.columns);
        EXPECT_EQ(panel->m_nRows, c.rows);
    }
    // At most 100 x 100 cells.
    QByteArray wide;
    // This makes one record of 151 fields, of which the first 100 become cells.
    for (int i = 0; i < 150; ++i)
        wide += "x,";
    wide += "y\n";
    TablePtr big(new CTableObj(RECT(0, 0, 0, 0)));
    const auto data = TableCsvData(wide);
    ASSERT_EQ(big->ImportData(data.get(), CsvFormat(), 0), 1);
    EXPECT_EQ(big->m_nColumns, 100);
    EXPECT_EQ(big->m_cells.size(), 100u);
}

TEST_F(TableEdit, CsvPastBoundsIsRefusedBeforeACellChanges)
{
    const QByteArray longest(qsizetype(CCsvFile::kMaxFieldChars), 'x');
    // Records of one short field, the last one filling the data up to the size.
    const auto sized = [](qsizetype bytes) {
        // Whole records of 10 bytes come first and the rest is filled with 'y': 25 bytes would be
        // two records and five letters. No field exceeds 9 characters, so only the total size can
        // decide the answer.
        QByteArray text = QByteArray("123456789\n").repeated(bytes / 10);
        return text + QByteArray(bytes - text.size(), 'y');
    };
    struct Case {
        const char* name;
        QByteArray text;
        int answer;
    };
    const Case cases[] = {
        {"the longest field", "a," + longest + "\n", 1},
        {"one character more", "a," + longest + "x\n", 0},
        {"the most bytes", sized(CCsvFile::kMaxPasteBytes), 1},
        {"one byte more", sized(CCsvFile::kMaxPasteBytes + 1), 0},
    };
    for (const Case& c : cases) {
        TablePtr t = MakeGridTable({0, 1000, 2000}, {0, 1000});
        t->SetDocument(&m_doc);
        t->GetCellAt(1, 1)->SetContent(LxObjPtr(Block(10, 10)));
        const CLxObj* kept = t->GetCellAt(1, 1)->m_pContent.get();
        const auto data = TableCsvData(c.text);
        EXPECT_EQ(t->ImportData(data.get(), CsvFormat(), 0), c.answer) << c.name;
        // Refused data must leave the very same object in the cell, while accepted data puts a new
        // text in its place.
        EXPECT_EQ(t->GetCellAt(1, 1)->m_pContent.get() == kept, c.answer == 0) << c.name;
        // A new table is not made from refused data.
        TablePtr fresh(new CTableObj(RECT(0, 0, 0, 0)));
        EXPECT_EQ(fresh->ImportData(data.get(), CsvFormat(), 0), c.answer) << c.name;
        EXPECT_EQ(fresh->m_cells.empty(), c.answer == 0) << c.name;
    }
}

TEST_F(TableEdit, NoCsvNoPaste)
{
    TablePtr t = MakeGridTable({0, 1000}, {0, 1000});
    QMimeData none;
    EXPECT_EQ(t->PasteCsv(&none), 0);
}

TEST_F(TableEdit, GridCopyAsTextCsvInUtf8)
{
    // The data grid copies its cells as text/csv in UTF-8; without "Csv" data that is read.
    QMimeData data;
    // The comma inside the quotes belongs to its field, so the first record has two fields and not
    // three. The letters outside ASCII show that the bytes are read as UTF-8.
    data.setData(QStringLiteral("text/csv"), QStringLiteral("M\u00fcller,\"a,b\"\r\n\u00c5se,\u20ac\r\n").toUtf8());
    TablePtr t(new CTableObj(RECT(0, 0, 0, 0)));
    ASSERT_EQ(t->ImportData(&data, CsvFormat(), 0), 1);
    ASSERT_EQ(t->m_nColumns, 2);
    ASSERT_EQ(t->m_nRows, 2);
    EXPECT_EQ(CellText(*t, 1, 1), QStringLiteral("M\u00fcller"));
    EXPECT_EQ(CellText(*t, 2, 1), QStringLiteral("a,b"));
    EXPECT_EQ(CellText(*t, 1, 2), QStringLiteral("\u00c5se"));
    EXPECT_EQ(CellText(*t, 2, 2), QStringLiteral("\u20ac"));
}
