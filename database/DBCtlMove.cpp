// Record navigation of CDBCtl: counts, field names and bookmarks, moves of the main recordset
// and of the print copy, positions, and the observer of the main recordset.
#include "database/DBCtl.h"

#include "database/DBCtlShared.h"
#include "database/RstEvent.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"

// ---- Counts, names and bookmarks

int CDBCtl::GetRecordCount()
{
    // -1 means no recordset or a failed read, while 0 is a recordset without rows. Callers must
    // keep the two apart.
    return Guarded(OnError::Quiet, -1, [&]() -> int { return m_recordset ? m_recordset->RecordCount() : -1; });
}

int CDBCtl::GetFieldCount()
{
    return Guarded(OnError::Quiet, -1, [&]() -> int { return m_recordset ? m_recordset->FieldCount() : -1; });
}

// A failure gives an empty name without a message, unlike GetFieldType, which reports the error.
QString CDBCtl::GetFieldName(int index)
{
    return Guarded(OnError::Quiet, QString(),
                   [&]() -> QString { return m_recordset ? m_recordset->FieldInfo(index).name : QString(); });
}

// -1 marks an unknown type; OpenScanCopy skips such a field.
int CDBCtl::GetFieldType(int index)
{
    return Guarded(OnError::Report, -1, [&]() -> int {
        if (!m_recordset)
            return -1;
        return m_recordset->FieldInfo(index).adoType;
    });
}

// On failure the caller's bookmark keeps its old value, as it is assigned only after the read
// succeeds.
BOOL CDBCtl::GetBookmark(LxVariant& bookmark, BOOL printCopy)
{
    LxRecordset* rs = printCopy ? m_printCopy.get() : m_recordset.get();
    return Guarded(OnError::Quiet, FALSE, [&]() -> BOOL {
        if (!rs)
            return FALSE;
        bookmark = rs->Bookmark();
        return TRUE;
    });
}

// An empty bookmark is turned down silently, while a missing recordset is reported as an error.
// That lets a caller pass on a bookmark that was never filled.
BOOL CDBCtl::SetBookmark(BOOL printCopy, const LxVariant& bookmark)
{
    if (bookmark.IsEmptyOrNull())
        return FALSE;
    LxRecordset* rs = printCopy ? m_printCopy.get() : m_recordset.get();
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        if (!rs)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        rs->SetBookmark(bookmark);
        return TRUE;
    });
}

// ---- Moves

BOOL CDBCtl::MoveFirst()
{
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        if (!IsBOF())
            m_recordset->MoveFirst();
        return TRUE;
    });
}

BOOL CDBCtl::MoveLast()
{
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        if (!IsEOF())
            m_recordset->MoveLast();
        return TRUE;
    });
}

// The result says whether the cursor still stands on a row: a step off the last row succeeds as a
// move but returns FALSE, which ends a caller's loop.
BOOL CDBCtl::MoveNext()
{
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        if (!IsEOF())
            m_recordset->MoveNext();
        return !IsEOF();
    });
}

// Mirrors MoveNext: stepping back off the first row returns FALSE.
BOOL CDBCtl::MovePrevious()
{
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        if (!IsBOF())
            m_recordset->MovePrevious();
        return !IsBOF();
    });
}

// Stops on the last row instead of running past it. With 10 rows a call at position 9 moves to 10
// and returns TRUE, and the next returns FALSE without moving. The count comes from the main
// recordset, so both must show the same rows.
BOOL CDBCtl::PrintMoveNext()
{
    if (!m_printCopyOpen || !m_printCopy)
        return FALSE;
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        if (GetPrintPosition() < m_recordset->RecordCount() && !IsPrintEOF()) {
            m_printCopy->MoveNext();
            return TRUE;
        }
        return FALSE;
    });
}

// Returns TRUE on the first row too, where it does not move, so the result cannot serve to end a
// loop.
BOOL CDBCtl::PrintMovePrevious()
{
    if (!m_printCopyOpen || !m_printCopy)
        return FALSE;
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        if (GetPrintPosition() > 1 && !IsPrintBOF())
            m_printCopy->MovePrevious();
        return TRUE;
    });
}

// ---- Positions, the print copy and the observer

