#include "platform/db/LxCatalog.h"

#include "platform/FileHelpers.h"

#include "platform/db/LxAccessQuery.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxSqlStatement.h"
#include "platform/db/LxSqliteDatabase.h"
#include "platform/db/LxSqliteStatement.h"

#include <QFileInfo>

#include <algorithm>

#include <sqlite3.h>

namespace {

// A NULL column gives an empty string, which DefaultValue relies on for columns without a default.
// The text is copied at once because SQLite's pointer does not outlive the next step.
QString Text(sqlite3_stmt* s, int column)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return t ? QString::fromUtf8(t) : QString();
}

// Names as the engine of the program's files accepts them: no brackets, dots, exclamation
// marks, accents or control characters, no leading blank, at most 64 characters.
void CheckName(const QString& name)
{
    // The length counts UTF-16 units, so a character outside the basic plane uses up two of the
    // 64.
    bool ok = !name.isEmpty() && name.size() <= 64 && !name.startsWith(QLatin1Char(' '));
    for (QChar c : name)
        ok = ok && c.unicode() >= 0x20 && !QStringLiteral("[].!`").contains(c);
    if (!ok)
        throw LxDbError(DB_E_ERRORSINCOMMAND, QStringLiteral("'%1' is not a valid name.").arg(name));
}

// Turns the SQL text of a default into a value, trying the narrowest reading first: nothing or
// NULL, quoted text, whole number, floating-point number. What fits none of them, such as
// CURRENT_TIMESTAMP, is returned as its own text.
LxVariant DefaultValue(const QString& sql, int adoType)
{
    const QString t = sql.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return LxVariant();
    // The size test keeps a lone quote out, which would otherwise count as both the opening and
    // the closing one.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\''))) {
        QString inner = t.mid(1, t.size() - 2);
        inner.replace(QLatin1String("''"), QLatin1String("'"));
        return LxVariant::Str(inner);
    }
    bool ok = false;
    // Whole numbers come before doubles so that large ones keep all their digits: 9007199254740993
    // has no exact double. A number too large for 64 bits fails here and is read as a double
    // below.
    const qlonglong i = t.toLongLong(&ok);
    if (ok)
        return LxColumnType::FromStorage(LxVariant::I8(i), adoType);
    const double d = t.toDouble(&ok);
    if (ok)
        return LxColumnType::FromStorage(LxVariant::R8(d), adoType);
    return LxVariant::Str(t);
}

}  // namespace

LxCatalog::LxCatalog(LxDbConnection& connection) : m_db(connection.Database())
{
    for (const LxDbConnection::SavedQuery& q : connection.SavedQueries())
        m_savedQueries.emplace_back(q.name, q.text);
}

void LxCatalog::Create(const QString& path)
{
    // Refused before the steps that write, so a database already at this path keeps its contents.
    if (QFileInfo::exists(path))
        throw LxDbError(HRESULT(0x80040E17), QStringLiteral("Database already exists."));
    // A database holds the user's data: the file and the journals the engine makes beside it
    // (which take the file's permissions) are the user's alone.
    if (!CreatePrivateFile(path))
        throw LxDbError(LX_E_FAIL, QStringLiteral("Cannot create the database file."));
    LxSqliteDatabase db(path, false, true);
    // Writing the schema version makes the file a database even while it has no table.
    db.Exec(QStringLiteral("PRAGMA user_version = 1"));
}

