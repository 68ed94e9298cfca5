#include "database/DBCtl.h"

#include "database/DBCtlOwner.h"
#include "database/DBJoint.h"
#include "database/DBMergeField.h"
#include "database/DBPassWordDlg.h"
#include "database/DBQueryDlg.h"
#include "database/RstEvent.h"
#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxAccessQuery.h"
#include "platform/db/LxCatalog.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxCsvReader.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxHtmlReader.h"
#include "platform/db/LxJetReader.h"
#include "platform/db/LxKeyset.h"
#include "platform/db/LxRecordset.h"
#include "platform/db/LxSourceTable.h"
#include "platform/db/LxSqlStatement.h"
#include "platform/db/LxSqliteDatabase.h"
#include "platform/db/LxSqliteStatement.h"
#include "platform/db/LxTextFold.h"
#include "platform/db/LxValueText.h"
#include "platform/db/LxXlsReader.h"
#include "platform/db/LxXlsxReader.h"
#include "platform/db/LxXmlRowsetReader.h"
#include "platform/framework/WaitCursor.h"
#include "resources/CnStringIds.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>

#include <sqlite3.h>
#include <unicode/ucurr.h>
#include <unicode/unum.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

namespace {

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

constexpr UINT IDS_QUERY = 17601;
constexpr UINT IDS_BOOLEAN_WORDS = 17623;
constexpr UINT IDS_CANNOT_OPEN = 17686;
constexpr UINT IDS_BAD_PARAMETER = 17810;

// Names in the query text are cut to this many characters.
constexpr qsizetype kMaxNameLength = 64;

QString Without(QString text, const QString& characters)
{
    for (QChar c : characters)
        text.remove(c);
    return text.left(kMaxNameLength);
}

// The user's number formats, built once per locale: plain decimal numbers with the
// locale's grouping, separators and minus sign.
class LocaleNumbers {
public:
    static LocaleNumbers& For(const QLocale& locale)
    {
        static std::map<QString, std::unique_ptr<LocaleNumbers>> cache;
        std::unique_ptr<LocaleNumbers>& entry = cache[locale.name()];
        if (!entry)
            entry.reset(new LocaleNumbers(locale.name()));
        return *entry;
    }
    ~LocaleNumbers()
    {
        if (m_format)
            unum_close(m_format);
    }
    LocaleNumbers(const LocaleNumbers&) = delete;
    LocaleNumbers& operator=(const LocaleNumbers&) = delete;

    // Empty when the locale has no formatter.
    QString Integer(int64_t value) const
    {
        if (!m_format)
            return QString();
        Digits(0);
        UChar buffer[128];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = unum_formatInt64(m_format, value, buffer, 128, nullptr, &status);
        return U_SUCCESS(status) ? QString(reinterpret_cast<const QChar*>(buffer), n) : QString();
    }
    QString Real(double value, int digits) const
    {
        if (!m_format || !std::isfinite(value))
            return QString();
        Digits(digits);
        UChar buffer[512];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = unum_formatDouble(m_format, value, buffer, 512, nullptr, &status);
        return U_SUCCESS(status) ? QString(reinterpret_cast<const QChar*>(buffer), n) : QString();
    }

private:
    explicit LocaleNumbers(const QString& name)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_format = unum_open(UNUM_DECIMAL, nullptr, 0, name.toLatin1().constData(), nullptr, &status);
        if (U_FAILURE(status) && m_format) {
            unum_close(m_format);
            m_format = nullptr;
        }
        if (m_format)
            unum_setAttribute(m_format, UNUM_ROUNDING_MODE, UNUM_ROUND_HALFEVEN);
    }
    void Digits(int digits) const
    {
        unum_setAttribute(m_format, UNUM_MIN_FRACTION_DIGITS, digits);
        unum_setAttribute(m_format, UNUM_MAX_FRACTION_DIGITS, digits);
    }

    UNumberFormat* m_format = nullptr;
};

// The locale's default number of decimals. No locale service here has the figure on its
// own; two is what nearly every locale sets.
constexpr int kLocaleDecimals = 2;

// Holds one read transaction over a scan, so that SQLite takes its file lock once rather
// than once per value read.
class ReadBatch {
public:
    explicit ReadBatch(LxDbConnection* connection)
    {
        try {
            if (connection) {
                connection->BeginTrans();
                m_connection = connection;
            }
        } catch (const LxDbError&) {
        }
    }
    ~ReadBatch()
    {
        if (!m_connection)
            return;
        try {
            m_connection->CommitTrans();
        } catch (const LxDbError&) {
            m_connection->RollbackTrans();
        }
    }
    ReadBatch(const ReadBatch&) = delete;
    ReadBatch& operator=(const ReadBatch&) = delete;

private:
    LxDbConnection* m_connection = nullptr;
};

// The decimals of the locale's currency (two for most, none for the yen).
int CurrencyDecimals(const QLocale& locale)
{
    UChar code[4] = {};
    UErrorCode status = U_ZERO_ERROR;
    ucurr_forLocale(locale.name().toLatin1().constData(), code, 4, &status);
    if (U_FAILURE(status))
        return kLocaleDecimals;
    status = U_ZERO_ERROR;
    const int32_t digits = ucurr_getDefaultFractionDigits(code, &status);
    return U_SUCCESS(status) ? digits : kLocaleDecimals;
}

// A text literal of the filter dialect, its quotes doubled so that the pattern stays a value.
QString Quoted(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return t;
}

bool Contains(const QString& text, const QString& pattern, uint32_t flags)
{
    return LxTextFold::Fold(text, flags).contains(LxTextFold::Fold(pattern, flags));
}

QString Printf(const char* format, auto value)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}

