/*
 * Builds a SQLite table from rows of text or of typed cells, choosing a type for each column on
 * the way. Text rows come from a callback that Create runs twice: once to find width, names and
 * types, once to insert, so both runs must hand over the same rows. Cell rows are typed by
 * CreateFromCells, which leaves the table and the inserting to CreateTyped. Both ways create the
 * table first, then fill it through one prepared statement in a transaction of its own, ended by
 * FinishBulkInsert. A text counts as a number or date only when writing the value back gives the
 * same text.
 */
#include "platform/db/LxSourceTable.h"

#include "platform/LxResourceStrings.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxSqlStatement.h"
#include "platform/db/LxSqliteDatabase.h"
#include "resources/CnStringIds.h"

#include <QDate>
#include <QLocale>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Ends a bulk insert in one transaction: committed when every row went in, else rolled back
// with the engine's message.
void FinishBulkInsert(sqlite3* raw, sqlite3_stmt* insert, int rc)
{
    sqlite3_finalize(insert);
    // Callers start rc at SQLITE_DONE, so a source without rows commits as well.
    if (rc != SQLITE_DONE) {
        // The message is copied before ROLLBACK, because that call replaces the connection's last
        // error.
        const QString message = QString::fromUtf8(sqlite3_errmsg(raw));
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        throw LxDbError(LX_E_FAIL, message, QStringLiteral("SQLite"));
    }
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
}

// The text as ASCII in a buffer of the caller; false when it is longer or not ASCII. Saves
// an allocation per value: every value of a column goes through here.
bool Ascii(const QString& text, char* buffer, qsizetype capacity)
{
    const qsizetype n = text.size();
    // Empty text is refused, so an empty but non-null value rules out both number types for its
    // column.
    if (n == 0 || n > capacity)
        return false;
    const QChar* c = text.constData();
    for (qsizetype k = 0; k < n; ++k) {
        if (c[k].unicode() > 0x7F)
            return false;
        // No terminating zero is written; the readers take the end from the text's size.
        buffer[k] = char(c[k].unicode());
    }
    return true;
}

// Accepts a 32-bit whole number in its plain decimal form: "42" passes, while "007", "+5" and "-0"
// do not, since they would not be written back alike. Eleven characters hold "-2147483648", the
// longest such text. On false, out may already have been changed.
bool ReadInteger(const QString& text, int64_t& out)
{
    char a[11];
    if (!Ascii(text, a, sizeof a))
        return false;
    const char* end = a + text.size();
    const auto r = std::from_chars(a, end, out);
    if (r.ec != std::errc() || r.ptr != end)
        return false;
    if (out < std::numeric_limits<int32_t>::min() || out > std::numeric_limits<int32_t>::max())
        return false;
    char back[24];
    const auto w = std::to_chars(back, back + sizeof back, out);
    return w.ptr - back == end - a && std::equal(static_cast<const char*>(a), end, static_cast<const char*>(back));
}

// Accepts a number only if one of two spellings gives the text back: "1.5" passes, "1.50" does
// not.
bool ReadDouble(const QString& text, double& out)
{
    char a[40];
    if (!Ascii(text, a, sizeof a))
        return false;
    const char* end = a + text.size();
    const auto r = std::from_chars(a, end, out);
    if (r.ec != std::errc() || r.ptr != end)
        return false;
    // Shortest text that reads back, in plain digits and then in the engine's own form.
    char back[400];
    // Both spellings are needed: 100000 comes back as "100000" only in fixed form, the other
    // giving "1e+05", while "1e+20" matches only the second. The buffer has room for the hundreds
    // of digits that fixed form can need.
    for (const bool fixed : {true, false}) {
        const auto w = fixed ? std::to_chars(back, back + sizeof back, out, std::chars_format::fixed)
                             : std::to_chars(back, back + sizeof back, out);
        if (w.ec == std::errc() && w.ptr - back == end - a && std::equal(static_cast<const char*>(a), end, static_cast<const char*>(back)))
            return true;
    }
    return false;
}

