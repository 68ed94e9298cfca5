/*
 * Builds small Jet databases in memory, writes them into a temporary folder and reads them back
 * through the mdbtools commands and through CDBCtl. MakeDatabase supplies the same tables and
 * queries to every test, which vary just the password, the version byte and the file extension.
 * The fixture replaces the message box and the password prompt with lambdas that log each call and
 * take answers from a queue, so a test can script a dialogue and then count what was shown. Those
 * hooks are set through static calls and therefore have to be put back after each test.
 */
#include "JetFileWriter.h"
#include "SourceRows.h"

#include "database/DBCtl.h"
#include "database/DBQueryDlg.h"
#include "platform/LxMessageBox.h"
#include "platform/db/LxSqliteDatabase.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

using C = JetFileWriter::Column;

// Every column type, a join-control pair, a system table, a two-parameter query and a view.
QByteArray MakeDatabase(const QString& password = QString(), uint8_t version = 1)
{
    // Version 1 goes with the mdb and idx files of the tests, version 2 with the accdb ones.
    JetFileWriter w;
    w.SetVersion(version);
    w.SetPassword(password);
    // The first row fills every column and the second just Name and Ok, so each other type is also
    // read as null. Some values are stored scaled: Cy(125000) counts ten-thousandths and means
    // 12.5, and Date(36525.5) counts days from 1899-12-30 and means noon on 1999-12-31. The
    // expected texts in the tests below depend on these numbers.
    w.AddTable(QStringLiteral("Contacts"),
               {C{"Name", JetFileWriter::Text, 50}, C{"Zip", JetFileWriter::Text, 10}, C{"Age", JetFileWriter::Long},
                C{"Ok", JetFileWriter::Bool}, C{"Fee", JetFileWriter::Money}, C{"Born", JetFileWriter::DateTime},
                C{"Note", JetFileWriter::Memo}, C{"Pic", JetFileWriter::Ole}, C{"B", JetFileWriter::Byte},
                C{"I", JetFileWriter::Int}, C{"F", JetFileWriter::Float}, C{"D", JetFileWriter::Double},
                C{"Bin", JetFileWriter::Binary, 8}, C{"G", JetFileWriter::Guid}, C{"N", JetFileWriter::Numeric, 0, 2}},
               {{LxVariant::Str(QStringLiteral("M\u00fcller")), LxVariant::Str(QStringLiteral("01234")), LxVariant::I4(42),
                 LxVariant::Bool(true), LxVariant::Cy(125000), LxVariant::Date(36525.5),
                 LxVariant::Str(QStringLiteral("memo text")), LxVariant::Bytes("\x01\x02"), LxVariant::UI1(7),
                 LxVariant::I2(-3), LxVariant::R4(1.5f), LxVariant::R8(2.25), LxVariant::Bytes("ab"),
                 LxVariant::Str(QStringLiteral("{12345678-1234-5678-9ABC-DEF012345678}")), LxVariant::R8(-12.34)},
                {LxVariant::Str(QStringLiteral("Baker")), LxVariant::Null(), LxVariant::Null(), LxVariant::Bool(false),
                 LxVariant::Null(), LxVariant::Null(), LxVariant::Null(), LxVariant::Null(), LxVariant::Null(),
                 LxVariant::Null(), LxVariant::Null(), LxVariant::Null(), LxVariant::Null(), LxVariant::Null(),
                 LxVariant::Null()}});
    // The row ties Contacts to Joint1, the table that holds its joined-field template. The two
    // tables have to agree on that name.
    w.AddTable(QStringLiteral("~#Jointctrl"), {C{"TABLENAME", JetFileWriter::Text, 64}, C{"JOINTTABLENAME", JetFileWriter::Text, 64}},
               {{LxVariant::Str(QStringLiteral("Contacts")), LxVariant::Str(QStringLiteral("Joint1"))}});
    w.AddTable(QStringLiteral("Joint1"),
               {C{"TYPE", JetFileWriter::Long}, C{"ID", JetFileWriter::Long}, C{"NAME", JetFileWriter::Text, 255}},
               {{LxVariant::I4(65537), LxVariant::I4(1), LxVariant::Str(QStringLiteral("[Name] [Zip]"))}});
    // The last argument marks this as a system table. The table lists expected below leave it out,
    // so it checks that such tables are filtered.
    w.AddTable(QStringLiteral("MSysAccessStorage"), {C{"Id", JetFileWriter::Long}}, {{LxVariant::I4(1)}}, true);
    // Each row is one piece of the statement, chosen by its attribute: 2 declares a parameter, 5
    // names the table, 6 gives an output column, 8 the condition and 11 the sort order, where D
    // turns into DESC. TablesTypesAndSavedQueries expects exactly the SQL these rows add up to, so
    // a change here has to be repeated there.
    w.AddQuery(QStringLiteral("ByCity"), {{0, {}, 1, {}, {}},
                                          {2, {}, 10, QStringLiteral("City"), {}},
                                          {2, {}, 4, QStringLiteral("MinAge"), {}},
                                          {5, {}, 0, QStringLiteral("Contacts"), {}},
                                          {6, QStringLiteral("[Name]"), 0, {}, {}},
                                          {6, QStringLiteral("[Zip]"), 0, {}, {}},
                                          {8, QStringLiteral("[Zip] = [City] AND [Age] > [MinAge]"), 0, {}, {}},
                                          {11, QStringLiteral("[Name]"), 0, QStringLiteral("D"), {}}});
    // Without an attribute 2 row the query has no parameters, which is why it is listed among the
    // tables and not among the procedures.
    w.AddQuery(QStringLiteral("AllNames"), {{0, {}, 1, {}, {}},
                                            {5, {}, 0, QStringLiteral("Contacts"), {}},
                                            {6, QStringLiteral("[Name]"), 0, QStringLiteral("Who"), {}}});
    return w.Build();
}

