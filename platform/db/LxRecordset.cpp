#include "platform/db/LxRecordset.h"

#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxKeyset.h"
#include "platform/db/LxRecordsetEvents.h"
#include "platform/db/LxSqlParser.h"
#include "platform/db/LxSqliteDatabase.h"
#include "platform/db/LxSqliteStatement.h"

#include <sqlite3.h>

#include <QHash>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {

// Whether the bytes are all ASCII, eight at a time: most stored texts are, and the UTF-8
// check costs more than the text for a short one.
bool IsAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080u)
            return false;
    }
    for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    }
    return true;
}

[[noreturn]] void ObjectClosed()
{
    throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

[[noreturn]] void ItemNotFound()
{
    throw LxDbError(adErrItemNotFound,
                    QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                   "ordinal."));
}

[[noreturn]] void NoCurrentRecord()
{
    throw LxDbError(adErrNoCurrentRecord,
                    QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested "
                                   "operation requires a current record."));
}

[[noreturn]] void DeletedRow()
{
    throw LxDbError(DB_E_DELETEDROW, QStringLiteral("Row handle referred to a deleted row or a row marked for deletion."));
}

// The row id a bookmark holds; a bookmark that holds none is a wrong argument.
int64_t BookmarkRowId(const LxVariant& bookmark)
{
    const std::optional<int64_t> rowid = bookmark.IsEmptyOrNull() ? std::nullopt : bookmark.ToInt64();
    if (!rowid)
        throw LxDbError(adErrInvalidArgument,
                        QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in "
                                       "conflict with one another."));
    return *rowid;
}

QString Utf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// The rows a recordset that reads ahead reads at a time by their row ids, and at most at a
// time when they follow the table's order closely (one range of row ids).
constexpr int kReadAheadRows = 64;
constexpr int kReadAheadRange = 1024;

bool IsFixedType(int t)
{
    return t != adVarWChar && t != adLongVarWChar && t != adLongVarBinary && t != adBinary;
}

}  // namespace

// What a recordset and its clones share: the parsed query, where rows are read from (the
// table, or the snapshot of a view), the fields and the statement that reads one row.
struct LxRecordset::Shared {
    std::shared_ptr<LxSqliteDatabase> db;
    LxSqlStatement statement;
    QString from;
    bool snapshot = false;
    std::vector<LxFieldInfo> fields;
    LxSqliteStatement values;
    // One statement per field, made on its first read: reading one field of a row must not
    // copy the row's other columns (a photo of megabytes among them).
    std::vector<LxSqliteStatement> fieldValues;

