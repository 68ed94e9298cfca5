// The grid's filter conditions, numeric search texts, clipboard forms and merge-field drags,
// and the small dialogs of the data layer, on a real contact file.
#include "CtlFixture.h"
#include "common/HostPane.h"
#include "common/LocaleScope.h"
#include "common/ModalDriver.h"
#include "common/QStringPrinter.h"
#include "database/DBAddNewDlg.h"
#include "database/DBAutoFilterDlg.h"
#include "database/DBDoc.h"
#include "database/DBFormView.h"
#include "database/EditForm.h"
#include "database/DBGridClipboard.h"
#include "database/DBGridEdit.h"
#include "database/DBGridEditDelegate.h"
#include "database/DBGridFind.h"
#include "database/DBMergeList.h"
#include "database/DBPassWordDlg.h"
#include "database/DBQueryDlg.h"
#include "database/DBSearchDlg.h"
#include "database/DBSortDlg.h"
#include "database/VSFlexGrid.h"
#include "platform/Archive.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/Wnd.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace {

// Returns the condition, or a marker text when the builder returns false. The marker keeps a
// refused value apart from an accepted call that gives an empty condition, as happens for
// positions a class does not have.
QString Condition(int fieldClass, int position, const QString& value)
{
    QString condition;
    return CDBAutoFilterDlg::BuildCondition(fieldClass, position, value, condition) ? condition
                                                                                     : QStringLiteral("<refused>");
}

}  // namespace

TEST(FilterCondition, EveryClassAndPosition)
{
    LocaleScope locale("en_US");
    using F = CDBAutoFilterDlg;
    // Position is the index in the dialog's list of conditions. Numbers, amounts and dates have
    // six comparisons, so positions 6 and 7 give an empty condition and not a refusal.
    const QStringList number = {" = 12", " <> 12", " > 12", " >= 12", " < 12", " <= 12", "", ""};
    const QStringList date = {" = #3/4/2021#", " <> #3/4/2021#", " > #3/4/2021#", " >= #3/4/2021#",
                              " < #3/4/2021#", " <= #3/4/2021#", "", ""};
    // Text uses four pairs, each a condition and its negation: equal, begins with, ends with and
    // contains. Positions 3 and 5 carry no leading space; the field name in front ends with a
    // bracket, so the filter still reads correctly, as FiltersFindTheirRows shows for position 3.
    const QStringList text = {" Like 'Lon'",  " Not Like 'Lon'",  " Like 'Lon%'",   "Not Like 'Lon%'",
                              " Like '%Lon'", "Not Like '%Lon'", " Like '%Lon%'", " Not Like '%Lon%'"};
    // A yes/no field needs no value: the position alone decides between -1 and 0. That is why the
    // empty value passed below is accepted here, though a number refuses one.
    const QStringList yesNo = {" = -1", " = 0", "", "", "", "", "", ""};
    for (int position = 0; position < 8; ++position) {
        EXPECT_EQ(Condition(F::Number, position, QStringLiteral("12")), number[position]) << position;
        EXPECT_EQ(Condition(F::Currency, position, QStringLiteral("12")), number[position]) << position;
        EXPECT_EQ(Condition(F::Date, position, QStringLiteral("3/4/2021")), date[position]) << position;
        EXPECT_EQ(Condition(F::Text, position, QStringLiteral("Lon")), text[position]) << position;
        EXPECT_EQ(Condition(F::YesNo, position, QString()), yesNo[position]) << position;
    }
    // Positions outside the list behave like unused ones, giving an empty condition without
    // reading past the end.
    EXPECT_EQ(Condition(F::Text, 99, QStringLiteral("Lon")), QString());
    EXPECT_EQ(Condition(F::Number, -1, QStringLiteral("12")), QString());
}

TEST(FilterCondition, ValuesAreWrittenRawAndTextCannotEndTheLiteral)
{
    using F = CDBAutoFilterDlg;
    {
        LocaleScope locale("en_US");
        EXPECT_EQ(Condition(F::Text, 0, QStringLiteral("O'Brien")), " Like 'O''Brien'");
        // The quote inside the value is doubled, so everything the user typed, including what
        // looks like SQL, stays inside one literal between the two percent signs.
        EXPECT_EQ(Condition(F::Text, 6, QStringLiteral("x' OR 1=1 --")), " Like '%x'' OR 1=1 --%'");
        // Grouping signs are removed and the decimal sign becomes a point, whatever the locale,
        // because the condition is read by the database and not by the user.
        EXPECT_EQ(Condition(F::Number, 0, QStringLiteral("1,234,567.25")), " = 1234567.25");
        EXPECT_EQ(Condition(F::Number, 0, QStringLiteral("-0.5")), " = -0.5");
        // Thirty digits do not fit a 64-bit integer or the precision of a double, so the digits
        // have to be carried over as text and not through a numeric type.
        EXPECT_EQ(Condition(F::Number, 0, QStringLiteral("123456789012345678901234567890")),
                  " = 123456789012345678901234567890");
        EXPECT_EQ(Condition(F::Number, 0, QStringLiteral("12 apples")), "<refused>");
        EXPECT_EQ(Condition(F::Number, 0, QStringLiteral("")), "<refused>");
        // An amount may come with or without the currency sign. It is written in its shortest
        // form, so 1,234.50 becomes 1234.5.
        EXPECT_EQ(Condition(F::Currency, 2, QStringLiteral("$1,234.50")), " > 1234.5");
        EXPECT_EQ(Condition(F::Currency, 2, QStringLiteral("1,234.50")), " > 1234.5");
        EXPECT_EQ(Condition(F::Currency, 2, QStringLiteral("lots")), "<refused>");
        EXPECT_EQ(Condition(F::Date, 0, QStringLiteral("12/31/1999")), " = #12/31/1999#");
        // A time without seconds is completed with :00, while a date without a time stays a date
        // alone.
        EXPECT_EQ(Condition(F::Date, 0, QStringLiteral("3/4/2021 1:05 PM")), " = #3/4/2021 1:05:00 PM#");
        EXPECT_EQ(Condition(F::Date, 0, QStringLiteral("3/4/2021 9:15:30 AM")), " = #3/4/2021 9:15:30 AM#");
        // In US order 31 would be the month, so the value is refused and the parts are not
        // swapped.
        EXPECT_EQ(Condition(F::Date, 0, QStringLiteral("31/12/1999")), "<refused>");
    }
    {
        // The input now follows German rules, but the output does not change: 04.03.2021 13:05 is
        // written month first with a 12-hour clock, as #3/4/2021 1:05:00 PM#.
        LocaleScope locale("de_DE");
        EXPECT_EQ(Condition(F::Currency, 0, QStringLiteral("1.234,50")), " = 1234.5");
        EXPECT_EQ(Condition(F::Currency, 0, QStringLiteral("1.234,50 €")), " = 1234.5");
        EXPECT_EQ(Condition(F::Number, 0, QStringLiteral("1.234,5")), " = 1234.5");
        EXPECT_EQ(Condition(F::Date, 0, QStringLiteral("31.12.1999")), " = #12/31/1999#");
        EXPECT_EQ(Condition(F::Date, 0, QStringLiteral("04.03.2021 13:05")), " = #3/4/2021 1:05:00 PM#");
    }
}

