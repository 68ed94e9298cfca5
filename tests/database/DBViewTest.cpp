// The database grid view in a frame of the framework, over a contact file opened through its
// document: binding, the keyboard table, colours, column widths, marks and the mark commands,
// record navigation, undo, following the recordset and the merge link's print range.
#include "JetFileWriter.h"
#include "SourceRows.h"
#include "ViewFixture.h"
#include "common/LocaleScope.h"
#include "common/MessageRecorder.h"
#include "platform/db/LxValueText.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <algorithm>

namespace {

TEST_F(DBViewTest, BindingNumbersTheRowsClearsMarksAndSelectsTheFirstField)
{
    Show(QStringLiteral("Book"));
    EXPECT_EQ(m_view->GetRows(), 21);
    EXPECT_EQ(m_grid->GetCols(), 6);
    EXPECT_EQ(m_grid->GetFixedCols(), 2);
    EXPECT_EQ(m_grid->GetTextMatrix(0, 0), QStringLiteral(" "));
    for (int row : {1, 2, 20})
        EXPECT_EQ(m_grid->GetTextMatrix(row, 1), QString::number(row));
    EXPECT_EQ(m_grid->GetColWidth(0), 256);
    // The row numbers take their width, or what shows the largest beside the current row's
    // picture.
    EXPECT_GT(m_grid->RowNumberFit(), 0);
    EXPECT_EQ(m_grid->GetColWidth(1), std::max(512, m_grid->RowNumberFit()));
    EXPECT_EQ(Cell(), QStringLiteral("1,2"));
    // The columns carry their field indexes.
    for (int col = 2; col < 6; ++col)
        EXPECT_EQ(m_grid->GetColData(col), col - 2);
    EXPECT_TRUE(MarkedNames().isEmpty());

    m_view->SetRowMark(3, TRUE);
    EXPECT_EQ(MarkedNames(), QStringList{QStringLiteral("Person 03")});
    ASSERT_TRUE(m_view->BindGrid());
    EXPECT_TRUE(MarkedNames().isEmpty());
    ASSERT_TRUE(m_view->DetachGrid());
    EXPECT_EQ(m_view->GetRows(), 1);
    EXPECT_EQ(m_grid->GetCols(), 1);
}

// A currency column of a linked database shows the locale's currency sign, grouping and
// currency decimals; its cell texts, which finds and merges read, stay as they were.
TEST_F(DBViewTest, CurrencyColumnsOfALinkedSourceShowTheLocalesCurrencyFormat)
{
    using C = JetFileWriter::Column;
    JetFileWriter w;
    w.AddTable(QStringLiteral("Fees"),
               {C{"Name", JetFileWriter::Text, 20}, C{"Fee", JetFileWriter::Money}, C{"Age", JetFileWriter::Long}},
               {{LxVariant::Str(QStringLiteral("Ann")), LxVariant::Cy(12345678), LxVariant::I4(1234)},
                {LxVariant::Str(QStringLiteral("Bob")), LxVariant::Cy(-26000), LxVariant::I4(5)},
                {LxVariant::Str(QStringLiteral("Cid")), LxVariant::Null(), LxVariant::Null()}});
    m_path = m_dir.filePath(QStringLiteral("fees.mdb"));
    ASSERT_TRUE(WriteFileBytes(m_path, w.Build()));
    struct Case {
        const char* locale;
        const char* format;
        QStringList shown;  // the Fee column's rows on screen
    };
    const Case cases[] = {
        {"en_US", "$,###.##", {"$1,234.57", "-$2.60", ""}},
        {"de_DE", "$,###.##", {"\u20ac1.234,57", "-\u20ac2,60", ""}},
        {"ja_JP", "$,###", {"\uffe51,235", "-\uffe53", ""}},
    };
    for (const Case& c : cases) {
        LocaleScope locale(c.locale);
        Show(QStringLiteral("Fees"), TRUE);
        ASSERT_EQ(m_grid->GetCols(), 5);
        EXPECT_EQ(m_grid->GetColDataType(3), 6);
        EXPECT_EQ(m_grid->GetColFormat(2), QString()) << c.locale;
        EXPECT_EQ(m_grid->GetColFormat(3), QString::fromLatin1(c.format)) << c.locale;
        // Numbers that are not currency keep their own text.
        EXPECT_EQ(m_grid->GetColFormat(4), QString()) << c.locale;
        QStringList shown;
        for (int row = 1; row < m_grid->GetRows(); ++row)
            shown << m_grid->model()->index(row - 1, 3).data().toString();
        EXPECT_EQ(shown, c.shown) << c.locale;
        EXPECT_EQ(m_grid->GetTextMatrix(1, 3), LxValueText::CurrencyText(12345678)) << c.locale;
    }
}

TEST_F(DBViewTest, TabAndArrowsWalkTheCellsAndRecords)
{
    Show(QStringLiteral("Book"));
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* cell;
    };
    m_grid->SetRow(3);
    m_grid->SetCol(4);
    const Step steps[] = {
        {Qt::Key_Tab, {}, "3,5"},                      // to the last visible column
        {Qt::Key_Tab, {}, "4,2"},                      // on to the next record's first column
        {Qt::Key_Backtab, Qt::ShiftModifier, "3,5"},   // and back
        {Qt::Key_Backtab, Qt::ShiftModifier, "3,4"},
        {Qt::Key_Down, {}, "4,4"},
        {Qt::Key_Up, {}, "3,4"},
        {Qt::Key_Left, {}, "3,3"},
        {Qt::Key_Right, {}, "3,4"},
        {Qt::Key_Return, {}, "3,4"},                   // the grid is editable: Enter stays
    };
    for (const Step& s : steps) {
        Key(s.key, s.modifiers);
        EXPECT_EQ(Cell(), QLatin1String(s.cell)) << s.cell;
        EXPECT_EQ(Position(), m_grid->GetRow());
    }
    // No record after the last, none before the first.
    m_grid->SetRow(20);
    m_grid->SetCol(5);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Cell(), QStringLiteral("20,5"));
    m_grid->SetRow(1);
    m_grid->SetCol(2);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Cell(), QStringLiteral("1,2"));
    EXPECT_EQ(Position(), 1);
}