BOOL CDBCtl::IsBOF()
{
    // A missing recordset or a failed read also gives FALSE, so FALSE alone does not prove that
    // there is a current row. The three tests below work the same way.
    return Guarded(OnError::Quiet, FALSE, [&]() -> BOOL { return m_recordset && m_recordset->IsBOF(); });
}

BOOL CDBCtl::IsEOF()
{
    return Guarded(OnError::Quiet, FALSE, [&]() -> BOOL { return m_recordset && m_recordset->IsEOF(); });
}

BOOL CDBCtl::IsPrintBOF()
{
    return Guarded(OnError::Quiet, FALSE, [&]() -> BOOL { return m_printCopy && m_printCopy->IsBOF(); });
}

BOOL CDBCtl::IsPrintEOF()
{
    return Guarded(OnError::Quiet, FALSE, [&]() -> BOOL { return m_printCopy && m_printCopy->IsEOF(); });
}

int CDBCtl::GetPosition()
{
    return Guarded(OnError::Quiet, -1, [&]() -> int { return m_recordset ? m_recordset->AbsolutePosition() : -1; });
}

int CDBCtl::GetPrintPosition()
{
    return Guarded(OnError::Quiet, -1, [&]() -> int { return m_printCopy ? m_printCopy->AbsolutePosition() : -1; });
}

// Turns an absolute position into a relative move: from 8 to 3 it moves by -5.
BOOL CDBCtl::MoveToPosition(int position)
{
    const int current = GetPosition();
    // A negative position covers a missing recordset as well, so the pointer is valid below this
    // check.
    if (current < 0)
        return FALSE;
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        m_recordset->Move(position - current);
        return TRUE;
    });
}

// Does for the print copy what MoveToPosition does for the main recordset, leaving the main cursor
// where it is.
BOOL CDBCtl::MovePrintToPosition(int position)
{
    const int current = GetPrintPosition();
    if (current < 0)
        return FALSE;
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        m_printCopy->Move(position - current);
        return TRUE;
    });
}

// Gives a print job a cursor of its own over the same rows. It needs an open main recordset.
BOOL CDBCtl::OpenPrintCopy(BOOL readOnly)
{
    if (!m_recordsetOpen)
        return FALSE;
    const auto undo = [&] { m_printCopyOpen = FALSE; };
    return Guarded(OnError::ReportFirst, FALSE, undo, [&]() -> BOOL {
        m_printCopy = m_recordset->Clone(readOnly ? adLockReadOnly : adLockUnspecified);
        // A clone does not take over the filter, so without this line the job would print rows
        // that the main recordset hides.
        m_printCopy->SetFilter(m_recordset->Filter());
        // The job walks the rows in order reading the same fields of each.
        m_printCopy->SetReadAhead(true);
        m_printCopy->MoveFirst();
        // Set last, so that the flag is TRUE only when each step above has succeeded.
        m_printCopyOpen = TRUE;
        return TRUE;
    });
}

// An error while closing is reported but does not change the outcome: the flag is cleared and the
// result is TRUE either way.
BOOL CDBCtl::ClosePrintCopy()
{
    Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        if (!m_printCopy || m_printCopy->State() == adStateClosed)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_printCopy->Close();
        return TRUE;
    });
    m_printCopyOpen = FALSE;
    return TRUE;
}

BOOL CDBCtl::AdviseEvents()
{
    if (!m_recordset)
        return FALSE;
    // The sink is made once and kept for later recordsets. This class owns it; the recordset is
    // handed only a plain pointer.
    if (!m_eventSink)
        m_eventSink = std::make_unique<CRstEvent>(this, m_owner);
    m_recordset->Advise(m_eventSink.get());
    m_adviseCookie = 1;
    return TRUE;
}

BOOL CDBCtl::UnadviseEvents()
{
    if (!m_eventSink)
        return TRUE;
    // Detaches only if the recordset's observer is this sink, so that another observer is left in
    // place.
    if (m_recordset && m_recordset->Events() == m_eventSink.get())
        m_recordset->Unadvise();
    m_adviseCookie = 0;
    // Comes after the detaching, or the recordset would be left pointing at a destroyed sink.
    m_eventSink.reset();
    return TRUE;
}
