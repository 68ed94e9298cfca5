// The contact form over a temporary contact database: its caption, what it writes when the
// recordset moves, edits reaching the row they were loaded from, the enabling of its buttons,
// Escape, the close box and deleting the last contact.
#include "ContactFormFixture.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

namespace {

constexpr int kTitle = 0, kFirst = 1, kLast = 3, kStreet = 12, kNotes = 26;

class ContactFormTest : public ContactFormFixture {
protected:
    QString D() const
    {
        CDBCtl* ctl = Doc()->GetCtl();
        return QStringLiteral("%1/%2 [Business]").arg(ctl->GetPosition()).arg(ctl->GetRecordCount());
    }
    CDBDocEx* Doc() const { return m_link->GetAddressBookDocument(); }
    // Moves the recordset to the contact with this last name; the form follows.
    void GoTo(const QString& last)
    {
        ASSERT_TRUE(Ctl()->MoveFirst());
        for (int i = 0; i < Ctl()->GetRecordCount(); ++i) {
            LxVariant v;
            Ctl()->GetFieldValueByName(QStringLiteral("Last Name"), 0, v, FALSE);
            if (v.StringValue() == last)
                return;
            Ctl()->MoveNext();
        }
        FAIL() << "no contact " << last.toStdString();
    }
};

TEST_F(ContactFormTest, CaptionNamesTheContactInTheLanguagesOrder)
{
    // Sorted by Last Name; the last names keep the rows apart.
    Add({{"", "", "1"}, {"", "", "2"}, {"Bea", "", "3"}, {"", "Mid", "4"}, {"Cid", "", "5"}, {"Eve", "Fay", "6"},
         {"", "Hal", "7"}});
    // The names are read back from the row, so blank out the helper last names of the table.
    Sql(m_file, QStringLiteral("UPDATE Business SET \"Last Name\" = '' WHERE \"Last Name\" IN ('1', '3', '4')"));
    Sql(m_file, QStringLiteral("UPDATE Business SET \"Last Name\" = 'Abel' WHERE \"Last Name\" = '2'"));
    Sql(m_file, QStringLiteral("UPDATE Business SET \"Last Name\" = 'Dunn' WHERE \"Last Name\" = '5'"));
    Sql(m_file, QStringLiteral("UPDATE Business SET \"Last Name\" = 'Gray' WHERE \"Last Name\" = '6'"));
    Sql(m_file, QStringLiteral("UPDATE Business SET \"Last Name\" = 'Ives' WHERE \"Last Name\" = '7'"));
    ASSERT_TRUE(Doc()->Requery());
    ShowForm();
    struct Case {
        const char* first;
        const char* middle;
        const char* last;
        const char* name;  // before " - " and the position part; null for none
    };
    const Case cases[] = {
        {"", "", "", nullptr},           {"", "", "Abel", "Abel"},           {"Bea", "", "", "Bea"},
        {"", "Mid", "", ""},             {"Cid", "", "Dunn", "Cid Dunn"},    {"Eve", "Fay", "Gray", "Eve Fay Gray"},
        {"", "Hal", "Ives", " Hal Ives"},
    };
    for (int row = 1; row <= Ctl()->GetRecordCount(); ++row) {
        ASSERT_TRUE(Ctl()->MoveToPosition(row));
        LxVariant f, m, l;
        Ctl()->GetFieldValueByName(QStringLiteral("First Name"), 0, f, FALSE);
        Ctl()->GetFieldValueByName(QStringLiteral("Middle Name"), 0, m, FALSE);
        Ctl()->GetFieldValueByName(QStringLiteral("Last Name"), 0, l, FALSE);
        const Case* c = nullptr;
        for (const Case& k : cases) {
            if (f.StringValue() == QLatin1String(k.first) && m.StringValue() == QLatin1String(k.middle) &&
                l.StringValue() == QLatin1String(k.last))
                c = &k;
        }
        ASSERT_NE(c, nullptr) << row;
        EXPECT_EQ(Caption(), c->name ? QString::fromLatin1(c->name) + QStringLiteral(" - ") + D() : D()) << row;
    }

    // A language whose first-name column comes after its last-name column puts the last name
    // first: here first name is read from the Last Name column, last name from Middle Name.
    OverriddenStrings strings;
    strings.strings[CnStr::DisplayMap] =
        QStringLiteral("0,3,-1,-1,2,-1,4,8,5,-1,6,7,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27");
    GoTo(QStringLiteral("Gray"));
    EXPECT_EQ(Caption(), QStringLiteral("Fay Gray - ") + D());

    m_form->m_nMode = 1;
    m_form->UpdateNavigation();
    EXPECT_EQ(Caption(), QStringLiteral("New Contact - Contact"));
    // Any save ends the new-contact mode.
    m_form->SaveContact();
    m_form->UpdateNavigation();
    EXPECT_EQ(Caption(), QStringLiteral("Fay Gray - ") + D());
}

TEST_F(ContactFormTest, MovingWithoutEditsWritesNothing)
{
    Add({{"Ann", "", "Abel"}, {"Bob", "", "Baker"}, {"Cy", "", "Cole"}});
    // Values the form shows differently from how they are stored: CRLF and a lone LF.
    Sql(m_file, QStringLiteral("UPDATE Business SET Street = 'High St' || char(13, 10) || 'Leeds', "
                               "Notes = 'one' || char(10) || 'two', \"Print Count\" = 4"));
    ASSERT_TRUE(Doc()->Requery());
    ShowForm();
    const QStringList before = Rows(QStringLiteral("*"));
    Doc()->ClearUndo();
    EXPECT_EQ(Field(kStreet), QStringLiteral("High St\r\nLeeds"));
    Command(CnCmd::FormNext);
    Command(CnCmd::FormNext);
    Command(CnCmd::FormPrevious);
    m_form->SaveContact();
    EXPECT_EQ(Doc()->GetUndoFieldName(), QString());
    EXPECT_EQ(Rows(QStringLiteral("*")), before);
    EXPECT_EQ(Field(kFirst), QStringLiteral("Bob"));

    // An edit goes in with the move away; new lines of a multi-line field as CRLF.
    Type(kTitle, QStringLiteral("Dr"));
    Type(kNotes, QStringLiteral("a\nb"));
    Command(CnCmd::FormNext);
    EXPECT_EQ(Field(kFirst), QStringLiteral("Cy"));
    EXPECT_EQ(Rows(QStringLiteral("Title, Notes, \"Print Count\"")),
              (QStringList{"NULL|one\ntwo|4", "Dr|a\r\nb|4", "NULL|one\ntwo|4"}));
}

TEST_F(ContactFormTest, EditsReachTheLoadedRowAfterTheRecordsetMoved)
{
    Add({{"Ann", "", "Abel"}, {"Bob", "", "Baker"}, {"Cy", "", "Cole"}});
    ShowForm();
    GoTo(QStringLiteral("Baker"));
    Type(kTitle, QStringLiteral("Mr"));
    // A move the form does not follow.
    Doc()->m_bFormTransfer = 1;
    Ctl()->MoveLast();
    Doc()->m_bFormTransfer = 0;
    m_form->SaveContact();
    EXPECT_EQ(Rows(QStringLiteral("Title")), (QStringList{"NULL", "Mr", "NULL"}));

    // A requery in another order: the row is found by its INDEX.
    GoTo(QStringLiteral("Abel"));
    Type(kTitle, QStringLiteral("Ms"));
    Doc()->m_bFormLink = 0;
    Doc()->m_sortDirections[0] = 1;
    ASSERT_TRUE(Doc()->Requery());
    Doc()->m_bFormLink = 1;
    m_form->SaveContact();
    EXPECT_EQ(Rows(QStringLiteral("Title")), (QStringList{"Ms", "Mr", "NULL"}));

    // A row deleted meanwhile is out of reach: nothing is written anywhere, nothing is said.
    GoTo(QStringLiteral("Cole"));
    Type(kTitle, QStringLiteral("Prof"));
    Sql(m_file, QStringLiteral("DELETE FROM Business WHERE \"Last Name\" = 'Cole'"));
    Doc()->m_bFormLink = 0;
    ASSERT_TRUE(Doc()->Requery());
    Doc()->m_bFormLink = 1;
    MessageRecorder messages;
    m_form->SaveContact();
    EXPECT_TRUE(messages.ids().empty());
    EXPECT_EQ(Rows(QStringLiteral("Title")), (QStringList{"Ms", "Mr"}));
    EXPECT_EQ(m_form->m_nMode, 0);
}

TEST_F(ContactFormTest, ButtonsFollowThePositionAndTheCount)
{
    struct Case {
        int rows;
        int position;
        bool previous, next, remove;
        const char* caption;
    };
    const Case cases[] = {
        {0, 0, false, false, false, "0/0 [Business]"}, {1, 1, false, false, true, "A1 - 1/1 [Business]"},
        {3, 1, false, true, true, "A1 - 1/3 [Business]"}, {3, 2, true, true, true, "A2 - 2/3 [Business]"},
        {3, 3, true, false, true, "A3 - 3/3 [Business]"},
    };
    ShowForm();
    int added = 0;
    for (const Case& c : cases) {
        while (added < c.rows) {
            ++added;
            Sql(m_file, QStringLiteral("INSERT INTO Business (\"Last Name\") VALUES ('A%1')").arg(added));
        }
        ASSERT_TRUE(Doc()->Requery());
        if (c.rows) {
            ASSERT_TRUE(Ctl()->MoveToPosition(c.position));
        }
        m_form->LoadContact();
        m_form->UpdateNavigation();
        EXPECT_EQ(ButtonEnabled(CnCmd::FormPrevious), c.previous) << c.caption;
        EXPECT_EQ(ButtonEnabled(CnCmd::FormNext), c.next) << c.caption;
        EXPECT_EQ(ButtonEnabled(CnCmd::FormDeleteContact), c.remove) << c.caption;
        EXPECT_EQ(ButtonEnabled(CnCmd::FormImage), c.remove) << c.caption;
        EXPECT_TRUE(ButtonEnabled(CnCmd::FormNewContact));
        EXPECT_TRUE(ButtonEnabled(CnCmd::FormSaveClose));
        EXPECT_EQ(Caption(), QString::fromLatin1(c.caption));
    }
    // The form shown over the empty book wrote nothing into the rows that came later.
    EXPECT_EQ(Rows(QStringLiteral("\"Last Name\"")), (QStringList{"A1", "A2", "A3"}));
}

TEST_F(ContactFormTest, EscapeDoesNothingAndClosingSaves)
{
    Add({{"Ann", "", "Abel"}});
    ShowForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    QWidget* title = m_form->GetField(kTitle);
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("Sir"));
    QTest::keyClick(title, Qt::Key_Escape);
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(Rows(QStringLiteral("Title")), QStringList{"NULL"});
    // Save and Close: the edit is written and the form hidden, to be shown again later.
    Command(CnCmd::FormSaveClose);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(Rows(QStringLiteral("Title")), QStringList{"Sir"});
}

