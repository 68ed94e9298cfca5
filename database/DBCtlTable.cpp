// Tables and stored queries of CDBCtl: the query text of a table, opening a table or a saved
// query (its parameters asked for), the join-control table and the catalogue's lists.
#include "database/DBCtl.h"

#include "database/DBCtlShared.h"
#include "database/DBJoint.h"
#include "database/DBQueryDlg.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxAccessQuery.h"
#include "platform/db/LxCatalog.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"
#include "platform/db/LxSqlStatement.h"
#include "platform/db/LxSqliteDatabase.h"
#include "platform/db/LxSqliteStatement.h"
#include "platform/framework/WaitCursor.h"

namespace {

using DBCtlShared::ExtensionIs;
using DBCtlShared::Without;

constexpr UINT IDS_QUERY = 17601;
constexpr UINT IDS_CANNOT_OPEN = 17686;
constexpr UINT IDS_BAD_PARAMETER = 17810;

} // namespace

// ---- Tables and stored queries

QString CDBCtl::TableQueryText(const QString& name, const QString& sortField1, int16_t direction1,
                               const QString& sortField2, int16_t direction2, const QString& sortField3,
                               int16_t direction3, const QString& filter)
{
    // The names are put between brackets below, so characters that could close or split a
    // bracketed name are taken out of them first.
    const QString fields[3] = {Without(sortField1, QStringLiteral("[].!")), Without(sortField2, QStringLiteral("[].!")),
                               Without(sortField3, QStringLiteral("[].!"))};
    const int16_t directions[3] = {direction1, direction2, direction3};
    QString sql = QStringLiteral("SELECT * FROM [") + Without(name, QStringLiteral("[]")) + QLatin1Char(']');
    // The filter goes in as it stands, without the word WHERE. The caller must hand over a
    // complete condition in the source's own syntax. An empty one leaves the clause out.
    if (!filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + filter;
    QString keys;
    for (int i = 0; i < 3; ++i) {
        // A key counts only with a name left after the stripping and a direction of exactly -1 or
        // 1. A skipped key leaves no gap: with the second one unused, the first and third are
        // still joined by a single comma.
        if (fields[i].isEmpty() || (directions[i] != -1 && directions[i] != 1))
            continue;
        if (!keys.isEmpty())
            keys += QLatin1Char(',');
        // Direction -1 is ascending and 1 descending. The keys Name with -1 and City with 1 end up
        // as " ORDER BY [Name] ASC, [City] DESC".
        keys += QStringLiteral(" [") + fields[i] + (directions[i] == -1 ? QStringLiteral("] ASC") : QStringLiteral("] DESC"));
    }
    if (!keys.isEmpty())
        sql += QStringLiteral(" ORDER BY") + keys;
    return sql;
}

// The current recordset is closed before anything else, so a failure further down leaves none
// open. Kind 0 opens a table with keys and filter, kind 1 a stored query or view, for which keys
// and filter are not used. Other kinds return FALSE. TRUE needs both an open recordset and the
// success of AdviseEvents.
BOOL CDBCtl::OpenTable(const QString& name, const QString& sortField1, int16_t direction1, const QString& sortField2,
                       int16_t direction2, const QString& sortField3, int16_t direction3, int32_t kind,
                       const QString& filter)
{
    CWaitCursor wait;
    if (!CloseRecordset())
        return FALSE;
    const auto undo = [&] { m_recordsetOpen = FALSE; };
    return Guarded(OnError::Report, FALSE, undo, [&]() -> BOOL {
        // Thrown rather than returned, so that a missing connection takes the same path through
        // Guarded as an error raised by the open itself.
        if (!m_connected || !m_connection || !m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        if (kind == 1) {
            // Stored queries: the source's saved queries, then its views. A name that is
            // neither opens nothing, without a message.
            QString text;
            // Saved queries are looked up before views, so a name found in both lists runs as a
            // saved query.
            if (FindProcedure(name) >= 0) {
                text = RunSavedQuery(name);
                if (text.isEmpty())
                    return FALSE;  // cancelled
            } else if (FindView(name) >= 0) {
                text = QStringLiteral("SELECT * FROM [") + name + QLatin1Char(']');
            } else {
                m_recordsetOpen = FALSE;
                return FALSE;
            }
            // A query's rows are a read-only snapshot, as a client cursor keeps them.
            m_recordset->Open(text, *m_connection, adOpenKeyset, adLockReadOnly);
            if (m_recordset->State() > adStateClosed) {
                m_recordsetOpen = TRUE;
                return AdviseEvents();
            }
            m_recordsetOpen = FALSE;
            // Open came back without throwing but left the recordset closed. No error text exists
            // in that case, so the message is built here from the object's kind and name.
            LxMessageBox::ShowFormat(IDS_CANNOT_OPEN, {LxResourceStrings::LoadString(IDS_QUERY), name}, MB_OK);
            return FALSE;
        }
        if (kind != 0)
            return FALSE;
        const QString sql =
            TableQueryText(name, sortField1, direction1, sortField2, direction2, sortField3, direction3, filter);
        // The mode is a set of bits: read-write is 3 and holds the write bit 2, read-only is 1 and
        // does not.
        const bool writable = m_connection->Mode() & adModeWrite;
        const bool jet = ExtensionIs(m_extension, "mdb") || ExtensionIs(m_extension, "accdb");
        // This comes down to three cases. An mdb or accdb file takes a keyset cursor whether
        // writable or not, an idx file only when writable, and the remaining sources a static one.
        const int cursor =
            (writable && (jet || ExtensionIs(m_extension, "idx"))) || (!writable && jet) ? adOpenKeyset : adOpenStatic;
        const int lock = writable ? adLockOptimistic : adLockReadOnly;
        m_recordset->Open(sql, *m_connection, cursor, lock);
        // Set only after Open has returned, so an open that throws leaves the former value.
        m_queryFiltered = !filter.isEmpty();
        if (m_recordset->State() > adStateClosed) {
            m_recordsetOpen = TRUE;
            return AdviseEvents();
        }
        m_recordsetOpen = FALSE;
        return FALSE;
    });
}

// Returns the text of a SELECT over a temporary table that holds the query's rows, or an empty
// string when the user cancels a parameter. OpenTable calls this after checking m_connection and
// finding the name among the procedures; the connection is not checked again here.
QString CDBCtl::RunSavedQuery(const QString& name)
{
    // m_queryTable has room for one name, so the table of the former query has to go before
    // another is made.
    DropQueryTable();
    QString saved;
    for (const LxDbConnection::SavedQuery& q : m_connection->SavedQueries()) {
        if (q.name == name) {
            saved = q.text;
            break;
        }
    }
    const std::shared_ptr<LxSqliteDatabase> db = m_connection->Database();
    const LxAccessQuery query = LxAccessQuery::Translate(saved, *db);
    // The literals from the translation and the values typed by the user share one list. Both
    // kinds are bound by placeholder name, so their order does not matter.
    std::vector<std::pair<QString, LxVariant>> values = query.literals;
    for (const LxAccessQuery::Parameter& parameter : query.parameters) {
        // Asks again until the text converts to the parameter's type. Cancel leaves the whole
        // method, before any table has been created.
        for (;;) {
            CDBQueryDlg dialog;
            dialog.m_prompt = parameter.name;
            if (dialog.DoModal() != IDOK)
                return QString();
            try {
                // The conversion throws before emplace_back runs, so a rejected entry adds nothing
                // to the list and the next round starts with a new dialog.
                values.emplace_back(parameter.placeholder, LxColumnType::ToStorage(LxVariant::Str(dialog.m_value),
                                                                                    parameter.adoType,
                                                                                    DISP_E_TYPEMISMATCH));
                break;
            } catch (const LxDbError&) {
                LxMessageBox::ShowId(IDS_BAD_PARAMETER, MB_OK);
            }
        }
    }
    // The rows are kept in a table of this connection, so that the query's parameters are
    // bound once and the cursor walks what they selected.
    const QString table = db->NewSnapshotName();
    // Only the generated table name is joined into the statement, and quoted for it. The user's
    // values are bound separately and do not become SQL text.
    LxSqliteStatement create(db->CheckedDb(), QStringLiteral("CREATE TEMP TABLE ") + LxSqlStatement::QuoteName(table) +
                                                  QStringLiteral(" AS ") + query.sql);
    for (const auto& [placeholder, value] : values)
        create.BindNamed(placeholder, value);
    // A single step runs the whole CREATE. The name is remembered only afterwards, so a statement
    // that throws leaves no table name behind.
    create.Step();
    m_queryTable = table;
    return QStringLiteral("SELECT * FROM [") + table + QLatin1Char(']');
}

// Works in two passes through this object's own recordset, which is why none may be open on entry.
// The first pass collects pairs of table and join table from the control table, the second reads
// the fields of each join table. After a failure in the second pass, joint keeps the tables
// appended until then.
BOOL CDBCtl::ReadJoinControl(CDBJoint& joint, const QString& path)
{
    if (!m_connected || m_recordsetOpen || !m_catalog)
        return FALSE;
    // Every row of the open table, with the named columns as texts (TYPE as a number).
    const auto readRows = [this](const QString& table, auto&& row) -> BOOL {
        // Opened as kind 0 on purpose: the path for stored queries goes through FindProcedure,
        // which replaces m_catalog while the loop below is working through its tables.
        if (!OpenTable(table, {}, 0, {}, 0, {}, 0, 0, {}))
            return FALSE;
        // OpenTable has just advised the events. They are taken off again so that the moves of
        // this loop do not raise them.
        UnadviseEvents();
        const int count = GetRecordCount();
        BOOL ok = TRUE;
        // Stops at the counted rows or at the end of the data, whichever comes first. A table
        // without rows counts as read.
        for (int i = 0; i < count && ok && !IsEOF(); ++i) {
            ok = row();
            MoveNext();
        }
        // Frees the one recordset for the next table. The result returned is that of the rows, not
        // that of the close.
        CloseRecordset();
        return ok;
    };
    const auto text = [this](const char* column, QString& out) -> BOOL {
        LxVariant v;
        // A missing column fails the row, whereas a null in an existing column gives an empty
        // text.
        if (FindFieldIndex(QLatin1String(column)) < 0 || !GetFieldValueByName(QLatin1String(column), 0, v, FALSE))
            return FALSE;
        out = v.vt() == VT_BSTR ? v.StringValue() : v.IsEmptyOrNull() ? QString() : FormatValue(1, v);
        return TRUE;
    };
    // The pairs are kept aside because the recordset is busy with the control table until its rows
    // are finished.
    std::vector<std::vector<QString>> controls;
    const BOOL listed = Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        for (const auto& [name, type] : m_catalog->Tables()) {
            static_cast<void>(type);
            if (name != u"~#Jointctrl")
                continue;
            const BOOL read = readRows(name, [&]() -> BOOL {
                QString table;
                QString jointTable;
                if (!text("TABLENAME", table) || !text("JOINTTABLENAME", jointTable))
                    return FALSE;
                controls.push_back({table, jointTable});
                return TRUE;
            });
            if (!read)
                return FALSE;
        }
        return TRUE;
    });
    if (!listed)
        return FALSE;
    for (const auto& control : controls) {
        auto table = std::make_unique<CDBJointCtl>(path, control[0], control[1]);
        const BOOL read = readRows(control[1], [&]() -> BOOL {
            LxVariant typeValue;
            QString id;
            QString name;
            if (FindFieldIndex(QStringLiteral("TYPE")) < 0 ||
                !GetFieldValueByName(QStringLiteral("TYPE"), 0, typeValue, FALSE) || !text("ID", id) ||
                !text("NAME", name))
                return FALSE;
            // Only the low 16 bits of TYPE count, read as signed: 65537 becomes 1 and 65535
            // becomes -1. A value without a number becomes 0.
            table->AddField(name, int16_t(uint16_t(typeValue.ToInt64().value_or(0) & 0xFFFF)), 1);
            return TRUE;
        });
        if (!read)
            return FALSE;
        // Appended after its rows are complete, so joint does not receive a half-read table.
        // Ownership passes to joint.
        joint.Append(std::move(table));
    }
    // Also reached when the source has no control table: joint then simply gains no tables.
    joint.empty = 0;
    return TRUE;
}

