// A cursor over one table or view. A SELECT of the accepted dialect runs once and keeps a
// keyset of row ids (a view keeps a snapshot in a temporary table); values are read by row
// id on demand, so a row that another connection deleted reads as DB_E_DELETEDROW. Filter
// and Sort re-run the query; clones share the keyset with their own position and no
// observer, and a clone given its source's own Filter keeps sharing it. Added rows join
// the end of the keyset and become current; deleted rows leave it.
#pragma once

#include "platform/db/LxField.h"
#include "platform/db/LxFieldInfo.h"
#include "platform/db/LxSqlStatement.h"
#include "platform/db/LxVariant.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <map>
#include <functional>
#include <memory>
#include <vector>

class LxDbConnection;
class LxKeyset;
class LxRecordsetEvents;
class LxSqliteDatabase;

// CursorTypeEnum, LockTypeEnum, ObjectStateEnum, PositionEnum, EditModeEnum,
// SearchDirectionEnum and AffectEnum values.
enum : int {
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
    adStateClosed = 0,
    adStateOpen = 1,
    adPosUnknown = -1,
    adPosBOF = -2,
    adPosEOF = -3,
    adEditNone = 0,
    adEditInProgress = 1,
    adEditAdd = 2,
    adSearchForward = 1,
    adSearchBackward = -1,
    adAffectCurrent = 1,
};

class LxRecordset {
public:
    LxRecordset();
    ~LxRecordset();
    LxRecordset(const LxRecordset&) = delete;
    LxRecordset& operator=(const LxRecordset&) = delete;

    // Runs the query text on the connection; throws LxDbError (no such table, unknown
    // column, text outside the dialect, engine errors).
    void Open(const QString& source, LxDbConnection& connection, int cursorType = adOpenKeyset,
              int lockType = adLockReadOnly);
    void Close();
    int State() const;
    QString Source() const { return m_sourceText; }
    int LockType() const { return m_lockType; }
    int CursorType() const { return m_cursorType; }
    int EditMode() const { return m_editMode; }

    int RecordCount() const;
    bool IsBOF() const;
    bool IsEOF() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    // From the current row, or from the row of the start bookmark when one is given.
    void Move(int rows, const LxVariant& start = LxVariant());

    // 1-based; adPosUnknown, adPosBOF or adPosEOF where there is no position.
    int AbsolutePosition() const;
    void SetAbsolutePosition(int position);
    // The row id of the current row (VT_R8).
    LxVariant Bookmark() const;
    void SetBookmark(const LxVariant& bookmark);

    // Rows by position without moving, for a view that reads only the rows it shows. The
    // bookmark of the row at a 1-based position (throws for a position outside the rows);
    // the 1-based position of a bookmark's row, 0 when it is not among the rows; every
    // field of a bookmark's row in one read (throws DB_E_DELETEDROW when the row is gone).
    LxVariant BookmarkAt(int position) const;
    int PositionOf(const LxVariant& bookmark) const;
    std::vector<LxVariant> RowValues(const LxVariant& bookmark) const;

    // A second cursor over the same rows, standing on the first row.
    std::unique_ptr<LxRecordset> Clone(int lockType = adLockUnspecified) const;

    QString Filter() const { return m_filter; }
    void SetFilter(const QString& filter);
    QString Sort() const { return m_sort; }
    void SetSort(const QString& sort);
    // Moves to the next row, from the current or the start row plus skip rows, that meets
    // the criterion; EOF (BOF backwards) when none does.
    void Find(const QString& criteria, int skipRecords = 0, int direction = adSearchForward,
              const LxVariant& start = LxVariant());

    // The field's values from the current row to the end, in cursor order, read in one
    // pass over the table: a scan of many rows would otherwise search the table once per row.
    std::vector<LxVariant> ValuesToEnd(int field) const;
    // The same values handed to visit(index from the current row, utf8, length, value) in
    // the table's order: text of a text column stored as valid UTF-8 comes as its bytes
    // (value null), every other value as the value ValuesToEnd gives (utf8 null). Rows
    // deleted meanwhile are not visited.
    using ValueVisitor = std::function<void(size_t, const char*, size_t, const LxVariant*)>;
    // start, when given, learns the number of rows before the first visit; answers it too.
    size_t VisitValuesToEnd(int field, const ValueVisitor& visit,
                            const std::function<void(size_t)>& start = nullptr) const;
    // The values of several fields so, in one pass: visit(row index, index in fields, utf8,
    // length, value).
    using FieldsVisitor = std::function<void(size_t, size_t, const char*, size_t, const LxVariant*)>;
    size_t VisitFieldsToEnd(const std::vector<int>& fields, const FieldsVisitor& visit,
                            const std::function<void(size_t)>& start = nullptr) const;
    // The row ids the cursor walks; a requery, sort or filter makes a new one, and adding or
    // deleting rows raises its version. Null before the cursor opens.
    std::shared_ptr<const LxKeyset> Keyset() const { return m_keyset; }

    // A cursor that walks its rows in order, reading a few fields of each (the print job's),
    // reads the fields it has read so far for a block of rows from the current one on at
    // once and answers from that block while the rows and the data stay as they were: one
    // query per block instead of one per field per row. Off by default.
    void SetReadAhead(bool readAhead);
    // The next Open counts the rows and reads and sorts them only when a row is first
    // needed (LxKeyset::BuildOnDemand).
    void SetOrderOnDemand() { m_orderOnDemand = true; }