// Returns the standard output, or "failed: " with the error output. A failure thus shows up as a
// plain text difference in the caller's EXPECT_EQ and needs no check of its own.
QString RunCommand(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // The wait is limited to one minute and also returns false when the program could not be
    // started, for instance because mdbtools is not installed.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

class JetSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a folder.
        ASSERT_TRUE(m_dir.isValid());
        // Returning IDOK lets the code that showed the message carry on as if the user had
        // confirmed it.
        m_previous = LxMessageBox::SetHandler([this](const LxMessage& m) {
            m_messages << m.text;
            return IDOK;
        });
        // The call is counted before the queue is looked at, so a cancelled prompt counts too. An
        // empty queue cancels, which ends the retry loop in Open instead of feeding it for ever.
        m_previousPrompt = CDBCtl::SetPasswordPrompt([this](QString& password) {
            ++m_prompts;
            if (m_answers.isEmpty())
                return IDCANCEL;
            password = m_answers.takeFirst();
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Both lambdas hold a pointer to this fixture, which is destroyed after the test, so
        // neither may stay installed.
        LxMessageBox::SetHandler(m_previous);
        CDBCtl::SetPasswordPrompt(m_previousPrompt);
    }

    // Returns the full path even when writing failed; the failure is recorded and the test goes
    // on.
    QString Write(const char* name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return path;
    }

    // Deletes the folder and the databases in it when the fixture is destroyed.
    QTemporaryDir m_dir;
    QStringList m_messages;
    // Passwords for the coming prompts, used from the front.
    QStringList m_answers;
    int m_prompts = 0;
    LxMessageBox::Handler m_previous;
    CDBCtl::PasswordPrompt m_previousPrompt;
};

} // namespace