    LxSqliteStatement& FieldValue(int field)
    {
        if (fieldValues.size() != fields.size())
            fieldValues.resize(fields.size());
        LxSqliteStatement& st = fieldValues[size_t(field)];
        if (!st.IsValid()) {
            // The column as the row statement names it (a snapshot may have renamed it).
            const QString column = Utf8(sqlite3_column_name(values.Get(), field));
            st = LxSqliteStatement(db->CheckedDb(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                                                        .arg(LxSqlStatement::QuoteName(column), from));
        }
        return st;
    }

    // The fields' columns as the row statement names them, for a select list.
    QString SelectList(const std::vector<int>& columns) const
    {
        QStringList names;
        for (const int field : columns)
            names << LxSqlStatement::QuoteName(Utf8(sqlite3_column_name(values.Get(), field)));
        return names.join(QLatin1Char(','));
    }

    // Statements that read a set of fields for kReadAheadRows rows by row id in one query,
    // one per set of fields, made on its first use.
    std::map<std::vector<int>, LxSqliteStatement> rowBlocks;

    LxSqliteStatement& RowBlock(const std::vector<int>& columns)
    {
        LxSqliteStatement& st = rowBlocks[columns];
        if (!st.IsValid()) {
            QStringList ids;
            for (int i = 1; i <= kReadAheadRows; ++i)
                ids << QStringLiteral("?%1").arg(i);
            st = LxSqliteStatement(db->CheckedDb(), QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                                                        .arg(SelectList(columns), from, ids.join(QLatin1Char(','))));
        }
        return st;
    }

    // The same for the rows of a range of row ids, in row id order.
    std::map<std::vector<int>, LxSqliteStatement> rangeBlocks;

    // The fields cursors that read ahead have read, in the order they were first read: the
    // next such cursor (the next print job's) reads them all in its first block.
    std::vector<int> aheadFields;
    // The value storage of the last such cursor, kept for the next: a block of a thousand
    // rows is large enough that the allocator would hand it back to the system and fault
    // it in again for every job. Its values keep their texts, whose buffers the next job's
    // texts are written into.
    std::vector<LxVariant> aheadSpare;

    // The field indices of the names looked up so far (the fields never change): a job looks
    // up the same few names on every row.
    QHash<QString, int> fieldsByName;

    LxSqliteStatement& RangeBlock(const std::vector<int>& columns)
    {
        LxSqliteStatement& st = rangeBlocks[columns];
        if (!st.IsValid()) {
            st = LxSqliteStatement(
                db->CheckedDb(), QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid")
                                     .arg(SelectList(columns), from));
        }
        return st;
    }

    ~Shared()
    {
        fieldValues.clear();
        rowBlocks.clear();
        rangeBlocks.clear();
        values = LxSqliteStatement();
        if (snapshot && db->Db()) {
            const QByteArray sql = (QStringLiteral("DROP TABLE IF EXISTS ") + from).toUtf8();
            sqlite3_exec(db->Db(), sql.constData(), nullptr, nullptr, nullptr);
        }
    }
};

LxRecordset::LxRecordset() = default;

LxRecordset::~LxRecordset()
{
    Close();
}

void LxRecordset::OpenSource(const QString& text, const std::shared_ptr<LxSqliteDatabase>& db)
{
    auto src = std::make_shared<Shared>();
    src->db = db;
    src->statement = LxSqlParser::ParseSelect(text, [&db](const QString& t) { return db->TableColumns(t); });
    const LxSqlStatement& st = src->statement;
    const QString table = LxSqlStatement::QuoteName(st.table);
    bool hasRowid = db->ObjectType(st.table) == QLatin1String("table");
    if (hasRowid) {
        try {
            LxSqliteStatement probe(db->CheckedDb(), QStringLiteral("SELECT rowid FROM %1 LIMIT 0").arg(table));
        } catch (const LxDbError&) {
            hasRowid = false;
        }
    }
    LxSqlStatement columnsOnly;
    columnsOnly.table = st.table;
    columnsOnly.columns = st.columns;
    {
        LxSqliteStatement probe(db->CheckedDb(), columnsOnly.Sql() + QLatin1String(" LIMIT 0"));
        sqlite3_stmt* s = probe.Get();
        LxSqliteStatement pkCount(db->CheckedDb(),
                                  QStringLiteral("SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0"));
        for (int i = 0, n = sqlite3_column_count(s); i < n; ++i) {
            LxFieldInfo f;
            f.name = Utf8(sqlite3_column_name(s, i));
            const QString declared = Utf8(sqlite3_column_decltype(s, i));
            f.adoType = LxColumnType::FromDeclared(declared);
            f.definedSize = LxColumnType::DefinedSize(f.adoType, declared);
            f.baseTable = Utf8(sqlite3_column_table_name(s, i));
            f.baseColumn = Utf8(sqlite3_column_origin_name(s, i));
            bool nullable = true;
            bool key = false;
            if (!f.baseTable.isEmpty()) {
                const QByteArray dbName = QByteArray(sqlite3_column_database_name(s, i));
                const QByteArray t = f.baseTable.toUtf8();
                const QByteArray c = f.baseColumn.toUtf8();
                const char* decl = nullptr;
                const char* coll = nullptr;
                int notNull = 0, pk = 0, autoinc = 0;
                if (sqlite3_table_column_metadata(db->Db(), dbName.constData(), t.constData(), c.constData(), &decl,
                                                  &coll, &notNull, &pk, &autoinc) == SQLITE_OK) {
                    nullable = !notNull;
                    key = pk != 0;
                    if (pk && Utf8(decl).trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
                        // A lone INTEGER primary key is the row id: the engine numbers it.
                        pkCount.Reset();
                        pkCount.Bind({LxVariant::Str(f.baseTable)});
                        f.autoIncrement = pkCount.Step() && sqlite3_column_int(pkCount.Get(), 0) == 1;
                    }
                }
            }
            int32_t attributes = 0;
            if (hasRowid && !f.baseColumn.isEmpty() && !f.autoIncrement && m_lockType != adLockReadOnly &&
                !db->ReadOnly())
                attributes |= adFldUpdatable;
            if (nullable)
                attributes |= adFldIsNullable | adFldMayBeNull;
            if (IsFixedType(f.adoType))
                attributes |= adFldFixed;
            if (f.adoType == adLongVarWChar || f.adoType == adLongVarBinary)
                attributes |= adFldLong | adFldMayDefer;
            if (key)
                attributes |= adFldKeyColumn;
            f.attributes = attributes;
            src->fields.push_back(f);
        }
    }
    if (hasRowid) {
        src->from = table;
        QStringList names;
        for (const LxFieldInfo& f : src->fields)
            names << LxSqlStatement::QuoteName(f.name);
        src->values = LxSqliteStatement(db->CheckedDb(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                                                             .arg(names.join(QLatin1Char(',')), table));
    } else {
        // Views and tables without row ids keep a snapshot of their rows.
        src->snapshot = true;
        src->from = QStringLiteral("temp.") + LxSqlStatement::QuoteName(db->NewSnapshotName());
        LxSqlStatement rows = columnsOnly;
        rows.where = st.where;
        rows.params = st.params;
        LxSqliteStatement create(db->CheckedDb(), QStringLiteral("CREATE TABLE %1 AS %2").arg(src->from, rows.Sql()));
        create.Bind(rows.params);
        create.Step();
        src->values =
            LxSqliteStatement(db->CheckedDb(), QStringLiteral("SELECT * FROM %1 WHERE rowid = ?1").arg(src->from));
    }
    m_source = std::move(src);
}

void LxRecordset::Open(const QString& source, LxDbConnection& connection, int cursorType, int lockType)
{
    Close();
    m_cursorType = cursorType;
    m_lockType = lockType == adLockUnspecified ? adLockReadOnly : lockType;
    m_sourceText = source;
    try {
        OpenSource(source, connection.Database());
        m_filter.clear();
        m_sort.clear();
        Rebuild(QString(), QString());
    } catch (...) {
        m_source.reset();
        m_keyset.reset();
        throw;
    }
    Place(0);
}

void LxRecordset::Close()
{
    // The values stay in the spare: the next job writes its texts over theirs.
    if (m_source && m_ahead.values.capacity() > m_source->aheadSpare.capacity())
        m_source->aheadSpare.swap(m_ahead.values);
    m_ahead = AheadBlock();
    m_pending.clear();
    m_editMode = adEditNone;
    m_keyset.reset();
    m_source.reset();
    m_at = At::BOF;
    m_index = -1;
}

inline bool LxRecordset::IsOpen() const
{
    return m_source && m_source->db->Db();
}

int LxRecordset::State() const
{
    return IsOpen() ? adStateOpen : adStateClosed;
}

inline void LxRecordset::CheckOpen() const
{
    if (!IsOpen())
        ObjectClosed();
}

void LxRecordset::CheckUpdatable() const
{
    CheckOpen();
    if (m_lockType == adLockReadOnly || m_source->snapshot)
        throw LxDbError(adErrFeatureNotAvailable, QStringLiteral("Current Recordset does not support updating."));
    // A change made here must meet the rows it changes in their order.
    if (m_keyset && m_keyset->IsPending()) {
        m_keyset->Complete();
        Self()->Sync();
    }
}

std::vector<LxFieldInfo> LxRecordset::ConditionColumns() const
{
    return m_source->fields;
}

std::vector<LxSqlStatement::SortKey> LxRecordset::EffectiveOrder(const QString& sort) const
{
    if (!sort.trimmed().isEmpty())
        return LxSqlParser::ParseSort(sort, ConditionColumns());
    return m_source->statement.order;
}

void LxRecordset::Rebuild(const QString& filter, const QString& sort)
{
    const LxSqlStatement filterStatement = LxSqlParser::ParseCondition(filter, ConditionColumns());
    const std::vector<LxSqlStatement::SortKey> keys = EffectiveOrder(sort);
    std::vector<const LxSqlStatement*> conditions{&filterStatement};
    if (!m_source->snapshot)
        conditions.push_back(&m_source->statement);
    std::shared_ptr<LxKeyset> keyset = m_orderOnDemand
                                           ? LxKeyset::BuildOnDemand(m_source->db, m_source->from, conditions, keys)
                                           : LxKeyset::Build(*m_source->db, m_source->from, conditions, keys);
    m_orderOnDemand = false;
    keyset->filter = filter;
    keyset->sort = sort;
    m_keyset = std::move(keyset);
    m_filter = filter;
    m_sort = sort;
    m_needsOwnKeyset = false;
    m_version = m_keyset->Version();
}

inline void LxRecordset::Sync()
{
    if (m_keyset && !m_keyset->IsPending() && !m_needsOwnKeyset && m_version == m_keyset->Version())
        return;
    Resync();
}

void LxRecordset::Resync()
{
    if (!m_keyset)
        return;
    if (m_keyset->IsPending())
        m_keyset->CompleteIfChanged();
    if (m_needsOwnKeyset) {
        Rebuild(m_filter, m_sort);
        Place(0);
        return;
    }
    if (m_version == m_keyset->Version())
        return;
    m_version = m_keyset->Version();
    const int count = m_keyset->Count();
    switch (m_at) {
    case At::BOF:
        m_index = -1;
        break;
    case At::EOF_:
        m_index = count;
        break;
    case At::Row: {
        const int i = m_keyset->IndexOf(RowId());
        if (i >= 0) {
            m_index = i;
        } else {
            m_at = At::Deleted;
            m_index = std::min(m_index, count);
        }
        break;
    }
    case At::Deleted:
        m_index = std::min(m_index, count);
        break;
    }
}

void LxRecordset::Place(int index)
{
    const int count = m_keyset ? m_keyset->Count() : 0;
    m_version = m_keyset ? m_keyset->Version() : 0;
    if (index < 0 || count == 0) {
        m_at = At::BOF;
        m_index = -1;
    } else if (index >= count) {
        m_at = At::EOF_;
        m_index = count;
    } else {
        m_at = At::Row;
        m_index = index;
        // A keyset still to be sorted names its row when a row is first read.
        m_rowidPending = m_keyset->IsPending();
        if (!m_rowidPending)
            m_rowid = m_keyset->At(index);
    }
}

int64_t LxRecordset::RowId() const
{
    if (m_rowidPending) {
        m_rowidPending = false;
        m_rowid = m_keyset->At(m_index);
    }
    return m_rowid;
}

void LxRecordset::GoTo(int index, int reason)
{
    if (m_events)
        m_events->WillMove(*this, reason);
    CheckOpen();
    try {
        SaveEdits();
    } catch (const LxDbError& error) {
        // The edit could not be saved: the cursor stays, and the observer hears why.
        if (m_events)
            m_events->MoveComplete(*this, reason, &error);
        throw;
    }
    Place(index);
    if (m_events)
        m_events->MoveComplete(*this, reason, nullptr);
}

void LxRecordset::SaveEdits()
{
    if (m_editMode != adEditNone)
        Update();
}

int LxRecordset::RecordCount() const
{
    CheckOpen();
    Self()->Sync();
    return m_keyset->Count();
}

bool LxRecordset::IsBOF() const
{
    CheckOpen();
    Self()->Sync();
    if (m_editMode == adEditAdd)
        return false;
    return m_keyset->Count() == 0 || m_at == At::BOF;
}

bool LxRecordset::IsEOF() const
{
    CheckOpen();
    Self()->Sync();
    if (m_editMode == adEditAdd)
        return false;
    return m_keyset->Count() == 0 || m_at == At::EOF_;
}

void LxRecordset::MoveFirst()
{
    CheckOpen();
    Sync();
    GoTo(0, adRsnMoveFirst);
}

void LxRecordset::MoveLast()
{
    CheckOpen();
    Sync();
    GoTo(m_keyset->Count() - 1, adRsnMoveLast);
}

void LxRecordset::MoveNext()
{
    if (IsEOF())
        NoCurrentRecord();
    GoTo(m_at == At::Deleted ? m_index : m_index + 1, adRsnMoveNext);
}

void LxRecordset::MovePrevious()
{
    if (IsBOF())
        NoCurrentRecord();
    GoTo(m_index - 1, adRsnMovePrevious);
}

void LxRecordset::Move(int rows, const LxVariant& start)
{
    CheckOpen();
    Sync();
    int base;
    if (!start.IsEmptyOrNull() && start.vt() != VT_ERROR) {
        const std::optional<int64_t> rowid = start.ToInt64();
        base = rowid ? m_keyset->IndexOf(*rowid) : -1;
        if (base < 0)
            throw LxDbError(DB_E_BADBOOKMARK, QStringLiteral("Invalid bookmark."));
    } else {
        if ((rows > 0 && IsEOF()) || (rows < 0 && IsBOF()) || (rows == 0 && m_at != At::Row))
            NoCurrentRecord();
        base = (m_at == At::Deleted && rows > 0) ? m_index - 1 : m_index;
    }
    const int64_t target = int64_t(base) + rows;
    const int count = m_keyset->Count();
    GoTo(target < 0 ? -1 : (target >= count ? count : int(target)), adRsnMove);
}

int LxRecordset::AbsolutePosition() const
{
    CheckOpen();
    Self()->Sync();
    if (m_editMode == adEditAdd || m_keyset->Count() == 0)
        return adPosUnknown;
    switch (m_at) {
    case At::BOF: return adPosBOF;
    case At::EOF_: return adPosEOF;
    case At::Deleted: return adPosUnknown;
    case At::Row: break;
    }
    return m_index + 1;
}

void LxRecordset::SetAbsolutePosition(int position)
{
    CheckOpen();
    Sync();
    if (position < 1 || position > m_keyset->Count())
        throw LxDbError(adErrInvalidArgument,
                        QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in "
                                       "conflict with one another."));
    GoTo(position - 1, adRsnMove);
}

LxVariant LxRecordset::Bookmark() const
{
    CheckOpen();
    Self()->Sync();
    if (m_editMode == adEditAdd || m_at != At::Row)
        NoCurrentRecord();
    return LxVariant::R8(double(RowId()));
}

void LxRecordset::SetBookmark(const LxVariant& bookmark)
{
    CheckOpen();
    Sync();
    const int index = m_keyset->IndexOf(BookmarkRowId(bookmark));
    if (index < 0)
        throw LxDbError(DB_E_BADBOOKMARK, QStringLiteral("Invalid bookmark."));
    GoTo(index, adRsnMove);
}

LxVariant LxRecordset::BookmarkAt(int position) const
{
    CheckOpen();
    Self()->Sync();
    if (position < 1 || position > m_keyset->Count())
        throw LxDbError(adErrInvalidArgument,
                        QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in "
                                       "conflict with one another."));
    return LxVariant::R8(double(m_keyset->At(position - 1)));
}