TEST_F(ContactFormTest, TypingStopsAtTheFieldLimit)
{
    Add({{"Ann", "", "Abel"}});
    ShowForm();
    auto* last = qobject_cast<QLineEdit*>(m_form->GetField(kLast));
    ASSERT_NE(last, nullptr);
    last->setText(QString(CDBInputDlg::kMaxFieldLength, QLatin1Char('x')));
    last->setCursorPosition(last->text().size());
    QTest::keyClicks(last, QStringLiteral("yz"));
    EXPECT_EQ(last->text().size(), CDBInputDlg::kMaxFieldLength);
}

TEST_F(ContactFormTest, DeletingTheLastContactHidesTheForm)
{
    Add({{"Ann", "", "Abel"}, {"Bob", "", "Baker"}});
    ShowForm();
    MessageRecorder yes(IDYES);
    Command(CnCmd::FormDeleteContact);
    // Each delete asks first; a delete that skips the question must not pass here.
    ASSERT_EQ(yes.ids(), std::vector<UINT>{UINT(CnStr::DeleteQuestion)});
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(Ctl()->GetRecordCount(), 1);
    Command(CnCmd::FormDeleteContact);
    EXPECT_EQ(yes.ids(), (std::vector<UINT>{UINT(CnStr::DeleteQuestion), UINT(CnStr::DeleteQuestion)}));
    EXPECT_EQ(Ctl()->GetRecordCount(), 0);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(Doc()->m_bFormTransfer, 0);
}

}  // namespace
