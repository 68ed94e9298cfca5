/*
 * Runs the SQL parser over SELECT texts, filters and sort lists and compares the SQL, bound
 * values, sort keys and error codes that come out. Columns plays the database: ParseSelect calls
 * it with the table name and takes the column names and types from the answer, while
 * ParseCondition and ParseSort are handed the column list directly. ParamsText turns the bound
 * values into one line of text, so a case table can state their types as well as their contents.
 */
#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxSqlParser.h"

#include <gtest/gtest.h>

namespace {

// Contacts is found in any case, Sales.2024 only as spelled, and both have the same nine columns.
// The empty optional for other names is what makes [Nowhere] end in DB_E_NOTABLE. The types matter
// as much as the names, because a literal is converted to the type of the column it is compared
// with.
std::optional<std::vector<LxFieldInfo>> Columns(const QString& table)
{
    if (table.compare(QLatin1String("Contacts"), Qt::CaseInsensitive) != 0 && table != QLatin1String("Sales.2024"))
        return std::nullopt;
    auto col = [](const char* name, int type) {
        LxFieldInfo f;
        f.name = QString::fromLatin1(name);
        f.adoType = type;
        return f;
    };
    return std::vector<LxFieldInfo>{col("INDEX", adInteger),   col("Name", adVarWChar),   col("City", adVarWChar),
                                    col("Company", adVarWChar), col("Born", adDate),       col("Active", adBoolean),
                                    col("Balance", adCurrency), col("Temporary", adInteger), col("Score", adDouble)};
}

// The prefix keeps types apart: 12 bound as a number reads i:12, as text s:12. A type without a
// case prints as ? and its number, so it fails the comparison instead of passing unseen. No values
// give an empty text.
QString ParamsText(const std::vector<LxVariant>& params)
{
    QStringList out;
    for (const LxVariant& p : params) {
        switch (p.vt()) {
        case VT_NULL: out << QStringLiteral("null"); break;
        case VT_I8: out << QStringLiteral("i:%1").arg(p.IntValue()); break;
        // Twelve digits let 45413.625 print whole; the default six would cut it to 45413.6 and
        // hide a wrong time of day.
        case VT_R8: out << QStringLiteral("r:%1").arg(p.RealValue(), 0, 'g', 12); break;
        case VT_BSTR: out << QStringLiteral("s:%1").arg(p.StringValue()); break;
        default: out << QStringLiteral("?%1").arg(p.vt()); break;
        }
    }
    return out.join(QLatin1Char('|'));
}

}  // namespace

