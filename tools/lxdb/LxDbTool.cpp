// lxdb: shows what the data-source connection reads from a file.
//   lxdb catalog FILE                   tables, then their columns with ADO types
//   lxdb rows FILE TABLE [--limit N]    the table's rows, one a line, typed values
//   lxdb rows FILE TABLE [--filter F] [--sort "A ASC, B DESC"] [--display|--raw]
//        [--dbformat N] [--offset K]
//                                       the rows the grid would show, each with its position,
//                                       its bookmark and the texts of the row K rows away
//   lxdb merge --source FILE [--table T] --template TEXT [--range all|current|FROM:TO:STEP]
//        [--record N]
//                                       the template's joined text for each record a print
//                                       job of that range prints (1-based records, "[" N "]"
//                                       before each); --record is the record shown, which
//                                       "current" prints
// A file that cannot be read ends with the program's message on stderr and exit code 1.
#include "database/DBCtl.h"
#include "database/DBCtlOwner.h"
#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceLibrary.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxCatalog.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"
#include "resources/CnStringIds.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <charconv>
#include <cstdio>

namespace {

// Answers the control's request for a table name. main fills in table before it builds the CDBCtl,
// and declares the owner first so that it outlives the control that holds its address.
class ToolOwner : public CDBCtlOwner {
public:
    QString GetCurrentTable() const override { return table; }
    QString table;
};

QString Number(double v)
{
    // to_chars without a precision gives the shortest text that reads back as the same double,
    // whatever the locale: 0.1 stays 0.1. Such text needs at most 24 characters, so the buffer has
    // room to spare.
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
        // The backslash has to be doubled first. Done later, it would also double the backslashes
        // that the other replacements put in. Escaped tabs and line ends keep a row on one line
        // and its columns apart.
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        s.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
        return QLatin1Char('"') + s + QLatin1Char('"');
    }
    case VT_DATE:
        // The time is printed even when it is midnight, so a pure date ends in 00:00:00.
        return QStringLiteral("#%1#").arg(LxVariant::DateTimeFromOleDate(v.RealValue()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case VT_BOOL: return v.BoolValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case VT_R4:
    case VT_R8:
    case VT_DECIMAL: return Number(v.RealValue());
    // A currency value is an integer counting ten-thousandths: 12345 prints as 1.2345.
    case VT_CY: return Number(double(v.IntValue()) / 10000.0);
    default:
        // Binary data shows only its size. What is left is tried as an integer, and a kind that
        // has no such form prints a question mark instead of stopping the dump.
        if (v.IsByteArray())
            return QStringLiteral("<%1 bytes>").arg(v.BytesValue().size());
        if (const auto d = v.ToInt64())
            return QString::number(*d);
        return QStringLiteral("?");
    }
}

int Usage()
{
    std::fprintf(stderr, "usage: lxdb catalog FILE\n       lxdb rows FILE TABLE [--limit N]\n"
                         "       lxdb rows FILE TABLE [--filter F] [--sort \"A ASC, B DESC\"] [--display|--raw]\n"
                         "                [--dbformat N] [--offset K]\n"
                         "       lxdb merge --source FILE [--table T] --template TEXT\n"
                         "                [--range all|current|FROM:TO:STEP] [--record N]\n");
    // Wrong arguments end with 2, which keeps them apart from the 1 of a file that cannot be read.
    return 2;
}

struct MergeOptions {
    QString source;
    QString table;
    QString text;
    _PRINT_RECORD_RANGE range;  // all records
    int record = 1;
};

// "all", "current" or "FROM:TO:STEP" (1-based records, as a print job gives them).
bool ParseRange(const QString& text, _PRINT_RECORD_RANGE& range)
{
    if (text == u"all") {
        // The first number is the kind of range: 3 for all records, 2 for the current one, 1 for
        // an explicit span.
        range = {3, 0, 0, 1};
        return true;
    }
    if (text == u"current") {
        range = {2, 0, 0, 1};
        return true;
    }
    const QStringList parts = text.split(QLatin1Char(':'));
    bool ok[3] = {false, false, false};
    if (parts.size() != 3)
        return false;
    // FROM and TO are typed 1-based and stored 0-based, while the step is kept as typed: "2:10:3"
    // becomes {1, 1, 9, 3}. The range is overwritten even when a part is not a number, so a caller
    // must drop it when the result is false.
    range = {1, parts[0].toInt(&ok[0]) - 1, parts[1].toInt(&ok[1]) - 1, parts[2].toInt(&ok[2])};
    return ok[0] && ok[1] && ok[2];
}

bool ParseMergeOptions(const QStringList& args, MergeOptions& options)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Each merge option takes a value, so a name at the end of the list is refused before it
        // is even compared. A repeated option overwrites the earlier one.
        if (i + 1 >= args.size())
            return false;
        const QString& value = args[++i];
        bool ok = true;
        if (a == u"--source")
            options.source = value;
        else if (a == u"--table")
            options.table = value;
        else if (a == u"--template")
            options.text = value;
        else if (a == u"--range")
            ok = ParseRange(value, options.range);
        else if (a == u"--record")
            options.record = value.toInt(&ok);
        else
            return false;
        if (!ok)
            return false;
    }
    // An empty value counts as a missing one, so --template "" also leads to the usage text.
    return !options.source.isEmpty() && !options.text.isEmpty();
}