// Tries the ISO form, then the short date format of the default locale, so the second answer
// depends on the user's settings. Writing the date back and comparing rejects text that was only
// partly or loosely understood.
bool ReadDate(const QString& text, double& oleDays)
{
    if (text.size() > 40)
        return false;
    QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid() || d.toString(Qt::ISODate) != text) {
        const QLocale locale;
        const QString format = locale.dateFormat(QLocale::ShortFormat);
        d = locale.toDate(text, format);
        if (!d.isValid() || locale.toString(d, format) != text)
            return false;
    }
    // Whole days from 30 December 1899, so 1 January 1900 gives 2 and earlier dates than the base
    // are negative.
    oleDays = double(QDate(1899, 12, 30).daysTo(d));
    return true;
}

} // namespace

const char* const LxSourceTable::kTooManyColumns = "Too many fields defined.";

void LxSourceTable::RefuseCells()
{
    throw LxDbError(LX_E_FAIL, LxResourceStrings::LoadString(CnStr::SourceCells).arg(kMaxCells));
}

void LxSourceTable::RefuseText()
{
    throw LxDbError(LX_E_FAIL, LxResourceStrings::LoadString(CnStr::SourceText).arg(kMaxTextChars));
}

namespace {

// Called before CREATE TABLE, so a source that is too wide leaves no table behind. A width equal
// to kMaxColumns still passes.
void CheckSourceWidth(qint64 width)
{
    if (width > LxSourceTable::kMaxColumns)
        throw LxDbError(LX_E_FAIL, QString::fromLatin1(LxSourceTable::kTooManyColumns));
}

}  // namespace

namespace {

// GuessType over values given one at a time.
struct TypeGuess {
    // The flags start true and only ever fall; any tells a column whose values all fit from one
    // that had no values.
    bool integer = true, real = true, date = true, any = false;
    qsizetype longest = 0;

    // A null value is no evidence for or against a type, so gaps do not turn a number column into
    // text.
    void Add(const QString* v)
    {
        if (!v || v->isNull())
            return;
        any = true;
        longest = std::max(longest, v->size());
        int64_t i = 0;
        double d = 0;
        if (integer && !ReadInteger(*v, i))
            integer = false;
        // The double test can wait until integer has fallen, because a text that passes
        // ReadInteger also passes ReadDouble. With "1" then "2.5", the second value clears integer
        // and keeps real, giving adDouble.
        if (real && !integer && !ReadDouble(*v, d))
            real = false;
        if (date && !ReadDate(*v, d))
            date = false;
    }
    // The narrowest type wins, in the order integer, double, date, text. Without any values the
    // result is adVarWChar; a longest text of 255 UTF-16 units still gives that, 256 gives
    // adLongVarWChar.
    int Type() const
    {
        if (any && integer)
            return adInteger;
        if (any && real)
            return adDouble;
        if (any && date)
            return adDate;
        return longest > 255 ? adLongVarWChar : adVarWChar;
    }
};

}  // namespace

int LxSourceTable::GuessType(const std::vector<const QString*>& values)
{
    TypeGuess guess;
    for (const QString* v : values)
        guess.Add(v);
    return guess.Type();
}

