// The contact pane over a contact database of generated contacts: marks kept by contact across
// sorting, filtering and book switches, the book switch finding the same person, the index
// bar and its searches, new and deleted contacts, the Delete key, Invert Selection, the
// double click, the displayed fields and the shortcut menu.
#include "ContactPaneFixture.h"
#include "addressbook/DBFieldSelDlg.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "database/DBAutoFilterDlg.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxProfile.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

class ContactPaneTest : public ContactPaneFixture {
protected:
    // Filters the book on its City through the filter dialog.
    void FilterCity(const char* city)
    {
        WhenModalShows<CDBAutoFilterDlg>([city](CDBAutoFilterDlg* shown) {
            auto* fields = qobject_cast<QComboBox*>(shown->GetDlgItem(17323));
            auto* conditions = qobject_cast<QComboBox*>(shown->GetDlgItem(17322));
            auto* value = qobject_cast<QLineEdit*>(shown->GetDlgItem(17321));
            ASSERT_TRUE(fields && conditions && value);
            const int index = fields->findText(QStringLiteral("City"));
            fields->setCurrentIndex(index);
            emit fields->activated(index);
            conditions->setCurrentIndex(0);
            value->setText(QLatin1String(city));
            shown->OnOK();
        });
        Command(CnCmd::Filter);
    }
    void AddSix()
    {
        Add("Personal", {{"Ann", "Adams", "", "Leeds"},
                         {"Bob", "Baker", "", "York"},
                         {"Cid", "Cole", "", "Leeds"},
                         {"Dee", "Dunn", "", "Cork"},
                         {"Eve", "Evans", "", "Leeds"},
                         {"Fay", "Ford", "", "York"}});
        Add("Business", {{"Gus", "Grant", "", "Leeds"}, {"Hal", "Hart", "", "York"}});
    }
};

TEST_F(ContactPaneTest, MarksFollowTheirContactsThroughSortFilterAndBookSwitches)
{
    AddSix();
    ASSERT_NO_FATAL_FAILURE(Show());
    Mark({"Baker", "Cole", "Evans"});
    // Sorted by City, descending: the rows move, the marks stay with their contacts.
    m_grid->SetCol(Column(QStringLiteral("City")));
    Command(CnCmd::SortDescending);
    EXPECT_EQ(Shown("City").first(), "York");
    EXPECT_EQ(Marked(), (QStringList{"Baker", "Cole", "Evans"}));
    // Leeds hides Baker; cancelling the filter brings Baker back still marked.
    FilterCity("Leeds");
    EXPECT_EQ(Shown("Last Name").size(), 3);
    EXPECT_EQ(Marked(), (QStringList{"Cole", "Evans"}));
    Command(CnCmd::CancelFilter);
    EXPECT_EQ(Shown("Last Name").size(), 6);
    EXPECT_EQ(Marked(), (QStringList{"Baker", "Cole", "Evans"}));

    Command(CnCmd::BusinessBook);
    EXPECT_EQ(Doc()->GetTable(), "Business");
    EXPECT_EQ(Marked(), QStringList());
    Mark({"Hart"});
    Command(CnCmd::FirstBook);
    EXPECT_EQ(Marked(), (QStringList{"Baker", "Cole", "Evans"}));
    Command(CnCmd::BusinessBook);
    EXPECT_EQ(Marked(), (QStringList{"Hart"}));
    // The sets hold INDEX values, not one entry per possible INDEX.
    EXPECT_EQ(m_view->GetBookMarks(CnCmd::FirstBook).size(), 3u);
}

