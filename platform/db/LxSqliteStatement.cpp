/*
 * Runs one prepared SQLite statement: it is compiled on construction, bound, stepped row by row,
 * read by column, then reset for another run. String values are converted to UTF-8 in text blocks
 * the object owns, and SQLite is handed pointers into them instead of copies. Those blocks must
 * therefore outlive the bindings, which decides the order of steps in Reset, in move assignment
 * and in destruction. Failures of compiling, binding and stepping end in Throw, which turns the
 * engine's code into an LxDbError.
 */
#include "platform/db/LxSqliteStatement.h"

#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbError.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace {

// The size of a block of bound texts; a longer text gets a block of its own.
constexpr size_t kTextBlock = size_t(64) << 10;

}  // namespace

LxSqliteStatement::LxSqliteStatement(sqlite3* db, const QString& sql) : m_db(db)
{
    if (!db)
        throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    const int rc = sqlite3_prepare16_v3(db, sql.utf16(), int(sql.size() * 2), SQLITE_PREPARE_PERSISTENT,
                                        &m_statement, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run when a constructor throws, so the statement is finalized
        // here; finalizing null does nothing.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        Throw(db, rc);
    }
}

LxSqliteStatement::~LxSqliteStatement()
{
    sqlite3_finalize(m_statement);
}

// Bound pointers stay valid across a move, because the blocks' characters lie on the heap and only
// their owner changes.
LxSqliteStatement::LxSqliteStatement(LxSqliteStatement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)),
      m_statement(std::exchange(other.m_statement, nullptr)),
      m_textBlocks(std::move(other.m_textBlocks)),
      m_textUsed(std::exchange(other.m_textUsed, 0)),
      m_textCapacity(std::exchange(other.m_textCapacity, 0))
{
}

LxSqliteStatement& LxSqliteStatement::operator=(LxSqliteStatement&& other) noexcept
{
    if (this != &other) {
        // The old statement goes before its text blocks are replaced, as its bindings may still
        // point into them.
        sqlite3_finalize(m_statement);
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_textBlocks = std::move(other.m_textBlocks);
        m_textUsed = std::exchange(other.m_textUsed, 0);
        m_textCapacity = std::exchange(other.m_textCapacity, 0);
    }
    return *this;
}

// Writes the text as UTF-8 and returns its length in bytes, or -1 for text with a leading byte
// order mark (in either byte order) or an unpaired surrogate. After -1 the contents of `out` are
// meaningless. `out` needs three bytes for each UTF-16 unit.
ptrdiff_t LxSqliteStatement::SqliteUtf8(QStringView text, char* out)
{
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    if (n > 0 && (u[0] == 0xFEFF || u[0] == 0xFFFE))
        return -1;
    char* o = out;
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = u[i];
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c >= 0xE000) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xDC00 && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
            // A surrogate pair makes one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600, written as F0 9F 98 80.
            const char32_t p = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
            *o++ = char(0xF0 | (p >> 18));
            *o++ = char(0x80 | ((p >> 12) & 0x3F));
            *o++ = char(0x80 | ((p >> 6) & 0x3F));
            *o++ = char(0x80 | (p & 0x3F));
        } else {
            return -1;
        }
    }
    return o - out;
}

char* LxSqliteStatement::TextRoom(size_t bytes)
{
    // The test for no blocks matters by itself: Reset may drop them all and leave the old capacity
    // standing, and a request for 0 bytes would otherwise pass. Earlier blocks stay in the list,
    // since bound texts lie in them.
    if (m_textBlocks.empty() || m_textCapacity - m_textUsed < bytes) {
        m_textCapacity = std::max(bytes, kTextBlock);
        m_textBlocks.push_back(std::make_unique_for_overwrite<char[]>(m_textCapacity));
        m_textUsed = 0;
    }
    char* room = m_textBlocks.back().get() + m_textUsed;
    m_textUsed += bytes;
    return room;
}

// Value i goes to parameter first + i; SQLite numbers parameters from 1, and an index beyond the
// last one makes the bind fail and throw.
void LxSqliteStatement::Bind(const std::vector<LxVariant>& values, int first)
{
    for (size_t i = 0; i < values.size(); ++i)
        BindValue(first + int(i), values[i]);
}