TEST_F(DBViewTest, EnterMovesARecordInAReadOnlyGrid)
{
    Show(QStringLiteral("Book"), TRUE);
    m_grid->SetRow(5);
    Key(Qt::Key_Return);
    EXPECT_EQ(Cell(), QStringLiteral("6,2"));
    Key(Qt::Key_Return, Qt::ShiftModifier);
    Key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Cell(), QStringLiteral("4,2"));
    EXPECT_EQ(Position(), 4);
    // Delete does nothing in a read-only grid.
    m_grid->SetSelectionMode(CVSFlexGrid::flexSelectionListBox);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(m_frame.received.isEmpty());
}

TEST_F(DBViewTest, DeleteSendsTheDeleteCommandForWholeRowsAndF3ChoosesCells)
{
    Show(QStringLiteral("Book"));
    m_grid->SetRow(4);
    Key(Qt::Key_Delete);  // a single cell: nothing to delete
    EXPECT_TRUE(m_frame.received.isEmpty());
    // A press on a row number selects whole rows.
    QTableView* fixed = m_grid->GetFixedView();
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {}, fixed->visualRect(m_grid->model()->index(5, 1)).center());
    EXPECT_EQ(m_grid->GetSelectionMode(), CVSFlexGrid::flexSelectionListBox);
    EXPECT_EQ(Position(), 6);
    // The view takes the delete command the frame routes to it: 17824, and No keeps the rows.
    MessageRecorder no(IDNO);
    Key(Qt::Key_Delete);
    EXPECT_EQ(no.ids(), std::vector<UINT>{CnStr::DeleteQuestion});
    // A cell selection from the first data column to the last is whole rows as well.
    Key(Qt::Key_F3);
    EXPECT_EQ(m_grid->GetSelectionMode(), CVSFlexGrid::flexSelectionFree);
    m_grid->SetCol(2);
    m_grid->SetColSel(5);
    Key(Qt::Key_Delete);
    EXPECT_EQ(no.ids(), (std::vector<UINT>{CnStr::DeleteQuestion, CnStr::DeleteQuestion}));
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT COUNT(*) FROM Book")), QStringList{"20"});
}