int LxRecordset::PositionOf(const LxVariant& bookmark) const
{
    CheckOpen();
    Self()->Sync();
    const std::optional<int64_t> rowid = bookmark.IsEmptyOrNull() ? std::nullopt : bookmark.ToInt64();
    return rowid ? m_keyset->IndexOf(*rowid) + 1 : 0;
}

std::vector<LxVariant> LxRecordset::RowValues(const LxVariant& bookmark) const
{
    CheckOpen();
    Self()->Sync();
    const std::optional<int64_t> rowid = bookmark.IsEmptyOrNull() ? std::nullopt : bookmark.ToInt64();
    if (!rowid)
        throw LxDbError(adErrInvalidArgument,
                        QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in "
                                       "conflict with one another."));
    const int count = FieldCount();
    std::vector<LxVariant> values;
    values.reserve(size_t(count));
    // The current row being edited shows its pending values, as its fields do.
    if (m_editMode == adEditInProgress && m_at == At::Row && RowId() == *rowid) {
        for (int field = 0; field < count; ++field)
            values.push_back(ReadValue(field));
        return values;
    }
    LxSqliteStatement& st = m_source->values;
    st.Reset();
    st.BindInt64(1, *rowid);
    if (!st.Step()) {
        st.Reset();
        DeletedRow();
    }
    for (int field = 0; field < count; ++field)
        values.push_back(LxColumnType::ReadColumn(st.Get(), field, m_source->fields[size_t(field)].adoType));
    st.Reset();
    return values;
}