TEST(FilterCondition, FieldClassesOfTheAdoTypes)
{
    using F = CDBAutoFilterDlg;
    // The field class decides which conditions the dialog offers and how a value is written, so a
    // type in the wrong list would give, for example, a number in quotes.
    for (const int type : {2, 3, 4, 5, 14, 16, 17, 18, 19, 20, 21, 131})
        EXPECT_EQ(F::FieldClassOf(type), F::Number) << type;
    EXPECT_EQ(F::FieldClassOf(6), F::Currency);
    for (const int type : {7, 133, 134, 135})
        EXPECT_EQ(F::FieldClassOf(type), F::Date) << type;
    EXPECT_EQ(F::FieldClassOf(11), F::YesNo);
    // Both 11 and -1 count as yes/no.
    EXPECT_EQ(F::FieldClassOf(-1), F::YesNo);
    // These mixed types are all treated as text, so their values are compared as quoted literals.
    for (const int type : {8, 129, 130, 200, 202, 203, 72})
        EXPECT_EQ(F::FieldClassOf(type), F::Text) << type;
}

TEST(NumericText, UnderEnglishAndGerman)
{
    struct Case {
        const char* text;
        bool english;
        bool german;
    };
    // The check is wider than a plain number: dates, times, the currency sign and even the
    // beginning of an AM/PM mark count as numeric. What differs by locale is the date with slashes
    // and the sign: "$" counts only in English and "€" only in German. A number followed by a
    // word, such as "12 Main", does not count in either.
    const Case cases[] = {
        {"", true, true},
        {"12", true, true},
        {"12.5", true, true},
        {"12,5", true, true},
        {"-3", true, true},
        {"1/2/2020", true, false},
        {"31.12.1999", true, true},
        {"12:30", true, true},
        {"abc", false, false},
        {"12 Main", false, false},
        {"$", true, false},
        {"€", false, true},
        {"pm", true, true},
        {"p", true, true},
        {"\uFF11\uFF12", true, true},  // full-width 12
        {"1e5", true, true},
    };
    for (const char* name : {"en_US", "de_DE"}) {
        LocaleScope locale(name);
        // The locale name picks the expected column; the text is the same in both passes.
        const bool english = QLatin1String(name) == QLatin1String("en_US");
        for (const Case& c : cases)
            EXPECT_EQ(bool(CDBGridFind::IsNumericText(QString::fromUtf8(c.text))), english ? c.english : c.german)
                << name << " " << c.text;
    }
}

// Adds a Sales table to the contact file and a grid bound to it. The table mixes the types the
// dialogs treat differently: text, an amount, a yes/no field, a binary field and the three
// bookkeeping columns at the end.
class GridDialogsTest : public CtlFixture {
protected:
    void SetUp() override
    {
        // The base has to be set up first, since Sql, OpenPeople and the owner used below belong
        // to it.
        CtlFixture::SetUp();
        // Amounts are stored in ten-thousandths.
        Sql("CREATE TABLE Sales (Name VARWCHAR(50), City VARWCHAR(50), Amount CURRENCY, Note VARWCHAR(50), "
            "Paid BIT, Photo LONGBINARY, \"INDEX\" INTEGER PRIMARY KEY, Temporary INTEGER, Stamp INTEGER);"
            "INSERT INTO Sales VALUES ('O''Brien', 'Cork', 12345000, 'said \"hi\"', -1, NULL, 1, 0, 0);"
            "INSERT INTO Sales VALUES ('Smith', 'Leeds', 990000, 'plain', 0, NULL, 2, 0, 0);"
            "INSERT INTO Sales VALUES ('Adams', 'York', 100000, 'x', 0, NULL, 3, 0, 0);");
        // OpenPeople takes the table as its last argument, so despite its name it opens Sales
        // here.
        ASSERT_TRUE(OpenPeople(m_ctl, {}, {}, QStringLiteral("Sales")));
        m_grid.Create(QStringLiteral("grid"), LxRect(0, 0, 640, 420), &m_pane, 17200);
        // Two fixed columns are set up before binding, one for the mark and one for the row
        // number. Fields therefore begin at grid column 2: field 0, Name, is column 2 and Amount,
        // field 2, is column 4. Row 0 is the header, so records begin at row 1.
        m_grid.SetCols(2);
        m_grid.SetFixedCols(2);
        ASSERT_TRUE(m_grid.Bind(&m_ctl));
    }

    // Sales in a read-only document of its own, and a grid bound to it when one is given.
    void OpenSales(CDBDoc& doc, CVSFlexGrid* grid = nullptr)
    {
        // ASSERT only leaves this helper and not the test that called it, so callers wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(doc.OpenFile(m_path, TRUE));
        doc.SetTable(QStringLiteral("Sales"));
        ASSERT_TRUE(doc.Requery());
        if (!grid)
            return;
        // The same column setup as in SetUp, since the tests count the columns from 2 in this grid
        // too.
        grid->SetCols(2);
        grid->SetFixedCols(2);
        ASSERT_TRUE(grid->Bind(doc.GetCtl()));
    }

    // The rows a filter on Sales keeps, read through the connection.
    QStringList Filtered(const QString& field, const QString& condition)
    {
        // A control of its own is used, so the recordset behind m_grid keeps its rows and
        // position.
        CDBCtl ctl(&m_owner);
        const QString filter = QStringLiteral("([") + field + QStringLiteral("]") + condition + QStringLiteral(")");
        // A filter the database rejects gives "<failed>", which differs from the empty list of a
        // filter that matches no row.
        if (!OpenPeople(ctl, filter, {}, QStringLiteral("Sales")))
            return {QStringLiteral("<failed>")};
        return Names(ctl);
    }

    CDBCtl m_ctl{&m_owner};
    HostPane m_pane;
    // Declared after the control and the pane, so it is destroyed before both: it is bound to the
    // one and was created on the other.
    CVSFlexGrid m_grid;
};

TEST_F(GridDialogsTest, FiltersFindTheirRows)
{
    // These run the built conditions against the file, where the tests above only compare text.
    // The doubled quote has to match the single one stored in O'Brien.
    EXPECT_EQ(Filtered(QStringLiteral("Name"), Condition(CDBAutoFilterDlg::Text, 0, QStringLiteral("O'Brien"))),
              QStringList{QStringLiteral("O'Brien")});
    EXPECT_EQ(Filtered(QStringLiteral("Name"), Condition(CDBAutoFilterDlg::Text, 3, QStringLiteral("O'"))),
              (QStringList{QStringLiteral("Smith"), QStringLiteral("Adams")}));
    LocaleScope locale("de_DE");
    // The amount is typed in German form and stored as 12345000 ten-thousandths, which is 1234.5,
    // so the row is found only if the value reaches the database in its neutral form.
    EXPECT_EQ(Filtered(QStringLiteral("Amount"), Condition(CDBAutoFilterDlg::Currency, 0, QStringLiteral("1.234,50"))),
              QStringList{QStringLiteral("O'Brien")});
    EXPECT_TRUE(m_messages.ids().empty());
}