TEST_F(ContactPaneTest, FilterToggleAsksForAFilterOrCancelsTheOneSet)
{
    AddSix();
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_TRUE(Update(CnCmd::ToggleFilter));
    // No filter: the toggle opens the filter dialog.
    WhenModalShows<CDBAutoFilterDlg>([](CDBAutoFilterDlg* shown) {
        auto* fields = qobject_cast<QComboBox*>(shown->GetDlgItem(17323));
        auto* value = qobject_cast<QLineEdit*>(shown->GetDlgItem(17321));
        ASSERT_TRUE(fields && value);
        const int index = fields->findText(QStringLiteral("City"));
        fields->setCurrentIndex(index);
        emit fields->activated(index);
        value->setText(QStringLiteral("York"));
        shown->OnOK();
    });
    Command(CnCmd::ToggleFilter);
    EXPECT_EQ(Shown("Last Name"), (QStringList{"Baker", "Ford"}));
    EXPECT_TRUE(Update(CnCmd::ToggleFilter));
    // A filter is set: the toggle cancels it without asking.
    Command(CnCmd::ToggleFilter);
    EXPECT_TRUE(Doc()->GetFilter().isEmpty());
    EXPECT_EQ(Shown("Last Name").size(), 6);
}

TEST_F(ContactPaneTest, BookSwitchFindsTheSamePersonInTheOtherBook)
{
    Add("Personal", {{"Ann", "Lee"}, {"Cid", "Lee"}, {"Dan", ""}, {"Eve", "Moss"}});
    // Sorted by last name: Abel, Lee, Lee, Zed, then the empty and null ones first.
    Add("Business", {{"Ann", "Zed"}, {"Ann", "Lee"}, {"Bob", "Lee"}, {"Ann", "Abel"}, {"Dan", "Abel"},
                     {"Dan", nullptr}, {"Fay", "Moss"}});
    ASSERT_NO_FATAL_FAILURE(Show());
    struct Case {
        const char* personal;  // the last name of the contact current in Personal
        int row;               // its row there
        const char* found;
    };
    // F and L set (several Ann, one Ann Lee); an empty last name matching a null one.
    const Case cases[] = {{"Lee", 0, "Ann Lee"}, {"", 0, "Dan <null>"}};
    for (const Case& c : cases) {
        Command(CnCmd::FirstBook);
        ASSERT_EQ(Doc()->GetTable(), "Personal");
        // Rows of the same last name: the first or the second of them.
        int row = 0, seen = 0;
        for (int r = 1; r < m_grid->GetRows(); ++r) {
            if (Cell(r, "Last Name") == QString::fromUtf8(c.personal) && seen++ == c.row) {
                row = r;
                break;
            }
        }
        ASSERT_GT(row, 0);
        m_grid->SetRow(row);
        const QString from = Current();
        Command(CnCmd::BusinessBook);
        EXPECT_EQ(Current(), c.found) << "from " << from.toStdString();
    }
    // Cid Lee has no Cid in Business: the first contact is current.
    Command(CnCmd::FirstBook);
    Select("Lee");
    m_grid->SetRow(m_grid->GetRow() + 1);
    ASSERT_EQ(Current(), "Cid Lee");
    Command(CnCmd::BusinessBook);
    EXPECT_EQ(Doc()->GetCtl()->GetPosition(), 1);
    EXPECT_EQ(m_grid->GetRow(), 1);
    // Eve Moss: none of Eve there, and the last name alone does not count.
    Command(CnCmd::FirstBook);
    Select("Moss");
    Command(CnCmd::BusinessBook);
    EXPECT_EQ(Doc()->GetCtl()->GetPosition(), 1);
}