void LxSourceTable::Create(LxSqliteDatabase& db, const QString& table, const RowPasses& rows, bool header,
                           int maxScanRows, const std::function<QString(const QString&)>& nameFilter)
{
    // The first pass: the widest row, the first row (the names when it is a header) and the
    // types of the columns over the scanned rows.
    qsizetype width = 0;
    size_t count = 0;
    QStringList firstRow;
    std::vector<TypeGuess> guesses;
    const size_t first = header ? 1 : 0;
    // Width is taken over all rows, even those past the scan limit, since the insert needs a
    // column for every field.
    rows([&](QStringList& row) {
        width = std::max(width, row.size());
        const size_t r = count++;
        if (r == 0)
            firstRow = row;
        // With a header and maxScanRows 2, rows 1 and 2 are scanned and row 3 onwards only count
        // towards the width. A limit below 1 scans everything.
        if (r < first || (maxScanRows >= 1 && r >= first + size_t(maxScanRows)))
            return;
        if (guesses.size() < size_t(row.size()))
            guesses.resize(size_t(row.size()));
        for (qsizetype c = 0; c < row.size(); ++c)
            guesses[size_t(c)].Add(&row[c]);
    });
    // A table needs at least one column, so an empty source gets a single one.
    if (width == 0)
        width = 1;
    CheckSourceWidth(width);
    const bool named = header && count > 0;

    QStringList given;
    for (qsizetype c = 0; c < width; ++c) {
        QString name;
        // A missing or null heading stays empty here and gets its name from UniqueNames; the
        // filter sees only headings that exist.
        if (named && c < firstRow.size() && !firstRow[c].isNull())
            name = nameFilter ? nameFilter(firstRow[c]) : firstRow[c];
        given << name;
    }
    const QStringList names = UniqueNames(given);

    std::vector<int> types(size_t(width), adVarWChar);
    QStringList columnDefs;
    for (qsizetype c = 0; c < width; ++c) {
        // A column that appears only in rows past the scan has no guess and takes the type of an
        // empty one, adVarWChar.
        types[size_t(c)] = size_t(c) < guesses.size() ? guesses[size_t(c)].Type() : TypeGuess().Type();
        columnDefs << LxSqlStatement::QuoteName(names[c]) + QLatin1Char(' ') + LxColumnType::Declared(types[size_t(c)]);
    }
    const QString quoted = LxSqlStatement::QuoteName(table);
    db.Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted, columnDefs.join(QLatin1Char(','))));

    QStringList marks;
    for (qsizetype c = 0; c < width; ++c)
        marks << QStringLiteral("?");
    sqlite3* raw = db.CheckedDb();
    sqlite3_stmt* insert = nullptr;
    // The insert names no columns, so the values must be bound in the order of columnDefs.
    const QByteArray sql = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoted, marks.join(QLatin1Char(','))).toUtf8();
    if (sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &insert, nullptr) != SQLITE_OK)
        throw LxDbError(LX_E_FAIL, QString::fromUtf8(sqlite3_errmsg(raw)), QStringLiteral("SQLite"));
    // SQLite does not nest BEGIN, so the connection must not be in a transaction already. One
    // transaction for all rows avoids a commit per row.
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    // The second pass: every row after the names, while the engine takes them.
    int rc = SQLITE_DONE;
    size_t r = 0;
    rows([&](QStringList& row) {
        // The callback cannot be told to stop, so after a failure the remaining rows are passed
        // over and rc keeps the first error.
        if (r++ < (named ? 1 : 0) || rc != SQLITE_DONE)
            return;
        for (qsizetype c = 0; c < width; ++c) {
            const int index = int(c) + 1;
            // Short rows are filled with nulls explicitly: sqlite3_reset keeps old bindings, so a
            // skipped index would repeat the previous row's value.
            if (c >= row.size() || row[c].isNull()) {
                sqlite3_bind_null(insert, index);
                continue;
            }
            const QString& v = row[c];
            int64_t i = 0;
            double d = 0;
            const int type = types[size_t(c)];
            // Types may rest on the scanned rows alone, so a later value can fail its column's
            // reader; "n/a" in an integer column is then bound as text instead of stopping the
            // import.
            if (type == adInteger && ReadInteger(v, i))
                sqlite3_bind_int64(insert, index, i);
            else if (type == adDouble && ReadDouble(v, d))
                sqlite3_bind_double(insert, index, d);
            else if (type == adDate && ReadDate(v, d))
                sqlite3_bind_double(insert, index, d);
            else
                // The row outlives the statement's use of the text: no copy. Not utf16(): it
                // copies a field that refers to its source text, to end it with a zero.
                sqlite3_bind_text16(insert, index, v.constData(), int(v.size() * 2), SQLITE_STATIC);
        }
        // The step must run inside the callback, while the row that the bound text points into
        // still exists. The next row rebinds every index before its own step.
        rc = sqlite3_step(insert);
        sqlite3_reset(insert);
    });
    FinishBulkInsert(raw, insert, rc);
}

