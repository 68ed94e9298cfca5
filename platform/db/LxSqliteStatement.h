// A prepared SQLite statement that finalises itself; every failing call throws LxDbError.
#pragma once

#include "platform/db/LxVariant.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class LxSqliteStatement {
public:
    LxSqliteStatement() = default;
    LxSqliteStatement(sqlite3* db, const QString& sql);
    ~LxSqliteStatement();
    LxSqliteStatement(LxSqliteStatement&& other) noexcept;
    LxSqliteStatement& operator=(LxSqliteStatement&& other) noexcept;
    LxSqliteStatement(const LxSqliteStatement&) = delete;
    LxSqliteStatement& operator=(const LxSqliteStatement&) = delete;

    bool IsValid() const { return m_statement != nullptr; }
    sqlite3_stmt* Get() const { return m_statement; }

    // Binds storage-form values from index 1 (or the given first index) on. Text goes in as
    // the UTF-8 that SQLite would store for it, held by the statement until the next Reset().
    void Bind(const std::vector<LxVariant>& values, int first = 1);
    // The same, but where utf8 holds a text (a view that is not null) that text is bound
    // instead of the value, in place: its bytes must stay until the next Reset(). They are
    // valid UTF-8 and are stored as they are, unless SQLite would store them otherwise had
    // they come as UTF-16 (a leading U+FEFF or U+FFFE): those go the way of UTF-16.
    void Bind(const std::vector<LxVariant>& values, const std::vector<QByteArrayView>& utf8, int first = 1);
    void BindInt64(int index, int64_t value);
    // Binds text; a null view binds empty text.
    void BindText(int index, QStringView value);
    // Binds a storage-form value to the named parameter (":name"); a name the statement does
    // not use is passed over.
    void BindNamed(const QString& name, const LxVariant& value);
    // True while there is a row; busy, locked, full and I/O errors throw.
    bool Step();
    void Reset();

    // The current row's column as an integer or as text (null reads as 0 or empty).
    int64_t ColumnInt64(int column) const;
    QString ColumnText(int column) const;

    // Throws the error of a SQLite result code with the connection's message.
    [[noreturn]] static void Throw(sqlite3* db, int rc);

    // Writes the UTF-8 form of `text` to `out` (room for 3 bytes a unit) and returns its
    // length, exactly the bytes SQLite stores for the text bound as UTF-16; -1 where SQLite
    // would store something else: a lone surrogate, or a leading U+FEFF or U+FFFE, which it
    // takes for a byte order mark.
    static ptrdiff_t SqliteUtf8(QStringView text, char* out);

private:
    void BindValue(int index, const LxVariant& value);
    // Room for `bytes` bytes that stay where they are until Reset().
    char* TextRoom(size_t bytes);
    // Gives back the end of the last room not used.
    void KeepText(const char* end) { m_textUsed = size_t(end - m_textBlocks.back().get()); }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    // The bound texts: blocks that never move, so that SQLite reads them in place.
    std::vector<std::unique_ptr<char[]>> m_textBlocks;
    size_t m_textUsed = 0;
    size_t m_textCapacity = 0;
};