std::unique_ptr<LxRecordset> LxRecordset::Clone(int lockType) const
{
    CheckOpen();
    Self()->Sync();
    auto clone = std::make_unique<LxRecordset>();
    clone->m_source = m_source;
    clone->m_keyset = m_keyset;
    clone->m_sourceText = m_sourceText;
    clone->m_cursorType = m_cursorType;
    clone->m_lockType = lockType == adLockUnspecified ? m_lockType : lockType;
    // A clone sees every row in its source's order until it is given a filter; building
    // that keyset waits, since a clone is usually given its source's own filter at once.
    clone->m_sort = m_keyset->sort;
    clone->m_needsOwnKeyset = !m_keyset->filter.isEmpty();
    clone->Place(0);
    return clone;
}

void LxRecordset::SetFilter(const QString& filter)
{
    CheckOpen();
    const bool share = m_keyset && filter == m_keyset->filter && m_sort == m_keyset->sort;
    if (!share)
        LxSqlParser::ParseCondition(filter, ConditionColumns());  // refuses bad text before anything moves
    if (m_events)
        m_events->WillMove(*this, adRsnMove);
    CheckOpen();  // an observer may have closed it
    SaveEdits();
    if (share) {
        m_filter = filter;
        m_needsOwnKeyset = false;
    } else {
        Rebuild(filter, m_sort);
    }
    Place(0);
    if (m_events)
        m_events->MoveComplete(*this, adRsnMove, nullptr);
}

void LxRecordset::SetSort(const QString& sort)
{
    CheckOpen();
    EffectiveOrder(sort);  // refuses bad text before anything moves
    if (m_events)
        m_events->WillMove(*this, adRsnMove);
    CheckOpen();  // an observer may have closed it
    SaveEdits();
    Rebuild(m_filter, sort);
    Place(0);
    if (m_events)
        m_events->MoveComplete(*this, adRsnMove, nullptr);
}