// Counts the catalogue's whole list, including entries for which GetTableName returns an empty
// name. Callers loop up to this count and skip the empty ones. -1 stands for no connection or an
// error.
int CDBCtl::GetTableCount()
{
    if (!m_connected || !m_catalog)
        return -1;
    return Guarded(OnError::Report, -1, [&]() -> int { return int(m_catalog->Tables().size()); });
}

QString CDBCtl::GetTableName(int index)
{
    if (!m_connected || !m_catalog || index < 0)
        return QString();
    return Guarded(OnError::Report, QString(), [&]() -> QString {
        const auto tables = m_catalog->Tables();
        // The list is fetched again on this call, so it may be shorter than when the caller
        // counted it.
        if (index >= int(tables.size()))
            return QString();
        const auto& [name, type] = tables[size_t(index)];
        const bool tableType = type == u"TABLE" || type == u"LINK" || type == u"PASS-THROUGH";
        // The join-control table and the engine's own objects stay hidden.
        if (!tableType || name.contains(QLatin1String("~#")) || name.startsWith(QLatin1String("~sq_")) ||
            name.startsWith(QLatin1String("~~LETEMP")))
            return QString();
        return name;
    });
}

int CDBCtl::GetProcedureCount()
{
    if (!m_connected || !m_catalog)
        return -1;
    return Guarded(OnError::Report, -1, [&]() -> int { return int(m_catalog->Procedures().size()); });
}