// Blank names become F and the 1-based position. Names are compared without case, as SQLite
// compares column names: "Name", "name", "NAME" become "Name", "name1", "NAME2". Generated names
// take part too, so "F2" followed by a blank gives "F2" and "F21".
QStringList LxSourceTable::UniqueNames(const QStringList& given)
{
    QStringList names;
    QSet<QString> taken;
    for (qsizetype c = 0; c < given.size(); ++c) {
        QString name = given[c];
        if (name.trimmed().isEmpty())
            name = QStringLiteral("F%1").arg(c + 1);
        // Repeated names get a number; the first keeps its name.
        QString unique = name;
        for (int k = 1; taken.contains(unique.toCaseFolded()); ++k)
            unique = name + QString::number(k);
        taken.insert(unique.toCaseFolded());
        names << unique;
    }
    return names;
}

// Gives a cell's text independent of the locale; an empty cell, or one with no numeric reading in
// the default case, gives a null string.
QString LxSourceTable::CellText(const LxVariant& cell)
{
    switch (cell.vt()) {
    case VT_EMPTY:
    case VT_NULL:
        return QString();
    case VT_BSTR:
        return cell.StringValue();
    case VT_BOOL:
        return cell.BoolValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case VT_DATE: {
        const QDateTime when = LxVariant::DateTimeFromOleDate(cell.RealValue());
        // A time of exactly midnight is taken as a date without a time.
        return when.time() == QTime(0, 0) ? when.date().toString(Qt::ISODate)
                                          : when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case VT_CY:
        // Currency is held as an integer scaled by 10000, so 12500 becomes 1.25 and is written
        // "1.25".
        return CellText(LxVariant::R8(double(cell.IntValue()) / 10000.0));
    case VT_I1: case VT_UI1: case VT_I2: case VT_I4: case VT_I8:
        return QString::number(cell.IntValue());
    default: {
        const std::optional<double> d = cell.ToDouble();
        if (!d)
            return QString();
        char text[64];
        const auto w = std::to_chars(text, text + sizeof text, *d);
        return QString::fromLatin1(text, w.ptr - text);
    }
    }
}

// Rows before firstRow are skipped, which is how a heading row stays out of the data. The column
// types are taken as given; cells that do not fit them are handled one by one.
void LxSourceTable::CreateTyped(LxSqliteDatabase& db, const QString& table, std::vector<Column> columns,
                                const std::vector<std::vector<LxVariant>>& rows, size_t firstRow)
{
    // The unnamed column added here is called F1 by UniqueNames.
    if (columns.empty())
        columns.push_back({QString(), adVarWChar});
    CheckSourceWidth(qint64(columns.size()));
    QStringList given;
    for (const Column& c : columns)
        given << c.name;
    const QStringList names = UniqueNames(given);
    QStringList defs, marks;
    for (size_t c = 0; c < columns.size(); ++c) {
        defs << LxSqlStatement::QuoteName(names[qsizetype(c)]) + QLatin1Char(' ') +
                    LxColumnType::Declared(columns[c].adoType);
        marks << QStringLiteral("?");
    }
    const QString quoted = LxSqlStatement::QuoteName(table);
    db.Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted, defs.join(QLatin1Char(','))));

    sqlite3* raw = db.CheckedDb();
    sqlite3_stmt* insert = nullptr;
    const QByteArray sql = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoted, marks.join(QLatin1Char(','))).toUtf8();
    if (sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &insert, nullptr) != SQLITE_OK)
        throw LxDbError(LX_E_FAIL, QString::fromUtf8(sqlite3_errmsg(raw)), QStringLiteral("SQLite"));
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    int rc = SQLITE_DONE;
    for (size_t r = firstRow; r < rows.size() && rc == SQLITE_DONE; ++r) {
        const std::vector<LxVariant>& row = rows[r];
        for (size_t c = 0; c < columns.size(); ++c) {
            const int index = int(c) + 1;
            if (c >= row.size() || row[c].IsEmptyOrNull()) {
                sqlite3_bind_null(insert, index);
                continue;
            }
            const int type = columns[c].adoType;
            LxVariant storage;
            if (LxColumnType::IsText(type)) {
                storage = LxVariant::Str(CellText(row[c]));
            } else {
                try {
                    storage = LxColumnType::ToStorage(row[c], type, DISP_E_TYPEMISMATCH);
                } catch (const LxDbError&) {
                    // One cell that will not convert does not fail the import: it keeps its text,
                    // or its bytes when it is a byte array.
                    storage = row[c].IsByteArray() ? row[c] : LxVariant::Str(CellText(row[c]));
                }
            }
            LxColumnType::Bind(insert, index, storage);
        }
        rc = sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    FinishBulkInsert(raw, insert, rc);
}

