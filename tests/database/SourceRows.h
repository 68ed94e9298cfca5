// Reading back what a data source opened into: tables, typed columns and rows as text.
#pragma once

#include "common/QStringPrinter.h"

#include "database/DBCtl.h"
#include "platform/db/LxCatalog.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"

#include <QFile>
#include <QStringList>

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (const QString& s : list)
        *os << "\n  \"" << s.toStdString() << '"';
    *os << " }";
}

// The catalogue's table names in its order.
inline QStringList SourceTables(CDBCtl& ctl)
{
    QStringList out;
    for (const auto& t : ctl.Catalog()->Tables())
        out << t.first;
    return out;
}

// "Name:adoType" per column.
inline QStringList SourceColumns(CDBCtl& ctl, const QString& table)
{
    QStringList out;
    for (const LxCatalogColumn& c : ctl.Catalog()->Columns(table))
        out << QStringLiteral("%1:%2").arg(c.name).arg(c.adoType);
    return out;
}

// Every row, fields joined by "|": "NULL" for nulls, text as it is, bytes in hex, numbers
// (dates as OLE day numbers, Booleans -1/0) in their shortest form.
inline QStringList SourceRows(CDBCtl& ctl, const QString& table)
{
    LxRecordset rs;
    rs.Open(QStringLiteral("SELECT * FROM [%1]").arg(table), *ctl.Connection(), adOpenKeyset, adLockReadOnly);
    QStringList rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            const LxVariant v = rs.Field(i).Value();
            fields << (v.IsNull()              ? QStringLiteral("NULL")
                       : v.vt() == VT_BSTR     ? v.StringValue()
                       : v.IsByteArray()       ? QString::fromLatin1(v.BytesValue().toHex())
                                               : QString::number(v.ToDouble().value_or(-999), 'g', 12));
        }
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens truncated and bit-flipped copies of a fixture: each fails cleanly or opens, and
// then every table it lists reads. Returns how many opened.
inline int OpenDamagedCopies(const QByteArray& good, const QString& path, const QString& extension, int steps)
{
    int opened = 0;
    const int step = std::max(1, int(good.size() / std::max(1, steps)));
    for (int cut = 0; cut < good.size(); cut += step) {
        QByteArray flipped = good;
        flipped[cut] = char(flipped[cut] ^ 0x5A);
        for (const QByteArray& bytes : {good.left(cut), flipped}) {
            WriteFileBytes(path, bytes);
            CDBCtl ctl(nullptr);
            if (!ctl.Open(path, path.section(QLatin1Char('/'), -1), extension, TRUE, TRUE))
                continue;
            ++opened;
            for (const QString& t : SourceTables(ctl)) {
                try {
                    SourceRows(ctl, t);
                } catch (const LxDbError&) {
                }
            }
        }
    }
    return opened;
}