TEST_F(ContactPaneTest, EachBookKeepsItsFilterAndSortAndTheSameBookDoesNothing)
{
    AddSix();
    ASSERT_NO_FATAL_FAILURE(Show());
    m_grid->SetCol(Column(QStringLiteral("Last Name")));
    Command(CnCmd::SortDescending);
    FilterCity("York");
    EXPECT_EQ(Shown("Last Name"), (QStringList{"Ford", "Baker"}));

    // From the main window's menu.
    m_main->SendMessage(WM_COMMAND, CnCmd::BusinessBook, 0);
    EXPECT_EQ(Doc()->GetFilter(), "");
    EXPECT_EQ(Shown("Last Name"), (QStringList{"Grant", "Hart"}));
    EXPECT_TRUE(m_main->IsChecked(CnCmd::BusinessBook));
    EXPECT_FALSE(m_main->IsChecked(CnCmd::FirstBook));
    // The selector follows a switch made from the menu; the menu and the title learn of it.
    EXPECT_EQ(m_pane->GetIndexBar().m_wndBookBox.currentData().toUInt(), 40404u);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_main->received, QStringList{"1:Business"});
    EXPECT_EQ(Link().GetTableName(), "Business");
    EXPECT_EQ(LxProfile::Instance().GetProfileInt(QStringLiteral("Database"), QStringLiteral("Table"), -1), 1u);

    Command(CnCmd::FirstBook);
    EXPECT_EQ(Doc()->GetFilter(), "([City] Like 'York')");
    EXPECT_EQ(Shown("Last Name"), (QStringList{"Ford", "Baker"}));
    EXPECT_EQ(Doc()->m_filterSettings[0].value, "York");

    // The book shown again: no re-query, no message.
    QCoreApplication::processEvents();
    const LxKeyset* keyset = Keyset();
    m_main->received.clear();
    Command(CnCmd::FirstBook);
    QCoreApplication::processEvents();
    EXPECT_EQ(Keyset(), keyset);
    EXPECT_EQ(m_main->received, QStringList());

    // The selector posts its book to the main window.
    CDBTableSelectBox& box = m_pane->GetIndexBar().m_wndBookBox;
    box.setCurrentIndex(2);
    emit box.activated(2);
    EXPECT_EQ(Doc()->GetTable(), "Personal");
    QCoreApplication::processEvents();
    EXPECT_EQ(Doc()->GetTable(), "Other1");
    EXPECT_EQ(m_grid->GetRows(), 1);
}