void LxRecordset::Find(const QString& criteria, int skipRecords, int direction, const LxVariant& start)
{
    CheckOpen();
    Sync();
    if (criteria.trimmed().isEmpty())
        throw LxDbError(adErrInvalidArgument,
                        QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in "
                                       "conflict with one another."));
    const LxSqlStatement condition = LxSqlParser::ParseCondition(criteria, ConditionColumns());
    const int count = m_keyset->Count();
    const int step = direction == adSearchBackward ? -1 : 1;
    int from;
    if (!start.IsEmptyOrNull() && start.vt() != VT_ERROR) {
        const std::optional<int64_t> rowid = start.ToInt64();
        from = rowid ? m_keyset->IndexOf(*rowid) : -1;
        if (from < 0)
            throw LxDbError(DB_E_BADBOOKMARK, QStringLiteral("Invalid bookmark."));
    } else if (m_at == At::Deleted) {
        from = step > 0 ? m_index : m_index - 1;
    } else {
        from = m_at == At::BOF ? (step > 0 ? 0 : -1) : m_index;
    }
    from += skipRecords * step;

    LxSqliteStatement st(m_source->db->CheckedDb(),
                         QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(m_source->from, condition.where));
    st.Bind(condition.params);
    std::unordered_set<int64_t> matches;
    while (st.Step())
        matches.insert(sqlite3_column_int64(st.Get(), 0));
    int found = step > 0 ? count : -1;
    for (int i = from; i >= 0 && i < count; i += step) {
        if (matches.count(m_keyset->At(i))) {
            found = i;
            break;
        }
    }
    GoTo(found, adRsnMove);
}

int LxRecordset::FieldCount() const
{
    CheckOpen();
    return int(m_source->fields.size());
}

inline void LxRecordset::CheckField(int index) const
{
    CheckOpen();
    if (index < 0 || index >= int(m_source->fields.size()))
        ItemNotFound();
}

const LxFieldInfo& LxRecordset::FieldInfo(int index) const
{
    CheckField(index);
    return m_source->fields[size_t(index)];
}