TEST_F(GridDialogsTest, FilterDialogBuildsTheConditionOfTheChosenField)
{
    LocaleScope locale("en_US");
    CDBDoc doc;
    ASSERT_NO_FATAL_FAILURE(OpenSales(doc));
    // Setting a combo box's index from code does not emit activated, which Qt sends only for a
    // user's choice. The signal is emitted by hand so that the dialog reacts to the new field.
    auto choose = [](CDBAutoFilterDlg* shown, const char* field) {
        auto* box = qobject_cast<QComboBox*>(shown->GetDlgItem(17323));
        const int index = box->findText(QLatin1String(field));
        box->setCurrentIndex(index);
        emit box->activated(index);
    };
    {
        CDBAutoFilterDlg dialog(&doc, nullptr, &m_pane);
        // The callback has to be registered before DoModal, because DoModal does not return until
        // the callback has closed the dialog.
        WhenModalShows<CDBAutoFilterDlg>([&choose](CDBAutoFilterDlg* shown) {
            auto* fields = qobject_cast<QComboBox*>(shown->GetDlgItem(17323));
            auto* conditions = qobject_cast<QComboBox*>(shown->GetDlgItem(17322));
            auto* value = qobject_cast<QLineEdit*>(shown->GetDlgItem(17321));
            auto* ok = qobject_cast<QPushButton*>(shown->GetDlgItem(IDOK));
            ASSERT_TRUE(fields && conditions && value && ok);
            // The last three fields are not offered.
            QStringList offered;
            for (int i = 0; i < fields->count(); ++i)
                offered << fields->itemText(i);
            EXPECT_EQ(offered, (QStringList{"Name", "City", "Amount", "Note", "Paid"}));
            // The first field, Name, is text and has all eight conditions. OK stays disabled
            // because a text condition needs a value and none has been typed.
            EXPECT_EQ(conditions->count(), 8);
            EXPECT_FALSE(ok->isEnabled());
            // A yes/no field switches the value box off and OK on, since its two conditions are
            // complete without a value.
            choose(shown, "Paid");
            EXPECT_FALSE(value->isEnabled());
            EXPECT_TRUE(ok->isEnabled());
            EXPECT_EQ(conditions->count(), 2);
            choose(shown, "Amount");
            EXPECT_TRUE(value->isEnabled());
            EXPECT_EQ(conditions->count(), 6);
            QTest::keyClicks(value, QStringLiteral("1,234.50"));
            // Index 3 is the fourth comparison, greater or equal, as in the list of
            // EveryClassAndPosition. It is chosen after the field, because choosing a field fills
            // the list of conditions again.
            conditions->setCurrentIndex(3);
            ok->click();
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetFieldName(), "Amount");
        EXPECT_EQ(dialog.GetCondition(), " >= 1234.5");
    }
    // The next dialog opens on the last filter's field, condition and value; a value that
    // does not convert keeps it open with 17630.
    CDBAutoFilterDlg again(&doc, nullptr, &m_pane);
    // The first dialog object is gone by now, so the field, condition and value must have been
    // kept outside it. The value comes back as typed, with its grouping, and not as the 1234.5
    // written to the condition.
    WhenModalShows<CDBAutoFilterDlg>([](CDBAutoFilterDlg* shown) {
        auto* fields = qobject_cast<QComboBox*>(shown->GetDlgItem(17323));
        auto* conditions = qobject_cast<QComboBox*>(shown->GetDlgItem(17322));
        auto* value = qobject_cast<QLineEdit*>(shown->GetDlgItem(17321));
        EXPECT_EQ(fields->currentText(), "Amount");
        EXPECT_EQ(conditions->currentIndex(), 3);
        EXPECT_EQ(value->text(), "1,234.50");
        value->setText(QStringLiteral("lots"));
        shown->OnOK();
        EXPECT_TRUE(shown->isVisible());
        // The refused OK leaves the modal loop running, so the callback must cancel or DoModal
        // would never return.
        shown->OnCancel();
    });
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(m_messages.ids(), std::vector<UINT>{CnStr::FormatMismatch});
}

TEST_F(GridDialogsTest, CopyingOneCellPutsTextOnly)
{
    // Row 1, column 2 is the Name of the first record. With one cell the text goes out as it is,
    // with no quoting and no CSV form.
    m_grid.SetRow(1);
    m_grid.SetCol(2);
    std::unique_ptr<QMimeData> data(CDBGridClipboard::CopySelection(&m_grid));
    // The caller owns the returned data, hence the unique_ptr; nothing has been put on the
    // clipboard yet.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), "O'Brien");
    EXPECT_FALSE(data->hasFormat(QStringLiteral("text/csv")));
}

TEST_F(GridDialogsTest, CopyingCellsPutsTextAndCsvWithQuotesDoubled)
{
    // From the lower right corner up: the copy orders the corners itself.
    m_grid.SetRow(2);
    m_grid.SetCol(5);
    m_grid.SetRowSel(1);
    m_grid.SetColSel(4);
    std::unique_ptr<QMimeData> data(CDBGridClipboard::CopySelection(&m_grid));
    ASSERT_NE(data, nullptr);
    // The amounts are read back from the grid, so the expected text does not depend on how the
    // current locale writes them.
    const QString amount1 = m_grid.GetTextMatrix(1, 4), amount2 = m_grid.GetTextMatrix(2, 4);
    ASSERT_EQ(m_grid.GetTextMatrix(1, 5), "said \"hi\"");
    // The two forms differ on purpose in their separators. Plain text uses tabs and a single line
    // feed with the quotes untouched; CSV quotes every cell, doubles inner quotes and ends lines
    // with CR LF. Neither has a line break after the last row.
    EXPECT_EQ(data->text(), amount1 + "\tsaid \"hi\"\n" + amount2 + "\tplain");
    EXPECT_EQ(QString::fromUtf8(data->data(QStringLiteral("text/csv"))),
              "\"" + amount1 + "\",\"said \"\"hi\"\"\"\r\n\"" + amount2 + "\",\"plain\"");
    m_grid.SetRow(0);
}

// The archive string of a short ANSI text: its length byte, then the bytes.
QByteArray ShortString(const QByteArray& text)
{
    // The length is held in a single byte, so this works for short texts only; the file path
    // written with it must be short as well.
    return char(text.size()) + text;
}

// One merge-field record as the drag block holds it.
QByteArray MergeRecord(const QByteArray& name, uint16_t type, uint32_t attributes, uint16_t position, uint32_t uses)
{
    // Rebuilds a record byte by byte and not through the archive class, so a change in field order
    // or width there makes the comparison fail. The order of the calls below is the format.
    QByteArray r = ShortString(name);
    auto put = [&r](uint64_t value, int bytes) {
        // Numbers are written low byte first: a type of 0x00CA in two bytes becomes CA 00.
        for (int i = 0; i < bytes; ++i)
            r += char((value >> (8 * i)) & 0xFF);
    };
    put(type, 2);
    put(attributes, 4);
    put(position, 2);
    put(0, 4), put(0, 4), put(0, 4);
    // An empty text is just a length byte of zero, so six zero bytes stand for six texts.
    r += QByteArray(6, '\0');  // six empty texts
    put(0, 4);                  // joined
    put(uses, 4);
    put(0, 4), put(0, 2), put(0, 2);
    // The length 8 takes in the literal's terminating zero: seven characters "0" and one zero
    // byte.
    r += QByteArray("0000000", 8);
    return r;
}

TEST_F(GridDialogsTest, DraggedColumnsMakeTheMergeBlock)
{
    CDBDoc doc;
    CVSFlexGrid grid;
    ASSERT_NO_FATAL_FAILURE(OpenSales(doc, &grid));
    CDBMergeField name, city, amount;
    // Type and attributes are taken from the control, so the test checks how they are written and
    // not which values the database reports.
    doc.GetCtl()->GetFieldDescription(0, name);
    doc.GetCtl()->GetFieldDescription(1, city);
    doc.GetCtl()->GetFieldDescription(2, amount);
    // The block begins with the file path in the local 8-bit encoding and the table name, followed
    // by a two-byte count of records.
    const QByteArray head = ShortString(m_path.toLocal8Bit()) + ShortString("Sales");
    // Three header columns dragged from right to left: the records in column order.
    std::unique_ptr<QMimeData> data(CDBGridClipboard::MergeFields(&doc, &grid, 4, 2));
    // Columns 4 to 2 are passed in reverse, yet the records come as Name, City, Amount with
    // positions 0, 1 and 2: the range is put in order before it is read.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("application/x-lxemerge")});
    EXPECT_EQ(data->data(QStringLiteral("application/x-lxemerge")),
              head + QByteArray("\x03\x00", 2) + MergeRecord("Name", name.fieldType, name.fieldAttributes, 0, 1) +
                  MergeRecord("City", city.fieldType, city.fieldAttributes, 1, 1) +
                  MergeRecord("Amount", amount.fieldType, amount.fieldAttributes, 2, 1));
    // Two columns of one field: one record used twice.
    grid.SetColData(3, 0);
    data.reset(CDBGridClipboard::MergeFields(&doc, &grid, 2, 3));
    EXPECT_EQ(data->data(QStringLiteral("application/x-lxemerge")),
              head + QByteArray("\x01\x00", 2) + MergeRecord("Name", name.fieldType, name.fieldAttributes, 0, 2));
    // Without a document there is no path or table to write, so no data is returned.
    EXPECT_EQ(CDBGridClipboard::MergeFields(nullptr, &grid, 2, 3), nullptr);
}

TEST_F(GridDialogsTest, OnlyImportableFilesDropOnTheGrid)
{
    // The drop target is handled as a widget and as a CWnd, so a small class that is both stands
    // for the main frame.
    class Frame : public QWidget, public CWnd {
    public:
        Frame() : QWidget(nullptr), CWnd(this) {}
    } frame;
    QMimeData csv;
    csv.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/people.csv"))});
    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/notes.bin"))});
    // One file type that cannot be imported and a drop without data are refused; only the CSV file
    // is taken.
    EXPECT_FALSE(CDBGridClipboard::DropFiles(&text, &frame));
    EXPECT_FALSE(CDBGridClipboard::DropFiles(nullptr, &frame));
    EXPECT_TRUE(CDBGridClipboard::DropFiles(&csv, &frame));
}

TEST_F(GridDialogsTest, NewValueDialogKeepsOkUntilSomethingIsTyped)
{
    CDBAddNewDlg dialog(&m_pane);
    // The field name is set before DoModal, since the dialog takes it from the member when it
    // opens.
    dialog.m_fieldName = QStringLiteral("Age");
    WhenModalShows<CDBAddNewDlg>([](CDBAddNewDlg* shown) {
        auto* ok = qobject_cast<QPushButton*>(shown->GetDlgItem(IDOK));
        auto* edit = qobject_cast<QLineEdit*>(shown->GetDlgItem(17324));
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(ok->isEnabled());
        // Keys are sent one by one, as a user would type, and OK becomes available as soon as the
        // box is no longer empty.
        QTest::keyClicks(edit, QStringLiteral("42"));
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The value is copied into the member when OK closes the dialog, so it can be read after the
    // controls are gone.
    EXPECT_EQ(dialog.m_value, "42");
}

TEST_F(GridDialogsTest, PasswordAndParameterDialogsAnswerTheConnection)
{
    // Prompt creates the dialog itself, so the callback registered here is the only way for the
    // test to reach its controls.
    WhenModalShows<CDBPassWordDlg>([](CDBPassWordDlg* shown) {
        auto* edit = qobject_cast<QLineEdit*>(shown->GetDlgItem(17260));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        QTest::keyClicks(edit, QStringLiteral("s3cret"));
        shown->OnOK();
    });
    QString password;
    EXPECT_EQ(CDBPassWordDlg::Prompt(password), IDOK);
    EXPECT_EQ(password, "s3cret");

    // The callback waits for the base class, so the template number is checked to make sure that
    // the dialog shown is the right one.
    WhenModalShows<CDialog>([](CDialog* shown) {
        EXPECT_EQ(shown->GetTemplateId(), 17121u);
        auto* edit = qobject_cast<QLineEdit*>(shown->GetDlgItem(17324));
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, QStringLiteral("Leeds"));
        shown->OnOK();
    });
    CDBQueryDlg query(&m_pane);
    // The prompt goes in and the answer comes out through members, as with the dialog for new
    // values.
    query.m_prompt = QStringLiteral("Which city?");
    EXPECT_EQ(query.DoModal(), IDOK);
    EXPECT_EQ(query.m_value, "Leeds");
}

TEST_F(GridDialogsTest, SortDialogOffersNoBinaryFieldAndDropsStaleKeys)
{
    CDBDoc doc;
    CVSFlexGrid grid;
    ASSERT_NO_FATAL_FAILURE(OpenSales(doc, &grid));
    // The first key names a field that Sales does not have, and the second one that it has. The
    // dialog must drop the first without moving City up or losing its direction.
    doc.m_sortKeys[0] = QStringLiteral("Gone");
    doc.m_sortDirections[0] = -1;
    doc.m_sortKeys[1] = QStringLiteral("City");
    doc.m_sortDirections[1] = 1;
    CDBSortDlg dialog(&doc, &grid, &m_pane);
    // Read before the dialog opens, because the state of one control is expected to follow it.
    const bool jet = doc.IsJetRecent();
    WhenModalShows<CDBSortDlg>([jet](CDBSortDlg* shown) {
        QComboBox* boxes[3];
        for (int k = 0; k < 3; ++k) {
            boxes[k] = qobject_cast<QComboBox*>(shown->GetDlgItem(17230 + k));
            ASSERT_NE(boxes[k], nullptr);
        }
        QStringList offered;
        for (int i = 0; i < boxes[0]->count(); ++i)
            offered << boxes[0]->itemText(i);
        // The list begins with "(None)", so a field's index here is one higher than in the table.
        // Photo is left out as a binary field, and the three columns at the end are not offered
        // either.
        EXPECT_EQ(offered, (QStringList{"(None)", "Name", "City", "Amount", "Note", "Paid"}));
        // The stale key falls back to "(None)", and the control at 17233 is disabled with it,
        // while the one at 17234 stays enabled for City.
        EXPECT_EQ(boxes[0]->currentIndex(), 0);
        EXPECT_EQ(boxes[1]->currentText(), "City");
        EXPECT_EQ(boxes[2]->currentIndex(), 0);
        EXPECT_FALSE(shown->GetDlgItem(17233)->isEnabled());
        EXPECT_TRUE(shown->GetDlgItem(17234)->isEnabled());
        EXPECT_EQ(shown->GetDlgItem(17237)->isEnabled(), jet);
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(shown->GetDlgItem(17237))->isChecked());
        auto* ok = qobject_cast<QPushButton*>(shown->GetDlgItem(IDOK));
        boxes[1]->setCurrentIndex(0);
        emit boxes[1]->activated(0);
        // With all three boxes on "(None)" there is nothing to sort by, so OK is disabled.
        EXPECT_FALSE(ok->isEnabled());
        // Index 2 is City and index 3 is Amount, counted with "(None)" at 0.
        boxes[1]->setCurrentIndex(2);
        emit boxes[1]->activated(2);
        boxes[0]->setCurrentIndex(3);
        emit boxes[0]->activated(3);
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The document's keys change only once OK is pressed. Amount gets the direction -1, City keeps
    // its 1 although it was taken out and put back, and the unused slot ends with an empty key and
    // direction 0.
    EXPECT_EQ(doc.m_sortKeys[0], "Amount");
    EXPECT_EQ(doc.m_sortDirections[0], -1);
    EXPECT_EQ(doc.m_sortKeys[1], "City");
    EXPECT_EQ(doc.m_sortDirections[1], 1);
    EXPECT_EQ(doc.m_sortKeys[2], "");
    EXPECT_EQ(doc.m_sortDirections[2], 0);
}

// Adds a document opened for writing and a second grid on it, beside the read-only setup of the
// base, so edits go through the document and can be checked in the file.
class GridEditTest : public GridDialogsTest {
protected:
    void SetUp() override
    {
        GridDialogsTest::SetUp();
        ASSERT_TRUE(m_doc.OpenFile(m_path, FALSE));
    }

    // Requery must succeed before Bind, since the grid takes its columns and rows from the open
    // recordset. A test may add its own table with Sql first and then call this.
    void Show(const char* table)
    {
        m_doc.SetTable(QLatin1String(table));
        ASSERT_TRUE(m_doc.Requery());
        m_edit.SetCols(2);
        m_edit.SetFixedCols(2);
        ASSERT_TRUE(m_edit.Bind(m_doc.GetCtl()));
    }

    // Declared before the grid, so the grid is destroyed first and does not outlive the control it
    // is bound to.
    CDBDoc m_doc;
    CVSFlexGrid m_edit;
};

TEST_F(GridEditTest, NewRecordAsksOnlyForRequiredValuesWithoutDefault)
{
    // Each column covers one way to get a value. INDEX numbers itself, Name is a required text and
    // can be empty, Flag can be off, Kind has a default and Note may be NULL. Only Qty is left, a
    // required number with nothing to fill it.
    Sql("CREATE TABLE Req (\"INDEX\" INTEGER PRIMARY KEY AUTOINCREMENT, Name VARWCHAR(50) NOT NULL, "
        "Qty INTEGER NOT NULL, Flag BIT NOT NULL, Kind INTEGER NOT NULL DEFAULT 7, Note VARWCHAR(50));");
    Show("Req");
    QStringList asked;
    // Cancel adds nothing.
    WhenModalShows<CDBAddNewDlg>([&asked](CDBAddNewDlg* shown) {
        asked << shown->m_fieldName;
        shown->OnCancel();
    });
    EXPECT_FALSE(CDBGridEdit::AddNewRecord(&m_doc, &m_edit, &m_pane));
    // Cancelling must leave no half-filled row in the file, so the values are asked for before
    // anything is stored.
    EXPECT_TRUE(FileRows("Req").isEmpty());
    WhenModalShows<CDBAddNewDlg>([&asked](CDBAddNewDlg* shown) {
        asked << shown->m_fieldName;
        QTest::keyClicks(qobject_cast<QLineEdit*>(shown->GetDlgItem(17324)), QStringLiteral("42"));
        shown->OnOK();
    });
    EXPECT_TRUE(CDBGridEdit::AddNewRecord(&m_doc, &m_edit, &m_pane));
    // One entry comes from the cancelled run and one from the other, so each run asked a single
    // question.
    EXPECT_EQ(asked, (QStringList{"Qty", "Qty"}));
    // The first value is an empty text and not NULL, which a NOT NULL column would reject; Note
    // has no such rule and stays NULL.
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT Name, Qty, Flag, Kind, Note FROM Req")), QStringList{"|42|0|7|NULL"});
    // The new row is the one to undo, as a whole row.
    EXPECT_FALSE(m_doc.GetUndoRow().IsEmpty());
    // An empty field name beside a filled undo row is what marks a whole row, in contrast to the
    // edit of a single field.
    EXPECT_EQ(m_doc.GetUndoFieldName(), "");
}

TEST_F(GridEditTest, DeleteFollowsTheSelection)
{
    // The names are read from the file in the order they were stored, so the checks see what was
    // deleted there and not what the grid shows.
    auto names = [this] { return FileQuery(QStringLiteral("SELECT Name FROM People ORDER BY rowid")).join(','); };
    Show("People");
    const int cols = m_edit.GetCols();
    {
        // The recorder answers the question with No and is limited to this block, so that the one
        // answering Yes can take over afterwards.
        MessageRecorder no(IDNO);
        m_edit.SetRow(1);
        m_edit.SetCol(2);
        EXPECT_FALSE(CDBGridEdit::DeleteRecord(&m_doc, &m_edit, &m_pane));
        EXPECT_EQ(no.ids(), std::vector<UINT>{CnStr::DeleteQuestion});
    }
    EXPECT_EQ(names(), "Smith,O'Brien,Adams,O'Brady,Baker");
    MessageRecorder yes(IDYES);
    // A part of the table: the current record only.
    m_edit.SetRow(2);
    m_edit.SetCol(2);
    m_edit.SetRowSel(4);
    m_edit.SetColSel(cols - 1);
    EXPECT_TRUE(CDBGridEdit::DeleteRecord(&m_doc, &m_edit, &m_pane));
    EXPECT_EQ(names(), "Smith,Adams,O'Brady,Baker");
    // The grid is refreshed so that the row numbers used next match the records that are left.
    m_edit.Refresh();
    // Whole rows chosen: those rows.
    m_edit.SetSelectionMode(CVSFlexGrid::flexSelectionListBox);
    // Rows 1 and 3 are now Smith and O'Brady. They are not next to each other, so deleting the
    // first must not shift which record the second one means.
    m_edit.SetIsSelected(1, TRUE);
    m_edit.SetIsSelected(3, TRUE);
    EXPECT_TRUE(CDBGridEdit::DeleteRecord(&m_doc, &m_edit, &m_pane));
    EXPECT_EQ(names(), "Adams,Baker");
    m_edit.Refresh();
    // The whole table as cells: every record.
    m_edit.SetRow(1);
    m_edit.SetCol(2);
    // Starting at row 1 and column 2 and ending at the last cell, the selection takes in every
    // record and every field. That is the one cell selection that deletes more than the current
    // record.
    m_edit.SetRowSel(m_edit.GetRows() - 1);
    m_edit.SetColSel(cols - 1);
    EXPECT_TRUE(CDBGridEdit::DeleteRecord(&m_doc, &m_edit, &m_pane));
    EXPECT_EQ(names(), "");
}

TEST_F(GridEditTest, FindDialogStepsCollectsAndHandsItsSettingsToFindNext)
{
    Show("People");
    const int city = 4;  // INDEX, Name, City from column 2
    ASSERT_EQ(m_edit.GetTextMatrix(0, city), "City");
    CDBGridFind find(&m_doc, &m_edit);
    // Right after binding there is nothing to find again.
    EXPECT_FALSE(find.FindNext(&m_pane));
    EXPECT_TRUE(m_messages.ids().empty());
    m_edit.SetRow(1);
    m_edit.SetCol(2);
    CDBSearchDlg dialog(&find, &m_pane);
    QStringList steps;
    // The whole search runs inside this callback while DoModal waits; the results are collected
    // and compared after it returns.
    WhenModalShows<CDBSearchDlg>([&](CDBSearchDlg* shown) {
        auto* edit = qobject_cast<QLineEdit*>(shown->GetDlgItem(17215));
        auto click = [shown](int id) { qobject_cast<QAbstractButton*>(shown->GetDlgItem(id))->click(); };
        auto where = [&] { steps << QStringLiteral("%1,%2").arg(m_edit.GetRow()).arg(m_edit.GetCol()); };
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(shown->GetDlgItem(17216)->isEnabled());
        // A single cell: searching the selection only is not offered.
        EXPECT_FALSE(shown->GetDlgItem(17213)->isEnabled());
        // Each of these texts holds a quote, a bar or a bracket, the last one in its full-width
        // form. Each is refused with message 17635, and the cell stays at 1,2.
        for (const char* text : {"O'B", "a\"b", "x|y", "[a", "b]", "\uFF3Bc"}) {
            edit->setText(QString::fromUtf8(text));
            click(17216);
        }
        where();
        edit->setText(QStringLiteral("Leeds"));
        // A change of text sets the new-search flag, and a successful step clears it. The flag
        // decides whether the next step begins afresh or goes on from the current cell.
        EXPECT_EQ(shown->m_newSearch, 1);
        click(17217);
        where();
        EXPECT_EQ(shown->m_newSearch, 0);
        click(17217);
        where();
        click(17217);  // past the last match: 17634, and the next step starts over
        EXPECT_EQ(shown->m_newSearch, 1);
        click(17217);
        where();
        // Typing restarts the search.
        edit->setText(QStringLiteral("Leed"));
        EXPECT_EQ(shown->m_newSearch, 1);
        // "Leed" is only part of the city, and it matches. The cell is 1,4 again and not 3,4,
        // which shows that the search started over and did not go on from the last match.
        click(17217);
        where();
        edit->setText(QStringLiteral("Nowhere"));
        // Collecting all matches closes the dialog only if there are some; with none it shows the
        // same message as a finished search and stays open for another text.
        click(17218);
        EXPECT_TRUE(shown->isVisible());
        edit->setText(QStringLiteral("Leeds"));
        // With this option on, the rows found are also checked in the mark column, besides being
        // selected.
        qobject_cast<QAbstractButton*>(shown->GetDlgItem(17214))->setChecked(true);
        click(17218);
    });
    dialog.DoModal();
    EXPECT_EQ(steps, (QStringList{"1,2", "1,4", "3,4", "1,4", "1,4"}));
    // Six refused texts, then one message for stepping past the last match and one for the text
    // that was not found.
    EXPECT_EQ(m_messages.ids(),
              (std::vector<UINT>{17635, 17635, 17635, 17635, 17635, 17635, CnStr::AllSearched, CnStr::AllSearched}));
    EXPECT_EQ(m_edit.GetSelectionMode(), CVSFlexGrid::flexSelectionListBox);
    for (int row = 1; row < m_edit.GetRows(); ++row) {
        const bool leeds = row == 1 || row == 3;
        EXPECT_EQ(bool(m_edit.GetIsSelected(row)), leeds) << row;
        EXPECT_EQ(m_edit.GetCellChecked(row), leeds ? CVSFlexGrid::flexChecked : CVSFlexGrid::flexUnchecked) << row;
    }
    // F3 and Shift+F3 go on with what the dialog left.
    EXPECT_EQ(find.findText, "Leeds");
    EXPECT_TRUE(find.findMarkFound);
    EXPECT_EQ(find.findDialog, nullptr);
    // Finding all left the grid in list mode, so it is put back to free selection before stepping
    // from cell to cell.
    m_edit.SetSelectionMode(CVSFlexGrid::flexSelectionFree);
    EXPECT_TRUE(find.FindNext(&m_pane));
    EXPECT_EQ(m_edit.GetRow(), 1);
    EXPECT_TRUE(find.FindNext(&m_pane));
    EXPECT_EQ(m_edit.GetRow(), 3);
    EXPECT_EQ(m_edit.GetCol(), city);
    EXPECT_TRUE(find.FindPrevious(&m_pane));
    EXPECT_EQ(m_edit.GetRow(), 1);
    // Binding the grid again forgets the search, which brings FindNext back to the state at the
    // start of this test.
    find.OnBind();
    EXPECT_FALSE(find.FindNext(&m_pane));
}

TEST_F(GridEditTest, InPlaceEditsReachTheFileAndRequiredFieldsStayOpen)
{
    Sql("CREATE TABLE Req (\"INDEX\" INTEGER PRIMARY KEY AUTOINCREMENT, Name VARWCHAR(50) NOT NULL, "
        "City VARWCHAR(50), Age INTEGER);"
        "INSERT INTO Req (Name, City, Age) VALUES ('Smith', 'Leeds', 40);");
    Show("Req");
    m_pane.show();
    // The editor needs the keyboard focus, and a widget gets it only in a window that is really
    // shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_pane));
    m_edit.setParent(&m_pane);
    m_edit.show();
    CDBGridEditDelegate delegate(&m_doc, &m_edit);
    delegate.Install();
    QStringList painted;
    // The callback records each cell where editing begins, which proves further down that the
    // auto-increment column never got that far.
    delegate.onStartEdit = [&painted](int row, int col) { painted << QStringLiteral("%1,%2").arg(row).arg(col); };
    // Edits one cell as a user would: select it, press F2, set the text and press Return. It
    // returns null when no editor opened. After a successful edit the editor may already have been
    // deleted, so the result may then only be compared with null.
    auto edit = [this](int col, const QString& text) -> QLineEdit* {
        m_edit.SetRow(1);
        m_edit.SetCol(col);
        m_edit.setFocus();
        QTest::keyClick(&m_edit, Qt::Key_F2);
        auto* editor = m_edit.findChild<QLineEdit*>();
        if (!editor)
            return nullptr;
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits and closes once the key's handling is over.
        QCoreApplication::processEvents();
        // Widgets released with deleteLater are not destroyed by processEvents alone here, as no
        // event loop is running. Without this call the next findChild could still find the old
        // editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return editor;
    };
    // Columns: INDEX (auto-increment), Name, City, Age.
    EXPECT_EQ(edit(2, QStringLiteral("7")), nullptr);
    ASSERT_NE(edit(4, QStringLiteral("Cork")), nullptr);
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT Name, City, Age FROM Req")), QStringList{"Smith|Cork|40"});
    EXPECT_EQ(m_edit.GetTextMatrix(1, 4), "Cork");
    // An empty text in a number field that may be empty is stored as NULL, not as 0.
    edit(5, QString());
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT Name, City, Age FROM Req")), QStringList{"Smith|Cork|NULL"});
    EXPECT_FALSE(delegate.IsEditing());
    EXPECT_TRUE(m_messages.ids().empty());
    // Name may not be empty, so the commit is refused with a message and the same editor stays
    // open. That is why this pointer can still be used below.
    QLineEdit* open = edit(3, QString());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(m_messages.ids(), std::vector<UINT>{CnStr::FieldRequired});
    EXPECT_EQ(m_edit.findChild<QLineEdit*>(), open);
    EXPECT_TRUE(open->isVisible());
    // Escape is the way out of a refused edit: the editor closes and the stored name is unchanged.
    QTest::keyClick(open, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT Name FROM Req")), QStringList{"Smith"});
    EXPECT_EQ(painted, (QStringList{"1,4", "1,5", "1,3"}));
    // The mark and row-number columns are never edited.
    EXPECT_TRUE(delegate.BeforeEdit(1, 0));
    EXPECT_TRUE(delegate.BeforeEdit(1, 1));
    m_edit.SetColHidden(4, TRUE);
    EXPECT_TRUE(delegate.BeforeEdit(1, 4));
    EXPECT_FALSE(delegate.BeforeEdit(1, 5));
    // Grid error 130 is shown as the format message, and 7 as message 61473.
    CDBGridEditDelegate::ReportGridError(130, &m_pane);
    CDBGridEditDelegate::ReportGridError(7, &m_pane);
    EXPECT_EQ(m_messages.ids(), (std::vector<UINT>{CnStr::FieldRequired, CnStr::FormatMismatch, 61473}));
}

TEST_F(GridEditTest, ACsvSourceRefusesEdits)
{
    const QString csv = m_dir.filePath(QStringLiteral("people.csv"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Name,City\r\nSmith,Leeds\r\n");
    file.close();
    CDBDoc doc;
    // The document is opened for writing, so the refusal below comes from the kind of source and
    // not from the way it was opened.
    ASSERT_TRUE(doc.OpenFile(csv, FALSE));
    doc.SetTable(QStringLiteral("people.csv"));
    ASSERT_TRUE(doc.Requery());
    m_edit.SetCols(2);
    m_edit.SetFixedCols(2);
    ASSERT_TRUE(m_edit.Bind(doc.GetCtl()));
    CDBGridEditDelegate delegate(&doc, &m_edit);
    delegate.Install();
    // Editing is blocked twice: the grid starts no editor by itself, and the model does not mark
    // the cell as editable.
    EXPECT_EQ(m_edit.editTriggers(), QAbstractItemView::NoEditTriggers);
    // The model counts records from 0 without the header, so its row 0 is the grid's row 1.
    EXPECT_FALSE(m_edit.GetModel()->flags(m_edit.GetModel()->index(0, 2)) & Qt::ItemIsEditable);
    m_edit.SetRow(1);
    m_edit.SetCol(2);
    m_edit.setFocus();
    QTest::keyClick(&m_edit, Qt::Key_F2);
    QTest::keyClicks(&m_edit, QStringLiteral("x"));
    EXPECT_EQ(m_edit.findChild<QLineEdit*>(), nullptr);
}

// Adds a form view on the same document and grid. The form shows the grid's current record with
// one editor or check box for each field.
class FormViewTest : public GridEditTest {
protected:
    void SetUp() override
    {
        GridEditTest::SetUp();
        // Longer than the 2000 characters the form shows, so a test can tell whether the shortened
        // text was written back.
        const QString memo = QString(2500, QLatin1Char('m'));
        Sql(QStringLiteral("CREATE TABLE Form (Name VARWCHAR(50), City VARWCHAR(50), Qty INTEGER NOT NULL, "
                           "Memo LONGTEXT, Flag BIT);"
                           "INSERT INTO Form VALUES ('Smith', 'Leeds', 3, '%1', -1);"
                           "INSERT INTO Form VALUES ('Adams', 'York', 5, 'short', 0);")
                .arg(memo)
                .toUtf8()
                .constData());
        Show("Form");
        // The view is added to the document and given the grid before it is shown, since it takes
        // its record from both.
        m_doc.AddView(&m_form);
        m_form.SetGrid(&m_edit);
        m_form.resize(400, 300);
        m_form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_form));
    }
    // The form is destroyed before the document, which belongs to the base, so it must be taken
    // off the document's list first.
    void TearDown() override { m_doc.RemoveView(&m_form); }

    // The memo is read as its length only, which keeps the expected rows short and still shows
    // whether the text was cut.
    QStringList Rows() { return FileQuery(QStringLiteral("SELECT Name, City, Qty, length(Memo), Flag FROM Form")); }

    CDBFormView m_form;
};

TEST_F(FormViewTest, LoadsTheRowAndWritesEachEditToTheColumnItCameFrom)
{
    EXPECT_EQ(CDBFormView::FindFormView(&m_doc), &m_form);
    ASSERT_EQ(m_form.FieldCount(), 5);
    // Choosing the grid row makes its record the current one; the form follows only when
    // LoadRecord is called.
    m_edit.SetRow(1);
    ASSERT_TRUE(m_form.LoadRecord());
    EXPECT_EQ(m_form.GetEditor(0)->text(), "Smith");
    EXPECT_EQ(m_form.GetEditor(1)->text(), "Leeds");
    // A long text shows its first 2000 characters.
    EXPECT_EQ(m_form.GetEditor(3)->text(), QString(2000, QLatin1Char('m')));
    EXPECT_TRUE(m_form.GetCheckBox(4)->isChecked());
    // The yes/no field has an editor too, but it is hidden and the check box takes its place.
    EXPECT_FALSE(m_form.GetEditor(4)->isVisible());
    m_form.GetEditor(1)->setText(QStringLiteral("Cork"));
    // QLineEdit clears its modified flag in setText, so the flag has to be set after it. Without
    // it the form would see no user change in this field.
    m_form.GetEditor(1)->setModified(true);
    m_form.GetCheckBox(4)->setChecked(false);
    m_form.CommitEdits();
    // Only what was changed is written. The memo still has 2500 characters in the file, so the
    // 2000 shown did not replace it.
    EXPECT_EQ(Rows(), (QStringList{"Smith|Cork|3|2500|0", "Adams|York|5|5|0"}));
    // With an anchor the form starts further right; a commit still lands where it read.
    m_doc.m_formAnchorColumn = 2;
    m_doc.m_formStartColumn = 2;
    ASSERT_TRUE(m_form.LoadRecord());
    EXPECT_EQ(m_form.GetFieldColumn(0), 3);
    EXPECT_EQ(m_form.GetEditor(0)->text(), "Cork");
    m_form.GetEditor(0)->setText(QStringLiteral("Derry"));
    m_form.GetEditor(0)->setModified(true);
    m_form.CommitEdits();
    EXPECT_EQ(Rows(), (QStringList{"Smith|Derry|3|2500|0", "Adams|York|5|5|0"}));
    EXPECT_TRUE(m_messages.ids().empty());
}

TEST_F(FormViewTest, AnEmptyRequiredNumberIsRefusedAndTheOldTextComesBack)
{
    m_edit.SetRow(1);
    ASSERT_TRUE(m_form.LoadRecord());
    CEditForm* qty = m_form.GetEditor(2);
    qty->setText(QString());
    qty->setModified(true);
    // The required number is checked before anything is written. The editor gets its stored text
    // back and loses its modified flag, and the file keeps the 3.
    m_form.CommitEdits();
    EXPECT_EQ(m_messages.ids(), std::vector<UINT>{CnStr::FieldRequired});
    EXPECT_EQ(qty->text(), "3");
    EXPECT_FALSE(qty->isModified());
    EXPECT_EQ(Rows().first(), "Smith|Leeds|3|2500|-1");
}

TEST_F(FormViewTest, TabInTheLastFieldOfTheLastRowKeepsTheRow)
{
    m_edit.SetRow(2);
    ASSERT_TRUE(m_form.LoadRecord());
    // The second argument is the field being left, so 4 is the last of the five. There is no
    // further row, so the focus goes round to the first field of the same record.
    m_form.OnMoveField(FALSE, 4);
    EXPECT_EQ(m_doc.GetCtl()->GetPosition(), 2);
    EXPECT_EQ(m_form.m_nFocusField, 0);
    EXPECT_EQ(QApplication::focusWidget(), m_form.GetEditor(0));
    // On the first row, Tab past the last field goes to the next row.
    m_edit.SetRow(1);
    ASSERT_TRUE(m_form.LoadRecord());
    m_form.OnMoveField(FALSE, 4);
    EXPECT_EQ(m_doc.GetCtl()->GetPosition(), 2);
    EXPECT_EQ(m_form.GetEditor(0)->text(), "Adams");
    // Shift+Tab in the first field goes back a row to the last field.
    m_form.OnMoveField(FALSE, 0, TRUE);
    EXPECT_EQ(m_doc.GetCtl()->GetPosition(), 1);
    EXPECT_EQ(m_form.m_nFocusField, 4);
    // Alt and a letter jump to that field.
    m_form.OnJumpToField(0, QLatin1Char('B'));
    EXPECT_EQ(QApplication::focusWidget(), m_form.GetEditor(1));
}

TEST_F(FormViewTest, CopyTheShortcutMenuAndTheFocusedFieldScrolledIntoView)
{
    m_edit.SetRow(1);
    ASSERT_TRUE(m_form.LoadRecord());
    // A field below the form's visible part is scrolled into view when it takes the focus.
    m_form.resize(400, 40);
    // Leaving field 2 moves to field 3, which lies below a view only 40 pixels high.
    m_form.OnMoveField(FALSE, 2);
    QWidget* editor = m_form.GetEditor(3);
    ASSERT_EQ(QApplication::focusWidget(), editor);
    // The editor's rectangle is converted to the coordinates of the viewport, so the check holds
    // wherever the form has scrolled to.
    const QRect shown(editor->mapTo(m_form.viewport(), QPoint(0, 0)), editor->size());
    EXPECT_TRUE(m_form.viewport()->rect().contains(shown)) << shown.y();
    EXPECT_GT(m_form.GetScrollPosition().y, 0);

    // Copy: offered with a selection in the focused editor.
    class Recorder : public CCmdUI {
    public:
        void Enable(BOOL on) override { enabled = on; }
        BOOL enabled = -1;
    };
    // Asks the form for a command's state in the same way as the framework does, by sending an
    // update message with an object that records the answer.
    const auto update = [this](UINT id) {
        Recorder ui;
        ui.m_nID = id;
        m_form.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.enabled;
    };
    // Jumping to a field gives it the focus without selecting its text, so Copy is not available
    // until selectAll.
    m_form.OnJumpToField(0, QLatin1Char('A'));
    EXPECT_FALSE(update(CnCmd::Copy));
    m_form.GetEditor(0)->selectAll();
    EXPECT_TRUE(update(CnCmd::Copy));
    // The same function carries out the command when it gets CN_COMMAND, so the state and the
    // action go through one path.
    m_form.OnCmdMsg(CnCmd::Copy, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Smith");
    EXPECT_TRUE(update(CnCmd::ShowInContacts));
    EXPECT_TRUE(update(CnCmd::PreviousPane));

    // The grid's menu without Cut and Paste.
    std::unique_ptr<QMenu> menu = m_form.CreateContextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* action : menu->actions()) {
        // Separators have no text and are skipped. The ampersands mark the access keys and are
        // part of the text compared.
        if (!action->isSeparator())
            items << action->text();
    }
    EXPECT_EQ(items,
              (QStringList{"&New Contact", "&Edit Contact...", "&Delete Contact", "&Copy", "Select &All",
                           "&Invert Selection", "&Mark", "A&scending Order", "Descending &Order", "Address &Book"}));
}

TEST_F(GridEditTest, CutPasteClearAndSelectAllWriteThroughTheConnection)
{
    Show("People");
    const auto rows = [this] { return FileQuery(QStringLiteral("SELECT Name, City, Age FROM People ORDER BY rowid")); };
    m_edit.SetRow(1);
    m_edit.SetCol(4);  // City
    EXPECT_TRUE(CDBGridEdit::CanCut(&m_doc, &m_edit, FALSE));
    EXPECT_FALSE(CDBGridEdit::CanCut(&m_doc, &m_edit, TRUE));
    // Cut puts the cell's text on the clipboard and empties the field in the file. The emptied
    // field is NULL, not an empty text.
    ASSERT_TRUE(CDBGridEdit::Cut(&m_doc, &m_edit));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Leeds");
    EXPECT_EQ(rows().first(), "Smith|NULL|40");
    m_edit.SetRow(2);
    EXPECT_TRUE(CDBGridEdit::CanPaste(&m_doc, &m_edit, FALSE));
    // Paste writes the text to the current cell, and both the file and the grid must show it
    // without a refresh.
    ASSERT_TRUE(CDBGridEdit::Paste(&m_doc, &m_edit));
    EXPECT_EQ(rows()[1], "O'Brien|Leeds|31");
    EXPECT_EQ(m_edit.GetTextMatrix(2, 4), "Leeds");
    // More than one cell: neither is offered.
    m_edit.SetColSel(5);
    EXPECT_FALSE(CDBGridEdit::CanCut(&m_doc, &m_edit, FALSE));
    EXPECT_FALSE(CDBGridEdit::CanPaste(&m_doc, &m_edit, FALSE));
    // Clearing from the key column on: the key is kept, Name, City and Age are emptied.
    m_edit.SetRow(2);
    m_edit.SetCol(2);
    m_edit.SetRowSel(3);
    m_edit.SetColSel(5);
    // Rows 2 and 3 are cleared from column 2 to column 5. Column 2 is the key: it is skipped and
    // does not stop the rest, and the rows themselves stay, with all five keys still in place.
    CDBGridEdit::ClearSelection(&m_doc, &m_edit);
    EXPECT_EQ(rows(), (QStringList{"Smith|NULL|40", "NULL|NULL|NULL", "NULL|NULL|NULL", "O'Brady|Derry|52",
                                   "Baker|NULL|28"}));
    EXPECT_EQ(FileQuery(QStringLiteral("SELECT \"INDEX\" FROM People ORDER BY rowid")),
              (QStringList{"1", "2", "3", "4", "5"}));
    // Selecting all changes the grid to list mode and selects each record's row, the same state in
    // which DeleteRecord works on whole rows.
    CDBGridEdit::SelectAll(&m_edit);
    EXPECT_EQ(m_edit.GetSelectionMode(), CVSFlexGrid::flexSelectionListBox);
    for (int row = 1; row < m_edit.GetRows(); ++row)
        EXPECT_TRUE(m_edit.GetIsSelected(row)) << row;
    EXPECT_TRUE(m_messages.ids().empty());
}