std::vector<std::pair<QString, QString>> LxCatalog::Tables() const
{
    // In LIKE a bare underscore matches any character, so it is escaped: sqlite_sequence is left
    // out, while a table named sqlite2 is still listed.
    LxSqliteStatement st(m_db->CheckedDb(),
                         QStringLiteral("SELECT name, type FROM sqlite_schema WHERE type IN ('table','view') AND "
                                        "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    std::vector<std::pair<QString, QString>> out;
    while (st.Step())
        out.emplace_back(Text(st.Get(), 0), Text(st.Get(), 1).toUpper());
    for (const QString& name : m_db->DeferredTables())
        out.emplace_back(name, QStringLiteral("TABLE"));
    return out;
}

// The comparison depends on Tables giving the type in upper case; sqlite_schema itself says
// "view".
QStringList LxCatalog::Views() const
{
    QStringList out;
    for (const auto& [name, type] : Tables()) {
        if (type == QLatin1String("VIEW"))
            out << name;
    }
    return out;
}

QStringList LxCatalog::Procedures() const
{
    // Called outside the try, so that an error thrown here reaches the caller. Inside the loop it
    // would be swallowed for one query after another and end as an empty list.
    m_db->CheckedDb();
    QStringList out;
    for (const auto& [name, text] : m_savedQueries) {
        try {
            // The rewritten query is dropped; all that counts is whether Translate throws.
            LxAccessQuery::Translate(text, *m_db);
            out << name;
        } catch (const LxDbError&) {
            // No provider here runs what SQLite does not take: such a query is not offered.
        }
    }
    return out;
}

std::vector<LxCatalogColumn> LxCatalog::Columns(const QString& table) const
{
    if (m_db->ObjectType(table).isEmpty())
        throw LxDbError(DB_E_NOTABLE, QStringLiteral("Cannot find the input table or query '%1'.").arg(table));
    // The inner count repeats the number of primary key columns in each row, so that a row can
    // tell a single-column key from a composite one. Both uses of ?1 share the one bound value.
    LxSqliteStatement st(m_db->CheckedDb(),
                         QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk, "
                                        "(SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0) "
                                        "FROM pragma_table_info(?1)"));
    st.Bind({LxVariant::Str(table)});
    std::vector<LxCatalogColumn> out;
    while (st.Step()) {
        LxCatalogColumn c;
        c.name = Text(st.Get(), 0);
        const QString declared = Text(st.Get(), 1);
        c.adoType = LxColumnType::FromDeclared(declared);
        c.definedSize = LxColumnType::DefinedSize(c.adoType, declared);
        c.nullable = sqlite3_column_int(st.Get(), 2) == 0;
        c.defaultValue = DefaultValue(Text(st.Get(), 3), c.adoType);
        c.primaryKey = sqlite3_column_int(st.Get(), 4) > 0;
        // SQLite makes a column the row id when it alone is the primary key and its type is
        // exactly INTEGER. With INT, or as one of two key columns, it is an ordinary column that
        // gets no number by itself.
        c.autoIncrement = c.primaryKey && sqlite3_column_int(st.Get(), 5) == 1 &&
                          declared.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        // The row id is never null, whatever the declaration says.
        if (c.autoIncrement)
            c.nullable = false;
        out.push_back(c);
    }
    return out;
}

// Returns the primary key first, then the unique keys, then the foreign keys. An unknown table is
// refused by the call to Columns.
std::vector<LxCatalogKey> LxCatalog::Keys(const QString& table) const
{
    const std::vector<LxCatalogColumn> columns = Columns(table);
    std::vector<LxCatalogKey> out;
    QStringList rowidKey;  // the auto-numbered row id, when it is the primary key
    {
        LxSqliteStatement st(m_db->CheckedDb(),
                             QStringLiteral("SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk"));
        st.Bind({LxVariant::Str(table)});
        LxCatalogKey primary;
        primary.name = QStringLiteral("PrimaryKey");
        primary.type = adKeyPrimary;
        while (st.Step())
            primary.columns << Text(st.Get(), 0);
        if (!primary.columns.isEmpty())
            out.push_back(primary);
        // Only a key of one column can be the row id. When rowidKey gets set, the primary key is
        // already the first entry of out, which the insertion right behind it below depends on.
        if (primary.columns.size() == 1) {
            for (const LxCatalogColumn& c : columns) {
                if (c.autoIncrement && c.name == primary.columns[0])
                    rowidKey = primary.columns;
            }
        }
    }
    {
        // Origin 'u' selects indexes made by a UNIQUE constraint and leaves out those of CREATE
        // INDEX and of the primary key. The order keeps the columns of one index in consecutive
        // rows, as the grouping below needs.
        LxSqliteStatement st(m_db->CheckedDb(),
                             QStringLiteral("SELECT l.name, i.name FROM pragma_index_list(?1) AS l, "
                                            "pragma_index_info(l.name) AS i WHERE l.origin = 'u' AND l.\"unique\" "
                                            "ORDER BY l.seq, i.seqno"));
        st.Bind({LxVariant::Str(table)});
        while (st.Step()) {
            const QString index = Text(st.Get(), 0);
            // A new key starts when the index name changes: an index on (a, b) arrives as two
            // rows, the first opening the key with a, the second adding b.
            if (out.empty() || out.back().type != adKeyUnique || out.back().name != index) {
                LxCatalogKey k;
                k.name = index;
                k.type = adKeyUnique;
                out.push_back(k);
            }
            out.back().columns << Text(st.Get(), 1);
        }
    }
    // The row id is unique by itself: without an index of its own, its unique key is the
    // primary key's.
    if (!rowidKey.isEmpty() && std::none_of(out.begin(), out.end(), [&](const LxCatalogKey& k) {
            return k.type == adKeyUnique && k.columns == rowidKey;
        }))
        out.insert(out.begin() + 1, {QStringLiteral("UniqueKey"), adKeyUnique, rowidKey, QString(), {}});
    {
        LxSqliteStatement st(m_db->CheckedDb(),
                             QStringLiteral("SELECT id, \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?1) "
                                            "ORDER BY id, seq"));
        st.Bind({LxVariant::Str(table)});
        // The ids start at 0, so -1 makes the first row open a key and out.back() is then a
        // foreign key. A two-column key with id 0 on Orders gives two rows but one entry,
        // Orders_FK0.
        int last = -1;
        while (st.Step()) {
            const int id = sqlite3_column_int(st.Get(), 0);
            if (id != last) {
                LxCatalogKey k;
                k.name = QStringLiteral("%1_FK%2").arg(table).arg(id);
                k.type = adKeyForeign;
                k.relatedTable = Text(st.Get(), 1);
                out.push_back(k);
                last = id;
            }
            out.back().columns << Text(st.Get(), 2);
            // Added in step with columns, so equal positions belong together. SQLite reports NULL
            // here when the declaration names no target columns, and the entry is then an empty
            // string.
            out.back().relatedColumns << Text(st.Get(), 3);
        }
    }
    return out;
}

// Collects the column definitions and then the constraints in items and runs a single CREATE TABLE
// at the end. The checks come before that statement, so a refused call leaves the database
// unchanged.
void LxCatalog::AppendTable(const QString& name, const std::vector<LxCatalogColumn>& columns,
                            const std::vector<LxCatalogKey>& keys)
{
    CheckName(name);
    if (columns.empty())
        throw LxDbError(DB_E_ERRORSINCOMMAND, QStringLiteral("A table needs at least one column."));
    if (!m_db->ObjectType(name).isEmpty())
        throw LxDbError(HRESULT(0x80040E3F), QStringLiteral("Table '%1' already exists.").arg(name));
    // Ignores case because SQLite does so for column names: a key on "id" finds the column "ID".
    auto known = [&columns](const QString& c) {
        for (const LxCatalogColumn& col : columns) {
            if (col.name.compare(c, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    QStringList items;
    int autoColumns = 0;
    for (const LxCatalogColumn& c : columns) {
        CheckName(c.name);
        QString item = LxSqlStatement::QuoteName(c.name) + QLatin1Char(' ');
        // The exact word INTEGER matters: it makes the column the row id, and Columns recognises
        // auto-numbering by it. The nullable flag is not consulted in this branch.
        if (c.autoIncrement) {
            // The row id: the engine gives each new row the next number.
            item += QLatin1String("INTEGER PRIMARY KEY");
            ++autoColumns;
        } else {
            item += LxColumnType::Declared(c.adoType);
            if (c.adoType == adVarWChar && c.definedSize > 0)
                item += QStringLiteral("(%1)").arg(c.definedSize);
            if (!c.nullable)
                item += QLatin1String(" NOT NULL");
        }
        items << item;
    }
    // Each auto-numbered column carries its own PRIMARY KEY, and SQLite accepts only one per
    // table.
    if (autoColumns > 1)
        throw LxDbError(DB_E_ERRORSINCOMMAND, QStringLiteral("A table has at most one auto-numbered column."));
    for (const LxCatalogKey& k : keys) {
        QStringList cols;
        for (const QString& c : k.columns) {
            if (!known(c))
                throw LxDbError(DB_E_PARAMNOTOPTIONAL, QStringLiteral("Column '%1' does not exist.").arg(c));
            cols << LxSqlStatement::QuoteName(c);
        }
        if (cols.isEmpty())
            throw LxDbError(DB_E_ERRORSINCOMMAND, QStringLiteral("A key needs a column."));
        if (k.type == adKeyPrimary) {
            // An auto-numbered column already is the primary key.
            if (autoColumns == 0)
                items << QStringLiteral("PRIMARY KEY (%1)").arg(cols.join(QLatin1Char(',')));
        } else if (k.type == adKeyUnique) {
            items << QStringLiteral("UNIQUE (%1)").arg(cols.join(QLatin1Char(',')));
        } else {
            // Any type other than primary or unique is handled as a foreign key; this check also
            // stops one that names no related table.
            CheckName(k.relatedTable);
            QStringList related;
            for (const QString& c : k.relatedColumns)
                related << LxSqlStatement::QuoteName(c);
            items << QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (%3)")
                         .arg(cols.join(QLatin1Char(',')), LxSqlStatement::QuoteName(k.relatedTable),
                              related.join(QLatin1Char(',')));
        }
    }
    // CheckName lets a percent sign through. Passing both strings to one arg call fills them in a
    // single pass, so a "%2" inside a table name is not taken for a placeholder, as it would be
    // with chained calls.
    m_db->Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(LxSqlStatement::QuoteName(name), items.join(QLatin1String(", "))));
}

// The listed keys must be distinct and above 0, because the second update tells moved rows by
// their negative sign. With keys {2, 1}, row 1 goes to -2 and row 2 to -1, then both signs flip;
// setting row 1 straight to 2 would collide with the row still holding 2.
void LxCatalog::Renumber(const QString& table, const QString& keyColumn, const std::vector<int64_t>& keys)
{
    const QString name = LxSqlStatement::QuoteName(table);
    const QString key = LxSqlStatement::QuoteName(keyColumn);
    // Begun outside the try, so a transaction that fails to start is not rolled back.
    m_db->BeginTrans();
    try {
        // Through negative numbers first, so that no value meets one not yet moved.
        for (size_t k = 0; k < keys.size(); ++k)
            m_db->Exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 = %4")
                           .arg(name, key, QString::number(-keys[k]), QString::number(k + 1)));
        m_db->Exec(QStringLiteral("UPDATE %1 SET %2 = -%2 WHERE %2 < 0").arg(name, key));
        // The counter only ever goes up: with seq at 7 and a highest key of 4 it stays at 7. For
        // an empty table ifnull supplies 0, as max would otherwise yield NULL and overwrite seq
        // with it.
        LxSqliteStatement sequence(m_db->CheckedDb(),
                                   QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, (SELECT ifnull(max(%2), "
                                                  "0) FROM %1)) WHERE name = ?1")
                                       .arg(name, key));
        sequence.Bind({LxVariant::Str(table)});
        sequence.Step();
        // A commit that fails leaves the transaction open: it is rolled back below.
        m_db->CommitTrans();
    } catch (const LxDbError&) {
        m_db->RollbackTrans();
        throw;
    }
}