// A restore replaces every book at once: the main window hears of it as of a book switch, so
// that the layout shows the restored contact and not one of the book before.
TEST_F(ContactPaneTest, ARestoreTellsTheMainWindowAsABookSwitchDoes)
{
    AddSix();
    ASSERT_NO_FATAL_FAILURE(Show());
    const QString backup = m_data.filePath(QStringLiteral("Address Book Backup.lxb"));
    const LxFilePrompt::Handler previous = LxFilePrompt::SetHandler([&backup](LxFileRequest& request) {
        request.fileName = backup;
        return true;
    });
    Command(CnCmd::BackupContacts);
    Sql(GetContactDatabasePath(), QStringLiteral("DELETE FROM Personal"));
    QCoreApplication::processEvents();
    m_main->received.clear();
    {
        MessageRecorder yes(IDYES);
        Command(CnCmd::RestoreContacts);
        EXPECT_EQ(yes.ids(), std::vector<UINT>{CnStr::RestoreWarning});
    }
    LxFilePrompt::SetHandler(previous);
    EXPECT_EQ(Shown("Last Name"), (QStringList{"Adams", "Baker", "Cole", "Dunn", "Evans", "Ford"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_main->received, QStringList{"1:Personal"});
}

TEST_F(ContactPaneTest, AFailedRequeryLeavesTheGridDetachedAndLaterCommandsHarmless)
{
    AddSix();
    ASSERT_NO_FATAL_FAILURE(Show());
    Mark({"Cole"});
    Sql(GetContactDatabasePath(), QStringLiteral("DROP TABLE Business"));
    {
        MessageRecorder messages;
        Command(CnCmd::BusinessBook);
        EXPECT_FALSE(messages.messages.empty());
        EXPECT_FALSE(m_grid->IsBound());
        QCoreApplication::processEvents();
        EXPECT_EQ(m_main->received.size(), 1);
        for (UINT id :
             {UINT(CnCmd::FirstIndexTab), UINT(CnCmd::OtherIndexTab), UINT(CnCmd::SortAscending),
              UINT(CnCmd::SortDescending), UINT(CnCmd::MarkOn), UINT(CnCmd::MarkAllOn), UINT(CnCmd::InvertSelection),
              UINT(CnCmd::DeleteKey), UINT(CnCmd::ContactForm), UINT(CnCmd::FirstRecord), UINT(CnCmd::LastRecord)})
            Command(id);
        m_view->DeleteCurrentContact();
        Command(CnCmd::FirstBook);
    }
    EXPECT_TRUE(m_grid->IsBound());
    EXPECT_EQ(Marked(), QStringList{"Cole"});
}

TEST_F(ContactPaneTest, IndexBarHoldsTheSelectorAndOneButtonPerTab)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    CDBIndexTabBar& bar = m_pane->GetIndexBar();
    std::vector<UINT> expected{3775};
    for (UINT id = CnCmd::FirstIndexTab; id <= 3801; ++id)
        expected.push_back(id);
    expected.push_back(CnCmd::OtherIndexTab);
    EXPECT_EQ(bar.GetCommands(), expected);
    EXPECT_EQ(bar.GetItemAction(CnCmd::FirstIndexTab)->text(), "A");
    EXPECT_EQ(bar.GetItemAction(CnCmd::OtherIndexTab)->text(), "123");
    EXPECT_EQ(bar.widgetForAction(bar.actions().first()), &bar.m_wndBookBox);
    QStringList books;
    for (int i = 0; i < bar.m_wndBookBox.count(); ++i)
        books << bar.m_wndBookBox.itemText(i) + QLatin1Char('=') + bar.m_wndBookBox.itemData(i).toString();
    EXPECT_EQ(books, (QStringList{"Personal=40403", "Business=40404", "Other1=40405", "Other2=40406", "Other3=40407"}));

    // 34 texts: the first 33 keep inside the index search's range, the last is 3809.
    OverriddenStrings strings;
    QStringList texts;
    for (int i = 0; i < 34; ++i)
        texts << QString::number(i);
    strings.strings[CnStr::IndexTabs] = texts.join(QLatin1Char(','));
    CFrameWnd frame;
    CDBIndexTabBar longer;
    ASSERT_TRUE(longer.CreateIndexBar(&frame));
    ASSERT_EQ(longer.GetCommands().size(), 35u);
    EXPECT_EQ(longer.GetCommands()[33], 3808u);
    EXPECT_EQ(longer.GetCommands()[34], UINT(CnCmd::OtherIndexTab));
}

TEST_F(ContactPaneTest, IndexTabsStepThroughTheSortColumnAndWrap)
{
    Add("Personal", {{"A", "Smith"}, {"B", "Baker"}, {"C", "bell"}, {"D", "Brown"}, {"E", "1st Ave"},
                     {"F", "Émile"}, {"G", "Иванов"}, {"H", "Adams"}, {"I", ""}});
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_EQ(Doc()->m_sortKeys[0], "Last Name");
    Select("Smith");
    QStringList found;
    for (int i = 0; i < 4; ++i) {
        // A button of the bar sends its command through the pane.
        m_pane->GetIndexBar().GetItemAction(3777)->trigger();
        found << Current();
    }
    EXPECT_EQ(found, (QStringList{"B Baker", "C bell", "D Brown", "B Baker"}));

    Select("Smith");
    found.clear();
    for (int i = 0; i < 4; ++i) {
        Command(CnCmd::OtherIndexTab);
        found << Current();
    }
    // Three contacts begin with none of the tab texts (the empty last name is passed over),
    // then the search wraps.
    EXPECT_EQ(found[3], found[0]);
    QStringList three = found.mid(0, 3);
    three.sort();
    EXPECT_EQ(three, (QStringList{"E 1st Ave", "F Émile", "G Иванов"}));

    // An edit of the sort column reaches the next search: Smith becomes a B.
    Select("Smith");
    ASSERT_TRUE(Doc()->GetCtl()->SetFieldValueByName(QStringLiteral("Last Name"), LxVariant::Str(QStringLiteral("Bolt"))));
    Select("Brown");
    Command(3777);
    EXPECT_EQ(Current(), "A Bolt");

    // No contact under X: the row stays.
    Select("Adams");
    Command(CnCmd::FirstIndexTab + 23);
    EXPECT_EQ(Current(), "H Adams");

    // A hidden sort column is shown and made current by a tab.
    const int last = Column(QStringLiteral("Last Name"));
    m_view->m_arrShowField[last - 2] = 0;
    m_view->FormatColumns();
    ASSERT_TRUE(m_grid->GetColHidden(last));
    Command(3777);
    EXPECT_FALSE(m_grid->GetColHidden(last));
    EXPECT_EQ(m_grid->GetCol(), last);
    EXPECT_EQ(m_view->m_arrShowField[last - 2], 1);
}

TEST_F(ContactPaneTest, AnIndexTabPutsTheContactFoundAtTheTopOfTheView)
{
    // Sixty contacts, far more than the view shows: A01..A30 then M01..M30.
    for (const char letter : {'A', 'M'}) {
        for (int i = 1; i <= 30; ++i) {
            const QByteArray last =
                QStringLiteral("%1%2").arg(QLatin1Char(letter)).arg(i, 2, 10, QLatin1Char('0')).toUtf8();
            Add("Personal", {{"P", last.constData()}});
        }
    }
    ASSERT_NO_FATAL_FAILURE(Show());
    Select("A01");
    Command(CnCmd::FirstIndexTab + 12);  // M
    ASSERT_EQ(Current(), "P M01");
    const int found = RowOf("M01");
    EXPECT_EQ(m_grid->rowAt(0) + 1, found);
    // Back up the list: the row found heads the view again.
    Command(CnCmd::FirstIndexTab);
    ASSERT_EQ(Current(), "P A01");
    EXPECT_EQ(m_grid->rowAt(0) + 1, RowOf("A01"));
}

TEST_F(ContactPaneTest, IndexTabsFoldKanaAndWidthButNotAccents)
{
    Add("Personal", {{"A", "カトウ"}, {"B", "あおき"}, {"C", "ｻﾄｳ"}, {"D", "Ébert"}, {"E", "Eden"}, {"F", "Zoe"}});
    ASSERT_NO_FATAL_FAILURE(Show());
    OverriddenStrings strings;
    strings.strings[CnStr::IndexTabs] = QStringLiteral("ア,か,さ,E,%,123");
    Select("Zoe");
    Command(3777);
    EXPECT_EQ(Current(), "A カトウ");
    Command(CnCmd::FirstIndexTab);
    EXPECT_EQ(Current(), "B あおき");
    Command(3778);
    EXPECT_EQ(Current(), "C ｻﾄｳ");
    Select("Zoe");
    Command(3779);
    EXPECT_EQ(Current(), "E Eden");
    Command(3779);
    EXPECT_EQ(Current(), "E Eden");
    // A tab's text is taken as it stands: "%" is no wildcard.
    Select("Zoe");
    Command(3780);
    EXPECT_EQ(Current(), "F Zoe");
}

TEST_F(ContactPaneTest, NewContactIsStampedAndFirst)
{
    AddSix();
    ASSERT_NO_FATAL_FAILURE(Show());
    Mark({"Dunn"});
    Select("Ford");
    Command(CnCmd::NewRecord);
    EXPECT_EQ(m_grid->GetRow(), 1);
    EXPECT_EQ(Doc()->GetCtl()->GetPosition(), 1);
    EXPECT_EQ(Cell(1, "Last Name"), "");
    EXPECT_EQ(Marked(), QStringList{"Dunn"});
    const QStringList rows = Query(GetContactDatabasePath(),
                                   QStringLiteral("SELECT \"Print Count\", date(\"Last Date\"), Temporary FROM Personal "
                                                  "WHERE \"Last Name\" IS NULL"));
    ASSERT_EQ(rows.size(), 1);
    const QStringList stamps = rows.first().split(QLatin1Char('|'));
    EXPECT_EQ(stamps[0], "0");
    EXPECT_EQ(stamps[2], "1");
    EXPECT_TRUE(Doc()->GetUndoFieldName().isEmpty());
    EXPECT_FALSE(Doc()->GetUndoRow().IsEmpty());

    // With a filter in force there is no re-query: the contact stays where it was added.
    FilterCity("Leeds");
    const LxKeyset* keyset = Keyset();
    Command(CnCmd::NewRecord);
    EXPECT_EQ(Keyset(), keyset);
    EXPECT_EQ(m_grid->GetRows(), 5);
    EXPECT_EQ(m_grid->GetRow(), 4);
    EXPECT_EQ(Cell(4, "Last Name"), "");
}

TEST_F(ContactPaneTest, DeleteKeyDeletesRowsOrEmptiesANullableCell)
{
    Add("Personal", {{"Ann", "Adams", "Acme"}, {"Bob", "Baker", "Bolt"}, {"Cid", "Cole", "Crane"}});
    ASSERT_NO_FATAL_FAILURE(Show());
    auto names = [this] {
        return Query(GetContactDatabasePath(), QStringLiteral("SELECT \"Last Name\" FROM Personal ORDER BY \"INDEX\""));
    };
    // A nullable cell is emptied.
    Select("Baker");
    m_grid->SetCol(Column(QStringLiteral("Company")));
    EXPECT_TRUE(Update(CnCmd::DeleteKey));
    Command(CnCmd::DeleteKey);
    EXPECT_EQ(Query(GetContactDatabasePath(), QStringLiteral("SELECT Company FROM Personal WHERE \"Last Name\" = 'Baker'")),
              QStringList{"NULL"});
    // A column that does not take nulls is left alone.
    m_grid->SetCol(Column(QStringLiteral("INDEX")));
    Command(CnCmd::DeleteKey);
    EXPECT_EQ(names(), (QStringList{"Adams", "Baker", "Cole"}));
    {
        // A whole row, then the span from the first data column to the last: the contact
        // goes, after the question.
        MessageRecorder yes(IDYES);
        Select("Baker");
        m_grid->SetSelectionMode(CVSFlexGrid::flexSelectionListBox);
        m_grid->SetIsSelected(RowOf("Baker"), TRUE);
        Command(CnCmd::DeleteKey);
        EXPECT_EQ(yes.ids(), std::vector<UINT>{CnStr::DeleteQuestion});
        EXPECT_EQ(names(), (QStringList{"Adams", "Cole"}));
        m_grid->SetSelectionMode(CVSFlexGrid::flexSelectionFree);
        Select("Cole");
        m_grid->SetCol(2);
        m_grid->SetColSel(m_grid->GetCols() - 1);
        Command(CnCmd::DeleteKey);
        EXPECT_EQ(names(), QStringList{"Adams"});
    }
}

TEST_F(ContactPaneTest, TheDelKeyDoesWhatTheMenusDeleteDoesAndMarksDoNotChooseTheRows)
{
    Add("Personal",
        {{"Ann", "Adams", "Acme"}, {"Bob", "Baker", "Bolt"}, {"Cid", "Cole", "Crane"}, {"Dee", "Dunn", "Dyer"}});
    ASSERT_NO_FATAL_FAILURE(Show());
    const auto names = [this] {
        return Query(GetContactDatabasePath(), QStringLiteral("SELECT \"Last Name\" FROM Personal ORDER BY \"INDEX\""));
    };
    Mark({"Adams", "Baker", "Cole"});
    // The span of Dunn's data columns: the key deletes that contact, not the marked ones.
    MessageRecorder yes(IDYES);
    Select("Dunn");
    m_grid->SetCol(2);
    m_grid->SetColSel(m_grid->GetCols() - 1);
    m_grid->setFocus();
    QTest::keyClick(m_grid, Qt::Key_Delete);
    EXPECT_EQ(yes.ids(), std::vector<UINT>{CnStr::DeleteQuestion});
    EXPECT_EQ(names(), (QStringList{"Adams", "Baker", "Cole"}));
    EXPECT_EQ(Marked(), (QStringList{"Adams", "Baker", "Cole"}));
    // In one cell the key empties it, as the menu's Delete does.
    Select("Baker");
    m_grid->SetCol(Column(QStringLiteral("Company")));
    QTest::keyClick(m_grid, Qt::Key_Delete);
    EXPECT_EQ(
        Query(GetContactDatabasePath(), QStringLiteral("SELECT Company FROM Personal WHERE \"Last Name\" = 'Baker'")),
        QStringList{"NULL"});
    EXPECT_EQ(names(), (QStringList{"Adams", "Baker", "Cole"}));
}

TEST_F(ContactPaneTest, DeleteCurrentContactMovesOnAndNoChangesNothing)
{
    AddSix();
    ASSERT_NO_FATAL_FAILURE(Show());
    Mark({"Adams", "Ford"});
    {
        MessageRecorder no(IDNO);
        Select("Ford");
        m_view->DeleteCurrentContact();
        EXPECT_EQ(no.ids(), std::vector<UINT>{CnStr::DeleteQuestion});
        EXPECT_EQ(m_grid->GetRows(), 7);
        EXPECT_EQ(Current(), "Fay Ford");
    }
    MessageRecorder yes(IDYES);
    // The last row: the previous contact becomes current.
    Select("Ford");
    m_view->DeleteCurrentContact();
    EXPECT_EQ(m_grid->GetRows(), 6);
    EXPECT_EQ(Current(), "Eve Evans");
    // A middle row: the next one.
    Select("Cole");
    m_view->DeleteCurrentContact();
    EXPECT_EQ(Current(), "Dee Dunn");
    EXPECT_EQ(Shown("Last Name"), (QStringList{"Adams", "Baker", "Dunn", "Evans"}));
    EXPECT_EQ(Marked(), QStringList{"Adams"});
}

TEST_F(ContactPaneTest, InvertSelectionAndTheDoubleClick)
{
    AddSix();
    ASSERT_NO_FATAL_FAILURE(Show());
    // Part of the grid: nothing to invert.
    Select("Baker");
    m_grid->SetCol(2);
    m_grid->SetColSel(4);
    EXPECT_FALSE(Update(CnCmd::InvertSelection));
    Command(CnCmd::InvertSelection);
    EXPECT_EQ(m_grid->GetSelectionMode(), CVSFlexGrid::flexSelectionFree);
    // Every contact and data column: whole rows, none chosen; again: every row.
    m_grid->SetRow(1);
    m_grid->SetCol(2);
    m_grid->SetRowSel(m_grid->GetRows() - 1);
    m_grid->SetColSel(m_grid->GetCols() - 1);
    EXPECT_TRUE(Update(CnCmd::InvertSelection));
    Command(CnCmd::InvertSelection);
    EXPECT_EQ(m_grid->GetSelectionMode(), CVSFlexGrid::flexSelectionListBox);
    int selected = 0;
    for (int row = 1; row < m_grid->GetRows(); ++row)
        selected += m_grid->GetIsSelected(row) ? 1 : 0;
    EXPECT_EQ(selected, 0);
    Command(CnCmd::InvertSelection);
    for (int row = 1; row < m_grid->GetRows(); ++row)
        EXPECT_TRUE(m_grid->GetIsSelected(row)) << row;
    Command(CnCmd::InvertSelection);
    EXPECT_EQ(m_grid->GetSelectionMode(), CVSFlexGrid::flexSelectionFree);

    // A double click on a data cell opens no form; on a contact's row number it does.
    const QModelIndex data = m_grid->model()->index(2, Column(QStringLiteral("Last Name")));
    m_grid->scrollTo(data);
    QTest::mouseDClick(m_grid->viewport(), Qt::LeftButton, {}, m_grid->visualRect(data).center());
    EXPECT_EQ(m_view->GetInputDlg(), nullptr);
    QTableView* fixed = m_grid->GetFixedView();
    QTest::mouseDClick(fixed->viewport(), Qt::LeftButton, {}, fixed->visualRect(m_grid->model()->index(2, 1)).center());
    ASSERT_NE(m_view->GetInputDlg(), nullptr);
    EXPECT_EQ(m_view->GetInputDlg()->m_nMode, 0);
    EXPECT_EQ(Doc()->m_bFormLink, 1);
    EXPECT_EQ(Doc()->GetCtl()->GetPosition(), 3);
}

TEST_F(ContactPaneTest, DisplayedFieldsFromTheProfileAndTheirDefault)
{
    EXPECT_EQ(CDBViewEx::BuildDefaultViewField(),
              "1,1,0,1,0,1,1,0,1,1,1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    // Items that are not exactly "1" hide their column; items past the 256th are ignored.
    QStringList items{"1", "x", "1 ", "1", "", "01"};
    while (items.size() < 300)
        items << QStringLiteral("1");
    LxProfile::Instance().WriteProfileString(QStringLiteral("Database"), QStringLiteral("ViewField"),
                                             items.join(QLatin1Char(',')));
    AddSix();
    ASSERT_NO_FATAL_FAILURE(Show());
    QStringList hidden;
    for (int col = 2; col < m_grid->GetCols(); ++col) {
        if (m_grid->GetColHidden(col))
            hidden << m_grid->GetTextMatrix(0, col);
    }
    EXPECT_EQ(hidden, (QStringList{"First Name", "Middle Name", "Suffix", "Company"}));
    m_view->m_arrShowField[1] = 1;
    m_pane.reset();
    EXPECT_EQ(LxProfile::Instance().GetProfileString(QStringLiteral("Database"), QStringLiteral("ViewField")),
              "1,1,0,1,0,0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
}

TEST_F(ContactPaneTest, DisplayedFieldsDialogDefaultOkCancelAndTheCurrentColumn)
{
    AddSix();
    ASSERT_NO_FATAL_FAILURE(Show());
    const int company = Column(QStringLiteral("Company"));
    m_grid->SetCol(company);
    auto checks = [](CDBFieldSelDlg* dialog) {
        QString text;
        for (int i = 0; i < dialog->m_wndFieldList->count(); ++i)
            text += dialog->m_wndFieldList->item(i)->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
        return text;
    };
    // Default, then Cancel: nothing changes.
    std::fill_n(m_view->m_arrShowField, 27, 1);
    WhenModalShows<CDBFieldSelDlg>([&checks](CDBFieldSelDlg* shown) {
        EXPECT_EQ(shown->m_wndFieldList->count(), 27);
        EXPECT_EQ(shown->m_wndFieldList->item(26)->text(), "Image");
        EXPECT_EQ(checks(shown), QString(27, QLatin1Char('1')));
        qobject_cast<QPushButton*>(shown->GetDlgItem(3847))->click();
        EXPECT_EQ(checks(shown), "110101101111111110000000000");
        shown->OnCancel();
    });
    Command(CnCmd::SelectDisplayedFields);
    EXPECT_EQ(m_view->m_arrShowField[2], 1);
    EXPECT_FALSE(m_grid->GetColHidden(company));

    // Default, then OK: the default columns, and the current column leaves the hidden one.
    m_grid->SetCol(Column(QStringLiteral("Office")));
    WhenModalShows<CDBFieldSelDlg>([](CDBFieldSelDlg* shown) {
        qobject_cast<QPushButton*>(shown->GetDlgItem(3847))->click();
        shown->OnOK();
    });
    Command(CnCmd::SelectDisplayedFields);
    QStringList shownColumns;
    for (int col = 2; col < m_grid->GetCols(); ++col) {
        if (!m_grid->GetColHidden(col))
            shownColumns << m_grid->GetTextMatrix(0, col);
    }
    EXPECT_EQ(shownColumns, (QStringList{"Title", "First Name", "Last Name", "Company", "Department", "Job Title",
                                         "Street", "City", "County", "Post Code", "Country", "Phone", "Mobile", "Fax"}));
    EXPECT_EQ(m_grid->GetCol(), 2);
}

TEST_F(ContactPaneTest, ShortcutMenuChecksTheBookShown)
{
    AddSix();
    ASSERT_NO_FATAL_FAILURE(Show());
    Command(CnCmd::BusinessBook);
    std::unique_ptr<QMenu> menu = m_view->CreateContextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    QMenu* books = nullptr;
    for (QAction* action : menu->actions()) {
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (action->menu() && action->text() == "Address &Book")
            books = action->menu();
    }
    EXPECT_EQ(items, (QStringList{"&New Contact", "&Edit Contact...", "&Delete Contact", "-", "Cu&t", "&Copy", "&Paste",
                                  "-", "Select &All", "&Invert Selection", "&Mark", "-", "A&scending Order",
                                  "Descending &Order", "-", "Address &Book"}));
    ASSERT_NE(books, nullptr);
    QStringList checked;
    for (QAction* action : books->actions())
        checked << QStringLiteral("%1%2").arg(action->text(), action->isChecked() ? QStringLiteral("*") : QString());
    EXPECT_EQ(checked, (QStringList{"&Personal", "&Business*", "Other&1", "Other&2", "Other&3"}));
    // Choosing an item sends its command through the pane.
    books->actions().at(0)->trigger();
    EXPECT_EQ(Doc()->GetTable(), "Personal");
}

}  // namespace