    int FieldCount() const;
    LxField Field(int index);
    LxField Field(const QString& name);
    const LxFieldInfo& FieldInfo(int index) const;
    // The field's value in the current row as Field(field).Value() answers it, without the
    // copy for a cursor that reads ahead; valid until the cursor moves or reads again.
    // Throws as Value() does.
    const LxVariant& CurrentValue(int field) const;

    void AddNew();
    void AddNew(const QStringList& fields, const std::vector<LxVariant>& values);
    void Update();
    void CancelUpdate();
    void Delete(int affect = adAffectCurrent);
    // What a move to each bookmark's row and Delete there would do, in the bookmarks' order,
    // for many rows at once: the observer hears of one move, to the last row while it still
    // stands; the rows go through one prepared statement inside the caller's transaction;
    // the keyset loses them in one pass, with one step to put them back should that
    // transaction roll back. The cursor then stands on the last row deleted, as after
    // Delete. Throws as SetBookmark and Delete would (a bookmark given twice is one whose row
    // has gone), leaving the keyset as it was. progress(done, total) hears how far the rows
    // have gone now and then.
    using Progress = std::function<void(size_t done, size_t total)>;
    void DeleteRows(const std::vector<LxVariant>& bookmarks, const Progress& progress = nullptr);
    void Requery();
    // Adds rows to the table of the fields (indices) through one prepared statement, inside
    // the caller's transaction: next fills the storage-form values of the fields for each row,
    // or for a text field its UTF-8 in `utf8` (see LxSqliteStatement::Bind), which it keeps
    // until the next row; `utf8` comes null each time. The cursor stays where it is; the rows
    // join it at the next Requery.
    using RowFiller = std::function<void(std::vector<LxVariant>& storage, std::vector<QByteArrayView>& utf8)>;
    void InsertRows(const std::vector<int>& fields, size_t rows, const RowFiller& next);

    // The observer of this recordset's own moves and field changes (not owned).
    void Advise(LxRecordsetEvents* events) { m_events = events; }
    void Unadvise() { m_events = nullptr; }
    LxRecordsetEvents* Events() const { return m_events; }

private:
    template <class Visit>
    size_t VisitToEnd(const std::vector<int>& fields, const Visit& visit,
                      const std::function<void(size_t)>& start) const;

    friend class LxField;
    struct Shared;

    // The checks every read and move makes, inline where they are defined (in the cursor's
    // own source): a call each would cost more than the check.
    inline bool IsOpen() const;
    inline void CheckOpen() const;
    // FieldInfo's checks: open, and a field of that index.
    inline void CheckField(int index) const;
    void CheckUpdatable() const;
    int FieldIndex(const QString& name) const;
    // Brings the position up to date with the keyset (rows added or removed by sharers)
    // and gives a clone its own keyset when it needs one; inline for the keyset that is as
    // it was, Resync for the rest.
    inline void Sync();
    void Resync();
    bool HasCurrentRow() const;
    inline void CheckCurrentRow() const;
    LxVariant ReadValue(int field) const;
    const LxVariant& ReadAhead(int field) const;
    void ReadAheadBlock(int64_t changes) const;
    void SetFieldValue(int field, const LxVariant& value);
    void Rebuild(const QString& filter, const QString& sort);
    // Moves to a keyset index (-1 BOF, Count() EOF), telling the observer.
    void GoTo(int index, int reason);
    void Place(int index);
    // The current row's id, read from the keyset once it is sorted.
    int64_t RowId() const;
    void SaveEdits();
    std::vector<LxSqlStatement::SortKey> EffectiveOrder(const QString& sort) const;
    std::vector<LxFieldInfo> ConditionColumns() const;
    void OpenSource(const QString& text, const std::shared_ptr<LxSqliteDatabase>& db);
    LxRecordset* Self() const { return const_cast<LxRecordset*>(this); }

    std::shared_ptr<Shared> m_source;
    std::shared_ptr<LxKeyset> m_keyset;
    QString m_sourceText;
    QString m_filter;
    QString m_sort;
    int m_cursorType = adOpenKeyset;
    int m_lockType = adLockReadOnly;
    LxRecordsetEvents* m_events = nullptr;
    // A clone that must leave its source's filtered keyset unless it takes that filter.
    bool m_needsOwnKeyset = false;
    bool m_orderOnDemand = false;

    // Position: where the cursor stands, and its keyset index (-1 at BOF, Count() at EOF).
    // When the current row left the keyset, the index is that of the row that followed it.
    enum class At { BOF, Row, Deleted, EOF_ };
    At m_at = At::BOF;
    int m_index = -1;
    mutable int64_t m_rowid = 0;
    mutable bool m_rowidPending = false;
    uint64_t m_version = 0;

    // The values read ahead: those of the fields read so far (`fields`, each field's place
    // among them in `column`, -1 for the others) for the rows from keyset index `first` on,
    // row by row, as the keyset and the connection's changes stood then.
    struct AheadBlock {
        int first = 0;
        const LxKeyset* keyset = nullptr;
        uint64_t version = 0;
        int64_t changes = -1;
        std::vector<int> fields;
        std::vector<int> column;
        std::vector<LxVariant> values;
        std::vector<bool> found;
    };
    bool m_readAhead = false;
    mutable AheadBlock m_ahead;
    // What CurrentValue answers for a cursor that does not read ahead.
    mutable LxVariant m_current;

    int m_editMode = adEditNone;
    std::map<int, LxVariant> m_pending;  // field index -> storage-form value
    int m_indexBeforeAdd = -1;
    int64_t m_rowidBeforeAdd = 0;
};