int LxRecordset::FieldIndex(const QString& name) const
{
    CheckOpen();
    const auto known = m_source->fieldsByName.constFind(name);
    if (known != m_source->fieldsByName.constEnd())
        return *known;
    for (size_t i = 0; i < m_source->fields.size(); ++i) {
        if (m_source->fields[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            m_source->fieldsByName.insert(name, int(i));
            return int(i);
        }
    }
    ItemNotFound();
}

LxField LxRecordset::Field(int index)
{
    FieldInfo(index);
    return LxField(this, index);
}

LxField LxRecordset::Field(const QString& name)
{
    return LxField(this, FieldIndex(name));
}

bool LxRecordset::HasCurrentRow() const
{
    return m_at == At::Row;
}

inline void LxRecordset::CheckCurrentRow() const
{
    Self()->Sync();
    if (m_at == At::Deleted)
        DeletedRow();
    if (m_at != At::Row)
        NoCurrentRecord();
}

LxVariant LxRecordset::ReadValue(int field) const
{
    const LxFieldInfo& info = FieldInfo(field);
    if (m_editMode != adEditNone) {
        const auto it = m_pending.find(field);
        if (it != m_pending.end())
            return LxColumnType::FromStorage(it->second, info.adoType);
        if (m_editMode == adEditAdd)
            return LxVariant::Null();
    }
    CheckCurrentRow();
    if (m_readAhead)
        return ReadAhead(field);
    LxSqliteStatement& st = m_source->FieldValue(field);
    st.Reset();
    st.BindInt64(1, RowId());
    if (!st.Step()) {
        st.Reset();
        DeletedRow();
    }
    LxVariant value = LxColumnType::ReadColumn(st.Get(), 0, info.adoType);
    st.Reset();
    return value;
}

const LxVariant& LxRecordset::CurrentValue(int field) const
{
    if (!m_readAhead || m_editMode != adEditNone) {
        m_current = ReadValue(field);
        return m_current;
    }
    CheckField(field);
    CheckCurrentRow();
    return ReadAhead(field);
}

const LxVariant& LxRecordset::ReadAhead(int field) const
{
    AheadBlock& block = m_ahead;
    std::vector<int>& known = m_source->aheadFields;
    if (block.column.size() != m_source->fields.size()) {
        // The fields earlier cursors read are read from the first block on.
        block.column.assign(m_source->fields.size(), -1);
        block.fields = known;
        block.values.swap(m_source->aheadSpare);
        for (size_t i = 0; i < block.fields.size(); ++i)
            block.column[size_t(block.fields[i])] = int(i);
    }
    // A field read for the first time joins those the block holds; the block is read again.
    bool stale = block.column[size_t(field)] < 0;
    if (stale) {
        block.column[size_t(field)] = int(block.fields.size());
        block.fields.push_back(field);
        if (std::find(known.begin(), known.end(), field) == known.end())
            known.push_back(field);
    }
    // A change through the connection or a new row list makes the block stale.
    const int64_t changes = sqlite3_total_changes64(m_source->db->CheckedDb());
    const int slot = m_index - block.first;
    if (stale || block.keyset != m_keyset.get() || block.version != m_version || block.changes != changes || slot < 0 ||
        slot >= int(block.found.size()))
        ReadAheadBlock(changes);
    const size_t at = size_t(m_index - block.first);
    if (!block.found[at])
        DeletedRow();
    return block.values[at * block.fields.size() + size_t(block.column[size_t(field)])];
}

void LxRecordset::ReadAheadBlock(int64_t changes) const
{
    AheadBlock& block = m_ahead;
    // A block that follows the last one is twice its size, up to the range's; one read again
    // where it stood keeps its size.
    const int held = block.keyset == m_keyset.get() && block.version == m_version ? int(block.found.size()) : 0;
    int rows = kReadAheadRows;
    if (held > 0 && m_index == block.first + held)
        rows = std::min(kReadAheadRange, 2 * held);
    else if (held > 0 && m_index == block.first)
        rows = held;
    rows = std::min(rows, m_keyset->Count() - m_index);
    const auto id = [this](int i) { return m_keyset->At(m_index + i); };
    // Rows in row id order with few others between them are read as one range.
    bool range = rows > 0;
    for (int i = 1; range && i < rows; ++i)
        range = id(i) > id(i - 1);
    if (range && id(rows - 1) - id(0) >= 2 * int64_t(rows))
        range = false;
    if (!range)
        rows = std::min(rows, kReadAheadRows);
    // Stale until read whole, should the read fail.
    block.found.clear();
    const size_t width = block.fields.size();
    // One query, and so one read transaction, for all the fields of the block's rows.
    LxSqliteStatement& st = range ? m_source->RangeBlock(block.fields) : m_source->RowBlock(block.fields);
    st.Reset();
    if (range) {
        st.BindInt64(1, id(0));
        st.BindInt64(2, id(rows - 1));
    } else {
        for (int i = 0; i < kReadAheadRows; ++i) {
            if (i < rows)
                st.BindInt64(i + 1, id(i));
            else
                sqlite3_bind_null(st.Get(), i + 1);
        }
    }
    // Rows not found keep what they held: their values are never read. Nor are those past
    // the block's rows, which a smaller block leaves in place for the texts of the next.
    if (block.values.size() < size_t(rows) * width)
        block.values.resize(size_t(rows) * width);
    block.found.assign(size_t(rows), false);
    int next = 0;
    while (st.Step()) {
        const int64_t rowid = sqlite3_column_int64(st.Get(), 0);
        int at = next;
        if (range) {
            // Both in row id order: rows of the range outside the cursor are passed over.
            while (at < rows && id(at) < rowid)
                ++at;
            if (at == rows)
                break;
        } else {
            // The table gives the rows in its own order, most often the cursor's.
            for (int tried = 0; tried < rows && id(at) != rowid; ++tried)
                at = at + 1 < rows ? at + 1 : 0;
        }
        if (id(at) != rowid) {
            next = at;
            continue;
        }
        for (size_t j = 0; j < width; ++j) {
            LxVariant& value = block.values[size_t(at) * width + j];
            const int type = m_source->fields[size_t(block.fields[j])].adoType;
            sqlite3_value* stored = sqlite3_column_value(st.Get(), int(j) + 1);
            // ASCII text of a text column, most of what a job reads, needs no UTF-8 check and
            // goes over the text the slot held, which the job has let go of by now.
            if (LxColumnType::IsText(type) && sqlite3_value_type(stored) == SQLITE_TEXT) {
                const QByteArrayView bytes(reinterpret_cast<const char*>(sqlite3_value_text(stored)),
                                           sqlite3_value_bytes(stored));
                if (!bytes.isEmpty() && IsAscii(bytes)) {
                    value.AssignStr(QLatin1StringView(bytes));
                    continue;
                }
            }
            value = LxColumnType::Read(stored, type);
        }
        block.found[size_t(at)] = true;
        next = range ? at + 1 : (at + 1 < rows ? at + 1 : 0);
    }
    st.Reset();
    block.first = m_index;
    block.keyset = m_keyset.get();
    block.version = m_version;
    block.changes = changes;
}

void LxRecordset::SetReadAhead(bool readAhead)
{
    m_readAhead = readAhead;
    m_ahead = AheadBlock();
}

void LxRecordset::SetFieldValue(int field, const LxVariant& value)
{
    CheckUpdatable();
    const LxFieldInfo& info = FieldInfo(field);
    if (!(info.attributes & adFldUpdatable))
        throw LxDbError(adErrFeatureNotAvailable, QStringLiteral("Field '%1' cannot be updated.").arg(info.name));
    if (m_editMode == adEditNone)
        CheckCurrentRow();
    // The value is checked before anyone hears of the change: a refused value changes nothing.
    LxVariant storage = LxColumnType::ToStorage(value, info.adoType, DISP_E_TYPEMISMATCH);
    const std::vector<int> fields{field};
    if (m_events)
        m_events->WillChangeField(*this, fields);
    m_pending[field] = std::move(storage);
    if (m_editMode == adEditNone)
        m_editMode = adEditInProgress;
    if (m_events)
        m_events->FieldChangeComplete(*this, fields, nullptr);
}

void LxRecordset::AddNew()
{
    CheckUpdatable();
    Sync();
    if (m_events)
        m_events->WillMove(*this, adRsnAddNew);
    CheckOpen();
    SaveEdits();
    m_indexBeforeAdd = m_index;
    m_rowidBeforeAdd = m_at == At::Row ? RowId() : 0;
    m_pending.clear();
    m_editMode = adEditAdd;
    if (m_events)
        m_events->MoveComplete(*this, adRsnAddNew, nullptr);
}

void LxRecordset::AddNew(const QStringList& fields, const std::vector<LxVariant>& values)
{
    CheckUpdatable();
    if (fields.size() != qsizetype(values.size()))
        throw LxDbError(adErrInvalidArgument,
                        QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in "
                                       "conflict with one another."));
    std::map<int, LxVariant> storage;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const int index = FieldIndex(fields[i]);
        const LxFieldInfo& info = m_source->fields[size_t(index)];
        if (!(info.attributes & adFldUpdatable))
            throw LxDbError(adErrFeatureNotAvailable, QStringLiteral("Field '%1' cannot be updated.").arg(info.name));
        storage[index] = LxColumnType::ToStorage(values[size_t(i)], info.adoType, DISP_E_TYPEMISMATCH);
    }
    AddNew();
    m_pending = std::move(storage);
    Update();
}

