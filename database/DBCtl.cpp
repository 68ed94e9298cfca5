// The connection side of CDBCtl: its objects and settings, opening each kind of source (the
// password loop of Access files included), closing, and the message of a data-layer error.
#include "database/DBCtl.h"

#include "database/DBCtlOwner.h"
#include "database/DBCtlShared.h"
#include "database/DBPassWordDlg.h"
#include "database/RstEvent.h"
#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxCatalog.h"
#include "platform/db/LxCsvReader.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxHtmlReader.h"
#include "platform/db/LxJetReader.h"
#include "platform/db/LxRecordset.h"
#include "platform/db/LxSourceTable.h"
#include "platform/db/LxSqlStatement.h"
#include "platform/db/LxSqliteDatabase.h"
#include "platform/db/LxXlsReader.h"
#include "platform/db/LxXlsxReader.h"
#include "platform/db/LxXmlRowsetReader.h"
#include "resources/CnStringIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <optional>

#include <malloc.h>

namespace {

using DBCtlShared::ExtensionIs;

// Message of an unclosed quotation mark in a text file.
constexpr UINT IDS_CSV_OPEN_QUOTE = 17711;
// Shown before the first password prompt, and after a password that was not accepted.
constexpr UINT IDS_PASSWORD_NEEDED = 17632;
constexpr UINT IDS_PASSWORD_WRONG = 17633;
// "The file could not be opened!"
// Text sources larger than this are refused rather than read into memory.
constexpr qint64 kMaxTextFileBytes = qint64(512) << 20;
constexpr int kMaxListedTextFiles = 4096;

const QString kSection = QStringLiteral("Database");

bool IsWorkbook(const QString& extension)
{
    return ExtensionIs(extension, "xls") || ExtensionIs(extension, "xlsx") || ExtensionIs(extension, "xlsm");
}

bool IsText(const QString& extension)
{
    return ExtensionIs(extension, "csv") || ExtensionIs(extension, "txt");
}

} // namespace

CDBCtl::CDBCtl(CDBCtlOwner* owner) : m_owner(owner)
{
    LoadBooleanWords();
    m_maxScanRows = LxProfile::Instance().GetProfileInt(kSection, QStringLiteral("MaxScanRows"), 0);
    m_imex = LxProfile::Instance().GetProfileInt(kSection, QStringLiteral("Imex"), 1);
    m_dbFormat = LxProfile::Instance().GetProfileInt(QStringLiteral("Layout Settings"), QStringLiteral("DBFormat"), 0);
}

CDBCtl::~CDBCtl()
{
    LxProfile::Instance().WriteProfileInt(kSection, QStringLiteral("MaxScanRows"), m_maxScanRows);
    LxProfile::Instance().WriteProfileInt(kSection, QStringLiteral("Imex"), m_imex);
    Close();
    UnadviseEvents();
    m_printCopy.reset();
    m_scanCopy.reset();
    m_recordset.reset();
    m_catalog.reset();
    m_connection.reset();
}

BOOL CDBCtl::CreateObjects()
{
    m_catalog.reset();
    m_connection = std::make_unique<LxDbConnection>();
    m_connected = FALSE;
    m_recordset = std::make_unique<LxRecordset>();
    m_recordsetOpen = FALSE;
    return TRUE;
}

