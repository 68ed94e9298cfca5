// The CSV delimiter dialog and the import field-mapping dialog, driven as a user would.
#include "AddressBookFixture.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include "addressbook/DBDelimiterReplaceDlg.h"
#include "addressbook/DBImportDlg.h"
#include "common/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the two import dialogs from inside their own modal loop. Most tests fill a dialog's
// public members, register a callback with WhenModalShows and then call DoModal. The callback has
// to be registered first, because DoModal returns only once the dialog is closed, so the callback
// does the reading, the choosing and the closing. What the dialog hands back, in its own members
// or in the document's m_mapImportFields, is checked after DoModal. The static helpers turn user
// actions and grid contents into single calls, and the UTF-16 test calls ReadRecords with no
// dialog at all.
class ImportDialogsTest : public AddressBookFixture {
protected:
    static bool OkEnabled(CDialog* dialog) { return dialog->GetDlgItem(IDOK)->isEnabled(); }
    // Clicks the real button instead of ending the dialog directly. QPushButton::click does
    // nothing on a disabled button, so a test that gets past DoModal with IDOK also shows that OK
    // was enabled.
    static void Ok(CDialog* dialog) { qobject_cast<QPushButton*>(dialog->GetDlgItem(IDOK))->click(); }
    // Goes through key events because QLineEdit reports textEdited only for input by the user, not
    // for setText. The text is inserted at the cursor and nothing is cleared first, so callers
    // empty the box themselves when they want to start afresh.
    static void Type(CDBDelimiterReplaceDlg* dialog, const QString& text)
    {
        QLineEdit* edit = dialog->GetDelimiterBox()->lineEdit();
        edit->setFocus();
        // Key events carrying the text: also characters no key of the test keyboard has.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
    }
    static void Choose(CDBDelimiterReplaceDlg* dialog, int position)
    {
        QComboBox* box = dialog->GetDelimiterBox();
        box->setCurrentIndex(position);
        // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the
        // user. The index is set first, so a slot that reads the box already finds the new
        // position.
        emit box->activated(position);
    }
    // Returns one cell for each preview column, not for each field of the record. Comparing the
    // result with a list therefore checks the column count of the whole preview too.
    static QStringList Row(const CDBDelimiterReplaceDlg* dialog, int row)
    {
        QStringList cells;
        for (int c = 0; c < dialog->GetPreviewCols(); ++c)
            cells << dialog->GetPreviewText(row, c);
        return cells;
    }
    // Column 1 of the row whose column 0 is the contact field; "<no row>" without one.
    static QString Proposal(const CDBImportDlg* dialog, const QString& field)
    {
        // Row 0 holds the column headings, so the fields start at row 1.
        for (int r = 1; r < dialog->GetMapRows(); ++r) {
            if (dialog->GetMapText(r, 0) == field)
                return dialog->GetMapText(r, 1);
        }
        // A text of its own, so that a field missing from the grid is not mistaken for one whose
        // proposal is empty or "(None)".
        return QStringLiteral("<no row>");
    }
};

