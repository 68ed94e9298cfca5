#include "platform/db/LxSourceTable.h"

#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxSqlStatement.h"
#include "platform/db/LxSqliteDatabase.h"

#include <QDate>
#include <QLocale>
#include <QSet>

#include <sqlite3.h>

#include <charconv>
#include <cstdint>
#include <limits>

namespace {

bool ReadInteger(const QString& text, int64_t& out)
{
    const QByteArray a = text.toLatin1();
    if (a.isEmpty() || a.size() > 11)
        return false;
    const auto r = std::from_chars(a.constData(), a.constData() + a.size(), out);
    if (r.ec != std::errc() || r.ptr != a.constData() + a.size())
        return false;
    if (out < std::numeric_limits<int32_t>::min() || out > std::numeric_limits<int32_t>::max())
        return false;
    return QByteArray::number(qlonglong(out)) == a;
}

bool ReadDouble(const QString& text, double& out)
{
    const QByteArray a = text.toLatin1();
    if (a.isEmpty() || a.size() > 40)
        return false;
    const auto r = std::from_chars(a.constData(), a.constData() + a.size(), out);
    if (r.ec != std::errc() || r.ptr != a.constData() + a.size())
        return false;
    // Shortest text that reads back, in plain digits and then in the engine's own form.
    char back[400];
    for (const bool fixed : {true, false}) {
        const auto w = fixed ? std::to_chars(back, back + sizeof back, out, std::chars_format::fixed)
                             : std::to_chars(back, back + sizeof back, out);
        if (w.ec == std::errc() && QByteArrayView(back, w.ptr - back) == QByteArrayView(a))
            return true;
    }
    return false;
}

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
    oleDays = double(QDate(1899, 12, 30).daysTo(d));
    return true;
}

} // namespace

int LxSourceTable::GuessType(const std::vector<const QString*>& values)
{
    bool integer = true, real = true, date = true;
    qsizetype longest = 0;
    bool any = false;
    for (const QString* v : values) {
        if (!v || v->isNull())
            continue;
        any = true;
        longest = std::max(longest, v->size());
        int64_t i = 0;
        double d = 0;
        if (integer && !ReadInteger(*v, i))
            integer = false;
        if (real && !integer && !ReadDouble(*v, d))
            real = false;
        if (date && !ReadDate(*v, d))
            date = false;
    }
    if (any && integer)
        return adInteger;
    if (any && real)
        return adDouble;
    if (any && date)
        return adDate;
    return longest > 255 ? adLongVarWChar : adVarWChar;
}

void LxSourceTable::Create(LxSqliteDatabase& db, const QString& table, const std::vector<QStringList>& rows,
                           bool header, int maxScanRows, const std::function<QString(const QString&)>& nameFilter)
{
    qsizetype width = 0;
    for (const QStringList& row : rows)
        width = std::max(width, row.size());
    if (width == 0)
        width = 1;
    const size_t first = header && !rows.empty() ? 1 : 0;

    QStringList names;
    QSet<QString> taken;
    for (qsizetype c = 0; c < width; ++c) {
        QString name;
        if (first == 1 && c < rows[0].size() && !rows[0][c].isNull())
            name = nameFilter ? nameFilter(rows[0][c]) : rows[0][c];
        if (name.trimmed().isEmpty())
            name = QStringLiteral("F%1").arg(c + 1);
        // Repeated names get a number; the first keeps its name.
        QString unique = name;
        for (int k = 1; taken.contains(unique.toCaseFolded()); ++k)
            unique = name + QString::number(k);
        taken.insert(unique.toCaseFolded());
        names << unique;
    }

    const size_t last = maxScanRows < 1 ? rows.size() : std::min(rows.size(), first + size_t(maxScanRows));
    std::vector<int> types(size_t(width), adVarWChar);
    std::vector<const QString*> column;
    QStringList columnDefs;
    for (qsizetype c = 0; c < width; ++c) {
        column.clear();
        for (size_t r = first; r < last; ++r)
            column.push_back(c < rows[r].size() ? &rows[r][c] : nullptr);
        types[size_t(c)] = GuessType(column);
        columnDefs << LxSqlStatement::QuoteName(names[c]) + QLatin1Char(' ') + LxColumnType::Declared(types[size_t(c)]);
    }
    const QString quoted = LxSqlStatement::QuoteName(table);
    db.Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted, columnDefs.join(QLatin1Char(','))));

    QStringList marks;
    for (qsizetype c = 0; c < width; ++c)
        marks << QStringLiteral("?");
    sqlite3* raw = db.CheckedDb();
    sqlite3_stmt* insert = nullptr;
    const QByteArray sql = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoted, marks.join(QLatin1Char(','))).toUtf8();
    if (sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &insert, nullptr) != SQLITE_OK)
        throw LxDbError(LX_E_FAIL, QString::fromUtf8(sqlite3_errmsg(raw)), QStringLiteral("SQLite"));
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    int rc = SQLITE_DONE;
    for (size_t r = first; r < rows.size() && rc == SQLITE_DONE; ++r) {
        const QStringList& row = rows[r];
        for (qsizetype c = 0; c < width; ++c) {
            const int index = int(c) + 1;
            if (c >= row.size() || row[c].isNull()) {
                sqlite3_bind_null(insert, index);
                continue;
            }
            const QString& v = row[c];
            int64_t i = 0;
            double d = 0;
            const int type = types[size_t(c)];
            if (type == adInteger && ReadInteger(v, i))
                sqlite3_bind_int64(insert, index, i);
            else if (type == adDouble && ReadDouble(v, d))
                sqlite3_bind_double(insert, index, d);
            else if (type == adDate && ReadDate(v, d))
                sqlite3_bind_double(insert, index, d);
            else
                sqlite3_bind_text16(insert, index, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT);
        }
        rc = sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(raw));
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        throw LxDbError(LX_E_FAIL, message, QStringLiteral("SQLite"));
    }
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
}