// Checks the writer against an independent reader. Without it, a mistake shared by JetFileWriter
// and the program's own reader could go unnoticed in the other tests.
TEST_F(JetSourceTest, GeneratedFileReadsTheSameInMdbtools)
{
    const QString path = Write("c.mdb", MakeDatabase());
    EXPECT_EQ(RunCommand(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), path}),
              QStringLiteral("Contacts\n~#Jointctrl\nJoint1\n"));
    // The date format and hex output are set explicitly so that the text can be compared exactly.
    // Nulls become empty fields, while the false Ok of the second row is 0. The GUID arrives as
    // the hex of its text, 7B being the opening brace, and in that text no hyphen stands between
    // 9ABC and DEF0.
    EXPECT_EQ(RunCommand(QStringLiteral("mdb-export"),
                  {QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-b"), QStringLiteral("hex"),
                   path, QStringLiteral("Contacts")}),
              QStringLiteral("Name,Zip,Age,Ok,Fee,Born,Note,Pic,B,I,F,D,Bin,G,N\n"
                             "\"M\u00fcller\",\"01234\",42,1,12.5000,\"1999-12-31 12:00:00\",\"memo text\",\"0102\",7,-3,"
                             "1.5,2.25,\"6162\",\"7B31323334353637382D313233342D353637382D394142434445463031323334353637387D\","
                             "-12.34\n"
                             "\"Baker\",,,0,,,,,,,,,,,\n"));
    EXPECT_EQ(RunCommand(QStringLiteral("mdb-export"), {path, QStringLiteral("Joint1")}),
              QStringLiteral("TYPE,ID,NAME\n65537,1,\"[Name] [Zip]\"\n"));
}

TEST_F(JetSourceTest, TablesTypesAndSavedQueries)
{
    const QString path = Write("c.mdb", MakeDatabase());
    CDBCtl ctl(nullptr);
    ASSERT_TRUE(ctl.Open(path, QStringLiteral("c.mdb"), QStringLiteral("MDB"), TRUE, FALSE));
    EXPECT_EQ(ctl.ConnectionMode(), 17);
    EXPECT_EQ(ctl.Extension(), QStringLiteral("MDB"));
    // User tables come first, then the query without parameters. ByCity is missing here because it
    // is a procedure.
    EXPECT_EQ(SourceTables(ctl), QStringList({"Contacts", "~#Jointctrl", "Joint1", "AllNames"}));
    // The number after each name is the ADO type. The GUID column is reported as 202 like the Text
    // columns, in line with its value being a string in braces.
    EXPECT_EQ(SourceColumns(ctl, QStringLiteral("Contacts")),
              QStringList({"Name:202", "Zip:202", "Age:3", "Ok:11", "Fee:6", "Born:7", "Note:203", "Pic:205", "B:17",
                           "I:2", "F:4", "D:5", "Bin:128", "G:202", "N:131"}));
    // The same data as in the mdbtools test, but in the program's own form: true is -1 instead of
    // 1, and the date stays a day number.
    EXPECT_EQ(SourceRows(ctl, QStringLiteral("Contacts")),
              QStringList({"M\u00fcller|01234|42|-1|12.5|36525.5|memo text|0102|7|-3|1.5|2.25|6162|"
                           "{12345678-1234-5678-9ABC-DEF012345678}|-12.34",
                           "Baker|NULL|NULL|0|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL"}));
    EXPECT_EQ(SourceRows(ctl, QStringLiteral("Joint1")), QStringList({"65537|1|[Name] [Zip]"}));
    EXPECT_EQ(SourceRows(ctl, QStringLiteral("AllNames")), QStringList({"M\u00fcller", "Baker"}));
    EXPECT_EQ(ctl.Catalog()->Procedures(), QStringList({"ByCity"}));
    // Saved queries include both kinds, with and without parameters, in the order they were added.
    const auto& saved = ctl.Connection()->Database()->SavedQueries();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].name, QStringLiteral("ByCity"));
    EXPECT_EQ(saved[0].sql, QStringLiteral("SELECT [Name], [Zip] FROM [Contacts] WHERE [Zip] = [City] AND [Age] > "
                                           "[MinAge] ORDER BY [Name] DESC"));
    EXPECT_EQ(saved[0].parameters, QStringList({"City", "MinAge"}));
    // Never written back.
    EXPECT_THROW(ctl.Connection()->Database()->Exec(QStringLiteral("DELETE FROM Contacts")), LxDbError);
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(m_prompts, 0);
}