void LxRecordset::Update()
{
    CheckOpen();
    if (m_editMode == adEditNone)
        return;
    CheckUpdatable();
    LxSqliteDatabase& db = *m_source->db;
    const QString table = m_source->from;
    QStringList names;
    std::vector<LxVariant> params;
    for (const auto& [field, value] : m_pending) {
        names << LxSqlStatement::QuoteName(m_source->fields[size_t(field)].name);
        params.push_back(value);
    }
    if (m_editMode == adEditAdd) {
        QString sql;
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        } else {
            QStringList marks;
            for (qsizetype i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        }
        LxSqliteStatement st(db.CheckedDb(), sql);
        st.Bind(params);
        st.Step();
        const int64_t rowid = sqlite3_last_insert_rowid(db.Db());
        // Sharers see the new row at the end; a rolled-back transaction takes it away again.
        m_keyset->Append(rowid);
        db.AddUndo([weak = std::weak_ptr<LxKeyset>(m_keyset), rowid] {
            if (auto keyset = weak.lock())
                keyset->Remove(rowid);
        });
        m_pending.clear();
        m_editMode = adEditNone;
        Place(m_keyset->Count() - 1);
        return;
    }
    CheckCurrentRow();
    QStringList sets;
    for (const QString& n : names)
        sets << n + QLatin1String(" = ?");
    LxSqliteStatement st(db.CheckedDb(),
                         QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(table, sets.join(QLatin1Char(','))));
    st.Bind(params);
    st.BindInt64(int(params.size()) + 1, RowId());
    st.Step();
    if (sqlite3_changes(db.Db()) == 0)
        DeletedRow();
    m_pending.clear();
    m_editMode = adEditNone;
}

void LxRecordset::CancelUpdate()
{
    CheckOpen();
    const bool adding = m_editMode == adEditAdd;
    m_pending.clear();
    m_editMode = adEditNone;
    if (adding) {
        const int index = m_rowidBeforeAdd ? m_keyset->IndexOf(m_rowidBeforeAdd) : -1;
        Place(index >= 0 ? index : m_indexBeforeAdd);
    }
}

