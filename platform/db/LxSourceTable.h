// Builds one table of a snapshot database from the rows an outside source gave: the names
// from the first row (or F1, F2, ...), the ADO type of each column guessed from its values,
// then every row in one transaction. No row or value is dropped: a long row adds columns
// F<n>, a short one gets nulls, and a value that does not fit its column's type is kept as
// its text.
#pragma once

#include "platform/db/LxVariant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class LxSqliteDatabase;

class LxSourceTable {
public:
    struct Column {
        QString name;
        int adoType;
    };
    // The most columns a table takes (SQLite's own limit); a wider source is refused before
    // any name is made, with kTooManyColumns.
    static constexpr qsizetype kMaxColumns = 2000;
    static const char* const kTooManyColumns;
    // Cells (empty ones included) and characters of text that one worksheet source may give
    // in all: a sparse or repetitive file is refused before its rectangle is filled.
    static constexpr qint64 kMaxCells = qint64(4) << 20;
    static constexpr qint64 kMaxTextChars = qint64(64) << 20;
    // The refusals of a source past those bounds, each naming its bound.
    [[noreturn]] static void RefuseCells();
    [[noreturn]] static void RefuseText();

    // The rows of a source read in passes: each call hands every row in turn to `row`, which
    // may take the list. Create from them reads them twice and holds none: first for the
    // width, the names and the types, then to insert them. A pass may throw (the first, for
    // a source it cannot read): nothing is made then. maxScanRows below 1 scans every row.
    // nameFilter, when given, rewrites each name read from the first row before empty and
    // repeated names are replaced.
    using RowPasses = std::function<void(const std::function<void(QStringList&)>& row)>;
    static void Create(LxSqliteDatabase& db, const QString& table, const RowPasses& rows, bool header, int maxScanRows,
                       const std::function<QString(const QString&)>& nameFilter = {});

    // The ADO type for the non-null values: adInteger, adDouble, adDate when every value
    // reads back to its own text that way, else adVarWChar (adLongVarWChar past 255
    // characters). So 01234 stays text.
    static int GuessType(const std::vector<const QString*>& values);

    // A table of declared columns (sources that carry their own types). Each value is
    // stored in its column's form; one that does not convert is kept as its text. Empty and
    // repeated names are replaced as Create replaces them. Rows before firstRow are skipped.
    static void CreateTyped(LxSqliteDatabase& db, const QString& table, std::vector<Column> columns,
                            const std::vector<std::vector<LxVariant>>& rows, size_t firstRow = 0);

    // A table of typed cells (worksheets): names from the first row's text when header is
    // set, and per column the cells' common kind over maxScanRows rows (Boolean, date,
    // integer, double); a column of text or of mixed kinds is text.
    static void CreateFromCells(LxSqliteDatabase& db, const QString& table,
                                const std::vector<std::vector<LxVariant>>& rows, bool header, int maxScanRows);

    // A cell as text: numbers in their shortest C form, dates as yyyy-MM-dd (with the time
    // when there is one), Booleans TRUE and FALSE.
    static QString CellText(const LxVariant& cell);

    // Empty names become F<n> (n from 1), repeated ones (ignoring case) get a number.
    static QStringList UniqueNames(const QStringList& names);
};
