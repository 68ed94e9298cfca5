// The connection to one data source. A contact database (an SQLite file) opens as it is;
// every other source is read into a snapshot in memory and opens read-only. The connection
// string and mode are built as the outside drivers took them, so that callers and saved
// settings that look at them see the same texts.
#pragma once

#include "platform/LxTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDBCtlOwner;
class CRstEvent;
class LxCatalog;
class LxDbConnection;
class LxDbError;
class LxRecordset;
class LxVariant;
class CDBMergeField;
class CDBJoint;

class CDBCtl {
public:
    explicit CDBCtl(CDBCtlOwner* owner);
    virtual ~CDBCtl();
    CDBCtl(const CDBCtl&) = delete;
    CDBCtl& operator=(const CDBCtl&) = delete;

    // The database password dialog: answers IDOK with the typed password, anything else
    // cancels. Without one the password dialog asks (and cancels without a graphical
    // application). Returns the previous prompt.
    using PasswordPrompt = std::function<int(QString& password)>;
    static PasswordPrompt SetPasswordPrompt(PasswordPrompt prompt);

    BOOL CreateObjects();
    BOOL Open(const QString& path, const QString& fileName, const QString& extension, BOOL header, BOOL readOnly);
    BOOL Close();
    BOOL CloseRecordset();
    void FlushBatch();
    void ReportComError(const LxDbError& error);

    // Tables and stored queries, record navigation.
    BOOL OpenTable(const QString& name, const QString& sortField1, int16_t direction1, const QString& sortField2,
                   int16_t direction2, const QString& sortField3, int16_t direction3, int32_t kind,
                   const QString& filter);
    // The query text OpenTable runs for a table: names cleaned and cut, the filter as given.
    static QString TableQueryText(const QString& name, const QString& sortField1, int16_t direction1,
                                  const QString& sortField2, int16_t direction2, const QString& sortField3,
                                  int16_t direction3, const QString& filter);
    // Appends the joined-field tables the database's join-control table "~#Jointctrl"
    // describes, each tagged with the path. TRUE when the catalogue was walked to its end;
    // FALSE while a recordset is open or when a table cannot be read (tables read before
    // stay). Leaves the main recordset closed.
    BOOL ReadJoinControl(CDBJoint& joint, const QString& path);
    int GetTableCount();
    QString GetTableName(int index);
    int GetProcedureCount();
    QString GetProcedureName(int index);
    int GetViewNames(QStringList& names);
    int FindProcedure(const QString& name);
    int FindView(const QString& name);
    int GetRecordCount();
    int GetFieldCount();
    QString GetFieldName(int index);
    int GetFieldType(int index);
    BOOL GetBookmark(LxVariant& bookmark, BOOL printCopy);
    BOOL SetBookmark(BOOL printCopy, const LxVariant& bookmark);
    BOOL MoveFirst();
    BOOL MoveLast();
    BOOL MoveNext();
    BOOL MovePrevious();
    BOOL PrintMoveNext();
    BOOL PrintMovePrevious();
    BOOL GetFieldValue(int index, int offset, LxVariant& value, BOOL printCopy);

    // Field values and their text. A text form of 1 is the raw form, any other the display
    // form.
    QString FormatValue(int textForm, const LxVariant& value) const;
    BOOL GetFieldValueByName(const QString& name, int offset, LxVariant& value, BOOL printCopy);
    // The field's text in a FormatValue form; false, and the text empty, when the field
    // cannot be read. The print copy's own row is formatted where the copy holds its value.
    BOOL GetFieldText(int index, int offset, int textForm, QString& text, BOOL printCopy);
    BOOL GetFieldTextByName(const QString& name, int offset, int textForm, QString& text, BOOL printCopy);
    int GetFieldTypeByName(const QString& name);
    void GetFieldDescription(int index, CDBMergeField& field);
    // The catalogue property of the table's column that the main recordset's field at the
    // index reads: by name ("AutoIncrement", "Default", "Nullable") or by number.
    LxVariant GetColumnProperty(const QString& table, int index, const LxVariant& key);
    void LoadBooleanWords();
    // "Layout Settings" "DBFormat": bits 16-23 choose the Boolean words, bits 24-31 the
    // number format. Read from the profile at construction.
    int32_t DBFormat() const { return m_dbFormat; }
    void SetDBFormat(int32_t format) { m_dbFormat = format; }

