// The grid view's commands over a contact file with an auto-increment key: sorting by a column,
// the filter dialog and cancelling the filter, a new record and its undo, F3 and Shift+F3, and
// Delete on a cell selection. Results in the file are read through a connection of its own.
#include "ViewFixture.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "database/DBAutoFilterDlg.h"
#include "database/DBGridFind.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Each test opens its own source with Show. The second argument of Show makes the grid read-only.
// The third gives the view a link, without which moving through the records sends the frame
// nothing.
class DBViewCommandsTest : public DBViewTest {
protected:
    void SetUp() override
    {
        // The base set-up comes before the table. INDEX is quoted because it is an SQL keyword.
        // The keys rise in order of insertion, so an unsorted grid shows Smith, Adams, Baker, Cole
        // in rows 1 to 4.
        DBViewTest::SetUp();
        // A contact table: its last three fields are the program's own.
        Sql("CREATE TABLE Club (Name VARWCHAR(50), City VARWCHAR(50), \"INDEX\" INTEGER PRIMARY KEY AUTOINCREMENT, "
            "Temporary INTEGER, Stamp INTEGER);"
            "INSERT INTO Club (Name, City) VALUES ('Smith', 'Leeds');"
            "INSERT INTO Club (Name, City) VALUES ('Adams', 'York');"
            "INSERT INTO Club (Name, City) VALUES ('Baker', 'Cork');"
            "INSERT INTO Club (Name, City) VALUES ('Cole', 'Leeds');");
    }

    // Looks the title up in header row 0, starting behind the two fixed columns; Name is then
    // column 2 and City column 3.
    int Column(const QString& title) const
    {
        for (int col = 2; col < m_grid->GetCols(); ++col) {
            if (m_grid->GetTextMatrix(0, col) == title)
                return col;
        }
        // The ASSERT macros need a void function, so a miss is recorded as a failure and the
        // caller goes on with -1.
        ADD_FAILURE() << "no column " << title.toStdString();
        return -1;
    }
    // The grid's column of the title, top to bottom.
    QStringList Shown(const QString& title) const
    {
        QStringList cells;
        const int col = Column(title);
        // GetRows counts the header too: four records give 5, and the cells come from rows 1 to 4.
        for (int row = 1; row < m_grid->GetRows(); ++row)
            cells << m_grid->GetTextMatrix(row, col);
        return cells;
    }
    // The recordset's current record and the grid's current row, which follows it.
    QString Current() const
    {
        LxVariant name;
        // The name is read from the recordset and not from the grid, so comparing the grid's row
        // with Position checks that both stand on the same record.
        m_doc->GetCtl()->GetFieldValueByName(QStringLiteral("Name"), 0, name, FALSE);
        EXPECT_EQ(m_grid->GetRow(), Position());
        return name.StringValue();
    }
};

TEST_F(DBViewCommandsTest, SortingByAColumnKeepsTheRecordAndTheColumn)
{
    Show(QStringLiteral("Club"), FALSE, true);
    // Baker starts in row 3, moves to row 2 when sorted by Name and to row 4 when sorted by City
    // downwards. A grid that kept its row number instead of its record would fail the checks on
    // Current.
    m_grid->SetRow(3);
    m_grid->SetCol(Column(QStringLiteral("Name")));
    ASSERT_EQ(Current(), "Baker");
    Command(CnCmd::SortAscending);
    EXPECT_EQ(Shown(QStringLiteral("Name")), (QStringList{"Adams", "Baker", "Cole", "Smith"}));
    EXPECT_EQ(Current(), "Baker");
    EXPECT_EQ(m_grid->GetCol(), Column(QStringLiteral("Name")));
    m_grid->SetCol(Column(QStringLiteral("City")));
    Command(CnCmd::SortDescending);
    EXPECT_EQ(Shown(QStringLiteral("City")), (QStringList{"York", "Leeds", "Leeds", "Cork"}));
    EXPECT_EQ(Current(), "Baker");
    EXPECT_TRUE(m_frame.received.contains(QStringLiteral("0:Club")));
}