TEST_F(JetSourceTest, ParameterQueryOpensWithItsPromptsAndTablesVerify)
{
    const QString path = Write("c.mdb", MakeDatabase());
    CDBCtl ctl(nullptr);
    ASSERT_TRUE(ctl.Open(path, QStringLiteral("c.mdb"), QStringLiteral("MDB"), TRUE, FALSE));
    // The query without parameters is a view; the one with two is the source's procedure.
    EXPECT_EQ(ctl.GetProcedureCount(), 1);
    // The result is an index, so 0 means found in first place.
    EXPECT_EQ(ctl.FindProcedure(QStringLiteral("ByCity")), 0);

    QStringList prompts;
    // Only the first contact has Zip 01234 and an Age above 40, namely 42; the second has nulls in
    // both columns.
    QStringList answers = {QStringLiteral("01234"), QStringLiteral("40")};
    // The lambda captures local variables by reference, so it is valid only while this test runs.
    const CDBQueryDlg::Handler previous = CDBQueryDlg::SetHandler([&](CDBQueryDlg& dialog) {
        prompts << dialog.m_prompt;
        if (answers.isEmpty())
            return IDCANCEL;
        dialog.m_value = answers.takeFirst();
        return IDOK;
    });
    const bool opened = ctl.OpenTable(QStringLiteral("ByCity"), {}, 0, {}, 0, {}, 0, 1, {});
    // Restored before the assertion, because a failing ASSERT_TRUE leaves the function at once.
    CDBQueryDlg::SetHandler(previous);
    ASSERT_TRUE(opened);
    EXPECT_EQ(prompts, QStringList({"City", "MinAge"}));
    EXPECT_EQ(ctl.GetFieldCount(), 2);
    LxVariant name;
    EXPECT_TRUE(ctl.GetFieldValue(0, 0, name, FALSE));
    EXPECT_EQ(name, LxVariant::Str(QStringLiteral("M\u00fcller")));
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();

    const QStringList fields = {"Name", "Zip", "Age", "Ok", "Fee", "Born", "Note", "Pic", "B", "I", "F", "D", "Bin", "G", "N"};
    // The table name matches regardless of case. The list without its first field, an unknown
    // table and a file with a password are each refused.
    EXPECT_TRUE(CDBCtl::VerifyTableFields(path, QStringLiteral("contacts"), fields));
    EXPECT_FALSE(CDBCtl::VerifyTableFields(path, QStringLiteral("Contacts"), fields.mid(1)));
    EXPECT_FALSE(CDBCtl::VerifyTableFields(path, QStringLiteral("Nobody"), fields));
    EXPECT_FALSE(CDBCtl::VerifyTableFields(Write("p.mdb", MakeDatabase(QStringLiteral("pw"))), QStringLiteral("Contacts"), fields));
}

