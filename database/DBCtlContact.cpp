// Contact books through CDBCtl: the query over a book, its INDEX values, the index bar's
// searches over kept column values, and the check of another file's book fields.
#include "database/DBCtl.h"

#include "database/DBCtlShared.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxJetReader.h"
#include "platform/db/LxKeyset.h"
#include "platform/db/LxRecordset.h"
#include "platform/db/LxSourceTable.h"
#include "platform/db/LxSqliteDatabase.h"
#include "platform/db/LxTextFold.h"
#include "platform/framework/WaitCursor.h"

#include <QFile>

#include <optional>

namespace {

using DBCtlShared::Contains;
using DBCtlShared::Quoted;
using DBCtlShared::ReadBatch;
using DBCtlShared::Without;

// Shared by all CDBCtl objects in the process. It is read when a contact query is opened, so
// changing it leaves an already open recordset as it is.
bool g_orderOnDemand = false;

} // namespace

// ---- Contact books

QString CDBCtl::ContactQueryText(const QString& table, const QStringList& fields, const QString& sortKey1,
                                 int16_t direction1, const QString& sortKey2, int16_t direction2,
                                 const QString& sortKey3, int16_t direction3, const QString& filter)
{
    // Builds the text only and runs nothing. Fields Name and Tel of table Book with sortKey1
    // "[Name]" and direction1 -1 give: SELECT [Name],[Tel],[INDEX],[Temporary] FROM [Book] ORDER
    // BY [Temporary] DESC, [Name] ASC, [INDEX] ASC. INDEX and Temporary are appended here, so the
    // caller leaves them out of fields.
    QString sql = QStringLiteral("SELECT [") + fields.join(QStringLiteral("],[")) +
                  QStringLiteral("],[INDEX],[Temporary] FROM [") + Without(table, QStringLiteral("[]")) +
                  QLatin1Char(']');
    // The filter goes in as it stands, so it must already be a valid SQL condition with its values
    // quoted.
    if (!filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + filter;
    sql += QStringLiteral(" ORDER BY [Temporary] DESC");
    const QString keys[3] = {Without(sortKey1, QStringLiteral("[].!")), Without(sortKey2, QStringLiteral("[].!")),
                             Without(sortKey3, QStringLiteral("[].!"))};
    const int16_t directions[3] = {direction1, direction2, direction3};
    // Direction -1 sorts ascending and 1 descending; any other value switches the key off. The
    // name test is case-sensitive, so a key must be spelled as it is in fields.
    for (int i = 0; i < 3; ++i) {
        // A key that is not a selected column is dropped.
        if ((directions[i] == -1 || directions[i] == 1) && !keys[i].isEmpty() && fields.contains(keys[i]))
            sql += QStringLiteral(", [") + keys[i] + (directions[i] == -1 ? QStringLiteral("] ASC") : QStringLiteral("] DESC"));
    }
    // INDEX comes last as a tie-breaker, so rows with equal sort keys keep a fixed order from one
    // query to the next.
    return sql + QStringLiteral(", [INDEX] ASC");
}

void CDBCtl::SetOrderOnDemand(bool on)
{
    g_orderOnDemand = on;
}

BOOL CDBCtl::OpenContactQuery(const QString& table, const QStringList& fields, const QString& sortKey1,
                              int16_t direction1, const QString& sortKey2, int16_t direction2,
                              const QString& sortKey3, int16_t direction3, const QString& filter)
{
    CWaitCursor wait;
    // CloseRecordset runs before the field test, so a call with an empty field list still closes
    // the previous query.
    if (!CloseRecordset() || fields.isEmpty())
        return FALSE;
    const auto undo = [&] { m_recordsetOpen = FALSE; };
    return Guarded(OnError::Report, FALSE, undo, [&]() -> BOOL {
        if (!m_connection || !m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        const QString sql = ContactQueryText(table, fields, sortKey1, direction1, sortKey2, direction2, sortKey3,
                                             direction3, filter);
        // The write bit is tested rather than the whole mode, so a read-write connection gets the
        // optimistic lock too. Without that bit the recordset opens read-only.
        const int lock = (m_connection->Mode() & adModeWrite) ? adLockOptimistic : adLockReadOnly;
        // This has to come before Open, which runs the query.
        if (g_orderOnDemand)
            m_recordset->SetOrderOnDemand();
        m_recordset->Open(sql, *m_connection, adOpenKeyset, lock);
        // Kept for GetIndexValues, which has to tell an empty book from a query whose condition
        // matched nothing.
        m_queryFiltered = !filter.isEmpty();
        if (m_recordset->State() > adStateClosed) {
            m_recordsetOpen = TRUE;
            return AdviseEvents();
        }
        m_recordsetOpen = FALSE;
        return FALSE;
    });
}

// A cache holds for one column of one keyset. When the recordset has a different keyset, the
// identity no longer matches and the column is read again. Without a keyset nothing is valid, so
// the 0 that StampCache stores in that case cannot match.
bool CDBCtl::IsCacheValid(const ColumnCache& cache, int field) const
{
    if (!m_recordset || cache.field != field)
        return false;
    const std::shared_ptr<const LxKeyset> keyset = m_recordset->Keyset();
    return keyset && cache.keyset == keyset->Identity();
}

// Call this only after the cache has been filled completely: the stamp is what makes IsCacheValid
// accept the contents.
void CDBCtl::StampCache(ColumnCache& cache, int field) const
{
    const std::shared_ptr<const LxKeyset> keyset = m_recordset->Keyset();
    cache.keyset = keyset ? keyset->Identity() : 0;
    cache.field = field;
}

// Drops what is kept of one column in both caches. Field -1 makes the next search or index read
// fetch the column anew, and the spans go together with the folded text because they are offsets
// into it.
void CDBCtl::ColumnChanged(int field)
{
    for (ColumnCache* cache : {&m_foldCache, &m_indexCache}) {
        if (cache->field == field) {
            cache->field = -1;
            cache->folded.clear();
            cache->spans.clear();
            cache->numbers.clear();
        }
    }
}

// Reads go through a clone so that the current row of m_recordset stays where it is. The filter is
// set on the clone as well, since the row numbers counted there are later used as positions in
// m_recordset. Returns null when there are no rows. The caller must have checked m_recordset.
std::unique_ptr<LxRecordset> CDBCtl::ScanFromFirst() const
{
    std::unique_ptr<LxRecordset> scan = m_recordset->Clone(adLockReadOnly);
    scan->SetFilter(m_recordset->Filter());
    if (scan->IsBOF() || scan->IsEOF())
        return nullptr;
    scan->MoveFirst();
    return scan;
}

// Passes each value of the column to visit with its zero-based row. The text arrives as UTF-8
// bytes, or, when that pointer is null, as a variant. With no rows it returns 0 and calls neither
// function.
size_t CDBCtl::VisitColumn(int field, const std::function<void(size_t, const char*, size_t, const LxVariant*)>& visit,
                           const std::function<void(size_t)>& start) const
{
    const std::unique_ptr<LxRecordset> scan = ScanFromFirst();
    if (!scan)
        return 0;
    ReadBatch batch(m_connection.get());
    return scan->VisitValuesToEnd(field, visit, start);
}

std::vector<LxVariant> CDBCtl::ColumnValues(int field) const
{
    const std::unique_ptr<LxRecordset> scan = ScanFromFirst();
    if (!scan)
        return {};
    ReadBatch batch(m_connection.get());
    return scan->ValuesToEnd(field);
}

BOOL CDBCtl::GetIndexValues(std::vector<int32_t>& values)
{
    if (m_scanMode != 0)
        CloseScanCopy();
    // Cleared up front and filled only on success, so a caller that gets FALSE holds an empty
    // list.
    values.clear();
    return Guarded(OnError::Quiet, FALSE, [&]() -> BOOL {
        if (!m_recordset)
            return FALSE;
        // An empty book is no failure; a filter that hides every row is.
        if (m_recordset->RecordCount() <= 0)
            return !m_queryFiltered && m_recordset->Filter().isEmpty();
        const int field = m_recordset->Field(QStringLiteral("INDEX")).Index();
        if (!IsCacheValid(m_indexCache, field)) {
            // The cache is marked invalid before reading, so a return or an exception halfway
            // cannot leave old numbers that look current.
            m_indexCache.field = -1;
            m_indexCache.numbers.clear();
            const std::vector<LxVariant> read = ColumnValues(field);
            if (read.empty())
                return FALSE;
            std::vector<int32_t> numbers;
            numbers.reserve(read.size());
            // One value that is not a 32-bit integer, Null included, fails the whole call: a
            // shortened list would no longer line up with the rows. The numbers gather in a local
            // vector and reach the cache only once all have passed.
            for (const LxVariant& v : read) {
                if (v.vt() != VT_I4)
                    return FALSE;
                numbers.push_back(int32_t(v.IntValue()));
            }
            m_indexCache.numbers = std::move(numbers);
            StampCache(m_indexCache, field);
        }
        values = m_indexCache.numbers;
        return TRUE;
    });
}

// Searches forward from the current row, that row included, and does not wrap round. On a hit the
// recordset moves there; otherwise it stays put. To find the next match, the caller must step on
// first. The first search on a column folds all its values, and later ones reuse them while the
// cache is valid.
BOOL CDBCtl::ScanPrefixes(const QString& field, const QStringList& prefixes, bool without)
{
    if (m_scanMode != 0)
        CloseScanCopy();
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        // Folded once: kana and width as in the case-keeping contains test, then lower case.
        constexpr uint32_t kFold = LCMAP_KATAKANA | LCMAP_HALFWIDTH | LCMAP_LOWERCASE;
        const int index = m_recordset->Field(field).Index();
        const int position = m_recordset->AbsolutePosition();
        if (position < 1)
            return FALSE;
        if (!IsCacheValid(m_foldCache, index)) {
            m_foldCache.field = -1;
            std::u16string& folded = m_foldCache.folded;
            std::vector<std::pair<uint32_t, uint32_t>>& spans = m_foldCache.spans;
            folded.clear();
            // The values Abe, Null and Ito become the buffer "abeito" with the spans {0,3}, {3,0}
            // and {3,3}. A value that is no text adds nothing and so keeps length 0.
            spans.clear();
            // Folded straight from the stored UTF-8 into one buffer, in the table's order.
            VisitColumn(index, [&](size_t row, const char* utf8, size_t n, const LxVariant* value) {
                const size_t at = folded.size();
                if (utf8)
                    LxTextFold::FoldAppendUtf8(utf8, n, kFold, folded);
                else if (value->vt() == VT_BSTR)
                    LxTextFold::FoldAppend(reinterpret_cast<const char16_t*>(value->StringValue().utf16()),
                                           size_t(value->StringValue().size()), kFold, folded);
                spans[row] = {uint32_t(at), uint32_t(folded.size() - at)};
            }, [&](size_t count) { spans.assign(count, {0, 0}); });
            StampCache(m_foldCache, index);
        }
        // The prefixes get the same folding as the column; otherwise equal texts would compare as
        // different.
        std::vector<std::u16string> wanted;
        for (const QString& p : prefixes) {
            const QString lower = p.toLower();
            wanted.emplace_back();
            LxTextFold::FoldAppend(reinterpret_cast<const char16_t*>(lower.utf16()), size_t(lower.size()), kFold,
                                   wanted.back());
        }
        const std::u16string_view folded = m_foldCache.folded;
        const auto& spans = m_foldCache.spans;
        // Positions count from 1 and rows from 0: at position 3 the loop starts at row 2, and a
        // hit there sets position 3 again.
        for (size_t row = size_t(position - 1); row < spans.size(); ++row) {
            // Values that are empty or no text are passed over either way.
            const std::u16string_view text = folded.substr(spans[row].first, spans[row].second);
            if (text.empty())
                continue;
            bool begins = false;
            for (const std::u16string& p : wanted) {
                // A text shorter than the prefix is compared whole and fails. An empty prefix
                // matches every non-empty text.
                if (text.substr(0, p.size()) == p) {
                    begins = true;
                    break;
                }
            }
            // With without false, one matching prefix is enough; with it true, none may match. An
            // empty prefix list therefore finds nothing in the first case and the next non-empty
            // value in the second.
            if (begins != without) {
                m_recordset->SetAbsolutePosition(int(row) + 1);
                return TRUE;
            }
        }
        return FALSE;
    });
}