bool CDBCtl::BuildConnectionString(const QString& path, const QString& fileName, const QString& extension,
                                   BOOL header, BOOL readOnly)
{
    const bool ace =
        ExtensionIs(extension, "accdb") || ExtensionIs(extension, "xlsx") || ExtensionIs(extension, "xlsm");
    const QString base = ace ? QStringLiteral(" Provider=Microsoft.ACE.OLEDB.12.0;Data Source=")
                             : QStringLiteral(" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
    auto extended = [&](bool text, bool unicode, int imex) {
        QString e = header ? QStringLiteral(";HDR=YES") : QStringLiteral(";HDR=NO");
        e += QStringLiteral(";MaxScanRows=") + QString::number(m_maxScanRows);
        if (text && unicode)
            e += QStringLiteral(";CharacterSet=Unicode");
        if (imex == 1 || imex == 2)
            e += QStringLiteral(";IMEX=") + QString::number(imex);
        return e + QLatin1Char('"');
    };

    if (ExtensionIs(extension, "mdb") || ExtensionIs(extension, "idx") || ExtensionIs(extension, "accdb")) {
        m_connectionString = base + path;
        // Only the program's own SQLite files are written; Access files are read-only
        // snapshots.
        m_mode = readOnly || !ExtensionIs(extension, "idx") ? 17 : 19;
    } else if (IsWorkbook(extension)) {
        const QString kind = ExtensionIs(extension, "xls") ? QStringLiteral("Excel 8.0") : QStringLiteral("Excel 12.0");
        m_connectionString = base + path + QStringLiteral(";Extended Properties=\"") + kind +
                             extended(false, false, readOnly ? m_imex : 2);
        // Workbooks are read into a snapshot: nothing is written back, so none is opened
        // for writing whatever the caller asked.
        m_mode = 17;
    } else if (ExtensionIs(extension, "htm") || ExtensionIs(extension, "html")) {
        m_connectionString = base + path + QStringLiteral(";Extended Properties=HTML Import");
        m_mode = 17;
    } else if (IsText(extension)) {
        const QString folder = path.left(std::max<qsizetype>(0, path.size() - fileName.size()));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray start = file.read(2);
        const bool unicode = start.size() == 2 && uchar(start[0]) == 0xFF && uchar(start[1]) == 0xFE;
        m_connectionString = base + folder + QStringLiteral(";Extended Properties=\"Text") +
                             extended(true, unicode, m_imex);
        m_mode = 17;
    } else if (ExtensionIs(extension, "xml")) {
        m_connectionString = QStringLiteral("Provider=MSPersist");
        m_mode = 1;
    } else {
        return false;
    }
    return true;
}

namespace {

// The bytes of a source file, or none when it cannot be read or is too large to hold.
std::optional<QByteArray> ReadSourceBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTextFileBytes)
        return std::nullopt;
    // The size was checked: readAll does not reserve the cap up front as read(max) would.
    return file.readAll();
}

// Reads a text file into a table of the snapshot; throws the message of an unclosed
// quotation mark. The bytes are let go once decoded.
void LoadTextTable(LxSqliteDatabase& db, QByteArray bytes, const QString& table, bool header, int maxScanRows)
{
    // The fields refer to the text instead of each holding a copy, and the rows are read as
    // the table takes them rather than held: a large source costs its text and its table.
    const QString text = LxCsvReader::Decode(bytes);
    bytes = QByteArray();
    LxCsvReader reader(QLatin1Char(','), true);
    const auto passes = [&](const std::function<void(QStringList&)>& row) {
        if (!reader.Parse(text, row)) {
            QString message = LxResourceStrings::LoadString(IDS_CSV_OPEN_QUOTE);
            message.replace(QStringLiteral("%1"), QString::number(reader.OpenQuoteLine()));
            throw LxDbError(LX_E_FAIL, message);
        }
    };
    LxSourceTable::Create(db, table, LxSourceTable::RowPasses(passes), header, maxScanRows,
                          LxCsvReader::SanitizeColumnName);
}

// The other text files of the folder, as the text driver lists them ("name#csv"); each is
// read only when a query names it.
void ListFolderTextFiles(LxSqliteDatabase& db, const QString& path, bool header, int maxScanRows)
{
    const QFileInfo opened(path);
    const QFileInfoList files =
        opened.dir().entryInfoList({QStringLiteral("*.csv"), QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    int listed = 0;
    for (const QFileInfo& file : files) {
        if (file.fileName() == opened.fileName())
            continue;
        // A folder of thousands of files would only slow every catalogue walk down.
        if (++listed > kMaxListedTextFiles)
            break;
        QString name = file.fileName();
        name[name.lastIndexOf(QLatin1Char('.'))] = QLatin1Char('#');
        const QString filePath = file.absoluteFilePath();
        db.AddDeferredTable(name, [filePath, name, header, maxScanRows](LxSqliteDatabase& target) {
            std::optional<QByteArray> bytes = ReadSourceBytes(filePath);
            if (!bytes)
                throw LxDbError(LX_E_FAIL, LxResourceStrings::LoadString(CnStr::FileNotOpened));
            LoadTextTable(target, std::move(*bytes), name, header, maxScanRows);
        });
    }
}

} // namespace

static CDBCtl::PasswordPrompt& CurrentPasswordPrompt()
{
    static CDBCtl::PasswordPrompt prompt;
    return prompt;
}

CDBCtl::PasswordPrompt CDBCtl::SetPasswordPrompt(PasswordPrompt prompt)
{
    PasswordPrompt previous = std::move(CurrentPasswordPrompt());
    CurrentPasswordPrompt() = std::move(prompt);
    return previous;
}

bool CDBCtl::OpenJet(const QString& path, BOOL header, const QString& password)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<LxJetReader::Header> jet = LxJetReader::ReadHeader(file.read(4096));
    if (!jet)
        return false;
    // The later format encrypts the whole file under its password: no reader here decrypts
    // it.
    if (jet->version >= 2 && (!jet->password.isEmpty() || jet->encoded))
        return false;
    if (!jet->password.isEmpty() && jet->password != password)
        throw LxDbError(DB_SEC_E_AUTH_FAILED, QStringLiteral("Not a valid password."));
    LxJetReader reader;
    if (!reader.Read(path))
        return false;
    auto db = std::make_shared<LxSqliteDatabase>(QString(), false, true);
    for (const LxJetReader::Table& table : reader.Tables())
        LxSourceTable::CreateTyped(*db, table.name, table.columns, table.rows);
    for (const LxJetReader::Query& query : reader.Queries()) {
        // A query without parameters is a view when the engine takes its text; every one
        // keeps its text for opening by name.
        if (query.parameters.isEmpty()) {
            Guarded(OnError::Quiet, FALSE, [&]() -> BOOL {
                db->Exec(QStringLiteral("CREATE VIEW %1 AS %2").arg(LxSqlStatement::QuoteName(query.name), query.sql));
                return TRUE;
            });
        }
        db->AddSavedQuery({query.name, query.sql, query.parameters});
    }
    db->MakeReadOnly();
    // Nothing is written back to an Access file, whatever was asked.
    m_mode = 17;
    m_connection->SetMode(m_mode);
    std::vector<LxDbConnection::SavedQuery> procedures;
    for (const LxSqliteDatabase::SavedQuery& query : db->SavedQueries()) {
        // Those with parameters are the source's procedures; the others are views already.
        if (!query.parameters.isEmpty())
            procedures.push_back({query.name, query.sql});
    }
    m_connection->Attach(std::move(db), path);
    m_connection->SetSavedQueries(std::move(procedures));
    return true;
}