    // Find, filter and sort. A find works on the scan copy and never moves the main
    // recordset: it hands back the bookmark of the row found. Find mode 0 contains with a
    // LIKE prefilter on text fields, 1 entire field, 2 contains testing every row.
    BOOL FindNext(LxVariant& bookmark, const QString& pattern, const std::vector<int32_t>& fields, int& fieldCursor,
                  BOOL matchCase, BOOL matchWidth, int firstRow, int lastRow, const std::vector<int>* rowList,
                  std::vector<int>* collected, int findMode, const LxVariant& start);
    // First and last row are taken in the search direction: first the highest.
    BOOL FindPrevious(LxVariant& bookmark, const QString& pattern, const std::vector<int32_t>& fields,
                      int& fieldCursor, BOOL matchCase, BOOL matchWidth, int firstRow, int lastRow,
                      const std::vector<int>* rowList, std::vector<int>* collected, int findMode,
                      const LxVariant& start);
    BOOL OpenScanCopy(const QString& pattern, const std::vector<int32_t>& fields, BOOL entireField);
    BOOL CloseScanCopy();
    int ScanMode() const { return m_scanMode; }
    const LxRecordset* GetScanCopy() const { return m_scanCopy.get(); }
    // The scan copy's current row holds the pattern (raw text, folded).
    BOOL MatchContains(int index, const QString& pattern, BOOL matchCase, BOOL matchWidth);
    BOOL MatchEntireField(int index, const QString& pattern, BOOL matchCase, BOOL matchWidth);
    // Directions: 1 descending, 0 unused, any other ascending.
    BOOL SortBy(const QString& key1, const QString& key2, const QString& key3, int16_t direction1,
                int16_t direction2, int16_t direction3);
    BOOL FindByKey(const QString& field, int key);
    BOOL ExecuteQuery(const QString& sql);

    // Schema and field metadata. A new database is an SQLite file, made under a temporary
    // name and put in place once it holds its first table and the further tables of the same
    // columns; an existing file is never replaced.
    BOOL CreateDatabase(const QString& path, const QString& table, const QStringList& names,
                        const std::vector<int32_t>& types, const QStringList& moreTables = {});
    // Adds to the database the catalogue is bound to; with key columns, INDEX (the row id)
    // and Temporary follow the caller's columns.
    BOOL CreateTable(const QString& table, const QStringList& names, const std::vector<int32_t>& types,
                     BOOL withKeys);
    int FindFieldIndex(const QString& name);
    // 0 not editable, 1 editable, 2 editable and part of a foreign key.
    int GetFieldEditMode(int index);
    BOOL IsFieldEditable(int index) { return GetFieldEditMode(index) != 0; }
    // Columns here either accept nulls or are NOT NULL with a default.
    BOOL ColumnNeedsValue(const QString& table, const QString& column) const;
    BOOL IsForeignKeyColumn(const QString& table, const QString& column);
    BOOL IsPrimaryKeyColumn(const QString& table, const QString& column);
    BOOL IsAutoIncrement(const QString& name);
    BOOL AllowsZeroLength(const QString& name);
    // adColFixed (1) and adColNullable (2) of the field's base column; 0 on failure.
    static constexpr int32_t adColFixed = 1;
    static constexpr int32_t adColNullable = 2;
    int32_t GetColumnAttributes(int index);
    int32_t GetColumnAttributesByName(const QString& name);
    LxVariant GetColumnDefault(const QString& table, const QString& column);

    // Contact books: the query over a book, its INDEX values and the searches of the
    // index bar.
    // While on, contact queries count their rows and read and sort them only when a row is
    // first needed: the window that opens a large book is shown before the book is sorted.
    static void SetOrderOnDemand(bool on);
    BOOL OpenContactQuery(const QString& table, const QStringList& fields, const QString& sortKey1,
                          int16_t direction1, const QString& sortKey2, int16_t direction2, const QString& sortKey3,
                          int16_t direction3, const QString& filter);
    static QString ContactQueryText(const QString& table, const QStringList& fields, const QString& sortKey1,
                                    int16_t direction1, const QString& sortKey2, int16_t direction2,
                                    const QString& sortKey3, int16_t direction3, const QString& filter);
    BOOL GetIndexValues(std::vector<int32_t>& values);
    // From the current row on: the first text that begins with one of the prefixes, or the
    // first non-empty text that begins with none of them (kana, width and case folded). The
    // main recordset moves only when a row is found.
    BOOL FindByPrefixes(const QString& field, const QStringList& prefixes);
    BOOL FindWithoutPrefix(const QString& field, const QStringList& prefixes);
    BOOL FindLikeByName(const QString& field, const QString& pattern);
    BOOL FindLike(int index, const QString& pattern);
    // A field of the main recordset changed: values kept of that column are read again.
    void ColumnChanged(int field);
    // The table of another database file has exactly these fields in this order. Opens the
    // file read-only on a connection of its own.
    static BOOL VerifyTableFields(const QString& path, const QString& table, const QStringList& fields);