BOOL CDBCtl::FindByPrefixes(const QString& field, const QStringList& prefixes)
{
    return ScanPrefixes(field, prefixes, false);
}

BOOL CDBCtl::FindWithoutPrefix(const QString& field, const QStringList& prefixes)
{
    return ScanPrefixes(field, prefixes, true);
}

BOOL CDBCtl::FindLikeRow(const QString& field, const QString& pattern, bool byName)
{
    if (!m_recordsetOpen)
        return FALSE;
    return Guarded(OnError::Quiet, FALSE, [&]() -> BOOL {
        // What Find did is not taken as the answer. The row it leaves current is read and compared
        // again below, and that decides the result.
        m_recordset->Find(QStringLiteral("[%1] like '%2'").arg(field, Quoted(pattern)));
        const LxVariant value = m_recordset->Field(field).Value();
        if (!pattern.endsWith(QLatin1Char('%')))
            return value == LxVariant::Str(pattern);
        // For "Ta%" the value Tanaka is cut to "Ta" and compared with "Ta". A value that is no
        // text counts as empty. By name, the comparison also ignores kana type and width; by
        // index, only case.
        const QString shortened = pattern.left(pattern.size() - 1);
        const QString cut = (value.vt() == VT_BSTR ? value.StringValue() : QString()).left(shortened.size());
        if (byName)
            return Contains(cut.toLower(), shortened.toLower(), LCMAP_KATAKANA | LCMAP_HALFWIDTH);
        return cut.compare(shortened, Qt::CaseInsensitive) == 0;
    });
}