TEST_F(ImportDialogsTest, ThePreviewShowsTwentyOneRecordsAndTheHeaderBoxFixesRowZero)
{
    QByteArray lines = "Title,First Name,Last Name\r\n";
    // Runs from 1 to 49, which makes 50 lines with the heading. As the heading is preview row 0,
    // the number in a name equals its preview row: row 20 shows "Given 20".
    for (int i = 1; i < 50; ++i)
        lines += "Dr,Given " + QByteArray::number(i) + ",Family " + QByteArray::number(i) + "\r\n";
    CDBDelimiterReplaceDlg dialog;
    dialog.m_strPath = Write("fifty.csv", lines);
    // Set inside the callback and tested after DoModal. Without it the test could pass although
    // the dialog never showed and none of the checks inside had run.
    bool checked = false;
    WhenModalShows<CDBDelimiterReplaceDlg>([&](CDBDelimiterReplaceDlg* shown) {
        EXPECT_EQ(shown->GetDelimiterBox()->currentText(), u"Comma");
        EXPECT_EQ(shown->GetPreviewRows(), 21);
        EXPECT_EQ(shown->GetPreviewFixedRows(), 1);
        EXPECT_EQ(shown->GetPreviewCols(), 3);
        EXPECT_EQ(Row(shown, 0), (QStringList{"Title", "First Name", "Last Name"}));
        EXPECT_EQ(Row(shown, 20), (QStringList{"Dr", "Given 20", "Family 20"}));
        // The box starts ticked, so one click clears it. The heading line stays in the grid as an
        // ordinary row: the count remains 21 and only the number of fixed rows drops from 1 to 0.
        qobject_cast<QCheckBox*>(shown->GetDlgItem(17294))->click();
        EXPECT_EQ(shown->GetPreviewRows(), 21);
        EXPECT_EQ(shown->GetPreviewFixedRows(), 0);
        checked = true;
        Ok(shown);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(checked);
    EXPECT_EQ(dialog.m_chDelimiter, u',');
    EXPECT_FALSE(dialog.m_bFirstLineNames);
    // The result members are filled by OK: the path as it was given, and as title the file name
    // with its extension but without the directory.
    EXPECT_EQ(dialog.m_strResultPath, dialog.m_strPath);
    EXPECT_EQ(dialog.m_strResultTitle, u"fifty.csv");
}

TEST_F(ImportDialogsTest, TheListAndTypedDelimitersSplitAsTheImportDoes)
{
    CDBDelimiterReplaceDlg dialog;
    // One file serves every delimiter tried below. It has four physical lines, of which the second
    // and third are joined by a quoted line feed. The single byte E9 in the last line is not valid
    // UTF-8 and is expected to come out as U+00E9.
    dialog.m_strPath = Write("mixed.csv", "a;\"b;c\";d\r\n"
                                          "x\ty;\"multi\nline\";z\r\n"
                                          "p\xe9q;r\r\n");
    WhenModalShows<CDBDelimiterReplaceDlg>([&](CDBDelimiterReplaceDlg* shown) {
        Choose(shown, 3);  // Semicolon
        // Four physical lines give three records here, since the quote after the semicolon opens a
        // field and the line feed inside belongs to it.
        EXPECT_EQ(shown->GetPreviewRows(), 3);
        EXPECT_EQ(Row(shown, 0), (QStringList{"a", "b;c", "d"}));
        // A tab in the data is a space; a quoted line break keeps the record whole.
        EXPECT_EQ(Row(shown, 1), (QStringList{"x y", "multi\nline", "z"}));
        Choose(shown, 1);  // Tab
        // Only the first cell is compared, because the rows differ in length: with Tab, row 0 is a
        // single field while row 1 splits after "x". The quotes in row 0 stay visible, as they do
        // not stand at the start of a field.
        EXPECT_EQ(Row(shown, 0).value(0), u"a;\"b;c\";d");
        EXPECT_EQ(Row(shown, 1).value(0), u"x");

        // Typing two characters keeps the first.
        shown->GetDelimiterBox()->lineEdit()->clear();
        Type(shown, QStringLiteral("ab"));
        EXPECT_EQ(shown->GetDelimiterBox()->currentText(), u"a");
        EXPECT_TRUE(OkEnabled(shown));
        // The record begins with the delimiter "a", so its first cell is empty. The rest starts
        // with a semicolon, not a quote, so the quotes are kept as data.
        EXPECT_EQ(Row(shown, 0), (QStringList{"", ";\"b;c\";d"}));
        // A quote empties the box and disables OK.
        shown->GetDelimiterBox()->lineEdit()->clear();
        Type(shown, QStringLiteral("\""));
        EXPECT_EQ(shown->GetDelimiterBox()->currentText(), u"");
        EXPECT_FALSE(OkEnabled(shown));
        // A character of 0x80 or above is taken but splits nothing.
        Type(shown, QString(QChar(0xE9)));
        // The box was left empty by the rejected quote, so the new character is the only one in it
        // and OK comes back.
        EXPECT_TRUE(OkEnabled(shown));
        // The file does contain this character, in "p\xe9q", so a single column shows that it
        // really splits nothing.
        EXPECT_EQ(shown->GetPreviewCols(), 1);
        // The quote in the middle of "y;\"multi" is data here, so the line break ends a row.
        EXPECT_EQ(Row(shown, 3), QStringList{QString::fromUtf8("p\xc3\xa9q;r")});
        shown->GetDelimiterBox()->lineEdit()->clear();
        // The bar does not occur in the file at all; a delimiter is accepted without having to
        // split anything.
        Type(shown, QStringLiteral("|"));
        Ok(shown);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The member holds the character that stood in the box at OK, not one of those tried earlier.
    EXPECT_EQ(dialog.m_chDelimiter, u'|');
}

// The preview reads UTF-16 without a byte order mark, and of a file longer than it reads, the
// lines it read whole: U+4E0A is 4E 0A in big-endian and 0A 4E in little-endian, a line feed
// byte that is no line feed.
TEST_F(ImportDialogsTest, ThePreviewReadsUtf16WithoutAMarkToItsLastWholeLine)
{
    const QString small = QStringLiteral("Name,Ort\r\nM\u00fcller,K\u00f6ln\r\n");
    QString large = QStringLiteral("\u4e0a,\u4e0b\r\n");
    for (int i = 0; i < 300000; ++i)
        large += QStringLiteral("\u4e0a,");
    large += QStringLiteral("\r\n");
    const struct {
        QString text;
        std::vector<QStringList> records;
    } cases[] = {
        {small, {{"Name", "Ort"}, {QStringLiteral("M\u00fcller"), QStringLiteral("K\u00f6ln")}}},
        {large, {{QStringLiteral("\u4e0a"), QStringLiteral("\u4e0b")}}},
    };
    for (const auto& c : cases) {
        for (const bool big : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1 characters, %2-endian")
                             .arg(c.text.size())
                             .arg(big ? "big" : "little")
                             .toStdString());
            QByteArray bytes;
            for (QChar ch : c.text) {
                // Splits each UTF-16 unit by hand, so the bytes do not depend on the machine's
                // byte order and no byte order mark is written. U+4E0A gives 4E and 0A, and the
                // flag decides which goes first.
                const char high = char(ch.unicode() >> 8), low = char(ch.unicode() & 0xFF);
                bytes.append(big ? high : low).append(big ? low : high);
            }
            QFile file(Write("utf16.csv", bytes));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            std::vector<QStringList> records;
            // Static, so it can be called on an open file without a dialog.
            ASSERT_TRUE(
                CDBDelimiterReplaceDlg::ReadRecords(file, u',', CDBDelimiterReplaceDlg::kPreviewRecords, records));
            EXPECT_EQ(records, c.records);
        }
    }
}

TEST_F(ImportDialogsTest, AFileThatCannotBeOpenedIsRefused)
{
    CDBDelimiterReplaceDlg dialog;
    // The name is only composed, and the file is never created. No callback is registered either:
    // DoModal has to return IDCANCEL by itself after exactly one message.
    dialog.m_strPath = m_data.filePath(QStringLiteral("missing.csv"));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(m_messages.ids(), std::vector<UINT>{CnStr::FileNotOpened});
}

TEST_F(ImportDialogsTest, OutlookProposalsFollowTheBook)
{
    ASSERT_TRUE(OpenBook());
    // The book command decides which of Outlook's address groups is proposed for Street, Phone and
    // Fax. The other fields get the same proposal for all three books.
    const struct {
        int book;
        const char* street;
        const char* phone;
        const char* fax;
    } cases[] = {
        {CnCmd::FirstBook, "Home Address Street", "Home Phone", "Home Fax"},
        {CnCmd::BusinessBook, "Business Address Street", "Business Phone", "Business Fax"},
        {CnCmd::OtherBook2, "Other Address Street", "Other Phone", "Other Fax"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book);
        CDBImportDlg dialog(nullptr, CDBImportDlg::Outlook);
        dialog.m_pDoc = Doc();
        dialog.m_nBookCmd = c.book;
        // Planted so that the check for an empty map proves something: without it the first pass
        // would start with nothing to clear.
        Doc()->m_mapImportFields.insert(QStringLiteral("Title"), QStringLiteral("stale"));
        WhenModalShows<CDBImportDlg>([&](CDBImportDlg* shown) {
            // Emptied at start-up; filled only at OK.
            EXPECT_TRUE(Doc()->m_mapImportFields.isEmpty());
            EXPECT_EQ(shown->GetMapText(0, 0), u"Address Book Fields");
            EXPECT_EQ(shown->GetMapText(0, 1), u"CSV/Outlook Fields");
            EXPECT_EQ(Proposal(shown, QStringLiteral("Title")), u"Title");
            EXPECT_EQ(Proposal(shown, QStringLiteral("First Name")), u"First Name");
            EXPECT_EQ(Proposal(shown, QStringLiteral("Middle Name")), u"Middle Name");
            EXPECT_EQ(Proposal(shown, QStringLiteral("Office")), u"Office Location");
            EXPECT_EQ(Proposal(shown, QStringLiteral("Street")), QLatin1String(c.street));
            EXPECT_EQ(Proposal(shown, QStringLiteral("Phone")), QLatin1String(c.phone));
            EXPECT_EQ(Proposal(shown, QStringLiteral("Fax")), QLatin1String(c.fax));
            EXPECT_EQ(Proposal(shown, QStringLiteral("Mobile")), u"Mobile Phone");
            EXPECT_EQ(Proposal(shown, QStringLiteral("URL")), u"Web Page");
            EXPECT_EQ(Proposal(shown, QStringLiteral("Custom4")), u"User Field 4");
            // A field without a proposal still has its row, showing "(None)".
            EXPECT_EQ(Proposal(shown, QStringLiteral("Notes")), u"(None)");
            Ok(shown);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(Doc()->m_mapImportFields.value(QStringLiteral("Street")), QLatin1String(c.street));
        // The default "<absent>" separates a missing key from an empty value. OK stores a field
        // left on "(None)" under its name with an empty string.
        EXPECT_EQ(Doc()->m_mapImportFields.value(QStringLiteral("Notes"), QStringLiteral("<absent>")), u"");
    }
}

TEST_F(ImportDialogsTest, CsvProposalsAndTheOkButton)
{
    ASSERT_TRUE(OpenBook());
    CDBImportDlg dialog(nullptr, CDBImportDlg::CsvFile);
    dialog.m_pDoc = Doc();
    dialog.m_chDelimiter = u';';
    dialog.m_strPath = Write("three.csv", "First Name;Last Name;Phone\r\nAnn;Moss;0113\r\n");
    WhenModalShows<CDBImportDlg>([&](CDBImportDlg* shown) {
        // The choices are "(None)" followed by the fields of the first line, each closed by a bar,
        // the last one included.
        EXPECT_EQ(shown->m_strChoices, u"(None)|First Name|Last Name|Phone|");
        QStringList listed;
        for (int r = 1; r < shown->GetMapRows(); ++r) {
            listed << shown->GetMapText(r, 0);
            const QString proposal = shown->GetMapText(r, 1);
            // A proposal is made only where a column of the file has the name of the contact
            // field, which here holds for three fields.
            EXPECT_EQ(proposal, listed.back() == u"First Name" || listed.back() == u"Last Name" || listed.back() == u"Phone"
                                    ? listed.back()
                                    : QStringLiteral("(None)"));
            EXPECT_FALSE(shown->IsMapCellEditable(r, 0));
            EXPECT_TRUE(shown->IsMapCellEditable(r, 1));
        }
        EXPECT_EQ(listed.size(), 24);
        for (const char* never : {"Print Count", "Last Date", "Image", "ImageExt"})
            EXPECT_FALSE(listed.contains(QLatin1String(never))) << never;
        // Unlike in Outlook mode, the map is already filled while the dialog is open: three
        // entries, as many as there are proposals. OK later raises this to 24, one for each listed
        // field.
        EXPECT_EQ(Doc()->m_mapImportFields.size(), 3);
        EXPECT_TRUE(OkEnabled(shown));
        // Every row on "(None)": OK is disabled until a source is chosen again.
        for (int r = 1; r < shown->GetMapRows(); ++r)
            EXPECT_TRUE(shown->ChooseMapText(r, QStringLiteral("(None)")));
        EXPECT_FALSE(OkEnabled(shown));
        // A text that is not among the choices is refused and reported by the return value.
        EXPECT_FALSE(shown->ChooseMapText(1, QStringLiteral("Not offered")));
        // The list starts with grid row 1, so an index in it is one less than the row.
        const int notes = int(listed.indexOf(QStringLiteral("Notes"))) + 1;
        // A source may be given to a field of another name, and a single mapped field is enough to
        // enable OK.
        EXPECT_TRUE(shown->ChooseMapText(notes, QStringLiteral("Phone")));
        EXPECT_TRUE(OkEnabled(shown));
        Ok(shown);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Doc()->m_mapImportFields.value(QStringLiteral("Notes")), u"Phone");
    // The proposal made at start-up was taken back by choosing "(None)", so OK must overwrite the
    // stored name with an empty string.
    EXPECT_EQ(Doc()->m_mapImportFields.value(QStringLiteral("First Name"), QStringLiteral("<absent>")), u"");
    EXPECT_EQ(Doc()->m_mapImportFields.size(), 24);
}

TEST_F(ImportDialogsTest, AFirstLineOfDataOffersItsValuesAndProposesNothing)
{
    ASSERT_TRUE(OpenBook());
    CDBImportDlg dialog(nullptr, CDBImportDlg::CsvFile);
    dialog.m_pDoc = Doc();
    // No delimiter is set in this test; the choices below show that the dialog splits at commas by
    // default.
    dialog.m_strPath = Write("data.csv", "Ann,Moss,0113\r\n");
    WhenModalShows<CDBImportDlg>([&](CDBImportDlg* shown) {
        EXPECT_EQ(shown->m_strChoices, u"(None)|Ann|Moss|0113|");
        EXPECT_FALSE(OkEnabled(shown));
        // OK is disabled here, so a click on it would leave the dialog open. The test has to leave
        // by cancelling.
        shown->reject();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(Doc()->m_mapImportFields.isEmpty());
}

}  // namespace