    // Positions, the print copy and the observer of the main recordset.
    BOOL IsBOF();
    BOOL IsEOF();
    BOOL IsPrintBOF();
    BOOL IsPrintEOF();
    int GetPosition();
    int GetPrintPosition();
    BOOL MoveToPosition(int position);
    BOOL MovePrintToPosition(int position);
    BOOL OpenPrintCopy(BOOL readOnly);
    BOOL ClosePrintCopy();
    BOOL IsPrintCopyOpen() const { return m_printCopyOpen; }
    BOOL AdviseEvents();
    BOOL UnadviseEvents();

    // Editing. Adding and deleting run in a transaction of their own: all or nothing.
    LxRecordset* GetRecordset() const { return m_recordset.get(); }
    BOOL AddEmptyRecord();
    BOOL AddRecord(const QStringList& fields, const std::vector<LxVariant>& values);
    BOOL SetFieldValue(int index, const LxVariant& value);
    BOOL SetFieldValueByName(const QString& name, const LxVariant& value);
    BOOL SetFieldBinary(int index, const std::vector<uint8_t>& bytes);
    BOOL GetFieldBinary(int index, std::vector<uint8_t>& bytes);
    BOOL GetFieldValueByBstr(const QString& name, int offset, LxVariant& value, BOOL printCopy);
    BOOL DeleteRecord();
    // Every listed row (1-based positions) or none. progress(done, total) hears how many
    // rows have gone now and then while they go.
    BOOL DeleteRecordsAt(const std::vector<int32_t>& positions,
                         const std::function<void(size_t done, size_t total)>& progress = nullptr);
    void Requery();
    BOOL IsCurrentRowDeleted();
    // Gives back the memory the connection keeps of pages it no longer shows (another book's,
    // an import's), and the heap's free pages with it.
    void ReleaseMemory();

