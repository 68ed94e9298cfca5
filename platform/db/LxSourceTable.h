// Builds one table of a snapshot database from the rows an outside source gave: the names
// from the first row (or F1, F2, ...), the ADO type of each column guessed from its values,
// then every row in one transaction. No row or value is dropped: a long row adds columns
// F<n>, a short one gets nulls, and a value that does not fit its column's type is kept as
// its text.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class LxSqliteDatabase;

class LxSourceTable {
public:
    // maxScanRows below 1 scans every row. nameFilter, when given, rewrites each name read
    // from the first row before empty and repeated names are replaced.
    static void Create(LxSqliteDatabase& db, const QString& table, const std::vector<QStringList>& rows, bool header,
                       int maxScanRows, const std::function<QString(const QString&)>& nameFilter = {});

    // The ADO type for the non-null values: adInteger, adDouble, adDate when every value
    // reads back to its own text that way, else adVarWChar (adLongVarWChar past 255
    // characters). So 01234 stays text.
    static int GuessType(const std::vector<const QString*>& values);
};
