// Schema and field metadata of CDBCtl: making a database and its tables, and what the
// catalogue says of a field (edit mode, keys, auto-numbering, attributes, defaults).
#include "database/DBCtl.h"

#include "database/DBCtlShared.h"
#include "platform/db/LxCatalog.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"
#include "platform/db/LxSqlStatement.h"
#include "platform/db/LxSqliteDatabase.h"

#include <QFile>
#include <QFileInfo>

// ---- Schema and field metadata

BOOL CDBCtl::CreateDatabase(const QString& path, const QString& table, const QStringList& names,
                            const std::vector<int32_t>& types, const QStringList& moreTables)
{
    // The lists must be of equal length here, which is stricter than CreateTable, where extra
    // types are ignored.
    if (names.isEmpty() || qsizetype(types.size()) != names.size() || table.isEmpty() || path.isEmpty())
        return FALSE;
    if (!Close() || !CreateObjects())
        return FALSE;
    // Built beside its final place, so that no file without all its tables ever stands there.
    const QFileInfo target(path);
    QString building;
    // The empty name forces the first pass. For a target file book.db it tries .book.db.new0, then
    // .book.db.new1 if that exists. Staying in the target's folder lets the last step be a plain
    // rename.
    for (int n = 0; building.isEmpty() || QFileInfo::exists(building); ++n)
        building = target.absolutePath() + QStringLiteral("/.%1.new%2").arg(target.fileName()).arg(n);
    // The connection is closed before the file is removed, since an open file cannot be deleted on
    // every platform. If the failure comes after the rename, the working name no longer exists and
    // the finished database stays.
    const auto undo = [&] {
        m_connection->Close();
        m_catalog.reset();
        QFile::remove(building);
        m_connected = FALSE;
    };
    return Guarded(OnError::Report, FALSE, undo, [&]() -> BOOL {
        // Checked before any work is done. The rename further down covers a file that turns up
        // while the tables are being made.
        if (QFileInfo::exists(path))
            throw LxDbError(HRESULT(0x80040E17), QStringLiteral("Database already exists."));
        // Holds the final path from the start, although the connection is first opened on the
        // working file.
        m_connectionString = QStringLiteral(" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
        LxCatalog::Create(building);
        m_connection->SetMode(adModeReadWrite);
        m_connection->Open(building);
        m_catalog = std::make_unique<LxCatalog>(*m_connection);
        // The first table and the further ones all get the same columns, and the first failure
        // ends the loop.
        bool made = CreateTable(table, names, types, TRUE);
        for (qsizetype i = 0; made && i < moreTables.size(); ++i)
            made = CreateTable(moreTables.at(i), names, types, TRUE);
        // CreateTable reports its own errors and returns FALSE instead of throwing, so the undo
        // step does not run here and the working file has to be removed by hand.
        if (!made) {
            m_connection->Close();
            QFile::remove(building);
            return FALSE;
        }
        // The working file must be closed before it is renamed, and the connection is then opened
        // again under the final name.
        m_connection->Close();
        // rename never replaces a file that appeared meanwhile.
        if (!QFile::rename(building, path))
            throw LxDbError(HRESULT(0x80040E17), QStringLiteral("Database already exists."));
        // The catalogue stays on the new file for the further books; the caller opens it as
        // its data source.
        m_connection->Open(path);
        m_catalog = std::make_unique<LxCatalog>(*m_connection);
        m_connected = FALSE;
        return TRUE;
    });
}

// Builds one CREATE TABLE statement from the two lists and runs it in a transaction, so that a
// failure leaves no table behind. Names are quoted, which lets them contain spaces or reserved
// words.
BOOL CDBCtl::CreateTable(const QString& table, const QStringList& names, const std::vector<int32_t>& types,
                         BOOL withKeys)
{
    // A type list shorter than the names is refused before anything is written.
    if (qsizetype(types.size()) < names.size())
        return FALSE;
    // Declared outside the operation so that the undo step can reach it. It stays null if the
    // failure comes before the database is fetched, and then there is nothing to roll back.
    std::shared_ptr<LxSqliteDatabase> db;
    const auto undo = [&] {
        if (db)
            db->RollbackTrans();
    };
    return Guarded(OnError::Report, FALSE, undo, [&]() -> BOOL {
        if (!m_connection)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        db = m_connection->Database();
        QStringList items;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const int type = types[size_t(i)];
            QString item = LxSqlStatement::QuoteName(names[i]) + QLatin1Char(' ') + LxColumnType::Declared(type);
            // A new row gets No, as the original engine gives it.
            if (type == adBoolean)
                item += QStringLiteral(" NOT NULL DEFAULT 0");
            items << item;
        }
        // The key columns go after the caller's own, so entry i of names is also column i of the
        // table.
        if (withKeys) {
            // The row id is the contact's INDEX, so a contact's bookmark is its number.
            items << QStringLiteral("\"INDEX\" INTEGER CONSTRAINT \"PrimaryKey\" PRIMARY KEY AUTOINCREMENT")
                  << QStringLiteral("\"Temporary\" INTEGER");
        }
        db->BeginTrans();
        db->Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(LxSqlStatement::QuoteName(table), items.join(QStringLiteral(", "))));
        db->CommitTrans();
        return TRUE;
    });
}

// Looks for an exact, case-sensitive name and returns the first match. -1 stands for both a
// missing field and an error, but only the error is reported.
int CDBCtl::FindFieldIndex(const QString& name)
{
    return Guarded(OnError::Report, -1, [&]() -> int {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        for (int i = 0, n = m_recordset->FieldCount(); i < n; ++i) {
            if (m_recordset->FieldInfo(i).name == name)
                return i;
        }
        return -1;
    });
}