    // The string and mode of the last open attempt.
    const QString& ConnectionString() const { return m_connectionString; }
    int ConnectionMode() const { return m_mode; }
    BOOL IsConnected() const { return m_connected; }
    BOOL IsRecordsetOpen() const { return m_recordsetOpen; }
    const QString& Extension() const { return m_extension; }
    BOOL IsReadOnly() const { return m_readOnly; }
    int MaxScanRows() const { return m_maxScanRows; }
    void SetMaxScanRows(int rows) { m_maxScanRows = rows; }
    int Imex() const { return m_imex; }
    void SetImex(int imex) { m_imex = imex; }
    const QStringList& BooleanWords() const { return m_booleanWords; }
    LxDbConnection* Connection() const { return m_connection.get(); }
    LxCatalog* Catalog() const { return m_catalog.get(); }

private:
    // The handler of the recordset layer's errors: runs the operation and answers its result.
    // On an error it answers `failed` after running undo, when given (it puts back what the
    // operation left half done), and, unless Quiet, reporting the error after the undo
    // (Report) or before it (ReportFirst).
    enum class OnError { Quiet, Report, ReportFirst };
    template <class Result, class Operation>
    Result Guarded(OnError onError, Result failed, const Operation& operation);
    template <class Result, class Undo, class Operation>
    Result Guarded(OnError onError, Result failed, const Undo& undo, const Operation& operation);
    // Builds the connection string and mode; false for an extension no driver takes, or a
    // source that cannot be opened.
    bool BuildConnectionString(const QString& path, const QString& fileName, const QString& extension, BOOL header,
                               BOOL readOnly);
    // Opens the source into the connection: false when no reader takes it or it is not a
    // readable file of its kind; throws LxDbError for an error the user is told about.
    // The recordset a field read takes: the print copy when asked for and open, else the
    // main recordset; null when that one is not open or stands at BOF or EOF.
    LxRecordset* ReadSource(BOOL printCopy);
    // A field of the source's current row, or of the row offset rows away through a clone.
    template <class Address>
    BOOL ReadField(const Address& field, int offset, LxVariant& value, BOOL printCopy);
    template <class Address>
    BOOL ReadFieldText(const Address& field, int offset, int textForm, QString& text, BOOL printCopy);
    int PrintCopyIndex(int field) const;
    int PrintCopyIndex(const QString& field) const;
    template <class Address>
    BOOL WriteField(const Address& field, const LxVariant& value);
    BOOL AddRow(const QStringList* fields, const std::vector<LxVariant>* values);
    // Asks for the saved query's parameters and keeps its rows in a temporary table; the
    // text that opens them, or empty when the user cancelled. Throws LxDbError.
    QString RunSavedQuery(const QString& name);
    void DropQueryTable();
    BOOL Find(bool forward, LxVariant& bookmark, const QString& pattern, const std::vector<int32_t>& fields,
              int& fieldCursor, BOOL matchCase, BOOL matchWidth, int firstRow, int lastRow,
              const std::vector<int>* rowList, std::vector<int>* collected, int findMode, const LxVariant& start);
    // The case and width options of both tests, on texts that already matched.
    BOOL ScanPrefixes(const QString& field, const QStringList& prefixes, bool without);
    BOOL FindLikeRow(const QString& field, const QString& pattern, bool byName);
    static bool MatchOptions(const QString& text, const QString& pattern, BOOL matchCase, BOOL matchWidth);
    bool OpenSource(const QString& path, const QString& fileName, const QString& extension, BOOL header,
                    const QString& password = QString());
    // OpenSource, then the catalogue and the connected state; the connection closed when no
    // source opened. A database error passes to the caller.
    BOOL ConnectSource(const QString& path, const QString& fileName, const QString& extension, BOOL header,
                       const QString& password);
    // Reads an Access database into a snapshot; throws the authentication error when the
    // file's password is not the one given.
    bool OpenJet(const QString& path, BOOL header, const QString& password);
    // Asks for the password until it opens the database or the user cancels.
    BOOL PasswordLoop(const QString& path, const QString& fileName, const QString& extension, BOOL header);

    // Values of one column of the main recordset's rows in row order, kept while the rows
    // and that column stay as they are (the index bar searches the same column again and
    // again; marks are saved and restored by INDEX).
    struct ColumnCache {
        uint64_t keyset = 0;  // the identity of the rows it was read for
        int field = -1;
        std::u16string folded;  // the rows' folded values one after another
        std::vector<std::pair<uint32_t, uint32_t>> spans;  // each row's start and length in it
        std::vector<int32_t> numbers;
    };
    bool IsCacheValid(const ColumnCache& cache, int field) const;
    void StampCache(ColumnCache& cache, int field) const;
    // A read-only clone on the first row under the main recordset's filter; null when empty.
    std::unique_ptr<LxRecordset> ScanFromFirst() const;
    // Every value of the field from the first row, through a clone, as VisitValuesToEnd
    // hands them; answers the number of rows.
    size_t VisitColumn(int field, const std::function<void(size_t, const char*, size_t, const LxVariant*)>& visit,
                       const std::function<void(size_t)>& start) const;
    std::vector<LxVariant> ColumnValues(int field) const;

    CDBCtlOwner* m_owner;
    ColumnCache m_foldCache;   // kana, width and case folded text; empty for other values
    ColumnCache m_indexCache;  // INDEX values
    std::unique_ptr<LxCatalog> m_catalog;
    std::unique_ptr<LxRecordset> m_recordset;
    std::unique_ptr<LxRecordset> m_scanCopy;
    std::unique_ptr<LxRecordset> m_printCopy;
    std::unique_ptr<LxDbConnection> m_connection;
    std::unique_ptr<CRstEvent> m_eventSink;
    DWORD m_adviseCookie = 0;
    int16_t m_scanMode = 0;
    int32_t m_imex = 1;
    int32_t m_maxScanRows = 0;
    BOOL m_readOnly = TRUE;
    QStringList m_booleanWords;
    BOOL m_printCopyOpen = FALSE;
    QString m_extension;
    BOOL m_connected = FALSE;
    BOOL m_recordsetOpen = FALSE;
    QString m_connectionString;
    int m_mode = 0;
    int32_t m_dbFormat = 0;
    QString m_queryTable;  // the temporary table of the open saved query
    bool m_queryFiltered = false;  // the open query has a condition of the caller's
};