QString CDBCtl::GetProcedureName(int index)
{
    if (!m_connected || !m_catalog || index < 0)
        return QString();
    // Errors are quiet here while the count reports them, so a loop over the names does not bring
    // up a message for each index.
    return Guarded(OnError::Quiet, QString(), [&]() -> QString {
        const QStringList procedures = m_catalog->Procedures();
        if (index >= procedures.size() || procedures[index].startsWith(QLatin1String("~sq_")))
            return QString();
        return procedures[index];
    });
}

int CDBCtl::GetViewNames(QStringList& names)
{
    names.clear();
    if (!m_connected || !m_connection)
        return 0;
    const auto undo = [&] { names.clear(); };
    return Guarded(OnError::Report, 0, undo, [&]() -> int {
        // Builds a new catalogue, so views created since the last one are seen. It replaces the
        // object that the table and procedure lists read from as well.
        m_catalog = std::make_unique<LxCatalog>(*m_connection);
        names = m_catalog->Views();
        return int(names.size());
    });
}

// Returns the position by exact, case-sensitive match. Not found, not connected and failed all
// give -1, so callers can only test for zero or more. Replaces m_catalog on the way.
int CDBCtl::FindProcedure(const QString& name)
{
    if (!m_connected || !m_connection)
        return -1;
    return Guarded(OnError::Quiet, -1, [&]() -> int {
        m_catalog = std::make_unique<LxCatalog>(*m_connection);
        return int(m_catalog->Procedures().indexOf(name));
    });
}

// Works like FindProcedure, on the views.
int CDBCtl::FindView(const QString& name)
{
    if (!m_connected || !m_connection)
        return -1;
    return Guarded(OnError::Quiet, -1, [&]() -> int {
        m_catalog = std::make_unique<LxCatalog>(*m_connection);
        return int(m_catalog->Views().indexOf(name));
    });
}