// Returns 0 for a field that cannot be edited, 1 for an ordinary one and 2 for one that is part of
// a foreign key. Failures count as 0, so a field in doubt is treated as read-only.
int CDBCtl::GetFieldEditMode(int index)
{
    if (!m_recordsetOpen)
        return 0;
    return Guarded(OnError::Quiet, 0, [&]() -> int {
        LxField field = m_recordset->Field(index);
        // Keys belong to tables, not to queries, so the lookup needs the name of the table the
        // field comes from.
        const QString baseTable = field.Property(QStringLiteral("BASETABLENAME")).StringValue();
        // An auto-numbered field is ruled out first, whatever its attributes say, as the database
        // assigns its values.
        if (field.Property(QStringLiteral("ISAUTOINCREMENT")).BoolValue())
            return 0;
        const int mode = IsForeignKeyColumn(baseTable, field.Name()) ? 2 : 1;
        return (field.Attributes() & adFldUpdatable) ? mode : 0;
    });
}

BOOL CDBCtl::ColumnNeedsValue(const QString&, const QString&) const
{
    return FALSE;
}

// True if the column takes part in some foreign key of the table, keys over several columns
// included. Without a catalogue the answer is FALSE, and GetFieldEditMode then takes the field for
// an ordinary one.
BOOL CDBCtl::IsForeignKeyColumn(const QString& table, const QString& column)
{
    return Guarded(OnError::Quiet, FALSE, [&]() -> BOOL {
        if (!m_catalog)
            return FALSE;
        for (const LxCatalogKey& key : m_catalog->Keys(table)) {
            for (const QString& c : key.columns) {
                if (c == column && key.type == adKeyForeign)
                    return TRUE;
            }
        }
        return FALSE;
    });
}

// In a primary key over several columns each of them counts, so TRUE does not mean that the column
// is unique by itself.
BOOL CDBCtl::IsPrimaryKeyColumn(const QString& table, const QString& column)
{
    return Guarded(OnError::Quiet, FALSE, [&]() -> BOOL {
        if (!m_catalog)
            return FALSE;
        for (const LxCatalogKey& key : m_catalog->Keys(table)) {
            if (key.type == adKeyPrimary && key.columns.contains(column))
                return TRUE;
        }
        return FALSE;
    });
}

// Asks the open recordset and not the catalogue, so it works on the field names of the current
// query.
BOOL CDBCtl::IsAutoIncrement(const QString& name)
{
    if (!m_recordsetOpen)
        return FALSE;
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        return m_recordset->Field(name).Property(QStringLiteral("ISAUTOINCREMENT")).BoolValue();
    });
}

BOOL CDBCtl::AllowsZeroLength(const QString& name)
{
    if (!m_recordsetOpen || !m_catalog)
        return FALSE;
    return Guarded(OnError::Quiet, FALSE, [&]() -> BOOL {
        LxField field = m_recordset->Field(name);
        // A query may rename a column: for City AS Town the field is Town, but the catalogue knows
        // only City. The base names lead back to the right entry.
        const QString column = field.Property(QStringLiteral("BASECOLUMNNAME")).StringValue();
        for (const LxCatalogColumn& c : m_catalog->Columns(field.Property(QStringLiteral("BASETABLENAME")).StringValue())) {
            // The engine keeps empty text as it is given.
            if (c.name == column)
                return LxColumnType::IsText(c.adoType);
        }
        return FALSE;
    });
}

// Returns bit 1 for a fixed-length column and bit 2 for one that allows null: a nullable integer
// gives 3, a nullable text column 2. 0 can also mean that the column was not found or the lookup
// failed.
int32_t CDBCtl::GetColumnAttributesByName(const QString& name)
{
    if (!m_recordsetOpen || !m_catalog)
        return 0;
    return Guarded(OnError::Quiet, 0, [&]() -> int32_t {
        LxField field = m_recordset->Field(name);
        const QString column = field.Property(QStringLiteral("BASECOLUMNNAME")).StringValue();
        for (const LxCatalogColumn& c : m_catalog->Columns(field.Property(QStringLiteral("BASETABLENAME")).StringValue())) {
            if (c.name != column)
                continue;
            // Text and the two binary types vary in length; other types count as fixed.
            const bool fixed = !LxColumnType::IsText(c.adoType) && c.adoType != adBinary && c.adoType != adLongVarBinary;
            return (fixed ? 1 : 0) | (c.nullable ? 2 : 0);
        }
        return 0;
    });
}

// Turns the index into a name and leaves the rest to GetColumnAttributesByName. The name is read
// under a guard of its own so that a bad index is reported, whereas errors in the later lookup
// stay quiet.
int32_t CDBCtl::GetColumnAttributes(int index)
{
    if (!m_recordsetOpen)
        return 0;
    QString name;
    const BOOL named = Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        name = m_recordset->FieldInfo(index).name;
        return TRUE;
    });
    if (!named)
        return 0;
    return GetColumnAttributesByName(name);
}

// Reads the default from the catalogue, so no open recordset is needed. A column that is not in
// the table is reported as an error and gives an empty value.
LxVariant CDBCtl::GetColumnDefault(const QString& table, const QString& column)
{
    return Guarded(OnError::Report, LxVariant(), [&]() -> LxVariant {
        if (!m_catalog)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        for (const LxCatalogColumn& c : m_catalog->Columns(table)) {
            if (c.name == column)
                return c.defaultValue;
        }
        throw LxDbError(adErrItemNotFound, QStringLiteral("Item cannot be found in the collection corresponding to "
                                                          "the requested name or ordinal."));
    });
}
