// lxdb: shows what the data-source connection reads from a file.
//   lxdb catalog FILE                   tables, then their columns with ADO types
//   lxdb rows FILE TABLE [--limit N]    the table's rows, one a line, typed values
// A file that cannot be read ends with the program's message on stderr and exit code 1.
#include "database/DBCtl.h"
#include "database/DBCtlOwner.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceLibrary.h"
#include "platform/LxResources.h"
#include "platform/db/LxCatalog.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <charconv>
#include <cstdio>

namespace {

class ToolOwner : public CDBCtlOwner {
public:
    QString GetCurrentTable() const override { return table; }
    QString table;
};

QString Number(double v)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return QString::fromLatin1(buffer, int(r.ptr - buffer));
}

// One value with its kind, so that 01234 (text) and 1234 (number) differ in the output.
QString Typed(const LxVariant& v)
{
    switch (v.vt()) {
    case VT_EMPTY:
    case VT_NULL: return QStringLiteral("NULL");
    case VT_BSTR: {
        QString s = v.StringValue();
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        s.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
        return QLatin1Char('"') + s + QLatin1Char('"');
    }
    case VT_DATE:
        return QStringLiteral("#%1#").arg(LxVariant::DateTimeFromOleDate(v.RealValue()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case VT_BOOL: return v.BoolValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case VT_R4:
    case VT_R8:
    case VT_DECIMAL: return Number(v.RealValue());
    case VT_CY: return Number(double(v.IntValue()) / 10000.0);
    default:
        if (v.IsByteArray())
            return QStringLiteral("<%1 bytes>").arg(v.BytesValue().size());
        if (const auto d = v.ToInt64())
            return QString::number(*d);
        return QStringLiteral("?");
    }
}

int Usage()
{
    std::fprintf(stderr, "usage: lxdb catalog FILE\n       lxdb rows FILE TABLE [--limit N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    LxResourceLibrary resources;
    if (resources.LoadFromProgramFolder())
        resources.Install();
    QCoreApplication app(argc, argv);
    bool reported = false;
    LxMessageBox::SetHandler([&reported](const LxMessage& m) {
        std::fprintf(stderr, "lxdb: %s\n", qPrintable(m.text));
        reported = true;
        return IDOK;
    });
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2)
        return Usage();
    const bool catalog = args[0] == u"catalog";
    if (!catalog && (args[0] != u"rows" || (args.size() != 3 && args.size() != 5)))
        return Usage();
    long long limit = -1;
    if (args.size() == 5) {
        bool ok = false;
        limit = args[4].toLongLong(&ok);
        if (args[3] != u"--limit" || !ok || limit < 0)
            return Usage();
    }

    const QFileInfo info(args[1]);
    ToolOwner owner;
    owner.table = catalog ? info.fileName() : args[2];
    CDBCtl ctl(&owner);
    if (!ctl.Open(info.absoluteFilePath(), info.fileName(), info.suffix(), TRUE, TRUE)) {
        if (!reported)
            std::fprintf(stderr, "lxdb: %s\n", qPrintable(LxResources::LoadString(6301)));
        return 1;
    }
    QTextStream out(stdout);
    try {
        if (catalog) {
            for (const auto& [table, type] : ctl.Catalog()->Tables()) {
                out << table << '\t' << type << '\n';
                for (const LxCatalogColumn& c : ctl.Catalog()->Columns(table))
                    out << '\t' << c.name << '\t' << c.adoType << '\t' << c.definedSize << '\n';
            }
            return 0;
        }
        LxRecordset rs;
        rs.Open(QStringLiteral("SELECT * FROM [%1]").arg(args[2]), *ctl.Connection(),
                adOpenKeyset, adLockReadOnly);
        QStringList names;
        for (int i = 0; i < rs.FieldCount(); ++i)
            names << rs.Field(i).Name();
        out << names.join(QLatin1Char('\t')) << '\n';
        for (long long n = 0; !rs.IsEOF() && (limit < 0 || n < limit); ++n, rs.MoveNext()) {
            QStringList values;
            for (int i = 0; i < rs.FieldCount(); ++i)
                values << Typed(rs.Field(i).Value());
            out << values.join(QLatin1Char('\t')) << '\n';
        }
    } catch (const LxDbError& e) {
        out.flush();
        ctl.ReportComError(e);
        return 1;
    }
    return 0;
}