// Walks the range as the print loop does, through a merge link over a database document.
int PrintMerge(const MergeOptions& o, bool& reported, QTextStream& out)
{
    const QFileInfo info(o.source);
    const QString path = info.absoluteFilePath();
    CDBMerge link;
    CDBMergeList list;
    list.databasePath = path;
    // Without --table the file's own name serves as the table name, the same name main gives the
    // owner for a catalog.
    list.mergeTable = o.table.isEmpty() ? info.fileName() : o.table;
    list.document = new CDBDoc;
    link.SetMergeList(list);
    link.SetCurrentRecord(o.record);
    // A failed open deletes the document.
    if (!link.OpenDatabase(&path, TRUE)) {
        // reported is main's flag, set by the message handler. The general text is printed only if
        // opening failed without a message of its own, so the user sees a reason once and not
        // twice.
        if (!reported)
            std::fprintf(stderr, "lxdb: %s\n", qPrintable(LxResourceStrings::LoadString(CnStr::FileNotOpened)));
        return 1;
    }
    // After a successful open the document has to be deleted here. Being declared after link, doc
    // is destroyed before it on return.
    const std::unique_ptr<CDBDoc> doc(link.GetDocument());
    // The template is registered under number 1, and the field below carries the same number in
    // joined together with the same text. Both are in place before AttachJoinedFields runs; a
    // change to one number needs the same change in the other.
    link.GetJoint().Append(std::make_unique<CDBJointCtl>(path, list.mergeTable, QString()))->AddField(o.text, 1, 1);
    CDBMergeField field;
    field.joined = 1;
    field.fieldName = o.text;
    // The texts are read through the returned pointer; the local field only describes what to add.
    CDBMergeField* joined = link.AddMergeField(&field);
    link.AttachJoinedFields();
    if (link.BeginPrintRange(o.range) && link.MoveToRangeStart()) {
        // MoveToRangeStart already stands on the first record, so the text is printed before the
        // first move. If the range cannot be started nothing is printed, and EndPrintRange is
        // still called.
        do {
            out << '[' << doc->GetCtl()->GetPrintPosition() << "]\n";
            out << link.GetMergeFieldText(joined, 0, 0, TRUE).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                << '\n';
        } while (link.MoveNextInRange());
    }
    link.EndPrintRange();
    return 0;
}

// What the grid options set. A direction of 0 means no such key, -1 ascending and 1 descending;
// form is the number handed to FormatValue, 0 for --display and 1 for --raw.
struct RowOptions {
    QString filter;
    QString keys[3];
    int16_t directions[3] = {0, 0, 0};
    int form = 0;
    int32_t dbFormat = 0;
    int offset = 0;
};

// "Name ASC, City DESC": at most three keys, ascending unless DESC is given.
bool ParseSort(const QString& text, RowOptions& options)
{
    const QStringList keys = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The limit has to be tested before the loop, which writes to arrays of three.
    if (keys.size() > 3)
        return false;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QString key = keys[i].trimmed();
        int16_t direction = -1;
        // The suffix includes its space, so a column named DESC or CODESC stays a name. "Name,
        // City DESC" gives Name with -1 and City with 1.
        if (key.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            direction = 1;
            key.chop(5);
        } else if (key.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            key.chop(4);
        }
        options.keys[i] = key.trimmed();
        options.directions[i] = direction;
        // Reached by a part of spaces only, as in "A, ", which SkipEmptyParts does not drop.
        if (options.keys[i].isEmpty())
            return false;
    }
    return true;
}

bool ParseRowOptions(const QStringList& args, RowOptions& options)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option that needs a value but stands last matches no branch with hasValue and ends in
        // the final else, refused like an unknown one.
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == u"--display") {
            options.form = 0;
        } else if (a == u"--raw") {
            options.form = 1;
        } else if (a == u"--filter" && hasValue) {
            options.filter = args[++i];
        } else if (a == u"--sort" && hasValue) {
            ok = ParseSort(args[++i], options);
        } else if (a == u"--dbformat" && hasValue) {
            // Base 0 lets the prefix decide: 16 and 0x10 are the same, and 010 is 8. The number is
            // read wide, checked against 32 bits, then stored bit for bit, so 0xFFFFFFFF becomes
            // -1.
            const qulonglong v = args[++i].toULongLong(&ok, 0);
            ok = ok && v <= 0xFFFFFFFFull;
            options.dbFormat = int32_t(uint32_t(v));
        } else if (a == u"--offset" && hasValue) {
            options.offset = args[++i].toInt(&ok);
        } else {
            return false;
        }
        if (!ok)
            return false;
    }
    return true;
}

