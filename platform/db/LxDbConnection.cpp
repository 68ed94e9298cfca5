#include "platform/db/LxDbConnection.h"

#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"
#include "platform/db/LxSqliteDatabase.h"

LxDbConnection::LxDbConnection() = default;

LxDbConnection::~LxDbConnection()
{
    Close();
}

void LxDbConnection::Open(const QString& path)
{
    Close();
    // Without a mode the engine opens for reading and writing where the file allows it.
    const bool readOnly = m_mode != adModeUnknown && !(m_mode & adModeWrite);
    m_db = std::make_shared<LxSqliteDatabase>(path, readOnly, false);
    m_path = path;
    if ((m_mode & adModeShareExclusive) == adModeShareExclusive)
        m_db->Exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
}

void LxDbConnection::Attach(std::shared_ptr<LxSqliteDatabase> db, const QString& path)
{
    Close();
    m_db = std::move(db);
    m_path = path;
}

void LxDbConnection::Close()
{
    if (m_db)
        m_db->Close();
    m_db.reset();
    m_path.clear();
    m_savedQueries.clear();
}

int LxDbConnection::State() const
{
    return m_db && m_db->Db() ? adStateOpen : adStateClosed;
}

std::shared_ptr<LxSqliteDatabase> LxDbConnection::Database() const
{
    if (!m_db || !m_db->Db())
        throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    return m_db;
}

std::unique_ptr<LxRecordset> LxDbConnection::Execute(const QString& text)
{
    auto rs = std::make_unique<LxRecordset>();
    rs->Open(text, *this, adOpenKeyset, adLockReadOnly);
    return rs;
}

int LxDbConnection::BeginTrans()
{
    return Database()->BeginTrans();
}

void LxDbConnection::CommitTrans()
{
    Database()->CommitTrans();
}

void LxDbConnection::RollbackTrans()
{
    if (m_db)
        m_db->RollbackTrans();
}

int LxDbConnection::TransactionLevel() const
{
    return m_db ? m_db->TransactionLevel() : 0;
}
