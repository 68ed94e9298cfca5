// The connection to one database file. The mode says how it opens (read-only without the
// write bit); nested transactions are savepoints, and rolling back outside any transaction
// is harmless. Execute runs query text of the accepted dialect and answers its recordset.
#pragma once

#include <QString>

#include <memory>
#include <vector>

class LxRecordset;
class LxSqliteDatabase;

// ConnectModeEnum values.
enum : int {
    adModeUnknown = 0,
    adModeRead = 1,
    adModeWrite = 2,
    adModeReadWrite = 3,
    adModeShareDenyRead = 4,
    adModeShareDenyWrite = 8,
    adModeShareExclusive = 12,
    adModeShareDenyNone = 16,
};

class LxDbConnection {
public:
    LxDbConnection();
    ~LxDbConnection();
    LxDbConnection(const LxDbConnection&) = delete;
    LxDbConnection& operator=(const LxDbConnection&) = delete;

    int Mode() const { return m_mode; }
    // Takes effect at the next Open.
    void SetMode(int mode) { m_mode = mode; }

    // Opens an existing database file; throws LxDbError. Closes a previous one first.
    void Open(const QString& path);
    // Takes over a database that a reader filled; path is the source it came from.
    void Attach(std::shared_ptr<LxSqliteDatabase> db, const QString& path);
    // Rolls back an open transaction; recordsets of the connection answer "closed" after.
    void Close();
    int State() const;
    const QString& Path() const { return m_path; }

    std::unique_ptr<LxRecordset> Execute(const QString& text);

    // The saved select queries of the source, in the text of the program that saved them.
    // A reader that finds some sets them after Attach; closing forgets them.
    struct SavedQuery {
        QString name;
        QString text;
    };
    void SetSavedQueries(std::vector<SavedQuery> queries) { m_savedQueries = std::move(queries); }
    const std::vector<SavedQuery>& SavedQueries() const { return m_savedQueries; }

    // The new nesting level (1 for the outermost).
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    int TransactionLevel() const;

    // The open database; throws the closed-object error when none is open.
    std::shared_ptr<LxSqliteDatabase> Database() const;

private:
    std::shared_ptr<LxSqliteDatabase> m_db;
    int m_mode = adModeUnknown;
    QString m_path;
    std::vector<SavedQuery> m_savedQueries;
};
