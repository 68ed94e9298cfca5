#include "platform/db/LxSqliteStatement.h"

#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbError.h"

#include <sqlite3.h>

#include <utility>

LxSqliteStatement::LxSqliteStatement(sqlite3* db, const QString& sql) : m_db(db)
{
    if (!db)
        throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    const int rc = sqlite3_prepare16_v3(db, sql.utf16(), int(sql.size() * 2), SQLITE_PREPARE_PERSISTENT,
                                        &m_statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        Throw(db, rc);
    }
}

LxSqliteStatement::~LxSqliteStatement()
{
    sqlite3_finalize(m_statement);
}

LxSqliteStatement::LxSqliteStatement(LxSqliteStatement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_statement(std::exchange(other.m_statement, nullptr))
{
}

LxSqliteStatement& LxSqliteStatement::operator=(LxSqliteStatement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

void LxSqliteStatement::Bind(const std::vector<LxVariant>& values, int first)
{
    for (size_t i = 0; i < values.size(); ++i) {
        const int rc = LxColumnType::Bind(m_statement, first + int(i), values[i]);
        if (rc != SQLITE_OK)
            Throw(m_db, rc);
    }
}

void LxSqliteStatement::BindInt64(int index, int64_t value)
{
    const int rc = sqlite3_bind_int64(m_statement, index, value);
    if (rc != SQLITE_OK)
        Throw(m_db, rc);
}

void LxSqliteStatement::BindText(int index, QStringView value)
{
    // A null view is empty text, never NULL.
    const void* text = value.isNull() ? static_cast<const void*>(u"") : value.utf16();
    const int rc = sqlite3_bind_text16(m_statement, index, text, int(value.size() * 2), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        Throw(m_db, rc);
}

void LxSqliteStatement::BindNamed(const QString& name, const LxVariant& value)
{
    const int index = sqlite3_bind_parameter_index(m_statement, name.toUtf8().constData());
    if (index <= 0)
        return;
    const int rc = LxColumnType::Bind(m_statement, index, value);
    if (rc != SQLITE_OK)
        Throw(m_db, rc);
}

bool LxSqliteStatement::Step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_statement);
    Throw(m_db, rc);
}

void LxSqliteStatement::Reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int64_t LxSqliteStatement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString LxSqliteStatement::ColumnText(int column) const
{
    const void* text = sqlite3_column_text16(m_statement, column);
    const int bytes = sqlite3_column_bytes16(m_statement, column);
    return text ? QString(static_cast<const QChar*>(text), bytes / 2) : QString();
}

void LxSqliteStatement::Throw(sqlite3* db, int rc)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
        throw LxDbError(DB_E_INTEGRITYVIOLATION, message, QStringLiteral("SQLite"));
    case SQLITE_MISMATCH:
        throw LxDbError(DISP_E_TYPEMISMATCH, message, QStringLiteral("SQLite"));
    default:
        // Busy, locked, full, I/O and every other failure: an error, never an empty result.
        throw LxDbError(LX_E_FAIL, message, QStringLiteral("SQLite"));
    }
}