TEST(LxSqlParserTest, AcceptedTextsBecomeStatementsWithBoundValues)
{
    struct Case {
        const char* text;
        const char* sql;
        const char* params;
    };
    // Text columns get COLLATE LXTEXT in comparisons and sorting, number and date columns do not.
    // The last argument of lx_like is the column's ADO type, 202 for adVarWChar. Currency is bound
    // as an integer in ten-thousandths, so 12.5 becomes 125000, and True becomes -1.
    const Case cases[] = {
        {"SELECT * FROM [Contacts] WHERE ([City] Like 'Lon%') ORDER BY [Name] ASC",
         "SELECT * FROM \"Contacts\" WHERE (lx_like(\"City\",?,202)) ORDER BY \"Name\" COLLATE LXTEXT ASC", "s:Lon%"},
        // No blank after the bracket, keywords in any case.
        {"select * from [Contacts] where ([Name]Not Like 'A%')",
         "SELECT * FROM \"Contacts\" WHERE (NOT lx_like(\"Name\",?,202))", "s:A%"},
        // A date with a time; 1 May 2024 is OLE day 45413, 3 PM is 0.625 of a day.
        {"SELECT * FROM [Contacts] WHERE [Born] >= #5/1/2024 3:00:00 PM#",
         "SELECT * FROM \"Contacts\" WHERE \"Born\" >= ?", "r:45413.625"},
        {"SELECT * FROM [Contacts] WHERE [Born] = #5/1/2024#", "SELECT * FROM \"Contacts\" WHERE \"Born\" = ?",
         "r:45413"},
        // The contact query.
        {"SELECT [Name],[City],[INDEX],[Temporary] FROM [Contacts] ORDER BY [Temporary] DESC, [City] ASC, [INDEX] ASC",
         "SELECT \"Name\",\"City\",\"INDEX\",\"Temporary\" FROM \"Contacts\" ORDER BY \"Temporary\" DESC, \"City\" "
         "COLLATE LXTEXT ASC, \"INDEX\" ASC",
         ""},
        // Literals take the compared column's type: '12' against a number column is 12.
        {"SELECT * FROM [Contacts] WHERE [INDEX] = '12'", "SELECT * FROM \"Contacts\" WHERE \"INDEX\" = ?", "i:12"},
        {"SELECT * FROM [Contacts] WHERE [Active] = -1 AND NOT [City] Is Null",
         "SELECT * FROM \"Contacts\" WHERE \"Active\" = ? AND NOT \"City\" IS NULL", "i:-1"},
        {"SELECT * FROM [Contacts] WHERE [Active] = True OR [Balance] > 12.5 OR [Score] <> 3",
         "SELECT * FROM \"Contacts\" WHERE \"Active\" = ? OR \"Balance\" > ? OR \"Score\" <> ?", "i:-1|i:125000|r:3"},
        // A quote inside a literal stays inside the bound value.
        {"SELECT * FROM [Contacts] WHERE [Name] = 'O''Brien'' OR 1=1 --'",
         "SELECT * FROM \"Contacts\" WHERE \"Name\" COLLATE LXTEXT = ?", "s:O'Brien' OR 1=1 --"},
        {"SELECT * FROM [Contacts] WHERE [City] Is Not Null AND ([Name] < 'M' OR [Company] Like '%x%');",
         "SELECT * FROM \"Contacts\" WHERE \"City\" IS NOT NULL AND (\"Name\" COLLATE LXTEXT < ? OR "
         "lx_like(\"Company\",?,202))",
         "s:M|s:%x%"},
        {"SELECT * FROM [Sales.2024]", "SELECT * FROM \"Sales.2024\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LxSqlStatement st = LxSqlParser::ParseSelect(QString::fromUtf8(c.text), Columns);
        EXPECT_EQ(st.Sql(), QString::fromUtf8(c.sql));
        EXPECT_EQ(ParamsText(st.params), QString::fromUtf8(c.params));
    }
}

TEST(LxSqlParserTest, RefusesTextOutsideTheDialect)
{
    struct Case {
        const char* text;
        HRESULT code;
    };
    // The code tells what kind of refusal it was. 'twelve' is a well-formed literal that only
    // fails against the integer column, hence DB_E_CANTCONVERTVALUE, while #13/45/2024# is no date
    // at all and counts as a syntax error.
    const Case cases[] = {
        {"SELECT * FROM [Contacts] WHERE [Name] = 'abc", DB_E_ERRORSINCOMMAND},
        {"SELECT * FROM [Contacts] WHERE [Nmae] = 'abc'", DB_E_PARAMNOTOPTIONAL},
        {"SELECT [Nmae] FROM [Contacts]", DB_E_PARAMNOTOPTIONAL},
        {"SELECT * FROM [Contacts]; DELETE FROM [Contacts]", DB_E_ERRORSINCOMMAND},
        {"SELECT * FROM [Contacts] WHERE [Name] = 'a' -- comment", DB_E_ERRORSINCOMMAND},
        {"SELECT * FROM [Contacts] /* x */", DB_E_ERRORSINCOMMAND},
        {"SELECT * FROM [Nowhere]", DB_E_NOTABLE},
        {"DELETE FROM [Contacts]", DB_E_ERRORSINCOMMAND},
        {"SELECT * FROM [Contacts] WHERE [Name] = 'a' UNION SELECT * FROM [Contacts]", DB_E_ERRORSINCOMMAND},
        {"SELECT * FROM [Contacts] WHERE ([Name] = 'a'", DB_E_ERRORSINCOMMAND},
        {"SELECT * FROM [Contacts] WHERE [INDEX] = 'twelve'", DB_E_CANTCONVERTVALUE},
        {"SELECT * FROM [Contacts] WHERE [Born] = #13/45/2024#", DB_E_ERRORSINCOMMAND},
        {"SELECT * FROM [Contacts] WHERE 'x' Like [Name]", DB_E_ERRORSINCOMMAND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            LxSqlParser::ParseSelect(QString::fromUtf8(c.text), Columns);
            // Reached only if the parser did not throw. The failure is recorded without leaving
            // the loop, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const LxDbError& e) {
            EXPECT_EQ(e.Error(), c.code) << e.what();
        }
    }
}

TEST(LxSqlParserTest, FilterAndSortTexts)
{
    const std::vector<LxFieldInfo> columns = *Columns(QStringLiteral("Contacts"));
    const LxSqlStatement filter =
        LxSqlParser::ParseCondition(QStringLiteral("[Name] LIKE '%x%' OR [City] LIKE '%x%'"), columns);
    EXPECT_EQ(filter.where, QStringLiteral("lx_like(\"Name\",?,202) OR lx_like(\"City\",?,202)"));
    EXPECT_EQ(ParamsText(filter.params), QStringLiteral("s:%x%|s:%x%"));
    // A blank filter means no condition and must not throw.
    EXPECT_TRUE(LxSqlParser::ParseCondition(QStringLiteral("  "), columns).where.isEmpty());

    // The keys carry the column's own spelling, so [name] comes back as Name, and a column without
    // a direction sorts ascending.
    const auto keys = LxSqlParser::ParseSort(QStringLiteral("[name] DESC, [INDEX]"), columns);
    // Has to stop the test on a wrong size, since the next lines index both keys.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], (LxSqlStatement::SortKey{QStringLiteral("Name"), adVarWChar, true}));
    EXPECT_EQ(keys[1], (LxSqlStatement::SortKey{QStringLiteral("INDEX"), adInteger, false}));
    // Sort terms need a comma between them.
    EXPECT_THROW(LxSqlParser::ParseSort(QStringLiteral("[Name] ASC [City]"), columns), LxDbError);
}