TEST_F(DBViewTest, LeavingACellGivesBackItsExactColours)
{
    Show(QStringLiteral("Book"));
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_grid->SetCellBackColor(3, 3, 3, 3, RGB(1, 2, 3));
    m_grid->SetCellForeColor(3, 3, 3, 3, RGB(4, 5, 6));
    m_grid->SetRow(3);
    m_grid->SetCol(3);
    EXPECT_EQ(m_grid->GetCellBackColor(3, 3), highlight);
    EXPECT_EQ(m_grid->GetCellForeColor(3, 3), highlightText);
    Key(Qt::Key_Right);
    EXPECT_EQ(m_grid->GetCellBackColor(3, 3), RGB(1, 2, 3));
    EXPECT_EQ(m_grid->GetCellForeColor(3, 3), RGB(4, 5, 6));
    EXPECT_EQ(m_grid->GetCellBackColor(3, 4), highlight);
    Key(Qt::Key_Down);
    // A cell without colours of its own has the grid's again.
    EXPECT_EQ(m_grid->GetCellBackColor(3, 4), CVSFlexGrid::kDefaultColour);
    EXPECT_EQ(m_grid->GetCellForeColor(3, 4), CVSFlexGrid::kDefaultColour);
    EXPECT_EQ(m_grid->GetCellForeColor(3, 1), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(m_grid->GetCellForeColor(17, 1), GetSysColor(COLOR_BTNTEXT));
}

TEST_F(DBViewTest, RowNumbersTakeTheHighlightColourWhileFiltered)
{
    Show(QStringLiteral("Book"));
    m_doc->SetFilter(QStringLiteral("Age > 30"));
    ASSERT_TRUE(m_doc->Requery());
    m_view->DetachGrid();
    ASSERT_TRUE(m_view->BindGrid());
    ASSERT_EQ(m_view->GetRows(), 11);
    for (int row : {1, 10})
        EXPECT_EQ(m_grid->GetCellForeColor(row, 1), GetSysColor(COLOR_HIGHLIGHT));
    Key(Qt::Key_Down);
    EXPECT_EQ(m_grid->GetCellForeColor(1, 1), GetSysColor(COLOR_HIGHLIGHT));
    m_doc->SetFilter(QString());
    ASSERT_TRUE(m_doc->Requery());
    m_view->DetachGrid();
    ASSERT_TRUE(m_view->BindGrid());
    EXPECT_EQ(m_grid->GetCellForeColor(5, 1), GetSysColor(COLOR_BTNTEXT));
}

TEST_F(DBViewTest, CellWidthsFromTheProfileOrFittedToTheContent)
{
    Show(QStringLiteral("Book"));
    for (int col = 2; col < 6; ++col)
        m_grid->SetColWidth(col, 900);
    LxProfile& profile = LxProfile::Instance();
    const QString section = QStringLiteral("Layout Settings");
    const QString entry = QStringLiteral("CellWidths");
    auto widths = [this] {
        QStringList w;
        for (int col = 0; col < m_grid->GetCols(); ++col)
            w << QString::number(m_grid->GetColWidth(col));
        return w.join(QLatin1Char(','));
    };

    // The row numbers are never narrower than what shows the largest beside the current row's
    // picture.
    const auto rowNumbers = [this](int twips) { return QString::number(std::max(twips, m_grid->RowNumberFit())); };
    // No saved value: every column keeps its width, the row numbers theirs.
    m_view->RestoreColumnWidths();
    EXPECT_EQ(widths(), QStringLiteral("256,%1,900,900,900,900").arg(rowNumbers(512)));
    // Fewer items than columns set the first columns only.
    profile.WriteProfileString(section, entry, QStringLiteral("600,1500"));
    m_view->RestoreColumnWidths();
    EXPECT_EQ(widths(), QStringLiteral("256,600,1500,900,900,900"));
    // Items beyond the columns are ignored.
    profile.WriteProfileString(section, entry, QStringLiteral("500,1,2,3,4,5,6,7"));
    m_view->RestoreColumnWidths();
    EXPECT_EQ(widths(), QStringLiteral("256,%1,1,2,3,4").arg(rowNumbers(500)));

    // What the user leaves is saved from column 1 on.
    m_grid->SetColWidth(3, 1234);
    m_view->SaveColumnWidths();
    EXPECT_EQ(profile.GetProfileString(section, entry), QStringLiteral("%1,1,1234,3,4").arg(rowNumbers(500)));

    // Automatic widths fit the columns to their content.
    GetUserProfile().LabelListAutoWidth = 1;
    m_view->RestoreColumnWidths();
    EXPECT_EQ(m_grid->GetColWidth(0), 256);
    EXPECT_EQ(m_grid->GetColWidth(1), std::max(512, m_grid->RowNumberFit()));
    const QFontMetrics metrics(m_grid->font());
    const int nameTwips = MulDiv(metrics.horizontalAdvance(QStringLiteral("Person 20")), 1440, m_grid->logicalDpiX());
    EXPECT_GE(m_grid->GetColWidth(2), nameTwips);
    EXPECT_LT(m_grid->GetColWidth(2), nameTwips * 2);
}

TEST_F(DBViewTest, MarksFollowTheirRecordsThroughADeleteAndARefresh)
{
    Show(QStringLiteral("Book"));
    for (int row : {2, 5, 9})
        ClickMark(row);
    EXPECT_EQ(MarkedNames(), (QStringList{"Person 02", "Person 05", "Person 09"}));
    ClickMark(5);  // a second click unmarks
    ClickMark(5);
    ASSERT_TRUE(m_doc->GetCtl()->MoveToPosition(4));
    ASSERT_TRUE(m_doc->GetCtl()->DeleteRecord());
    m_view->RefreshRows();
    ASSERT_EQ(m_view->GetRows(), 20);
    EXPECT_EQ(MarkedNames(), (QStringList{"Person 02", "Person 05", "Person 09"}));
    EXPECT_TRUE(m_view->IsRowMarked(8));  // Person 09 moved up a row

    // Neither the header nor the right button marks.
    QTableView* fixed = m_grid->GetFixedView();
    QTest::mouseClick(fixed->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(fixed->columnViewportPosition(0) + 3, 3));
    ClickMark(3, Qt::RightButton);
    EXPECT_EQ(MarkedNames(), (QStringList{"Person 02", "Person 05", "Person 09"}));

    // Saved marks come back by record; nothing saved gives no marks.
    m_view->SaveMarks();
    m_view->OnMarkAllOff();
    EXPECT_TRUE(MarkedNames().isEmpty());
    m_view->RestoreMarks();
    EXPECT_EQ(MarkedNames().size(), 3);
    m_view->BindGrid();
    m_view->SetRowMark(1, TRUE);
    m_view->RestoreMarks();
    EXPECT_TRUE(MarkedNames().isEmpty());
}

TEST_F(DBViewTest, MarkCommandsActOnTheChosenRows)
{
    Show(QStringLiteral("Book"));
    auto rows = [this] {
        QStringList r;
        for (int row = 1; row < m_view->GetRows(); ++row) {
            if (m_view->IsRowMarked(row))
                r << QString::number(row);
        }
        return r.join(QLatin1Char(' '));
    };
    // A cell selection over every visible column marks its rows.
    m_grid->SetRow(7);
    m_grid->SetCol(5);
    m_grid->SetRowSel(3);
    m_grid->SetColSel(2);
    Command(CnCmd::MarkOn);
    EXPECT_EQ(rows(), QStringLiteral("3 4 5 6 7"));
    // Over some columns only it is the current row.
    m_grid->SetRow(9);
    m_grid->SetCol(2);
    m_grid->SetRowSel(11);
    m_grid->SetColSel(4);
    Command(CnCmd::MarkOn);
    EXPECT_EQ(rows(), QStringLiteral("3 4 5 6 7 9"));
    m_grid->SetRow(4);
    Command(CnCmd::MarkOff);
    EXPECT_EQ(rows(), QStringLiteral("3 5 6 7 9"));
    // Whole rows: the selected ones.
    m_grid->SetSelectionMode(CVSFlexGrid::flexSelectionListBox);
    m_grid->SetIsSelected(4, TRUE);
    m_grid->SetIsSelected(5, TRUE);
    Command(CnCmd::MarkInvert);
    EXPECT_EQ(rows(), QStringLiteral("3 4 6 7 9"));
    Command(CnCmd::MarkAllOn);
    EXPECT_EQ(rows().count(QLatin1Char(' ')), 19);
    Command(CnCmd::MarkAllOff);
    EXPECT_EQ(rows(), QString());
    for (UINT id = CnCmd::MarkOn; id <= CnCmd::MarkAllOff; ++id)
        EXPECT_TRUE(Update(id)) << id;
}

TEST_F(DBViewTest, MarkCommandsAreDisabledOnAnEmptyGrid)
{
    Show(QStringLiteral("Empty"));
    EXPECT_EQ(m_view->GetRows(), 1);
    for (UINT id = CnCmd::MarkOn; id <= CnCmd::MarkAllOff; ++id)
        EXPECT_FALSE(Update(id)) << id;
    EXPECT_FALSE(Update(CnCmd::Find));
    m_view->OnMarkAllOn();
    EXPECT_EQ(m_grid->GetMarks().Count(), 0);
}

TEST_F(DBViewTest, MarkedPrintRangeVisitsExactlyTheMarkedRecords)
{
    Show(QStringLiteral("Book"), FALSE, true);
    CDBMergeField field;
    field.fieldName = QStringLiteral("Name");
    CDBMergeField* name = m_link.AddMergeField(&field);
    ASSERT_NE(name, nullptr);
    for (int row : {3, 8, 20})
        ClickMark(row);
    // A re-sort moves the rows; the marks stay with their people.
    ASSERT_TRUE(m_doc->SortByColumn(0, TRUE));
    m_view->RefreshRows();
    const _PRINT_RECORD_RANGE marked{0, 0, 0, 0};
    EXPECT_EQ(m_link.GetPrintRecordCount(marked), 3);
    ASSERT_TRUE(m_link.BeginPrintRange(marked));
    QStringList printed;
    if (m_link.MoveToRangeStart()) {
        int guard = 0;
        do
            printed << m_link.GetMergeFieldText(name, 0);
        while (m_link.MoveNextInRange() && ++guard < 30);
    }
    m_link.EndPrintRange();
    EXPECT_EQ(printed, (QStringList{"Person 20", "Person 08", "Person 03"}));
}

TEST_F(DBViewTest, RecordNavigationFollowsTheEnablingRules)
{
    Show(QStringLiteral("Book"));
    EXPECT_FALSE(Update(CnCmd::FirstRecord));
    EXPECT_FALSE(Update(CnCmd::PreviousRecord));
    EXPECT_TRUE(Update(CnCmd::NextRecord));
    EXPECT_TRUE(Update(CnCmd::LastRecord));
    Command(CnCmd::LastRecord);
    EXPECT_EQ(Cell(), QStringLiteral("20,2"));
    EXPECT_TRUE(Update(CnCmd::PreviousRecord));
    EXPECT_FALSE(Update(CnCmd::NextRecord));
    Command(CnCmd::PreviousRecord);
    EXPECT_EQ(m_grid->GetRow(), 19);
    Command(CnCmd::NextRecord);
    EXPECT_EQ(m_grid->GetRow(), 20);
    Command(CnCmd::FirstRecord);
    EXPECT_EQ(m_grid->GetRow(), 1);
    EXPECT_EQ(Position(), 1);

    // The view's show command reaches the frame posted, as the frame's own.
    EXPECT_TRUE(Update(CnCmd::ShowInContacts));
    Command(CnCmd::ShowInContacts);
    EXPECT_TRUE(m_frame.received.isEmpty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_frame.received, QStringList{QStringLiteral("show")});
}

TEST_F(DBViewTest, RecordNavigationIsDisabledOnAOneRowTable)
{
    Show(QStringLiteral("One"));
    for (UINT id = CnCmd::FirstRecord; id <= CnCmd::LastRecord; ++id)
        EXPECT_FALSE(Update(id)) << id;
}

TEST_F(DBViewTest, UndoWritesTheOldValueBackAndSelectsItsColumn)
{
    Show(QStringLiteral("Book"), FALSE, true);
    EXPECT_FALSE(Update(CnCmd::Undo));
    m_grid->SetRow(4);
    ASSERT_TRUE(m_doc->GetCtl()->SetFieldValueByName(QStringLiteral("City"), LxVariant::Str(QStringLiteral("Hull"))));
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT City FROM Book WHERE Name = 'Person 04'")), QStringList{"Hull"});
    m_grid->SetRow(9);
    m_grid->SetCol(5);
    EXPECT_TRUE(Update(CnCmd::Undo));
    m_frame.received.clear();
    Command(CnCmd::Undo);
    // Checked through a connection of its own.
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT City FROM Book WHERE Name = 'Person 04'")), QStringList{"Bath"});
    EXPECT_EQ(Cell(), QStringLiteral("4,3"));
    EXPECT_EQ(m_grid->GetTextMatrix(4, 3), QStringLiteral("Bath"));
    EXPECT_FALSE(Update(CnCmd::Undo));
    EXPECT_TRUE(m_frame.received.contains(QStringLiteral("0:Book")));

    // An added row's undo is the delete command at the link's window, which the view takes.
    m_doc->GetCtl()->MoveToPosition(6);
    m_doc->RecordUndo(QString());
    MessageRecorder no(IDNO);
    Command(CnCmd::Undo);
    EXPECT_EQ(no.ids(), std::vector<UINT>{CnStr::DeleteQuestion});
}

TEST_F(DBViewTest, TheGridMovesTheRecordsetAndFollowsIt)
{
    Show(QStringLiteral("Book"), FALSE, true);
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, m_grid->visualRect(m_grid->model()->index(5, 3)).center());
    EXPECT_EQ(Position(), 6);
    EXPECT_EQ(m_frame.received, QStringList{QStringLiteral("0:Book")});
    // A move of the recordset elsewhere takes the grid with it.
    ASSERT_TRUE(m_doc->GetCtl()->MoveToPosition(12));
    EXPECT_EQ(Cell(), QStringLiteral("12,3"));
}

TEST_F(DBViewTest, WithoutALinkNothingIsSent)
{
    Show(QStringLiteral("Book"));
    Key(Qt::Key_Down);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Position(), 2);
    EXPECT_TRUE(m_frame.received.isEmpty());
}

TEST_F(DBViewTest, ScreenshotOfTheGridOverTwentyRows)
{
    Show(QStringLiteral("Book"));
    GetUserProfile().LabelListAutoWidth = 1;
    m_view->RestoreColumnWidths();
    for (int row : {2, 5, 6})
        ClickMark(row);
    m_grid->SetRow(4);
    m_grid->SetCol(3);
    QCoreApplication::processEvents();
    const QImage shot = m_frame.grab().toImage();
    const QString path = QStringLiteral(QT_TESTCASE_BUILDDIR "/grid-view-20-rows.png");
    ASSERT_TRUE(shot.save(path));
    EXPECT_EQ(QImage(path).size(), shot.size());
}

} // namespace