// Judges columns by the kinds of their cells, not by parsing text, so a text cell holding "12"
// makes its column text.
void LxSourceTable::CreateFromCells(LxSqliteDatabase& db, const QString& table,
                                    const std::vector<std::vector<LxVariant>>& rows, bool header, int maxScanRows)
{
    size_t width = 0;
    for (const std::vector<LxVariant>& row : rows)
        width = std::max(width, row.size());
    if (width == 0)
        width = 1;
    CheckSourceWidth(qint64(width));
    const size_t first = header && !rows.empty() ? 1 : 0;
    // The limit counts data rows, so the heading is added to it: 10 rows with a heading end the
    // scan at index 11, or at the last row if that comes sooner.
    const size_t last = maxScanRows < 1 ? rows.size() : std::min(rows.size(), first + size_t(maxScanRows));
    std::vector<Column> columns(width);
    for (size_t c = 0; c < width; ++c) {
        if (first == 1 && c < rows[0].size())
            columns[c].name = CellText(rows[0][c]);
        bool any = false, boolean = true, date = true, integer = true, number = true;
        qsizetype longest = 0;
        for (size_t r = first; r < last; ++r) {
            if (c >= rows[r].size() || rows[r][c].IsEmptyOrNull())
                continue;
            const LxVariant& v = rows[r][c];
            any = true;
            boolean = boolean && v.vt() == VT_BOOL;
            date = date && v.vt() == VT_DATE;
            const bool numeric = v.vt() == VT_R8 || v.vt() == VT_I4 || v.vt() == VT_I8 || v.vt() == VT_CY;
            number = number && numeric;
            if (integer && numeric) {
                const std::optional<double> d = v.ToDouble();
                // Whole values within 32 bits keep the column integer whatever their cell kind:
                // 3.0 does, while 2.5 and 3000000000 make it double.
                integer = d && std::trunc(*d) == *d && *d >= std::numeric_limits<int32_t>::min() &&
                          *d <= std::numeric_limits<int32_t>::max();
            }
            // The block above skips cells that are not numeric, so this line is what clears
            // integer for them.
            integer = integer && numeric;
            longest = std::max(longest, CellText(v).size());
        }
        // The order matters: without cells every flag is still true, and an integer column also
        // satisfies number. A mix such as TRUE and 3 satisfies none and becomes text, sized by its
        // longest CellText.
        columns[c].adoType = !any    ? adVarWChar
                             : boolean ? adBoolean
                             : date    ? adDate
                             : integer ? adInteger
                             : number  ? adDouble
                             : longest > 255 ? adLongVarWChar
                                             : adVarWChar;
    }
    CreateTyped(db, table, std::move(columns), rows, first);
}
