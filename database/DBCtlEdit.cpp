// Editing through CDBCtl: adding rows, writing fields and blocks, deleting rows (each in a
// transaction of its own), requerying.
#include "database/DBCtl.h"

#include "database/DBCtlShared.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"

// ---- Editing

BOOL CDBCtl::AddRow(const QStringList* fields, const std::vector<LxVariant>* values)
{
    // Without a recordset this fails silently, while a missing connection throws and goes through
    // Guarded. When fields is given, values must be given too; both null adds an empty row.
    if (!m_recordset)
        return FALSE;
    // The pending row is cancelled before the transaction is rolled back. CancelUpdate has its own
    // quiet guard so that an error in it cannot keep the rollback from running.
    const auto undo = [&] {
        Guarded(OnError::Quiet, FALSE, [&]() -> BOOL {
            m_recordset->CancelUpdate();
            return TRUE;
        });
        if (m_connection)
            m_connection->RollbackTrans();
    };
    return Guarded(OnError::ReportFirst, FALSE, undo, [&]() -> BOOL {
        if (!m_connection)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_connection->BeginTrans();
        if (fields)
            m_recordset->AddNew(*fields, *values);
        else
            m_recordset->AddNew();
        // Update writes the pending row and must come before the commit, or the transaction would
        // end without it.
        m_recordset->Update();
        m_connection->CommitTrans();
        return TRUE;
    });
}

BOOL CDBCtl::AddEmptyRecord()
{
    return AddRow(nullptr, nullptr);
}

BOOL CDBCtl::AddRecord(const QStringList& fields, const std::vector<LxVariant>& values)
{
    return AddRow(&fields, &values);
}

// Address is a column number or a column name, handed on to Field as it is. The write is finished
// at once by Update. No transaction is begun here: on failure the pending edit is cancelled, so
// that it cannot slip into a later update.
template <class Address>
BOOL CDBCtl::WriteField(const Address& field, const LxVariant& value)
{
    if (!m_recordsetOpen || !m_connected || IsBOF() || IsEOF())
        return FALSE;
    const auto undo = [&] {
        Guarded(OnError::Quiet, FALSE, [&]() -> BOOL {
            m_recordset->CancelUpdate();
            return TRUE;
        });
    };
    return Guarded(OnError::ReportFirst, FALSE, undo, [&]() -> BOOL {
        m_recordset->Field(field).SetValue(value);
        m_recordset->Update();
        return TRUE;
    });
}

BOOL CDBCtl::SetFieldValue(int index, const LxVariant& value)
{
    return WriteField(index, value);
}

BOOL CDBCtl::SetFieldValueByName(const QString& name, const LxVariant& value)
{
    return WriteField(name, value);
}

BOOL CDBCtl::SetFieldBinary(int index, const std::vector<uint8_t>& bytes)
{
    // Copies the bytes, so the caller's vector may change afterwards. An empty vector gives an
    // empty block.
    const QByteArray block(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return WriteField(index, LxVariant::Bytes(block));
}

BOOL CDBCtl::GetFieldBinary(int index, std::vector<uint8_t>& bytes)
{
    // Emptied first, so FALSE comes with no bytes. A value that is not a byte array, Null
    // included, counts as failure, while an empty block succeeds.
    bytes.clear();
    LxVariant value;
    if (!GetFieldValue(index, 0, value, TRUE) || !value.IsByteArray())
        return FALSE;
    const QByteArray& block = value.BytesValue();
    bytes.assign(block.begin(), block.end());
    return TRUE;
}

BOOL CDBCtl::DeleteRecord()
{
    if (GetRecordCount() == 0)
        return FALSE;
    const auto undo = [&] {
        if (m_connection)
            m_connection->RollbackTrans();
    };
    return Guarded(OnError::Report, FALSE, undo, [&]() -> BOOL {
        if (!m_connection || !m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_connection->BeginTrans();
        // Removes the current row only, so the caller must have moved to it beforehand.
        m_recordset->Delete(adAffectCurrent);
        m_connection->CommitTrans();
        return TRUE;
    });
}

// All or nothing: the rows go in one transaction, and an error on one of them rolls back those
// already deleted. Positions count in the present order of the recordset. For positions 2 and 3,
// deleting 2 first would move the old row 3 to position 2, which is why bookmarks are used.
BOOL CDBCtl::DeleteRecordsAt(const std::vector<int32_t>& positions,
                             const std::function<void(size_t done, size_t total)>& progress)
{
    if (positions.empty())
        return FALSE;
    const auto undo = [&] {
        if (m_connection)
            m_connection->RollbackTrans();
    };
    return Guarded(OnError::Report, FALSE, undo, [&]() -> BOOL {
        if (!m_connection || !m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        // Positions shift as rows go: every one becomes a bookmark before the first delete.
        // Read by position without moving there: each move would be heard by the views.
        std::vector<LxVariant> bookmarks;
        bookmarks.reserve(positions.size());
        for (int32_t position : positions)
            bookmarks.push_back(m_recordset->BookmarkAt(position));
        m_connection->BeginTrans();
        m_recordset->DeleteRows(bookmarks, progress);
        m_connection->CommitTrans();
        return TRUE;
    });
}

void CDBCtl::Requery()
{
    Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        // A missing recordset is thrown rather than returned, so it is reported in the same way as
        // a failing requery; the caller gets no result.
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_recordset->Requery();
        return TRUE;
    });
}

BOOL CDBCtl::IsCurrentRowDeleted()
{
    if (!m_recordsetOpen || !m_connected || IsBOF() || IsEOF())
        return FALSE;
    // Reads the first column just to see whether that fails, and drops the value. Guarded is not
    // used because the error code itself is the answer. Errors other than a deleted row also give
    // FALSE, so FALSE does not prove that the row can be read.
    try {
        m_recordset->Field(0).Value();
        return FALSE;
    } catch (const LxDbError& e) {
        return e.Error() == DB_E_DELETEDROW;
    }
}