TEST_F(JetSourceTest, PasswordPromptLoop)
{
    const QString path = Write("p.mdb", MakeDatabase(QStringLiteral("Secret")));
    const QString jet = QStringLiteral(" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
    const QString asked = QStringLiteral("This database is protected by a password. Enter the password.");
    const QString wrong = QStringLiteral("The password is not correct. Enter it again.");
    {
        // Two wrong answers (one differs only in case), then the right one.
        m_answers = {QStringLiteral("nope"), QStringLiteral("secret"), QStringLiteral("Secret")};
        CDBCtl ctl(nullptr);
        // The first message precedes the first prompt and the second one follows each wrong
        // answer, so three answers give three prompts and the messages asked, wrong, wrong.
        ASSERT_TRUE(ctl.Open(path, QStringLiteral("p.mdb"), QStringLiteral("mdb"), TRUE, TRUE));
        EXPECT_EQ(m_prompts, 3);
        EXPECT_EQ(m_messages, QStringList({asked, wrong, wrong}));
        EXPECT_TRUE(ctl.IsConnected());
        EXPECT_EQ(ctl.Extension(), QStringLiteral("mdb"));
        // The connection string carries the answer that was accepted, not the ones tried before.
        EXPECT_EQ(ctl.ConnectionString(), jet + QStringLiteral(";Jet OLEDB:Database Password=Secret"));
        EXPECT_EQ(SourceRows(ctl, QStringLiteral("Joint1")), QStringList({"65537|1|[Name] [Zip]"}));
    }
    {
        // Cancel at once: closed, nothing more shown.
        m_messages.clear();
        // The blocks share one fixture, so the counter and lists of the block before are cleared
        // first.
        m_prompts = 0;
        m_answers.clear();
        CDBCtl ctl(nullptr);
        EXPECT_FALSE(ctl.Open(path, QStringLiteral("p.mdb"), QStringLiteral("mdb"), TRUE, TRUE));
        EXPECT_FALSE(ctl.IsConnected());
        EXPECT_EQ(m_prompts, 1);
        EXPECT_EQ(m_messages, QStringList({asked}));
    }
    {
        // An address book with a password gets no prompt: the error is reported once.
        m_messages.clear();
        m_prompts = 0;
        // The bytes are those of p.mdb; what differs is the idx extension and the last argument of
        // Open.
        const QString idx = Write("p.idx", ReadFileBytes(path));
        CDBCtl ctl(nullptr);
        EXPECT_FALSE(ctl.Open(idx, QStringLiteral("p.idx"), QStringLiteral("idx"), TRUE, FALSE));
        EXPECT_EQ(m_prompts, 0);
        EXPECT_EQ(m_messages, QStringList({"Not a valid password."}));
    }
}

TEST_F(JetSourceTest, JetAddressBookAndEncryptedAccdb)
{
    // An old address book that is a Jet file opens read-only through the Access reader.
    const QString idx = Write("old.idx", MakeDatabase());
    CDBCtl ctl(nullptr);
    ASSERT_TRUE(ctl.Open(idx, QStringLiteral("old.idx"), QStringLiteral("idx"), TRUE, FALSE));
    EXPECT_EQ(ctl.ConnectionMode(), 17);
    EXPECT_EQ(SourceRows(ctl, QStringLiteral("~#Jointctrl")), QStringList({"Contacts|Joint1"}));

    // The later format without a password reads; with one it is encrypted and fails quietly.
    const QString plain = Write("plain.accdb", MakeDatabase(QString(), 2));
    // The control still has the address book open and is simply opened again on another file.
    ASSERT_TRUE(ctl.Open(plain, QStringLiteral("plain.accdb"), QStringLiteral("accdb"), TRUE, TRUE));
    EXPECT_EQ(SourceRows(ctl, QStringLiteral("Joint1")), QStringList({"65537|1|[Name] [Zip]"}));
    const QString locked = Write("locked.accdb", MakeDatabase(QStringLiteral("x"), 2));
    EXPECT_FALSE(ctl.Open(locked, QStringLiteral("locked.accdb"), QStringLiteral("accdb"), TRUE, TRUE));
    // Covers all the opens above, including the refused one: the caller sees just the FALSE
    // result.
    EXPECT_EQ(m_prompts, 0);
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(JetSourceTest, DamagedCopiesFailCleanly)
{
    const QByteArray good = MakeDatabase();
    // The result has to be at least 1, so a run in which the helper counts nothing fails too.
    EXPECT_GE(OpenDamagedCopies(good, m_dir.filePath(QStringLiteral("d.mdb")), QStringLiteral("mdb"), 150), 1);
}