BOOL CDBCtl::FindLikeByName(const QString& field, const QString& pattern)
{
    return FindLikeRow(field, pattern, true);
}

BOOL CDBCtl::FindLike(int index, const QString& pattern)
{
    if (!m_recordsetOpen)
        return FALSE;
    return FindLikeRow(GetFieldName(index), pattern, false);
}

BOOL CDBCtl::VerifyTableFields(const QString& path, const QString& table, const QStringList& fields)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FALSE;
    // The first bytes decide which reader is used, whatever the file's extension; the file is
    // closed before either reader opens it.
    const QByteArray head = file.read(4096);
    file.close();
    // An old address book's Jet file is read through the Access reader, never written; one
    // with a password or an encrypted one fails the check, as no password is given here.
    if (const std::optional<LxJetReader::Header> jet = LxJetReader::ReadHeader(head)) {
        LxJetReader reader;
        if (!jet->password.isEmpty() || jet->encoded || !reader.Read(path))
            return FALSE;
        for (const LxJetReader::Table& t : reader.Tables()) {
            if (t.name.compare(table, Qt::CaseInsensitive) != 0)
                continue;
            QStringList names;
            for (const LxSourceTable::Column& column : t.columns)
                names << column.name;
            // The lists must agree in number, order and case, although the table name was matched
            // without regard to case. The first table of that name decides.
            return names == fields;
        }
        return FALSE;
    }
    // The length 16 takes in the terminating zero byte, which is part of the SQLite file header.
    if (!head.startsWith(QByteArray("SQLite format 3", 16)))
        return FALSE;
    try {
        LxDbConnection connection;
        // Opened for reading only and without locking others out, so the check can run on a file
        // in use elsewhere.
        connection.SetMode(adModeRead | adModeShareDenyNone);
        connection.Open(path);
        const std::shared_ptr<LxSqliteDatabase> db = connection.Database();
        // Only a stored table counts: a view or a virtual table of the same name could compute
        // rows without end, and no row is read here.
        if (!db->IsStoredTable(table))
            return FALSE;
        QStringList names;
        for (const LxFieldInfo& column : db->TableColumns(table).value_or(std::vector<LxFieldInfo>()))
            names << column.name;
        return names == fields;
    } catch (const LxDbError&) {
        return FALSE;
    }
}