TEST_F(DBViewCommandsTest, FilterThenCancelBringsBackEveryRow)
{
    Show(QStringLiteral("Club"), FALSE, true);
    EXPECT_FALSE(Update(CnCmd::CancelFilter));
    MessageRecorder messages;
    // The handler is set up before the command because the modal dialog holds up Command until it
    // is closed.
    WhenModalShows<CDBAutoFilterDlg>([](CDBAutoFilterDlg* shown) {
        auto* fields = qobject_cast<QComboBox*>(shown->GetDlgItem(17323));
        auto* conditions = qobject_cast<QComboBox*>(shown->GetDlgItem(17322));
        auto* value = qobject_cast<QLineEdit*>(shown->GetDlgItem(17321));
        ASSERT_TRUE(fields && conditions && value);
        const int city = fields->findText(QStringLiteral("City"));
        fields->setCurrentIndex(city);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // test emits it itself for whatever the dialog does on that signal.
        emit fields->activated(city);
        conditions->setCurrentIndex(0);
        value->setText(QStringLiteral("Leeds"));
        shown->OnOK();
    });
    Command(CnCmd::Filter);
    EXPECT_EQ(messages.ids(), std::vector<UINT>{});
    EXPECT_EQ(m_doc->GetFilter(), "([City] Like 'Leeds')");
    // The two Leeds records stay in their order of insertion, as no sort is set.
    EXPECT_EQ(Shown(QStringLiteral("Name")), (QStringList{"Smith", "Cole"}));
    EXPECT_TRUE(m_frame.received.contains(QStringLiteral("0:Club")));
    EXPECT_TRUE(Update(CnCmd::CancelFilter));
    Command(CnCmd::CancelFilter);
    EXPECT_EQ(m_doc->GetFilter(), "");
    // Cancelling also empties the value kept for the dialog, not just the document's filter.
    EXPECT_EQ(m_doc->m_filterSettings[0].value, "");
    EXPECT_EQ(Shown(QStringLiteral("Name")), (QStringList{"Smith", "Adams", "Baker", "Cole"}));
    EXPECT_FALSE(Update(CnCmd::CancelFilter));
}

TEST_F(DBViewCommandsTest, UndoOfAnAddedRowAsksAndDeletesIt)
{
    Show(QStringLiteral("Club"), FALSE, true);
    EXPECT_TRUE(Update(CnCmd::NewRecord));
    Command(CnCmd::NewRecord);
    // The new record is in the file at once, before anything is typed: four rows become five, and
    // the grid has six with its header.
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT COUNT(*) FROM Club")), QStringList{"5"});
    EXPECT_EQ(m_grid->GetRows(), 6);
    EXPECT_TRUE(Update(CnCmd::Undo));
    // Undoing an added row goes through the delete question. The recorder answers Yes, so the row
    // goes from the file and from the grid; with No it would stay.
    MessageRecorder yes(IDYES);
    Command(CnCmd::Undo);
    EXPECT_EQ(yes.ids(), std::vector<UINT>{CnStr::DeleteQuestion});
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT Name FROM Club ORDER BY \"INDEX\"")),
              (QStringList{"Smith", "Adams", "Baker", "Cole"}));
    EXPECT_EQ(m_grid->GetRows(), 5);
}

TEST_F(DBViewCommandsTest, F3AndShiftF3FindThroughTheView)
{
    Show(QStringLiteral("Club"));
    MessageRecorder messages;
    // Right after binding there is no search text: nothing moves, nothing is said.
    Key(Qt::Key_F3);
    EXPECT_EQ(Position(), 1);
    EXPECT_TRUE(messages.ids().empty());
    ASSERT_NE(m_view->GetFind(), nullptr);
    // The text is set on the find object directly, so no dialog is needed. Leeds stands in the
    // City cells of rows 1 and 4, which gives the stops Smith, Cole and, backwards, Smith again.
    m_view->GetFind()->findText = QStringLiteral("Leeds");
    // The search goes on from the current cell, the first record's first column.
    Key(Qt::Key_F3);
    EXPECT_EQ(Current(), "Smith");
    EXPECT_EQ(m_grid->GetCol(), Column(QStringLiteral("City")));
    Key(Qt::Key_F3);
    EXPECT_EQ(Current(), "Cole");
    Key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Current(), "Smith");
    // No cell holds Paris, so this search ends in the one message of the whole test; the finds
    // before it must have added none.
    m_view->GetFind()->findText = QStringLiteral("Paris");
    Key(Qt::Key_F3);
    EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::AllSearched});
    // A new binding empties the search text again.
    m_view->GetFind()->findText = QStringLiteral("Leeds");
    // The text is filled in just before, so the empty text afterwards can only come from detaching
    // and binding again.
    m_view->DetachGrid();
    m_view->BindGrid();
    EXPECT_EQ(m_view->GetFind()->findText, "");
}