bool ExtensionIs(const QString& extension, const char* name)
{
    return extension.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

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
// quotation mark.
void LoadTextTable(LxSqliteDatabase& db, const QByteArray& bytes, const QString& table, bool header, int maxScanRows)
{
    LxCsvReader reader;
    if (!reader.Parse(LxCsvReader::Decode(bytes))) {
        QString message = LxResourceStrings::LoadString(IDS_CSV_OPEN_QUOTE);
        message.replace(QStringLiteral("%1"), QString::number(reader.OpenQuoteLine()));
        throw LxDbError(LX_E_FAIL, message);
    }
    LxSourceTable::Create(db, table, reader.Rows(), header, maxScanRows, LxCsvReader::SanitizeColumnName);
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
            const std::optional<QByteArray> bytes = ReadSourceBytes(filePath);
            if (!bytes)
                throw LxDbError(LX_E_FAIL, LxResourceStrings::LoadString(CnStr::FileNotOpened));
            LoadTextTable(target, *bytes, name, header, maxScanRows);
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
            try {
                db->Exec(QStringLiteral("CREATE VIEW %1 AS %2").arg(LxSqlStatement::QuoteName(query.name), query.sql));
            } catch (const LxDbError&) {
            }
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

    const std::optional<QByteArray> bytes = ReadSourceBytes(path);
    if (!bytes)
        return false;
    auto db = std::make_shared<LxSqliteDatabase>(QString(), false, true);
    if (html) {
        LxHtmlReader reader;
        if (!reader.Parse(*bytes))
            return false;
        for (const LxHtmlReader::Table& table : reader.Tables())
            LxSourceTable::Create(*db, table.name, table.rows, header, m_maxScanRows);
    } else if (xml) {
        LxXmlRowsetReader reader;
        if (!reader.Parse(*bytes))
            return false;
        LxSourceTable::CreateTyped(*db, QStringLiteral("XMLfile"), reader.Columns(), reader.Rows());
    } else {
        LoadTextTable(*db, *bytes, fileName, header, m_maxScanRows);
        ListFolderTextFiles(*db, path, header, m_maxScanRows);
    }
    db->MakeReadOnly();
    m_connection->SetMode(m_mode);
    m_connection->Attach(std::move(db), path);
    return true;
}

BOOL CDBCtl::Open(const QString& path, const QString& fileName, const QString& extension, BOOL header, BOOL readOnly)
{
    if (!Close() || !CreateObjects())
        return FALSE;
    if (!BuildConnectionString(path, fileName, extension, header, readOnly))
        return FALSE;
    m_readOnly = readOnly;
    try {
        // A source no reader takes, or one that is no readable file of its kind, fails
        // without a message of ours: the document shows its own.
        if (!OpenSource(path, fileName, extension, header)) {
            m_connection->Close();
            m_connected = FALSE;
            return FALSE;
        }
        m_catalog = std::make_unique<LxCatalog>(*m_connection);
        m_connected = TRUE;
        m_extension = extension;
        return TRUE;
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
            if (!OpenSource(path, fileName, extension, header, password)) {
                m_connection->Close();
                m_connected = FALSE;
                return FALSE;
            }
            m_catalog = std::make_unique<LxCatalog>(*m_connection);
            m_connected = TRUE;
            m_extension = extension;
            return TRUE;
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
    try {
        m_catalog.reset();
        m_connection->Close();
    } catch (const LxDbError& e) {
        ReportComError(e);
        return FALSE;
    }
    m_connected = FALSE;
    m_extension.clear();
    return TRUE;
}

BOOL CDBCtl::CloseRecordset()
{
    if (m_scanCopy)
        m_scanCopy->Close();
    m_scanMode = 0;
    if (!m_recordsetOpen)
        return TRUE;
    FlushBatch();
    try {
        m_recordset->Close();
        m_recordsetOpen = m_recordset->State() > adStateClosed;
    } catch (const LxDbError& e) {
        ReportComError(e);
        return FALSE;
    }
    UnadviseEvents();
    DropQueryTable();
    return TRUE;
}

void CDBCtl::DropQueryTable()
{
    if (m_queryTable.isEmpty())
        return;
    try {
        m_connection->Database()->Exec(QStringLiteral("DROP TABLE IF EXISTS temp.") +
                                       LxSqlStatement::QuoteName(m_queryTable));
    } catch (const LxDbError&) {
        // A closed connection took its temporary tables with it.
    }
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

// ---- Tables and stored queries

QString CDBCtl::TableQueryText(const QString& name, const QString& sortField1, int16_t direction1,
                               const QString& sortField2, int16_t direction2, const QString& sortField3,
                               int16_t direction3, const QString& filter)
{
    const QString fields[3] = {Without(sortField1, QStringLiteral("[].!")), Without(sortField2, QStringLiteral("[].!")),
                               Without(sortField3, QStringLiteral("[].!"))};
    const int16_t directions[3] = {direction1, direction2, direction3};
    QString sql = QStringLiteral("SELECT * FROM [") + Without(name, QStringLiteral("[]")) + QLatin1Char(']');
    if (!filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + filter;
    QString keys;
    for (int i = 0; i < 3; ++i) {
        if (fields[i].isEmpty() || (directions[i] != -1 && directions[i] != 1))
            continue;
        if (!keys.isEmpty())
            keys += QLatin1Char(',');
        keys += QStringLiteral(" [") + fields[i] + (directions[i] == -1 ? QStringLiteral("] ASC") : QStringLiteral("] DESC"));
    }
    if (!keys.isEmpty())
        sql += QStringLiteral(" ORDER BY") + keys;
    return sql;
}

BOOL CDBCtl::OpenTable(const QString& name, const QString& sortField1, int16_t direction1, const QString& sortField2,
                       int16_t direction2, const QString& sortField3, int16_t direction3, int32_t kind,
                       const QString& filter)
{
    CWaitCursor wait;
    if (!CloseRecordset())
        return FALSE;
    try {
        if (!m_connected || !m_connection || !m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        if (kind == 1) {
            // Stored queries: the source's saved queries, then its views. A name that is
            // neither opens nothing, without a message.
            QString text;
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
            LxMessageBox::ShowFormat(IDS_CANNOT_OPEN, {LxResourceStrings::LoadString(IDS_QUERY), name}, MB_OK);
            return FALSE;
        }
        if (kind != 0)
            return FALSE;
        const QString sql =
            TableQueryText(name, sortField1, direction1, sortField2, direction2, sortField3, direction3, filter);
        const bool writable = m_connection->Mode() & adModeWrite;
        const bool jet = ExtensionIs(m_extension, "mdb") || ExtensionIs(m_extension, "accdb");
        const int cursor =
            (writable && (jet || ExtensionIs(m_extension, "idx"))) || (!writable && jet) ? adOpenKeyset : adOpenStatic;
        const int lock = writable ? adLockOptimistic : adLockReadOnly;
        m_recordset->Open(sql, *m_connection, cursor, lock);
        m_queryFiltered = !filter.isEmpty();
        if (m_recordset->State() > adStateClosed) {
            m_recordsetOpen = TRUE;
            return AdviseEvents();
        }
        m_recordsetOpen = FALSE;
        return FALSE;
    } catch (const LxDbError& e) {
        m_recordsetOpen = FALSE;
        ReportComError(e);
        return FALSE;
    }
}

QString CDBCtl::RunSavedQuery(const QString& name)
{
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
    std::vector<std::pair<QString, LxVariant>> values = query.literals;
    for (const LxAccessQuery::Parameter& parameter : query.parameters) {
        for (;;) {
            CDBQueryDlg dialog;
            dialog.m_prompt = parameter.name;
            if (dialog.DoModal() != IDOK)
                return QString();
            try {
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
    LxSqliteStatement create(db->CheckedDb(), QStringLiteral("CREATE TEMP TABLE ") + LxSqlStatement::QuoteName(table) +
                                                  QStringLiteral(" AS ") + query.sql);
    for (const auto& [placeholder, value] : values) {
        const int index = sqlite3_bind_parameter_index(create.Get(), placeholder.toUtf8().constData());
        if (index > 0 && LxColumnType::Bind(create.Get(), index, value) != SQLITE_OK)
            LxSqliteStatement::Throw(db->Db(), SQLITE_MISUSE);
    }
    create.Step();
    m_queryTable = table;
    return QStringLiteral("SELECT * FROM [") + table + QLatin1Char(']');
}

BOOL CDBCtl::ReadJoinControl(CDBJoint& joint, const QString& path)
{
    if (!m_connected || m_recordsetOpen || !m_catalog)
        return FALSE;
    // Every row of the open table, with the named columns as texts (TYPE as a number).
    const auto readRows = [this](const QString& table, auto&& row) -> BOOL {
        if (!OpenTable(table, {}, 0, {}, 0, {}, 0, 0, {}))
            return FALSE;
        UnadviseEvents();
        const int count = GetRecordCount();
        BOOL ok = TRUE;
        for (int i = 0; i < count && ok && !IsEOF(); ++i) {
            ok = row();
            MoveNext();
        }
        CloseRecordset();
        return ok;
    };
    const auto text = [this](const char* column, QString& out) -> BOOL {
        LxVariant v;
        if (FindFieldIndex(QLatin1String(column)) < 0 || !GetFieldValueByName(QLatin1String(column), 0, v, FALSE))
            return FALSE;
        out = v.vt() == VT_BSTR ? v.StringValue() : v.IsEmptyOrNull() ? QString() : FormatValue(1, v);
        return TRUE;
    };
    std::vector<std::vector<QString>> controls;
    try {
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
    } catch (const LxDbError& e) {
        ReportComError(e);
        return FALSE;
    }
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
            table->AddField(name, int16_t(uint16_t(typeValue.ToInt64().value_or(0) & 0xFFFF)), 1);
            return TRUE;
        });
        if (!read)
            return FALSE;
        joint.Append(std::move(table));
    }
    joint.empty = 0;
    return TRUE;
}

int CDBCtl::GetTableCount()
{
    if (!m_connected || !m_catalog)
        return -1;
    try {
        return int(m_catalog->Tables().size());
    } catch (const LxDbError& e) {
        ReportComError(e);
        return -1;
    }
}

QString CDBCtl::GetTableName(int index)
{
    if (!m_connected || !m_catalog || index < 0)
        return QString();
    try {
        const auto tables = m_catalog->Tables();
        if (index >= int(tables.size()))
            return QString();
        const auto& [name, type] = tables[size_t(index)];
        const bool tableType = type == u"TABLE" || type == u"LINK" || type == u"PASS-THROUGH";
        // The join-control table and the engine's own objects stay hidden.
        if (!tableType || name.contains(QLatin1String("~#")) || name.startsWith(QLatin1String("~sq_")) ||
            name.startsWith(QLatin1String("~~LETEMP")))
            return QString();
        return name;
    } catch (const LxDbError& e) {
        ReportComError(e);
        return QString();
    }
}

int CDBCtl::GetProcedureCount()
{
    if (!m_connected || !m_catalog)
        return -1;
    try {
        return int(m_catalog->Procedures().size());
    } catch (const LxDbError& e) {
        ReportComError(e);
        return -1;
    }
}

QString CDBCtl::GetProcedureName(int index)
{
    if (!m_connected || !m_catalog || index < 0)
        return QString();
    try {
        const QStringList procedures = m_catalog->Procedures();
        if (index >= procedures.size() || procedures[index].startsWith(QLatin1String("~sq_")))
            return QString();
        return procedures[index];
    } catch (const LxDbError&) {
        return QString();
    }
}

int CDBCtl::GetViewNames(QStringList& names)
{
    names.clear();
    if (!m_connected || !m_connection)
        return 0;
    try {
        m_catalog = std::make_unique<LxCatalog>(*m_connection);
        names = m_catalog->Views();
        return int(names.size());
    } catch (const LxDbError& e) {
        names.clear();
        ReportComError(e);
        return 0;
    }
}

int CDBCtl::FindProcedure(const QString& name)
{
    if (!m_connected || !m_connection)
        return -1;
    try {
        m_catalog = std::make_unique<LxCatalog>(*m_connection);
        return int(m_catalog->Procedures().indexOf(name));
    } catch (const LxDbError&) {
        return -1;
    }
}

int CDBCtl::FindView(const QString& name)
{
    if (!m_connected || !m_connection)
        return -1;
    try {
        m_catalog = std::make_unique<LxCatalog>(*m_connection);
        return int(m_catalog->Views().indexOf(name));
    } catch (const LxDbError&) {
        return -1;
    }
}

// ---- Counts, names and bookmarks

int CDBCtl::GetRecordCount()
{
    try {
        return m_recordset ? m_recordset->RecordCount() : -1;
    } catch (const LxDbError&) {
        return -1;
    }
}

int CDBCtl::GetFieldCount()
{
    try {
        return m_recordset ? m_recordset->FieldCount() : -1;
    } catch (const LxDbError&) {
        return -1;
    }
}

QString CDBCtl::GetFieldName(int index)
{
    try {
        return m_recordset ? m_recordset->FieldInfo(index).name : QString();
    } catch (const LxDbError&) {
        return QString();
    }
}

int CDBCtl::GetFieldType(int index)
{
    try {
        if (!m_recordset)
            return -1;
        return m_recordset->FieldInfo(index).adoType;
    } catch (const LxDbError& e) {
        ReportComError(e);
        return -1;
    }
}

BOOL CDBCtl::GetBookmark(LxVariant& bookmark, BOOL printCopy)
{
    LxRecordset* rs = printCopy ? m_printCopy.get() : m_recordset.get();
    try {
        if (!rs)
            return FALSE;
        bookmark = rs->Bookmark();
        return TRUE;
    } catch (const LxDbError&) {
        return FALSE;
    }
}

template <class Operation>
BOOL CDBCtl::Reported(const Operation& operation)
{
    try {
        return operation();
    } catch (const LxDbError& e) {
        ReportComError(e);
        return FALSE;
    }
}

BOOL CDBCtl::SetBookmark(BOOL printCopy, const LxVariant& bookmark)
{
    if (bookmark.IsEmptyOrNull())
        return FALSE;
    LxRecordset* rs = printCopy ? m_printCopy.get() : m_recordset.get();
    return Reported([&]() -> BOOL {
        if (!rs)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        rs->SetBookmark(bookmark);
        return TRUE;
    });
}

// ---- Moves

BOOL CDBCtl::MoveFirst()
{
    return Reported([&]() -> BOOL {
        if (!IsBOF())
            m_recordset->MoveFirst();
        return TRUE;
    });
}

BOOL CDBCtl::MoveLast()
{
    return Reported([&]() -> BOOL {
        if (!IsEOF())
            m_recordset->MoveLast();
        return TRUE;
    });
}

BOOL CDBCtl::MoveNext()
{
    return Reported([&]() -> BOOL {
        if (!IsEOF())
            m_recordset->MoveNext();
        return !IsEOF();
    });
}

BOOL CDBCtl::MovePrevious()
{
    return Reported([&]() -> BOOL {
        if (!IsBOF())
            m_recordset->MovePrevious();
        return !IsBOF();
    });
}

BOOL CDBCtl::PrintMoveNext()
{
    if (!m_printCopyOpen || !m_printCopy)
        return FALSE;
    return Reported([&]() -> BOOL {
        if (GetPrintPosition() < m_recordset->RecordCount() && !IsPrintEOF()) {
            m_printCopy->MoveNext();
            return TRUE;
        }
        return FALSE;
    });
}

BOOL CDBCtl::PrintMovePrevious()
{
    if (!m_printCopyOpen || !m_printCopy)
        return FALSE;
    return Reported([&]() -> BOOL {
        if (GetPrintPosition() > 1 && !IsPrintBOF())
            m_printCopy->MovePrevious();
        return TRUE;
    });
}

// ---- Field values

LxRecordset* CDBCtl::ReadSource(BOOL printCopy)
{
    if (printCopy && m_printCopyOpen && m_printCopy) {
        if (!m_connected || IsPrintBOF() || IsPrintEOF())
            return nullptr;
        return m_printCopy.get();
    }
    if (!m_recordsetOpen || !m_connected || IsBOF() || IsEOF())
        return nullptr;
    return m_recordset.get();
}

template <class Address>
BOOL CDBCtl::ReadField(const Address& field, int offset, LxVariant& value, BOOL printCopy)
{
    value.Clear();
    try {
        LxRecordset* source = ReadSource(printCopy);
        if (!source)
            return FALSE;
        if (offset == 0) {
            value = source->Field(field).Value();
            return TRUE;
        }
        // The clone shares the source's rows and filter, so it costs nothing to make.
        std::unique_ptr<LxRecordset> clone = source->Clone(adLockReadOnly);
        const int position = source->AbsolutePosition();
        clone->SetFilter(source->Filter());
        clone->MoveFirst();
        clone->Move(position - 1 + offset);
        value = clone->Field(field).Value();
        return TRUE;
    } catch (const LxDbError&) {
        value.Clear();
        return FALSE;
    }
}

BOOL CDBCtl::GetFieldValue(int index, int offset, LxVariant& value, BOOL printCopy)
{
    return ReadField(index, offset, value, printCopy);
}

BOOL CDBCtl::GetFieldValueByName(const QString& name, int offset, LxVariant& value, BOOL printCopy)
{
    return ReadField(name, offset, value, printCopy);
}

BOOL CDBCtl::GetFieldValueByBstr(const QString& name, int offset, LxVariant& value, BOOL printCopy)
{
    return ReadField(name, offset, value, printCopy);
}

int CDBCtl::GetFieldTypeByName(const QString& name)
{
    try {
        return m_recordset ? m_recordset->Field(name).Type() : -1;
    } catch (const LxDbError&) {
        return -1;
    }
}

void CDBCtl::GetFieldDescription(int index, CDBMergeField& field)
{
    try {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        LxField f = m_recordset->Field(index);
        field.fieldName = f.Name();
        field.fieldType = uint16_t(f.Type());
        field.fieldAttributes = f.Attributes();
        field.fieldPosition = int16_t(index);
        field.fieldSize = f.DefinedSize();
    } catch (const LxDbError& e) {
        ReportComError(e);
    }
}

LxVariant CDBCtl::GetColumnProperty(const QString& table, int index, const LxVariant& key)
{
    try {
        if (!m_catalog || !m_recordset)
            return LxVariant();
        const QString column = m_recordset->FieldInfo(index).name;
        for (const LxCatalogColumn& c : m_catalog->Columns(table)) {
            if (c.name.compare(column, Qt::CaseInsensitive) != 0)
                continue;
            static const char* const kNames[] = {"AutoIncrement", "Default", "Nullable"};
            int which = -1;
            if (key.vt() == VT_BSTR) {
                for (int i = 0; i < 3; ++i) {
                    if (key.StringValue().compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0)
                        which = i;
                }
            } else if (const auto n = key.ToInt64()) {
                which = *n >= 0 && *n < 3 ? int(*n) : -1;
            }
            switch (which) {
            case 0: return LxVariant::Bool(c.autoIncrement);
            case 1: return c.defaultValue;
            case 2: return LxVariant::Bool(c.nullable);
            default: return LxVariant();
            }
        }
    } catch (const LxDbError&) {
    }
    return LxVariant();
}

void CDBCtl::LoadBooleanWords()
{
    m_booleanWords.clear();
    const QString words = LxResourceStrings::LoadString(IDS_BOOLEAN_WORDS);
    qsizetype start = 0;
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (i == words.size() - 1) {
            m_booleanWords << words.mid(start);
        } else if (words[i] == QLatin1Char('\n')) {
            m_booleanWords << words.mid(start, i - start);
            start = i + 1;
            i += 2;  // the two characters after a break are never breaks
            if (i >= words.size() - 1 && start < words.size())
                m_booleanWords << words.mid(start);
        }
    }
}

QString CDBCtl::FormatValue(int textForm, const LxVariant& value) const
{
    const bool raw = textForm == 1;
    const VARTYPE vt = value.vt();
    // Texts are the same in both forms; exports and merges read mostly texts.
    if (vt == VT_BSTR)
        return value.StringValue();
    const int mode = (uint32_t(m_dbFormat) >> 24) & 0xFF;
    const QLocale locale;
    QString text;
    if (vt <= 72) {
        switch (vt) {
        case VT_I2:
        case VT_I4:
            text = QString::number(value.IntValue());
            if (!raw && mode != 0) {
                const QString local = LocaleNumbers::For(locale).Integer(value.IntValue());
                if (!local.isEmpty())
                    text = local;
            }
            break;
        case VT_R4:
        case VT_R8:
        case VT_DECIMAL:
            if (raw || mode == 0) {
                // The display form takes a single as a double first; the raw form keeps it.
                text = LxValueText::DoubleText(value.RealValue(), raw && vt == VT_R4 ? 7 : 15);
            } else {
                const double d = value.RealValue();
                const QString plain = Printf("%f", d);
                int digits = kLocaleDecimals;
                if (mode == 1) {
                    const qsizetype point = plain.indexOf(QLatin1Char('.'));
                    digits = 0;
                    if (point >= 0) {
                        qsizetype end = plain.size();
                        while (end > point + 1 && plain[end - 1] == QLatin1Char('0'))
                            --end;
                        digits = int(end - point - 1);
                    }
                }
                text = LocaleNumbers::For(locale).Real(d, digits);
                if (text.isEmpty())
                    text = plain;
            }
            break;
        case VT_BOOL:
            if (raw) {
                text = value.BoolValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else {
                // An index past the list takes the default pair.
                int index = int((uint32_t(m_dbFormat) >> 16) & 0xFF);
                if (index >= m_booleanWords.size())
                    index = 0;
                const QString pair = m_booleanWords.value(index);
                const qsizetype slash = pair.indexOf(QLatin1Char('/'));
                text = value.BoolValue() ? pair.left(slash < 0 ? pair.size() : slash)
                                         : (slash < 0 ? QString() : pair.mid(slash + 1));
            }
            break;
        case VT_I1:
        case VT_UI1:
            text = Printf("%02d", int(value.IntValue()));
            break;
        case VT_UI2:
        case VT_INT:
            text = QString::number(int32_t(value.IntValue()));
            break;
        // Unsigned values print unsigned, large ones included.
        case VT_UI4:
        case VT_UINT:
            text = QString::number(uint32_t(value.IntValue()));
            break;
        case VT_I8:
            text = QString::number(value.IntValue());
            break;
        case VT_UI8:
            text = QString::number(uint64_t(value.IntValue()));
            break;
        default:
            // Strings, currency, dates, nothing and the named types: one text for both forms.
            text = LxValueText::RawText(value);
            break;
        }
    }
    VARTYPE base = vt;
    bool flag = false;
    for (VARTYPE f : {VARTYPE(VT_ARRAY), VARTYPE(VT_BYREF)}) {
        if (base & f) {
            base = VARTYPE(base & ~f);
            flag = true;
        }
    }
    if (flag)
        text = LxValueText::TypeName(base);
    return text;
}

// ---- Positions, the print copy and the observer

BOOL CDBCtl::IsBOF()
{
    try {
        return m_recordset && m_recordset->IsBOF();
    } catch (const LxDbError&) {
        return FALSE;
    }
}

BOOL CDBCtl::IsEOF()
{
    try {
        return m_recordset && m_recordset->IsEOF();
    } catch (const LxDbError&) {
        return FALSE;
    }
}

BOOL CDBCtl::IsPrintBOF()
{
    try {
        return m_printCopy && m_printCopy->IsBOF();
    } catch (const LxDbError&) {
        return FALSE;
    }
}

BOOL CDBCtl::IsPrintEOF()
{
    try {
        return m_printCopy && m_printCopy->IsEOF();
    } catch (const LxDbError&) {
        return FALSE;
    }
}

int CDBCtl::GetPosition()
{
    try {
        return m_recordset ? m_recordset->AbsolutePosition() : -1;
    } catch (const LxDbError&) {
        return -1;
    }
}

int CDBCtl::GetPrintPosition()
{
    try {
        return m_printCopy ? m_printCopy->AbsolutePosition() : -1;
    } catch (const LxDbError&) {
        return -1;
    }
}

BOOL CDBCtl::MoveToPosition(int position)
{
    const int current = GetPosition();
    if (current < 0)
        return FALSE;
    return Reported([&]() -> BOOL {
        m_recordset->Move(position - current);
        return TRUE;
    });
}

BOOL CDBCtl::MovePrintToPosition(int position)
{
    const int current = GetPrintPosition();
    if (current < 0)
        return FALSE;
    return Reported([&]() -> BOOL {
        m_printCopy->Move(position - current);
        return TRUE;
    });
}

BOOL CDBCtl::OpenPrintCopy(BOOL readOnly)
{
    if (!m_recordsetOpen)
        return FALSE;
    try {
        m_printCopy = m_recordset->Clone(readOnly ? adLockReadOnly : adLockUnspecified);
        m_printCopy->SetFilter(m_recordset->Filter());
        m_printCopy->MoveFirst();
        m_printCopyOpen = TRUE;
        return TRUE;
    } catch (const LxDbError& e) {
        ReportComError(e);
        m_printCopyOpen = FALSE;
        return FALSE;
    }
}

BOOL CDBCtl::ClosePrintCopy()
{
    try {
        if (!m_printCopy || m_printCopy->State() == adStateClosed)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_printCopy->Close();
    } catch (const LxDbError& e) {
        ReportComError(e);
    }
    m_printCopyOpen = FALSE;
    return TRUE;
}

BOOL CDBCtl::AdviseEvents()
{
    if (!m_recordset)
        return FALSE;
    if (!m_eventSink)
        m_eventSink = std::make_unique<CRstEvent>(this, m_owner);
    m_recordset->Advise(m_eventSink.get());
    m_adviseCookie = 1;
    return TRUE;
}

BOOL CDBCtl::UnadviseEvents()
{
    if (!m_eventSink)
        return TRUE;
    if (m_recordset && m_recordset->Events() == m_eventSink.get())
        m_recordset->Unadvise();
    m_adviseCookie = 0;
    m_eventSink.reset();
    return TRUE;
}

// ---- Editing

BOOL CDBCtl::AddRow(const QStringList* fields, const std::vector<LxVariant>* values)
{
    if (!m_recordset)
        return FALSE;
    try {
        if (!m_connection)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_connection->BeginTrans();
        if (fields)
            m_recordset->AddNew(*fields, *values);
        else
            m_recordset->AddNew();
        m_recordset->Update();
        m_connection->CommitTrans();
        return TRUE;
    } catch (const LxDbError& e) {
        ReportComError(e);
        try {
            m_recordset->CancelUpdate();
        } catch (const LxDbError&) {
        }
        if (m_connection)
            m_connection->RollbackTrans();
        return FALSE;
    }
}

BOOL CDBCtl::AddEmptyRecord()
{
    return AddRow(nullptr, nullptr);
}

BOOL CDBCtl::AddRecord(const QStringList& fields, const std::vector<LxVariant>& values)
{
    return AddRow(&fields, &values);
}

template <class Address>
BOOL CDBCtl::WriteField(const Address& field, const LxVariant& value)
{
    if (!m_recordsetOpen || !m_connected || IsBOF() || IsEOF())
        return FALSE;
    try {
        m_recordset->Field(field).SetValue(value);
        m_recordset->Update();
        return TRUE;
    } catch (const LxDbError& e) {
        ReportComError(e);
        try {
            m_recordset->CancelUpdate();
        } catch (const LxDbError&) {
        }
        return FALSE;
    }
}

BOOL CDBCtl::SetFieldValue(int index, const LxVariant& value)
{
    return WriteField(index, value);
}

BOOL CDBCtl::SetFieldValueByName(const QString& name, const LxVariant& value)
{
    return WriteField(name, value);
}

BOOL CDBCtl::SetFieldBinary(int index, const std::vector<uint8_t>& bytes)
{
    const QByteArray block(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return WriteField(index, LxVariant::Bytes(block));
}

BOOL CDBCtl::GetFieldBinary(int index, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    LxVariant value;
    if (!GetFieldValue(index, 0, value, TRUE) || !value.IsByteArray())
        return FALSE;
    const QByteArray& block = value.BytesValue();
    bytes.assign(block.begin(), block.end());
    return TRUE;
}

BOOL CDBCtl::DeleteRecord()
{
    if (GetRecordCount() == 0)
        return FALSE;
    try {
        if (!m_connection || !m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_connection->BeginTrans();
        m_recordset->Delete(adAffectCurrent);
        m_connection->CommitTrans();
        return TRUE;
    } catch (const LxDbError& e) {
        if (m_connection)
            m_connection->RollbackTrans();
        ReportComError(e);
        return FALSE;
    }
}

BOOL CDBCtl::DeleteRecordsAt(const std::vector<int32_t>& positions)
{
    if (positions.empty())
        return FALSE;
    try {
        if (!m_connection || !m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        // Positions shift as rows go: every one becomes a bookmark before the first delete.
        std::vector<LxVariant> bookmarks;
        for (int32_t position : positions) {
            m_recordset->SetAbsolutePosition(position);
            bookmarks.push_back(m_recordset->Bookmark());
        }
        m_connection->BeginTrans();
        for (const LxVariant& bookmark : bookmarks) {
            m_recordset->SetBookmark(bookmark);
            m_recordset->Delete(adAffectCurrent);
        }
        m_connection->CommitTrans();
        return TRUE;
    } catch (const LxDbError& e) {
        if (m_connection)
            m_connection->RollbackTrans();
        ReportComError(e);
        return FALSE;
    }
}

void CDBCtl::Requery()
{
    try {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_recordset->Requery();
    } catch (const LxDbError& e) {
        ReportComError(e);
    }
}

BOOL CDBCtl::IsCurrentRowDeleted()
{
    if (!m_recordsetOpen || !m_connected || IsBOF() || IsEOF())
        return FALSE;
    try {
        m_recordset->Field(0).Value();
        return FALSE;
    } catch (const LxDbError& e) {
        return e.Error() == DB_E_DELETEDROW;
    }
}

// ---- Find, filter and sort

bool CDBCtl::MatchOptions(const QString& text, const QString& pattern, BOOL matchCase, BOOL matchWidth)
{
    if (matchCase && !Contains(text, pattern, LCMAP_KATAKANA | LCMAP_HALFWIDTH))
        return false;
    if (matchWidth && !Contains(text, pattern, LCMAP_KATAKANA | LCMAP_LOWERCASE))
        return false;
    return true;
}

BOOL CDBCtl::MatchContains(int index, const QString& pattern, BOOL matchCase, BOOL matchWidth)
{
    return Reported([&]() -> BOOL {
        if (!m_scanCopy)
            return FALSE;
        const QString text = FormatValue(1, m_scanCopy->Field(index).Value());
        return Contains(text, pattern, LX_FOLD_MATCH) && MatchOptions(text, pattern, matchCase, matchWidth);
    });
}

BOOL CDBCtl::MatchEntireField(int index, const QString& pattern, BOOL matchCase, BOOL matchWidth)
{
    return Reported([&]() -> BOOL {
        if (!m_scanCopy)
            return FALSE;
        const LxVariant value = m_scanCopy->Field(index).Value();
        const QString text = FormatValue(1, value);
        constexpr uint32_t kFold = LCMAP_KATAKANA | LCMAP_HALFWIDTH;
        const QString foldedPattern = LxTextFold::Fold(pattern, kFold);
        if (LxTextFold::Fold(text, kFold).compare(foldedPattern, Qt::CaseInsensitive) == 0)
            return MatchOptions(text, pattern, matchCase, matchWidth);
        if (value.vt() != VT_CY)
            return FALSE;
        // A currency typed without its symbol and grouping: the plain amount, with the
        // locale's currency decimals when it has none.
        const QLocale locale;
        QString typed = foldedPattern;
        if (!locale.groupSeparator().isEmpty())
            typed.remove(locale.groupSeparator().at(0));
        typed.remove(QLatin1Char(' '));
        typed.remove(QChar(0x00A0));
        if (!locale.currencySymbol().isEmpty())
            typed.remove(LxTextFold::Fold(locale.currencySymbol(), kFold));
        QString amount = LxTextFold::Fold(LxValueText::DoubleText(double(value.IntValue()) / 10000.0), kFold);
        const int decimals = CurrencyDecimals(locale);
        if (!amount.contains(locale.decimalPoint()) && decimals > 0)
            amount += locale.decimalPoint() + QString(decimals, QLatin1Char('0'));
        if (amount.compare(typed, Qt::CaseInsensitive) != 0)
            return FALSE;
        return MatchOptions(amount, typed, matchCase, matchWidth);
    });
}

BOOL CDBCtl::CloseScanCopy()
{
    if (m_scanMode == 0)
        return TRUE;
    if (m_scanCopy)
        m_scanCopy->Close();
    m_scanMode = 0;
    return TRUE;
}

BOOL CDBCtl::OpenScanCopy(const QString& pattern, const std::vector<int32_t>& fields, BOOL entireField)
{
    CloseScanCopy();
    try {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_scanCopy = m_recordset->Clone(adLockReadOnly);
        m_scanCopy->SetFilter(m_recordset->Filter());
        m_scanMode = 3;
    } catch (const LxDbError& e) {
        ReportComError(e);
        m_scanMode = 0;
        return FALSE;
    }
    QStringList clauses;
    for (int32_t index : fields) {
        const int type = GetFieldType(index);
        if (type == -1)
            continue;
        const QString name = GetFieldName(index);
        const bool number = (type >= 2 && type <= 7) || type == 11 || type == 14 || (type >= 16 && type <= 21) ||
                            type == 131 || (type >= 133 && type <= 135);
        if (!entireField) {
            if (!number)
                clauses << QStringLiteral("[%1] LIKE '%%2%'").arg(name, Quoted(pattern));
            continue;
        }
        bool keep = true;
        if (type == adBoolean) {
            keep = false;
        } else if (number) {
            // Kept when the pattern reads as a value of the field's type.
            const int as = type == 20 ? adInteger : type == 21 ? 19 : (type >= 133 ? int(adDate) : type);
            try {
                LxColumnType::ToStorage(LxVariant::Str(pattern), as, DISP_E_TYPEMISMATCH);
            } catch (const LxDbError&) {
                keep = false;
            }
        }
        if (keep)
            clauses << QStringLiteral("[%1] LIKE '%2'").arg(name, Quoted(pattern));
    }
    try {
        if (!clauses.isEmpty()) {
            m_scanCopy->SetFilter(m_recordset->Filter().isEmpty()
                                      ? clauses.join(QStringLiteral(" OR "))
                                      : QStringLiteral("(%1) AND (%2)")
                                            .arg(m_recordset->Filter(), clauses.join(QStringLiteral(" OR "))));
            m_scanMode = entireField ? 2 : 1;
            return TRUE;
        }
    } catch (const LxDbError&) {
    }
    m_scanCopy->Close();
    m_scanMode = 0;
    return FALSE;
}

BOOL CDBCtl::Find(bool forward, LxVariant& bookmark, const QString& pattern, const std::vector<int32_t>& fields,
                  int& fieldCursor, BOOL matchCase, BOOL matchWidth, int firstRow, int lastRow,
                  const std::vector<int>* rowList, std::vector<int>* collected, int findMode, const LxVariant& start)
{
    auto test = [&](size_t i) {
        return findMode == 1 ? MatchEntireField(fields[i], pattern, matchCase, matchWidth)
                             : MatchContains(fields[i], pattern, matchCase, matchWidth);
    };
    auto atEnd = [&] { return forward ? m_scanCopy->IsEOF() : m_scanCopy->IsBOF(); };
    auto step = [&] { forward ? m_scanCopy->MoveNext() : m_scanCopy->MovePrevious(); };
    try {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        if (start.IsEmptyOrNull()) {
            if (findMode == 2) {
                CloseScanCopy();
                m_scanCopy = m_recordset->Clone(adLockReadOnly);
                m_scanCopy->SetFilter(m_recordset->Filter());
                m_scanMode = 3;
            } else if (!OpenScanCopy(pattern, fields, findMode == 1)) {
                return FALSE;
            }
            if (m_scanCopy->RecordCount() < 1) {
                m_scanMode = 0;
                fieldCursor = -1;
                return FALSE;
            }
            forward ? m_scanCopy->MoveFirst() : m_scanCopy->MoveLast();
        } else {
            if (m_scanMode != findMode + 1 || !m_scanCopy || m_scanCopy->State() == adStateClosed || atEnd())
                return FALSE;
            m_scanCopy->SetBookmark(start);
            // The rest of the row's fields come first.
            for (size_t i = size_t(std::max(fieldCursor + 1, 0)); i < fields.size(); ++i) {
                if (test(i)) {
                    fieldCursor = int(i);
                    bookmark = m_scanCopy->Bookmark();
                    return TRUE;
                }
            }
            step();
        }
        // Nothing was found: the cursor says so.
        if (atEnd()) {
            fieldCursor = -1;
            return FALSE;
        }
        // Positions are the main recordset's. The plain clone of mode 2 has the same rows in
        // the same order, so its own position serves; a filtered scan copy asks a probe.
        std::unique_ptr<LxRecordset> probe;
        if (findMode != 2) {
            probe = m_recordset->Clone(adLockReadOnly);
            probe->SetFilter(m_recordset->Filter());
        }
        auto position = [&] {
            if (!probe)
                return m_scanCopy->AbsolutePosition();
            probe->SetBookmark(m_scanCopy->Bookmark());
            return probe->AbsolutePosition();
        };
        int p = position();
        if (p <= 0) {
            bookmark.Clear();
            fieldCursor = -1;
            return FALSE;
        }
        ReadBatch batch(m_connection.get());
        auto beforeRange = [&] { return forward ? p < firstRow : p > firstRow; };
        auto inRange = [&] { return forward ? p <= lastRow : p >= lastRow; };
        if (beforeRange()) {
            if (!probe) {
                m_scanCopy->Move(firstRow - p);
            } else {
                // The row at the first position may not pass the scan filter: go on to the
                // first one that does.
                while (!atEnd() && beforeRange()) {
                    step();
                    if (!atEnd())
                        p = position();
                }
            }
            if (!atEnd())
                p = position();
        }
        while (!atEnd() && inRange()) {
            for (size_t i = 0; i < fields.size(); ++i) {
                if (!test(i))
                    continue;
                if (rowList && std::find(rowList->begin(), rowList->end(), p) == rowList->end())
                    continue;
                bookmark = m_scanCopy->Bookmark();
                if (collected) {
                    collected->push_back(p);
                    break;
                }
                fieldCursor = int(i);
                return TRUE;
            }
            step();
            if (!atEnd())
                p = position();
        }
        fieldCursor = -1;
        return FALSE;
    } catch (const LxDbError& e) {
        ReportComError(e);
        fieldCursor = -1;
        bookmark.Clear();
        return FALSE;
    }
}

BOOL CDBCtl::FindNext(LxVariant& bookmark, const QString& pattern, const std::vector<int32_t>& fields,
                      int& fieldCursor, BOOL matchCase, BOOL matchWidth, int firstRow, int lastRow,
                      const std::vector<int>* rowList, std::vector<int>* collected, int findMode,
                      const LxVariant& start)
{
    return Find(true, bookmark, pattern, fields, fieldCursor, matchCase, matchWidth, firstRow, lastRow, rowList,
                collected, findMode, start);
}

BOOL CDBCtl::FindPrevious(LxVariant& bookmark, const QString& pattern, const std::vector<int32_t>& fields,
                          int& fieldCursor, BOOL matchCase, BOOL matchWidth, int firstRow, int lastRow,
                          const std::vector<int>* rowList, std::vector<int>* collected, int findMode,
                          const LxVariant& start)
{
    return Find(false, bookmark, pattern, fields, fieldCursor, matchCase, matchWidth, firstRow, lastRow, rowList,
                collected, findMode, start);
}

BOOL CDBCtl::SortBy(const QString& key1, const QString& key2, const QString& key3, int16_t direction1,
                    int16_t direction2, int16_t direction3)
{
    CWaitCursor wait;
    const QString keys[3] = {key1, key2, key3};
    const int16_t directions[3] = {direction1, direction2, direction3};
    QStringList sort;
    for (int i = 0; i < 3; ++i) {
        if (!keys[i].isEmpty() && directions[i] != 0)
            sort << QLatin1Char('[') + keys[i] + (directions[i] == 1 ? QStringLiteral("] DESC") : QStringLiteral("] ASC"));
    }
    if (sort.isEmpty())
        return TRUE;
    return Reported([&]() -> BOOL {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_recordset->SetSort(sort.join(QStringLiteral(", ")));
        return TRUE;
    });
}

BOOL CDBCtl::FindByKey(const QString& field, int key)
{
    return Reported([&]() -> BOOL {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_recordset->MoveFirst();
        m_recordset->Find(QStringLiteral("[%1] = '%2'").arg(field).arg(key));
        if (!m_recordset->IsEOF())
            return TRUE;
        m_recordset->MoveFirst();
        return FALSE;
    });
}

BOOL CDBCtl::ExecuteQuery(const QString& sql)
{
    CWaitCursor wait;
    if (!CloseRecordset())
        return FALSE;
    try {
        if (!m_connection)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_recordset = m_connection->Execute(sql);
        if (m_recordset->State() > adStateClosed) {
            m_recordsetOpen = TRUE;
            AdviseEvents();
            return TRUE;
        }
        m_recordsetOpen = FALSE;
        return FALSE;
    } catch (const LxDbError& e) {
        m_recordsetOpen = FALSE;
        ReportComError(e);
        return FALSE;
    }
}

// ---- Schema and field metadata

BOOL CDBCtl::CreateDatabase(const QString& path, const QString& table, const QStringList& names,
                            const std::vector<int32_t>& types, const QStringList& moreTables)
{
    if (names.isEmpty() || qsizetype(types.size()) != names.size() || table.isEmpty() || path.isEmpty())
        return FALSE;
    if (!Close() || !CreateObjects())
        return FALSE;
    // Built beside its final place, so that no file without all its tables ever stands there.
    const QFileInfo target(path);
    QString building;
    for (int n = 0; building.isEmpty() || QFileInfo::exists(building); ++n)
        building = target.absolutePath() + QStringLiteral("/.%1.new%2").arg(target.fileName()).arg(n);
    try {
        if (QFileInfo::exists(path))
            throw LxDbError(HRESULT(0x80040E17), QStringLiteral("Database already exists."));
        m_connectionString = QStringLiteral(" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
        LxCatalog::Create(building);
        m_connection->SetMode(adModeReadWrite);
        m_connection->Open(building);
        m_catalog = std::make_unique<LxCatalog>(*m_connection);
        bool made = CreateTable(table, names, types, TRUE);
        for (qsizetype i = 0; made && i < moreTables.size(); ++i)
            made = CreateTable(moreTables.at(i), names, types, TRUE);
        if (!made) {
            m_connection->Close();
            QFile::remove(building);
            return FALSE;
        }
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
    } catch (const LxDbError& e) {
        m_connection->Close();
        m_catalog.reset();
        QFile::remove(building);
        m_connected = FALSE;
        ReportComError(e);
        return FALSE;
    }
}

BOOL CDBCtl::CreateTable(const QString& table, const QStringList& names, const std::vector<int32_t>& types,
                         BOOL withKeys)
{
    // A type list shorter than the names is refused before anything is written.
    if (qsizetype(types.size()) < names.size())
        return FALSE;
    std::shared_ptr<LxSqliteDatabase> db;
    try {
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
        if (withKeys) {
            // The row id is the contact's INDEX, so a contact's bookmark is its number.
            items << QStringLiteral("\"INDEX\" INTEGER CONSTRAINT \"PrimaryKey\" PRIMARY KEY AUTOINCREMENT")
                  << QStringLiteral("\"Temporary\" INTEGER");
        }
        db->BeginTrans();
        db->Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(LxSqlStatement::QuoteName(table), items.join(QStringLiteral(", "))));
        db->CommitTrans();
        return TRUE;
    } catch (const LxDbError& e) {
        if (db)
            db->RollbackTrans();
        ReportComError(e);
        return FALSE;
    }
}

int CDBCtl::FindFieldIndex(const QString& name)
{
    try {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        for (int i = 0, n = m_recordset->FieldCount(); i < n; ++i) {
            if (m_recordset->FieldInfo(i).name == name)
                return i;
        }
        return -1;
    } catch (const LxDbError& e) {
        ReportComError(e);
        return -1;
    }
}

int CDBCtl::GetFieldEditMode(int index)
{
    if (!m_recordsetOpen)
        return 0;
    try {
        LxField field = m_recordset->Field(index);
        const QString baseTable = field.Property(QStringLiteral("BASETABLENAME")).StringValue();
        if (field.Property(QStringLiteral("ISAUTOINCREMENT")).BoolValue())
            return 0;
        const int mode = IsForeignKeyColumn(baseTable, field.Name()) ? 2 : 1;
        return (field.Attributes() & adFldUpdatable) ? mode : 0;
    } catch (const LxDbError&) {
        return 0;
    }
}

BOOL CDBCtl::ColumnNeedsValue(const QString&, const QString&) const
{
    return FALSE;
}

BOOL CDBCtl::IsForeignKeyColumn(const QString& table, const QString& column)
{
    try {
        if (!m_catalog)
            return FALSE;
        for (const LxCatalogKey& key : m_catalog->Keys(table)) {
            for (const QString& c : key.columns) {
                if (c == column && key.type == adKeyForeign)
                    return TRUE;
            }
        }
    } catch (const LxDbError&) {
    }
    return FALSE;
}

BOOL CDBCtl::IsPrimaryKeyColumn(const QString& table, const QString& column)
{
    try {
        if (!m_catalog)
            return FALSE;
        for (const LxCatalogKey& key : m_catalog->Keys(table)) {
            if (key.type == adKeyPrimary && key.columns.contains(column))
                return TRUE;
        }
    } catch (const LxDbError&) {
    }
    return FALSE;
}

BOOL CDBCtl::IsAutoIncrement(const QString& name)
{
    if (!m_recordsetOpen)
        return FALSE;
    return Reported([&]() -> BOOL {
        return m_recordset->Field(name).Property(QStringLiteral("ISAUTOINCREMENT")).BoolValue();
    });
}

BOOL CDBCtl::AllowsZeroLength(const QString& name)
{
    if (!m_recordsetOpen || !m_catalog)
        return FALSE;
    try {
        LxField field = m_recordset->Field(name);
        const QString column = field.Property(QStringLiteral("BASECOLUMNNAME")).StringValue();
        for (const LxCatalogColumn& c : m_catalog->Columns(field.Property(QStringLiteral("BASETABLENAME")).StringValue())) {
            // The engine keeps empty text as it is given.
            if (c.name == column)
                return LxColumnType::IsText(c.adoType);
        }
    } catch (const LxDbError&) {
    }
    return FALSE;
}

int32_t CDBCtl::GetColumnAttributesByName(const QString& name)
{
    if (!m_recordsetOpen || !m_catalog)
        return 0;
    try {
        LxField field = m_recordset->Field(name);
        const QString column = field.Property(QStringLiteral("BASECOLUMNNAME")).StringValue();
        for (const LxCatalogColumn& c : m_catalog->Columns(field.Property(QStringLiteral("BASETABLENAME")).StringValue())) {
            if (c.name != column)
                continue;
            const bool fixed = !LxColumnType::IsText(c.adoType) && c.adoType != adBinary && c.adoType != adLongVarBinary;
            return (fixed ? 1 : 0) | (c.nullable ? 2 : 0);
        }
    } catch (const LxDbError&) {
    }
    return 0;
}

int32_t CDBCtl::GetColumnAttributes(int index)
{
    if (!m_recordsetOpen)
        return 0;
    QString name;
    try {
        name = m_recordset->FieldInfo(index).name;
    } catch (const LxDbError& e) {
        ReportComError(e);
        return 0;
    }
    return GetColumnAttributesByName(name);
}

LxVariant CDBCtl::GetColumnDefault(const QString& table, const QString& column)
{
    try {
        if (!m_catalog)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        for (const LxCatalogColumn& c : m_catalog->Columns(table)) {
            if (c.name == column)
                return c.defaultValue;
        }
        throw LxDbError(adErrItemNotFound, QStringLiteral("Item cannot be found in the collection corresponding to "
                                                          "the requested name or ordinal."));
    } catch (const LxDbError& e) {
        ReportComError(e);
        return LxVariant();
    }
}

// ---- Contact books

QString CDBCtl::ContactQueryText(const QString& table, const QStringList& fields, const QString& sortKey1,
                                 int16_t direction1, const QString& sortKey2, int16_t direction2,
                                 const QString& sortKey3, int16_t direction3, const QString& filter)
{
    QString sql = QStringLiteral("SELECT [") + fields.join(QStringLiteral("],[")) +
                  QStringLiteral("],[INDEX],[Temporary] FROM [") + Without(table, QStringLiteral("[]")) +
                  QLatin1Char(']');
    if (!filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + filter;
    sql += QStringLiteral(" ORDER BY [Temporary] DESC");
    const QString keys[3] = {Without(sortKey1, QStringLiteral("[].!")), Without(sortKey2, QStringLiteral("[].!")),
                             Without(sortKey3, QStringLiteral("[].!"))};
    const int16_t directions[3] = {direction1, direction2, direction3};
    for (int i = 0; i < 3; ++i) {
        // A key that is not a selected column is dropped.
        if ((directions[i] == -1 || directions[i] == 1) && !keys[i].isEmpty() && fields.contains(keys[i]))
            sql += QStringLiteral(", [") + keys[i] + (directions[i] == -1 ? QStringLiteral("] ASC") : QStringLiteral("] DESC"));
    }
    return sql + QStringLiteral(", [INDEX] ASC");
}

BOOL CDBCtl::OpenContactQuery(const QString& table, const QStringList& fields, const QString& sortKey1,
                              int16_t direction1, const QString& sortKey2, int16_t direction2,
                              const QString& sortKey3, int16_t direction3, const QString& filter)
{
    CWaitCursor wait;
    if (!CloseRecordset() || fields.isEmpty())
        return FALSE;
    try {
        if (!m_connection || !m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        const QString sql = ContactQueryText(table, fields, sortKey1, direction1, sortKey2, direction2, sortKey3,
                                             direction3, filter);
        const int lock = (m_connection->Mode() & adModeWrite) ? adLockOptimistic : adLockReadOnly;
        m_recordset->Open(sql, *m_connection, adOpenKeyset, lock);
        m_queryFiltered = !filter.isEmpty();
        if (m_recordset->State() > adStateClosed) {
            m_recordsetOpen = TRUE;
            return AdviseEvents();
        }
        m_recordsetOpen = FALSE;
        return FALSE;
    } catch (const LxDbError& e) {
        m_recordsetOpen = FALSE;
        ReportComError(e);
        return FALSE;
    }
}

bool CDBCtl::IsCacheValid(const ColumnCache& cache, int field) const
{
    if (!m_recordset || cache.field != field)
        return false;
    const std::shared_ptr<const LxKeyset> keyset = m_recordset->Keyset();
    return keyset && cache.keyset == keyset->Identity();
}

void CDBCtl::StampCache(ColumnCache& cache, int field) const
{
    const std::shared_ptr<const LxKeyset> keyset = m_recordset->Keyset();
    cache.keyset = keyset ? keyset->Identity() : 0;
    cache.field = field;
}

void CDBCtl::ColumnChanged(int field)
{
    for (ColumnCache* cache : {&m_foldCache, &m_indexCache}) {
        if (cache->field == field) {
            cache->field = -1;
            cache->folded.clear();
            cache->spans.clear();
            cache->numbers.clear();
        }
    }
}

std::unique_ptr<LxRecordset> CDBCtl::ScanFromFirst() const
{
    std::unique_ptr<LxRecordset> scan = m_recordset->Clone(adLockReadOnly);
    scan->SetFilter(m_recordset->Filter());
    if (scan->IsBOF() || scan->IsEOF())
        return nullptr;
    scan->MoveFirst();
    return scan;
}

size_t CDBCtl::VisitColumn(int field, const std::function<void(size_t, const char*, size_t, const LxVariant*)>& visit,
                           const std::function<void(size_t)>& start) const
{
    const std::unique_ptr<LxRecordset> scan = ScanFromFirst();
    if (!scan)
        return 0;
    ReadBatch batch(m_connection.get());
    return scan->VisitValuesToEnd(field, visit, start);
}

std::vector<LxVariant> CDBCtl::ColumnValues(int field) const
{
    const std::unique_ptr<LxRecordset> scan = ScanFromFirst();
    if (!scan)
        return {};
    ReadBatch batch(m_connection.get());
    return scan->ValuesToEnd(field);
}

BOOL CDBCtl::GetIndexValues(std::vector<int32_t>& values)
{
    if (m_scanMode != 0)
        CloseScanCopy();
    values.clear();
    try {
        if (!m_recordset)
            return FALSE;
        // An empty book is no failure; a filter that hides every row is.
        if (m_recordset->RecordCount() <= 0)
            return !m_queryFiltered && m_recordset->Filter().isEmpty();
        const int field = m_recordset->Field(QStringLiteral("INDEX")).Index();
        if (!IsCacheValid(m_indexCache, field)) {
            m_indexCache.field = -1;
            m_indexCache.numbers.clear();
            const std::vector<LxVariant> read = ColumnValues(field);
            if (read.empty())
                return FALSE;
            std::vector<int32_t> numbers;
            numbers.reserve(read.size());
            for (const LxVariant& v : read) {
                if (v.vt() != VT_I4)
                    return FALSE;
                numbers.push_back(int32_t(v.IntValue()));
            }
            m_indexCache.numbers = std::move(numbers);
            StampCache(m_indexCache, field);
        }
        values = m_indexCache.numbers;
        return TRUE;
    } catch (const LxDbError&) {
        return FALSE;
    }
}

BOOL CDBCtl::ScanPrefixes(const QString& field, const QStringList& prefixes, bool without)
{
    if (m_scanMode != 0)
        CloseScanCopy();
    return Reported([&]() -> BOOL {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        // Folded once: kana and width as in the case-keeping contains test, then lower case.
        constexpr uint32_t kFold = LCMAP_KATAKANA | LCMAP_HALFWIDTH | LCMAP_LOWERCASE;
        const int index = m_recordset->Field(field).Index();
        const int position = m_recordset->AbsolutePosition();
        if (position < 1)
            return FALSE;
        if (!IsCacheValid(m_foldCache, index)) {
            m_foldCache.field = -1;
            std::u16string& folded = m_foldCache.folded;
            std::vector<std::pair<uint32_t, uint32_t>>& spans = m_foldCache.spans;
            folded.clear();
            spans.clear();
            // Folded straight from the stored UTF-8 into one buffer, in the table's order.
            VisitColumn(index, [&](size_t row, const char* utf8, size_t n, const LxVariant* value) {
                const size_t at = folded.size();
                if (utf8)
                    LxTextFold::FoldAppendUtf8(utf8, n, kFold, folded);
                else if (value->vt() == VT_BSTR)
                    LxTextFold::FoldAppend(reinterpret_cast<const char16_t*>(value->StringValue().utf16()),
                                           size_t(value->StringValue().size()), kFold, folded);
                spans[row] = {uint32_t(at), uint32_t(folded.size() - at)};
            }, [&](size_t count) { spans.assign(count, {0, 0}); });
            StampCache(m_foldCache, index);
        }
        std::vector<std::u16string> wanted;
        for (const QString& p : prefixes) {
            const QString lower = p.toLower();
            wanted.emplace_back();
            LxTextFold::FoldAppend(reinterpret_cast<const char16_t*>(lower.utf16()), size_t(lower.size()), kFold,
                                   wanted.back());
        }
        const std::u16string_view folded = m_foldCache.folded;
        const auto& spans = m_foldCache.spans;
        for (size_t row = size_t(position - 1); row < spans.size(); ++row) {
            // Values that are empty or no text are passed over either way.
            const std::u16string_view text = folded.substr(spans[row].first, spans[row].second);
            if (text.empty())
                continue;
            bool begins = false;
            for (const std::u16string& p : wanted) {
                if (text.substr(0, p.size()) == p) {
                    begins = true;
                    break;
                }
            }
            if (begins != without) {
                m_recordset->SetAbsolutePosition(int(row) + 1);
                return TRUE;
            }
        }
        return FALSE;
    });
}

BOOL CDBCtl::FindByPrefixes(const QString& field, const QStringList& prefixes)
{
    return ScanPrefixes(field, prefixes, false);
}

BOOL CDBCtl::FindWithoutPrefix(const QString& field, const QStringList& prefixes)
{
    return ScanPrefixes(field, prefixes, true);
}

BOOL CDBCtl::FindLikeRow(const QString& field, const QString& pattern, bool byName)
{
    if (!m_recordsetOpen)
        return FALSE;
    try {
        m_recordset->Find(QStringLiteral("[%1] like '%2'").arg(field, Quoted(pattern)));
        const LxVariant value = m_recordset->Field(field).Value();
        if (!pattern.endsWith(QLatin1Char('%')))
            return value == LxVariant::Str(pattern);
        const QString shortened = pattern.left(pattern.size() - 1);
        const QString cut = (value.vt() == VT_BSTR ? value.StringValue() : QString()).left(shortened.size());
        if (byName)
            return Contains(cut.toLower(), shortened.toLower(), LCMAP_KATAKANA | LCMAP_HALFWIDTH);
        return cut.compare(shortened, Qt::CaseInsensitive) == 0;
    } catch (const LxDbError&) {
        return FALSE;
    }
}

BOOL CDBCtl::FindLikeByName(const QString& field, const QString& pattern)
{
    return FindLikeRow(field, pattern, true);
}

BOOL CDBCtl::FindLike(int index, const QString& pattern)
{
    if (!m_recordsetOpen)
        return FALSE;
    return FindLikeRow(GetFieldName(index), pattern, false);
}

BOOL CDBCtl::VerifyTableFields(const QString& path, const QString& table, const QStringList& fields)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FALSE;
    const QByteArray head = file.read(4096);
    file.close();
    // An old address book's Jet file is read through the Access reader, never written; one
    // with a password or an encrypted one fails the check, as no password is given here.
    if (const std::optional<LxJetReader::Header> jet = LxJetReader::ReadHeader(head)) {
        LxJetReader reader;
        if (!jet->password.isEmpty() || jet->encoded || !reader.Read(path))
            return FALSE;
        for (const LxJetReader::Table& t : reader.Tables()) {
            if (t.name.compare(table, Qt::CaseInsensitive) != 0)
                continue;
            QStringList names;
            for (const LxSourceTable::Column& column : t.columns)
                names << column.name;
            return names == fields;
        }
        return FALSE;
    }
    if (!head.startsWith(QByteArray("SQLite format 3", 16)))
        return FALSE;
    try {
        LxDbConnection connection;
        connection.SetMode(adModeRead | adModeShareDenyNone);
        connection.Open(path);
        sqlite3* db = connection.Database()->CheckedDb();
        // Only a stored table counts, judged from the schema alone: a view or a virtual table
        // of the same name could compute rows without end, and no row is read here.
        LxSqliteStatement kind(db, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                                                  "name = ?1 COLLATE NOCASE AND sql NOT LIKE 'CREATE VIRTUAL%'"));
        kind.Bind({LxVariant::Str(table)});
        if (!kind.Step() || sqlite3_column_int(kind.Get(), 0) != 1)
            return FALSE;
        LxSqliteStatement columns(db, QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
        columns.Bind({LxVariant::Str(table)});
        QStringList names;
        while (columns.Step() && names.size() <= fields.size())
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(columns.Get(), 0)));
        return names == fields;
    } catch (const LxDbError&) {
        return FALSE;
    }
}