void LxSqliteStatement::BindValue(int index, const LxVariant& value)
{
    int rc = SQLITE_OK;
    // Text is converted here once rather than copied and converted by SQLite; text it would
    // store differently keeps its way.
    if (value.vt() == VT_BSTR) {
        const QString& text = value.StringValue();
        // Three bytes per unit is the worst case, as a surrogate pair takes four for its two
        // units. Ten ASCII letters reserve 30 bytes and use 10.
        char* room = TextRoom(size_t(text.size()) * 3);
        const ptrdiff_t length = SqliteUtf8(text, room);
        if (length >= 0) {
            KeepText(room + length);
            // SQLITE_STATIC makes no copy, so the room must stay untouched while bound. An empty
            // text still has a non-null pointer and is bound as empty text, not NULL.
            rc = sqlite3_bind_text(m_statement, index, room, int(length), SQLITE_STATIC);
        } else {
            KeepText(room);
            rc = LxColumnType::Bind(m_statement, index, value);
        }
    } else {
        rc = LxColumnType::Bind(m_statement, index, value);
    }
    if (rc != SQLITE_OK)
        Throw(m_db, rc);
}

// A non-null entry of `utf8` takes precedence over the value at the same position; a null or
// absent one leaves the value in use. These bytes are mostly bound without a copy, so the caller
// must keep them alive until the bindings are cleared or replaced.
void LxSqliteStatement::Bind(const std::vector<LxVariant>& values, const std::vector<QByteArrayView>& utf8, int first)
{
    for (size_t i = 0; i < values.size(); ++i) {
        const QByteArrayView text = i < utf8.size() ? utf8[i] : QByteArrayView();
        if (text.isNull()) {
            BindValue(first + int(i), values[i]);
            continue;
        }
        // EF BB BF is U+FEFF, EF BF BE U+FFFE.
        const auto* b = reinterpret_cast<const unsigned char*>(text.data());
        const bool mark =
            text.size() >= 3 && b[0] == 0xEF && ((b[1] == 0xBB && b[2] == 0xBF) || (b[1] == 0xBF && b[2] == 0xBE));
        if (mark) {
            BindValue(first + int(i), LxVariant::Str(QString::fromUtf8(text)));
            continue;
        }
        const int rc = sqlite3_bind_text(m_statement, first + int(i), text.data(), int(text.size()), SQLITE_STATIC);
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
    // SQLITE_TRANSIENT lets SQLite take its own copy, so the view need not outlive the call.
    const int rc = sqlite3_bind_text16(m_statement, index, text, int(value.size() * 2), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        Throw(m_db, rc);
}

void LxSqliteStatement::BindNamed(const QString& name, const LxVariant& value)
{
    // The name includes its prefix character, as in the SQL. Index 0 means the statement has no
    // such parameter, and the value is then skipped without an error.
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
    // Ends the failed run so that it holds no locks; the connection still has the error's message
    // for Throw.
    sqlite3_reset(m_statement);
    Throw(m_db, rc);
}

void LxSqliteStatement::Reset()
{
    // The bindings are cleared before any block is released, as they may point into it.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    // The texts are no longer bound: their room is used again, one block of the usual size
    // kept.
    if (m_textCapacity > kTextBlock)
        m_textBlocks.clear();
    else if (m_textBlocks.size() > 1)
        m_textBlocks.erase(m_textBlocks.begin(), m_textBlocks.end() - 1);
    m_textUsed = 0;
}

int64_t LxSqliteStatement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString LxSqliteStatement::ColumnText(int column) const
{
    // The text is fetched before its size, because fetching may convert the value to UTF-16. NULL
    // gives a null QString.
    const void* text = sqlite3_column_text16(m_statement, column);
    const int bytes = sqlite3_column_bytes16(m_statement, column);
    return text ? QString(static_cast<const QChar*>(text), bytes / 2) : QString();
}

void LxSqliteStatement::Throw(sqlite3* db, int rc)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    // The low byte is the primary code: a unique violation, 2067 (0x813), becomes 0x13,
    // SQLITE_CONSTRAINT.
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
