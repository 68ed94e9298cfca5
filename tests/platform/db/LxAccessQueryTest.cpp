// Saved Access queries rewritten for SQLite: the text, the parameters and the bound
// literals, and the texts that cannot be rewritten.
#include "platform/db/LxAccessQuery.h"
#include "platform/db/LxDbError.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Tells Translate which names are columns or tables, in any case. "Which city?" is not among them,
// so the bracketed name becomes a parameter.
bool IsName(const QString& name)
{
    static const QSet<QString> names = {"people", "name", "city", "age", "active", "born", "first name"};
    return names.contains(name.toLower());
}

} // namespace

TEST(LxAccessQueryTest, RewritesTextLiteralsAndParameters)
{
    struct Case {
        QString access, sql;
        QStringList parameters;  // "name:type:placeholder"
        QStringList literals;    // "placeholder=value"
    };
    // Wildcards change only in the pattern after Like: 'O*B?n' becomes 'O%B_n', while 'a*b?' after
    // <> stays. True, False and dates leave the text as bound numbers, -1, 0 and the OLE day
    // 45413. Parameters and literals are numbered separately, and a parameter used twice, as Town
    // is, keeps one placeholder. Type 202 is adVarWChar, which an undeclared parameter also gets,
    // and 3 is adInteger.
    const Case cases[] = {
        {"SELECT [First Name] & ' ' & Name FROM [People] WHERE Active = True AND Born > #5/1/2024# AND "
         "Name Like 'O*B?n' AND City <> 'a*b?';",
         "SELECT [First Name] || ' ' || Name FROM [People] WHERE Active = :l1 AND Born > :l2 AND "
         "Name Like 'O%B_n' AND City <> 'a*b?'",
         {},
         {":l1=-1", ":l2=45413"}},
        {"PARAMETERS [Town] Text ( 255 ), MinAge Long;\r\nSELECT * FROM People WHERE City = [Town] AND "
         "Age >= MinAge AND Name Like [Town] & \"*\"",
         "\r\nSELECT * FROM People WHERE City = :p1 AND Age >= :p2 AND Name Like :p1 || '%'",
         {"Town:202::p1", "MinAge:3::p2"},
         {}},
        // A bracketed name that is no column is asked for; a name after a dot never is.
        {"SELECT People.[Which] FROM People WHERE City = [Which city?] OR Name = \"O'Brien\" OR Active = false",
         "SELECT People.[Which] FROM People WHERE City = :p1 OR Name = 'O''Brien' OR Active = :l1",
         {"Which city?:202::p1"},
         {":l1=0"}},
    };
    for (const Case& c : cases) {
        const LxAccessQuery q = LxAccessQuery::Translate(c.access, IsName);
        EXPECT_EQ(q.sql, c.sql);
        QStringList parameters;
        for (const LxAccessQuery::Parameter& p : q.parameters)
            parameters << QStringLiteral("%1:%2:%3").arg(p.name).arg(p.adoType).arg(p.placeholder);
        EXPECT_EQ(parameters, c.parameters) << c.access.toStdString();
        QStringList literals;
        // A literal that has no numeric value shows up as -999 and fails the comparison, where an
        // empty optional would give no number to print.
        for (const auto& [placeholder, value] : q.literals)
            literals << placeholder + QLatin1Char('=') + QString::number(value.ToDouble().value_or(-999));
        EXPECT_EQ(literals, c.literals) << c.access.toStdString();
    }
}

TEST(LxAccessQueryTest, RefusesWhatItCannotRead)
{
    // In turn: an open bracket, an open quote, a month 13, a PARAMETERS clause without its
    // semicolon, a parameter without a type, and a second statement. A single closing semicolon is
    // accepted, as the first case above shows.
    const char* bad[] = {
        "SELECT * FROM [People",
        "SELECT * FROM People WHERE Name = 'open",
        "SELECT * FROM People WHERE Born = #13/45/2024#",
        "PARAMETERS [Town] Text SELECT * FROM People",
        "PARAMETERS [Town]; SELECT * FROM People",
        "SELECT * FROM People; DROP TABLE People",
    };
    for (const char* text : bad) {
        try {
            LxAccessQuery::Translate(QString::fromLatin1(text), IsName);
            // Reached only when Translate did not throw. The loop goes on, so one run reports all
            // the texts that were wrongly accepted.
            ADD_FAILURE() << text;
        } catch (const LxDbError& e) {
            EXPECT_EQ(e.Error(), DB_E_ERRORSINCOMMAND) << text;
        }
    }
}