int PrintRows(CDBCtl& ctl, const QString& table, const RowOptions& o, QTextStream& out)
{
    // The format is set before the table is opened, so it is in force from the first row.
    ctl.SetDBFormat(o.dbFormat);
    if (!ctl.OpenTable(table, o.keys[0], o.directions[0], o.keys[1], o.directions[1], o.keys[2], o.directions[2], 0,
                       o.filter))
        return 1;
    QStringList names{QStringLiteral("Position"), QStringLiteral("Bookmark")};
    for (int i = 0; i < ctl.GetFieldCount(); ++i)
        names << ctl.GetFieldName(i);
    out << names.join(QLatin1Char('\t')) << '\n';
    for (; !ctl.IsEOF(); ctl.MoveNext()) {
        LxVariant bookmark;
        QStringList texts{QString::number(ctl.GetPosition()),
                          ctl.GetBookmark(bookmark, FALSE) ? Typed(bookmark) : QStringLiteral("?")};
        for (int i = 0; i < ctl.GetFieldCount(); ++i) {
            LxVariant v;
            // Position and bookmark are those of the current row, but the texts come from the row
            // o.offset away. Where that gives no value, a dash keeps the column in place.
            texts << (ctl.GetFieldValue(i, o.offset, v, FALSE) ? ctl.FormatValue(o.form, v) : QStringLiteral("-"));
        }
        out << texts.join(QLatin1Char('\t')) << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    LxResourceLibrary resources;
    if (resources.LoadFromProgramFolder())
        resources.Install();
    QCoreApplication app(argc, argv);
    bool reported = false;
    // Messages go to stderr and are answered with OK at once, so the tool does not wait for a
    // user. The handler has to be in place before a file is opened, or reported would miss the
    // message.
    LxMessageBox::SetHandler([&reported](const LxMessage& m) {
        std::fprintf(stderr, "lxdb: %s\n", qPrintable(m.text));
        reported = true;
        return IDOK;
    });
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2)
        return Usage();
    if (args[0] == u"merge") {
        MergeOptions options;
        if (!ParseMergeOptions(args.mid(1), options))
            return Usage();
        QTextStream out(stdout);
        return PrintMerge(options, reported, out);
    }
    const bool catalog = args[0] == u"catalog";
    if (!catalog && (args[0] != u"rows" || args.size() < 3))
        return Usage();
    long long limit = -1;
    // The first word after the table picks the mode: --limit means the plain listing, anything
    // else the grid. The two do not mix, since ParseRowOptions refuses --limit.
    const bool grid = !catalog && args.size() > 3 && args[3] != u"--limit";
    RowOptions options;
    if (grid && !ParseRowOptions(args.mid(3), options))
        return Usage();
    if (!catalog && !grid && args.size() != 3 && args.size() != 5)
        return Usage();
    if (!grid && args.size() == 5) {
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
            std::fprintf(stderr, "lxdb: %s\n", qPrintable(LxResourceStrings::LoadString(CnStr::FileNotOpened)));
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
        if (grid)
            return PrintRows(ctl, args[2], options, out);
        // The plain listing reads the table straight over the connection, without the control's
        // filter, sorting or formatting.
        LxRecordset rs;
        rs.Open(QStringLiteral("SELECT * FROM [%1]").arg(args[2]), *ctl.Connection(),
                adOpenKeyset, adLockReadOnly);
        QStringList names;
        for (int i = 0; i < rs.FieldCount(); ++i)
            names << rs.Field(i).Name();
        out << names.join(QLatin1Char('\t')) << '\n';
        // A limit of -1 means none; a limit of 0 prints the column names and no row.
        for (long long n = 0; !rs.IsEOF() && (limit < 0 || n < limit); ++n, rs.MoveNext()) {
            QStringList values;
            for (int i = 0; i < rs.FieldCount(); ++i)
                values << Typed(rs.Field(i).Value());
            out << values.join(QLatin1Char('\t')) << '\n';
        }
    } catch (const LxDbError& e) {
        // Rows still in the stream's buffer are written out first, so they come before the error
        // message.
        out.flush();
        ctl.ReportComError(e);
        return 1;
    }
    return 0;
}
