#include "platform/db/LxSqliteStatement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QString>

#include <vector>

namespace {

struct RawDb {
    sqlite3* db = nullptr;
    RawDb()
    {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE T (k INTEGER, ours TEXT, theirs TEXT)", nullptr, nullptr, nullptr);
    }
    ~RawDb() { sqlite3_close(db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Column `sql` of the row with key k, as text.
    QString Read(const char* sql, int k) const
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_bind_int(st, 1, k);
        QString out;
        if (sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
};

// Text bound through the statement is stored byte for byte as SQLite stores the same text
// bound as UTF-16, also where SQLite's own reading of UTF-16 is unusual.
TEST(LxSqliteStatementTest, BoundTextIsStoredAsSqliteStoresUtf16)
{
    const std::vector<QString> texts = {
        QString(),  // null string: empty text
        QStringLiteral(""),
        QStringLiteral("plain ASCII"),
        QString::fromUtf8("Zürich, Œuvre"),  // two-byte forms
        QString::fromUtf8("東京都 ﾃｽﾄ"),     // three-byte forms
        QString::fromUtf8("clef 𝄞 and 😀"),   // surrogate pairs
        QString(QChar(0xFEFF)) + QStringLiteral("after a mark"),
        QString(QChar(0xFFFE)) + QStringLiteral("ab"),
        QStringLiteral("x") + QChar(0xFEFF) + QStringLiteral("y"),
        QString(QChar(0xD800)) + QStringLiteral("A lone high surrogate"),
        QStringLiteral("ends high ") + QChar(0xDBFF),
        QStringLiteral("lone low ") + QChar(0xDC00) + QStringLiteral("z"),
        QString(QChar(0xE000)) + QChar(0xFFFD) + QChar(0xFFFF),
        QString(70000, QChar(0x4E2D)),  // longer than a block of bound text
    };
    RawDb raw;
    {
        LxSqliteStatement ours(raw.db, QStringLiteral("INSERT INTO T (k, ours) VALUES (?, ?)"));
        sqlite3_stmt* theirs = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw.db, "UPDATE T SET theirs = ? WHERE k = ?", -1, &theirs, nullptr), SQLITE_OK);
        // Twice over, so that the statement's room for texts is used again.
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < texts.size(); ++i) {
                const int k = int(round * texts.size() + i);
                ours.Bind({LxVariant::I8(k), LxVariant::Str(texts[i])});
                ours.Step();
                ours.Reset();
                const QString& t = texts[i];
                sqlite3_bind_text16(theirs, 1, t.isNull() ? static_cast<const void*>(u"") : t.utf16(),
                                    int(t.size() * 2), SQLITE_TRANSIENT);
                sqlite3_bind_int(theirs, 2, k);
                ASSERT_EQ(sqlite3_step(theirs), SQLITE_DONE);
                sqlite3_reset(theirs);
            }
        }
        sqlite3_finalize(theirs);
    }
    for (int k = 0; k < int(texts.size() * 2); ++k) {
        const QString what = QString::number(k % int(texts.size()));
        EXPECT_EQ(raw.Read("SELECT typeof(ours) || ':' || hex(ours) FROM T WHERE k = ?", k),
                  raw.Read("SELECT typeof(theirs) || ':' || hex(theirs) FROM T WHERE k = ?", k))
            << "text " << what.toStdString();
    }
    // The ordinary texts are not merely alike but what they were.
    EXPECT_EQ(raw.Read("SELECT ours FROM T WHERE k = ?", 5), texts[5]);
    EXPECT_EQ(raw.Read("SELECT ours FROM T WHERE k = ?", int(texts.size()) + 13), texts[13]);
}

// Several texts of one row stay bound together until the step reads them.
TEST(LxSqliteStatementTest, TextsOfOneRowStayInPlaceUntilTheStep)
{
    RawDb raw;
    LxSqliteStatement insert(raw.db, QStringLiteral("INSERT INTO T (k, ours, theirs) VALUES (?, ?, ?)"));
    const QString a(40000, QLatin1Char('a')), b(40000, QLatin1Char('b'));
    insert.Bind({LxVariant::I8(1), LxVariant::Str(a), LxVariant::Str(b)});
    insert.Step();
    insert.Reset();
    EXPECT_EQ(raw.Read("SELECT ours FROM T WHERE k = ?", 1), a);
    EXPECT_EQ(raw.Read("SELECT theirs FROM T WHERE k = ?", 1), b);
}

}  // namespace