TEST_F(DBViewCommandsTest, DeleteOnACellSelectionClearsTheCellsInTheFile)
{
    Show(QStringLiteral("Club"));
    const int city = Column(QStringLiteral("City"));
    // Row and column set one corner of the selection, RowSel and ColSel the other: the City cells
    // of rows 2 and 3. As this does not span all columns, Delete clears cells and does not ask
    // about deleting records.
    m_grid->SetRow(2);
    m_grid->SetCol(city);
    m_grid->SetRowSel(3);
    m_grid->SetColSel(city);
    MessageRecorder messages;
    Key(Qt::Key_Delete);
    EXPECT_TRUE(messages.ids().empty());
    // The cleared cells are NULL in the file, while the grid shows them as empty text. The rows
    // above and below keep their city.
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT Name, City FROM Club ORDER BY \"INDEX\"")),
              (QStringList{"Smith|Leeds", "Adams|NULL", "Baker|NULL", "Cole|Leeds"}));
    EXPECT_EQ(m_grid->GetTextMatrix(2, city), "");
    EXPECT_EQ(m_grid->GetTextMatrix(3, city), "");
}

TEST_F(DBViewCommandsTest, BindingInstallsTheEditorUnlessReadOnly)
{
    Show(QStringLiteral("Club"));
    EXPECT_NE(m_grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(Update(CnCmd::NewRecord));
    m_grid->SetRow(2);
    m_grid->SetCol(Column(QStringLiteral("City")));
    // An edit of the current cell goes through the view's delegate into the file.
    m_grid->setFocus();
    // F2 opens the editor as a child of the grid, where findChild picks it up; Return then commits
    // the text.
    QTest::keyClick(m_grid, Qt::Key_F2);
    auto* editor = m_grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Hull"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT City FROM Club WHERE Name = 'Adams'")), QStringList{"Hull"});

    // A text a number field cannot take is the grid's data error: 17630, nothing written.
    MessageRecorder messages;
    m_grid->SetCol(Column(QStringLiteral("Stamp")));
    // processEvents leaves deferred deletions waiting, so without this line findChild could return
    // the old City editor instead of the one for Stamp.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the first editor goes
    QTest::keyClick(m_grid, Qt::Key_F2);
    editor = m_grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("lots"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::FormatMismatch});
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT Stamp FROM Club WHERE Name = 'Adams'")), QStringList{"NULL"});
}

TEST_F(DBViewCommandsTest, AReadOnlySourceGetsNoEditor)
{
    Show(QStringLiteral("Club"), TRUE);
    EXPECT_EQ(m_grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

}  // namespace

TEST_F(DBViewCommandsTest, ReloadLeavesAContactFileEmptyUntilItsOwnerReopensIt)
{
    Show(QStringLiteral("Club"), FALSE, true);
    m_grid->SetCol(Column(QStringLiteral("Name")));
    Command(CnCmd::SortAscending);
    // Makes sure there is a sort key to lose; otherwise the check after Reload would pass without
    // proving anything.
    ASSERT_FALSE(m_doc->m_sortKeys[0].isEmpty());
    m_view->Reload();
    EXPECT_FALSE(m_doc->GetCtl()->IsRecordsetOpen());
    EXPECT_TRUE(m_doc->m_sortKeys[0].isEmpty());
    EXPECT_FALSE(m_grid->IsBound());
}

TEST_F(DBViewCommandsTest, ReloadQueriesATextSourceAgainWithoutFilterOrSortKeys)
{
    // The path is changed before Show, so the view opens the text file and not the contact file
    // from SetUp.
    m_path = m_dir.filePath(QStringLiteral("Names.csv"));
    ASSERT_TRUE(SettingsSandbox::Put(m_path, "Name,City\r\nSmith,York\r\nAdams,Cork\r\n"));
    Show(QStringLiteral("Names.csv"));
    // Filter and sort key are put into the document without a query, just so that Reload has
    // something to drop. Had the filter stayed, Adams from Cork would be missing from the rows
    // below.
    m_doc->SetFilter(QStringLiteral("([City] = 'York')"));
    m_doc->m_sortKeys[0] = QStringLiteral("Name");
    m_doc->m_sortDirections[0] = -1;
    m_view->Reload();
    // Unlike a contact file, the text source is open and bound again straight after Reload.
    ASSERT_TRUE(m_doc->GetCtl()->IsRecordsetOpen());
    EXPECT_TRUE(m_grid->IsBound());
    EXPECT_TRUE(m_doc->GetFilter().isEmpty());
    EXPECT_TRUE(m_doc->m_sortKeys[0].isEmpty());
    EXPECT_EQ(Shown(QStringLiteral("Name")), (QStringList{"Smith", "Adams"}));
}