void LxRecordset::Delete(int affect)
{
    CheckUpdatable();
    if (affect != adAffectCurrent)
        throw LxDbError(adErrFeatureNotAvailable, QStringLiteral("Only the current row can be deleted."));
    if (m_editMode == adEditAdd) {
        CancelUpdate();
        return;
    }
    CheckCurrentRow();
    LxSqliteDatabase& db = *m_source->db;
    LxSqliteStatement st(db.CheckedDb(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(m_source->from));
    st.BindInt64(1, RowId());
    st.Step();
    if (sqlite3_changes(db.Db()) == 0)
        DeletedRow();
    m_pending.clear();
    m_editMode = adEditNone;
    const int index = m_index;
    const int64_t rowid = RowId();
    m_keyset->RemoveAt(index);
    db.AddUndo([weak = std::weak_ptr<LxKeyset>(m_keyset), index, rowid] {
        if (auto keyset = weak.lock())
            keyset->InsertAt(index, rowid);
    });
    m_version = m_keyset->Version();
    m_at = At::Deleted;
}

void LxRecordset::DeleteRows(const std::vector<LxVariant>& bookmarks, const Progress& progress)
{
    CheckUpdatable();
    if (bookmarks.empty())
        return;
    std::vector<int64_t> rowids;
    rowids.reserve(bookmarks.size());
    for (const LxVariant& bookmark : bookmarks)
        rowids.push_back(BookmarkRowId(bookmark));
    // The one move the observer hears of, which saves a pending edit as any move does.
    SetBookmark(bookmarks.back());
    const int last = m_keyset->IndexOf(rowids.back());
    std::vector<bool> gone(size_t(m_keyset->Count()));
    for (const int64_t rowid : rowids) {
        const int index = m_keyset->IndexOf(rowid);
        if (index < 0 || gone[size_t(index)])
            throw LxDbError(DB_E_BADBOOKMARK, QStringLiteral("Invalid bookmark."));
        gone[size_t(index)] = true;
    }
    LxSqliteDatabase& db = *m_source->db;
    LxSqliteStatement st(db.CheckedDb(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(m_source->from));
    constexpr size_t kProgressRows = 1024;
    for (size_t i = 0; i < rowids.size(); ++i) {
        st.BindInt64(1, rowids[i]);
        st.Step();
        if (sqlite3_changes(db.Db()) == 0)
            DeletedRow();
        st.Reset();
        if (progress && (i + 1) % kProgressRows == 0)
            progress(i + 1, rowids.size());
    }
    if (progress)
        progress(rowids.size(), rowids.size());
    std::vector<std::pair<int, int64_t>> removed = m_keyset->RemoveFlagged(gone);
    const auto before = std::partition_point(removed.begin(), removed.end(),
                                             [last](const std::pair<int, int64_t>& r) { return r.first < last; });
    const int shift = int(before - removed.begin());
    db.AddUndo([weak = std::weak_ptr<LxKeyset>(m_keyset), removed = std::move(removed)] {
        if (auto keyset = weak.lock())
            keyset->InsertAt(removed);
    });
    m_pending.clear();
    m_editMode = adEditNone;
    m_version = m_keyset->Version();
    // As after Delete: on the last row deleted, the index that of the row that followed it.
    m_at = At::Deleted;
    m_index = last - shift;
    m_rowid = rowids.back();
    m_rowidPending = false;
}

void LxRecordset::Requery()
{
    CheckOpen();
    if (m_events)
        m_events->WillMove(*this, adRsnRequery);
    CheckOpen();
    SaveEdits();
    if (m_source->snapshot)
        OpenSource(m_sourceText, m_source->db);
    Rebuild(m_filter, m_sort);
    Place(0);
    if (m_events)
        m_events->MoveComplete(*this, adRsnRequery, nullptr);
}

void LxRecordset::InsertRows(const std::vector<int>& fields, size_t rows, const RowFiller& next)
{
    QString table;
    QStringList names, marks;
    for (int f : fields) {
        const LxFieldInfo& info = FieldInfo(f);
        if (table.isEmpty())
            table = info.baseTable;
        names << LxSqlStatement::QuoteName(info.baseColumn.isEmpty() ? info.name : info.baseColumn);
        marks << QStringLiteral("?");
    }
    if (table.isEmpty())
        throw LxDbError(adErrFeatureNotAvailable, QStringLiteral("The recordset has no table to add rows to."));
    LxSqliteStatement insert(m_source->db->CheckedDb(),
                             QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(LxSqlStatement::QuoteName(table), names.join(u','), marks.join(u',')));
    std::vector<LxVariant> values(fields.size());
    std::vector<QByteArrayView> utf8(fields.size());
    for (size_t r = 0; r < rows; ++r) {
        std::fill(utf8.begin(), utf8.end(), QByteArrayView());
        next(values, utf8);
        insert.Bind(values, utf8);
        insert.Step();
        insert.Reset();
    }
}

std::vector<LxVariant> LxRecordset::ValuesToEnd(int field) const
{
    std::vector<LxVariant> out;
    VisitValuesToEnd(field, [&out](size_t slot, const char* utf8, size_t n, const LxVariant* value) {
        out[slot] = utf8 ? LxVariant::Str(QString::fromUtf8(utf8, qsizetype(n))) : *value;
    }, [&out](size_t count) { out.assign(count, LxVariant::Null()); });
    return out;
}

size_t LxRecordset::VisitValuesToEnd(int field, const ValueVisitor& visit,
                                     const std::function<void(size_t)>& start) const
{
    return VisitToEnd(
        {field},
        [&visit](size_t slot, size_t, const char* utf8, size_t n, const LxVariant* value) {
            visit(slot, utf8, n, value);
        },
        start);
}

size_t LxRecordset::VisitFieldsToEnd(const std::vector<int>& fields, const FieldsVisitor& visit,
                                     const std::function<void(size_t)>& start) const
{
    return VisitToEnd(fields, visit, start);
}

template <class Visit>
size_t LxRecordset::VisitToEnd(const std::vector<int>& fields, const Visit& visit,
                               const std::function<void(size_t)>& start) const
{
    Self()->Sync();
    const int count = m_keyset->Count();
    const int first = m_at == At::BOF ? 0 : m_index;
    if (first >= count || m_at == At::EOF_) {
        if (start)
            start(0);
        return 0;
    }
    // Where each row's value goes: a direct table when the row ids are dense, as those of
    // the program's tables are, else a hash. Values are read in the table's own order and
    // put straight in place.
    int64_t low = m_keyset->At(first), high = low;
    for (int i = first; i < count; ++i) {
        low = std::min(low, m_keyset->At(i));
        high = std::max(high, m_keyset->At(i));
    }
    const bool dense = high - low < int64_t(count - first) * 4 + 1024;
    std::vector<int32_t> byId;
    std::unordered_map<int64_t, int32_t> hashed;
    if (dense)
        byId.assign(size_t(high - low + 1), -1);
    else
        hashed.reserve(size_t(count - first));
    for (int i = first; i < count; ++i) {
        if (dense)
            byId[size_t(m_keyset->At(i) - low)] = i - first;
        else
            hashed.emplace(m_keyset->At(i), i - first);
    }
    if (start)
        start(size_t(count - first));
    QStringList names;
    std::vector<bool> text;
    for (int field : fields) {
        names << LxSqlStatement::QuoteName(FieldInfo(field).name);
        text.push_back(LxColumnType::IsText(FieldInfo(field).adoType));
    }
    LxSqliteStatement st(m_source->db->CheckedDb(),
                         QStringLiteral("SELECT rowid, %1 FROM %2").arg(names.join(u','), m_source->from));
    while (st.Step()) {
        const int64_t rowid = sqlite3_column_int64(st.Get(), 0);
        int32_t slot = -1;
        if (dense) {
            if (rowid >= low && rowid <= high)
                slot = byId[size_t(rowid - low)];
        } else if (const auto it = hashed.find(rowid); it != hashed.end()) {
            slot = it->second;
        }
        // Rows outside the cursor are not read; a row deleted meanwhile stays NULL.
        if (slot < 0)
            continue;
        for (size_t k = 0; k < fields.size(); ++k) {
            const int column = int(k) + 1;
            // Text of a text column is handed over as the stored UTF-8 (SQLite's own UTF-16
            // conversion allocates a copy first); text that is not valid UTF-8 takes the
            // general path, which decodes it as SQLite does, and so does text beginning with
            // a byte-order mark, which the UTF-8 decoder would drop.
            if (text[k] && sqlite3_column_type(st.Get(), column) == SQLITE_TEXT) {
                const QByteArrayView utf8(reinterpret_cast<const char*>(sqlite3_column_text(st.Get(), column)),
                                          sqlite3_column_bytes(st.Get(), column));
                const auto* b = reinterpret_cast<const unsigned char*>(utf8.data());
                const bool mark = utf8.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
                if (!mark && (IsAscii(utf8) || utf8.isValidUtf8())) {
                    visit(size_t(slot), k, utf8.data(), size_t(utf8.size()), nullptr);
                    continue;
                }
            }
            const LxVariant value = LxColumnType::ReadColumn(st.Get(), column, FieldInfo(fields[k]).adoType);
            visit(size_t(slot), k, nullptr, 0, &value);
        }
    }
    return size_t(count - first);
}