bool CDBCtl::OpenSource(const QString& path, const QString& fileName, const QString& extension, BOOL header,
                        const QString& password)
{
    if (ExtensionIs(extension, "mdb") || ExtensionIs(extension, "accdb"))
        return OpenJet(path, header, password);
    if (ExtensionIs(extension, "idx")) {
        // The old address books are Jet files: read them so that they can be migrated.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && LxJetReader::ReadHeader(file.read(4096))) {
            file.close();
            return OpenJet(path, header, password);
        }
        m_connection->SetMode(m_mode);
        m_connection->Open(path);
        return true;
    }
    if (IsWorkbook(extension)) {
        LxXlsxReader xlsx;
        LxXlsReader xls;
        const bool binary = ExtensionIs(extension, "xls");
        if (binary ? !xls.Read(path) : !xlsx.Read(path))
            return false;
        auto db = std::make_shared<LxSqliteDatabase>(QString(), false, true);
        for (const LxWorkbookTable& table : binary ? xls.Tables() : xlsx.Tables())
            LxSourceTable::CreateFromCells(*db, table.name, table.rows, header, m_maxScanRows);
        db->MakeReadOnly();
        m_connection->SetMode(m_mode);
        m_connection->Attach(std::move(db), path);
        return true;
    }
    const bool html = ExtensionIs(extension, "htm") || ExtensionIs(extension, "html");
    const bool xml = ExtensionIs(extension, "xml");
    if (!IsText(extension) && !html && !xml)
        return false;

    auto db = std::make_shared<LxSqliteDatabase>(QString(), false, true);
    if (html) {
        // A page is read as it comes from the file: what is held is its tables' text.
        LxHtmlReader reader;
        if (!reader.Read(path))
            return false;
        for (const LxHtmlReader::Table& table : reader.Tables()) {
            const auto rows = [&table](const std::function<void(QStringList&)>& each) { table.Rows(each); };
            LxSourceTable::Create(*db, table.name, LxSourceTable::RowPasses(rows), header, m_maxScanRows);
        }
    } else {
        std::optional<QByteArray> bytes = ReadSourceBytes(path);
        if (!bytes)
            return false;
        if (xml) {
            LxXmlRowsetReader reader;
            if (!reader.Parse(*bytes))
                return false;
            LxSourceTable::CreateTyped(*db, QStringLiteral("XMLfile"), reader.Columns(), reader.Rows());
        } else {
            LoadTextTable(*db, std::move(*bytes), fileName, header, m_maxScanRows);
            ListFolderTextFiles(*db, path, header, m_maxScanRows);
        }
    }
    db->MakeReadOnly();
    m_connection->SetMode(m_mode);
    m_connection->Attach(std::move(db), path);
    return true;
}

BOOL CDBCtl::ConnectSource(const QString& path, const QString& fileName, const QString& extension, BOOL header,
                           const QString& password)
{
    // A source no reader takes, or one that is no readable file of its kind, fails without a
    // message of ours: the document shows its own.
    if (!OpenSource(path, fileName, extension, header, password)) {
        m_connection->Close();
        m_connected = FALSE;
        return FALSE;
    }
    m_catalog = std::make_unique<LxCatalog>(*m_connection);
    m_connected = TRUE;
    m_extension = extension;
    return TRUE;
}

