// One open SQLite database with the program's text semantics registered: the LXTEXT
// collation (the user's locale, ignoring case) and lx_like(value, pattern, ADO type), the
// LIKE of the accepted dialect over the value's raw text. It keeps the transaction levels
// (nested levels are savepoints) and, per level, what undoes the cursors' own changes to
// their row lists when the level rolls back. Recordsets share it, so it outlives a closed
// connection and answers "closed" from then on.
#pragma once

#include "platform/db/LxFieldInfo.h"
#include "platform/db/LxKeysetCache.h"
#include "platform/db/LxTextCollator.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;

class LxSqliteDatabase {
public:
    // Opens the file; throws LxDbError when it cannot. An empty path makes a private
    // database in memory (a snapshot that a reader fills).
    LxSqliteDatabase(const QString& path, bool readOnly, bool create);
    ~LxSqliteDatabase();
    LxSqliteDatabase(const LxSqliteDatabase&) = delete;
    LxSqliteDatabase& operator=(const LxSqliteDatabase&) = delete;

    // Null after Close.
    sqlite3* Db() const { return m_db; }
    // Throws the closed-object error when closed.
    sqlite3* CheckedDb() const;
    void Close();
    bool ReadOnly() const { return m_readOnly; }
    // From now on the main database refuses every change (a filled snapshot).
    void MakeReadOnly();
    const LxTextCollator& Collator() const { return *m_collator; }
    LxKeysetCache& KeysetCache() { return m_keysets; }

    void Exec(const QString& sql);
    // Gives back what a file's connection holds of pages read or written earlier (a book no
    // longer shown, the rows an import wrote): its page cache and its mapping of the file,
    // both filled again as pages are read. Pages a statement holds stay.
    void ReleaseMemory();

    int BeginTrans();
    void CommitTrans();
    // Rolling back outside any transaction does nothing.
    void RollbackTrans();
    int TransactionLevel() const { return int(m_undo.size()); }
    // Called in reverse order when the current level rolls back; dropped when the outermost
    // level commits.
    void AddUndo(std::function<void()> undo);

    // The columns of a table or view (case-insensitive name), none when there is none.
    std::optional<std::vector<LxFieldInfo>> TableColumns(const QString& table) const;
    // "table", "view" or empty.
    QString ObjectType(const QString& name) const;
    // A table of the main database (case-insensitive name) that stores its rows: no view and
    // no virtual table, judged from the schema alone, so that no row is computed.
    bool IsStoredTable(const QString& name) const;
    // A name for a temporary table of this connection.
    QString NewSnapshotName();

    // A table listed before it is read (a text file beside the one opened): the loader
    // creates it the first time its name is looked up, also in a read-only snapshot. A
    // loader that throws leaves no table and is tried again at the next look-up.
    void AddDeferredTable(const QString& name, std::function<void(LxSqliteDatabase&)> loader);
    QStringList DeferredTables() const;

    // A query saved in the source, kept as its text (and, without parameters, also as a
    // view) so that it can be opened by name.
    struct SavedQuery {
        QString name;
        QString sql;
        QStringList parameters;
    };
    void AddSavedQuery(SavedQuery query) { m_savedQueries.push_back(std::move(query)); }
    const std::vector<SavedQuery>& SavedQueries() const { return m_savedQueries; }

private:
    sqlite3* m_db = nullptr;
    bool m_readOnly = false;
    std::unique_ptr<LxTextCollator> m_collator;
    std::vector<std::vector<std::function<void()>>> m_undo;
    int m_snapshots = 0;
    LxKeysetCache m_keysets;
    // Loads a deferred table of that name (ignoring case), if there is one.
    void LoadDeferred(const QString& name) const;
    mutable std::vector<std::pair<QString, std::function<void(LxSqliteDatabase&)>>> m_deferred;
    std::vector<SavedQuery> m_savedQueries;
};