BOOL CDBCtl::Open(const QString& path, const QString& fileName, const QString& extension, BOOL header, BOOL readOnly)
{
    if (!Close() || !CreateObjects())
        return FALSE;
    if (!BuildConnectionString(path, fileName, extension, header, readOnly))
        return FALSE;
    m_readOnly = readOnly;
    try {
        return ConnectSource(path, fileName, extension, header, QString());
    } catch (const LxDbError& e) {
        m_connection->Close();
        m_catalog.reset();
        if (e.Error() == DB_SEC_E_AUTH_FAILED && (ExtensionIs(extension, "mdb") || ExtensionIs(extension, "accdb")))
            return PasswordLoop(path, fileName, extension, header);
        ReportComError(e);
        m_connected = FALSE;
        return FALSE;
    }
}

BOOL CDBCtl::PasswordLoop(const QString& path, const QString& fileName, const QString& extension, BOOL header)
{
    const QString built = m_connectionString;
    bool first = true;
    for (;;) {
        if (first) {
            LxMessageBox::ShowId(IDS_PASSWORD_NEEDED, MB_OK);
            first = false;
        }
        QString password;
        const PasswordPrompt& prompt = CurrentPasswordPrompt();
        const int answer = prompt ? prompt(password) : CDBPassWordDlg::Prompt(password);
        if (answer != IDOK) {
            m_connected = FALSE;
            return FALSE;
        }
        m_connectionString = built + QStringLiteral(";Jet OLEDB:Database Password=") + password;
        try {
            return ConnectSource(path, fileName, extension, header, password);
        } catch (const LxDbError& e) {
            m_connection->Close();
            m_catalog.reset();
            if (e.Error() == DB_SEC_E_AUTH_FAILED) {
                LxMessageBox::ShowId(IDS_PASSWORD_WRONG, MB_OK);
                continue;
            }
            ReportComError(e);
            m_connected = FALSE;
            return FALSE;
        }
    }
}

BOOL CDBCtl::Close()
{
    if (!m_connected)
        return TRUE;
    CloseRecordset();
    const BOOL closed = Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        m_catalog.reset();
        m_connection->Close();
        return TRUE;
    });
    if (!closed)
        return FALSE;
    m_connected = FALSE;
    m_extension.clear();
    return TRUE;
}

void CDBCtl::ReleaseMemory()
{
    if (m_connected && m_connection) {
        try {
            m_connection->Database()->ReleaseMemory();
        } catch (const LxDbError&) {
            // A closed connection holds nothing.
        }
    }
    malloc_trim(0);
}

BOOL CDBCtl::CloseRecordset()
{
    if (m_scanCopy)
        m_scanCopy->Close();
    m_scanMode = 0;
    if (!m_recordsetOpen)
        return TRUE;
    FlushBatch();
    const BOOL closed = Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        m_recordset->Close();
        m_recordsetOpen = m_recordset->State() > adStateClosed;
        return TRUE;
    });
    if (!closed)
        return FALSE;
    UnadviseEvents();
    DropQueryTable();
    return TRUE;
}

void CDBCtl::DropQueryTable()
{
    if (m_queryTable.isEmpty())
        return;
    // Quiet: a closed connection took its temporary tables with it.
    Guarded(OnError::Quiet, FALSE, [&]() -> BOOL {
        m_connection->Database()->Exec(QStringLiteral("DROP TABLE IF EXISTS temp.") +
                                       LxSqlStatement::QuoteName(m_queryTable));
        return TRUE;
    });
    m_queryTable.clear();
}

void CDBCtl::FlushBatch()
{
    // Changes reach the engine as they are made: there is never a pending batch.
}

void CDBCtl::ReportComError(const LxDbError& error)
{
    switch (error.Error()) {
    case DISP_E_TYPEMISMATCH: LxMessageBox::ShowId(CnStr::FormatMismatch, MB_OK); return;
    case DB_E_PARAMNOTOPTIONAL:
        LxMessageBox::ShowFormat(
            17686, {LxResourceStrings::LoadString(17601), m_owner ? m_owner->GetCurrentTable() : QString()}, MB_OK);
        return;
    case DB_E_NOTABLE:
        LxMessageBox::ShowId(17702, MB_OK);
        return;
    default:
        break;
    }
    if (!error.Description().isEmpty()) {
        LxMessageBox::Show(error.Description(), MB_OK);
        return;
    }
    const QString text = QStringLiteral("Code = %1  Msg: %2  Source: %3\nDescription: ")
                             .arg(QString::number(uint32_t(error.Error()), 16).rightJustified(8, QLatin1Char('0')),
                                  QString(), error.Source());
    LxMessageBox::Show(text, MB_OK);
}
