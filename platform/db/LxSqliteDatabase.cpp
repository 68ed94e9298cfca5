#include "platform/db/LxSqliteDatabase.h"

#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxLikePattern.h"
#include "platform/db/LxSqlStatement.h"
#include "platform/db/LxSqliteStatement.h"
#include "platform/db/LxTextFold.h"
#include "platform/db/LxValueText.h"

#include <QFileInfo>
#include <QLocale>

#include <sqlite3.h>

#include <algorithm>

namespace {

// Pages are read through a mapping of the file of at most this size.
constexpr const char* kMapFile = "PRAGMA mmap_size = 268435456";

int CollateText(void* context, int aBytes, const void* a, int bBytes, const void* b)
{
    const auto* collator = static_cast<const LxTextCollator*>(context);
    return collator->Compare(static_cast<const char16_t*>(a), aBytes / 2, static_cast<const char16_t*>(b), bBytes / 2);
}

// Stored UTF-8 as the UTF-16 that SQLite hands the UTF-16 form of the collation: ASCII
// and valid UTF-8 are decoded here; text beginning with a byte-order mark (which the
// decoder would drop) or holding invalid sequences goes through SQLite's own conversion.
void Utf16Of(const void* text, int bytes, std::u16string& out)
{
    const auto* utf8 = static_cast<const unsigned char*>(text);
    out.resize(size_t(bytes));
    int i = 0;
    for (; i < bytes && utf8[i] < 0x80; ++i)
        out[size_t(i)] = char16_t(utf8[i]);
    if (i == bytes)
        return;
    const QByteArrayView view(static_cast<const char*>(text), bytes);
    if (!view.startsWith("\xEF\xBB\xBF") && view.isValidUtf8()) {
        const QString decoded = QString::fromUtf8(view);
        out.assign(reinterpret_cast<const char16_t*>(decoded.utf16()), size_t(decoded.size()));
        return;
    }
    thread_local struct Converter {
        sqlite3* db = nullptr;
        sqlite3_stmt* st = nullptr;
        Converter()
        {
            sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
            sqlite3_prepare_v2(db, "SELECT ?1", -1, &st, nullptr);
        }
        ~Converter()
        {
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
    } converter;
    out.clear();
    if (!converter.st)
        return;
    sqlite3_bind_text(converter.st, 1, static_cast<const char*>(text), bytes, SQLITE_STATIC);
    if (sqlite3_step(converter.st) == SQLITE_ROW) {
        const auto* u = static_cast<const char16_t*>(sqlite3_column_text16(converter.st, 0));
        out.assign(u, size_t(sqlite3_column_bytes16(converter.st, 0) / 2));
    }
    sqlite3_reset(converter.st);
    sqlite3_clear_bindings(converter.st);
}

// The same order for a UTF-8 database without SQLite converting (and allocating) both
// sides of every comparison.
int CollateUtf8Text(void* context, int aBytes, const void* a, int bBytes, const void* b)
{
    thread_local std::u16string x, y;
    Utf16Of(a, aBytes, x);
    Utf16Of(b, bBytes, y);
    return CollateText(context, int(x.size()) * 2, x.data(), int(y.size()) * 2, y.data());
}

// A pattern compiled once per statement: as given, and with the currency symbol, group
// separators and blanks taken out for currency values, which the program's entire-field
// test also compares in that plain form (500.00 finds $500.00).
struct LikePatterns {
    explicit LikePatterns(const QString& text) : given(text), plain(PlainCurrency(text)) {}
    static QString PlainCurrency(QString text)
    {
        const QLocale locale;
        text.remove(locale.currencySymbol());
        text.remove(locale.groupSeparator());
        text.remove(QLatin1Char(' '));
        return text;
    }
    LxLikePattern given;
    LxLikePattern plain;
};

void DeletePatterns(void* p) { delete static_cast<LikePatterns*>(p); }

// The plain currency text with the locale's currency digits: 500 is "500.00".
QString PaddedCurrency(int64_t tenThousandths)
{
    const QLocale locale;
    const QString sample = locale.toCurrencyString(1.0);
    const qsizetype point = sample.lastIndexOf(locale.decimalPoint());
    int digits = 0;
    for (qsizetype i = point + 1; point >= 0 && i < sample.size() && sample[i].isDigit(); ++i)
        ++digits;
    QString text = QString::number(double(tenThousandths) / 10000.0, 'f', digits);
    if (locale.decimalPoint() != QLatin1String("."))
        text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

bool MatchFolded(const LxLikePattern& pattern, const QString& text)
{
    thread_local std::u16string folded;
    folded.clear();
    LxTextFold::FoldAppend(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()), LX_FOLD_MATCH, folded);
    return pattern.MatchesFolded(folded.data(), folded.size());
}

void LikeFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto* patterns = static_cast<LikePatterns*>(sqlite3_get_auxdata(context, 1));
    if (!patterns) {
        const void* p = sqlite3_value_text16(args[1]);
        const int n = sqlite3_value_bytes16(args[1]) / 2;
        patterns = new LikePatterns(QString(static_cast<const QChar*>(p), n));
        sqlite3_set_auxdata(context, 1, patterns, DeletePatterns);
        patterns = static_cast<LikePatterns*>(sqlite3_get_auxdata(context, 1));
        if (!patterns) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    const int adoType = sqlite3_value_int(args[2]);
    const int storage = sqlite3_value_type(args[0]);
    bool match = false;
    if (LxColumnType::IsText(adoType) && storage == SQLITE_TEXT) {
        thread_local std::u16string folded;
        folded.clear();
        const auto* utf8 = static_cast<const unsigned char*>(sqlite3_value_text(args[0]));
        const int n = sqlite3_value_bytes(args[0]);
        bool ascii = true;
        for (int i = 0; i < n && ascii; ++i)
            ascii = utf8[i] < 0x80;
        if (ascii) {
            // Stored text is UTF-8: ASCII needs no conversion, only the case fold.
            LxTextFold::FoldAppendUtf8(reinterpret_cast<const char*>(utf8), size_t(n), LX_FOLD_MATCH, folded);
        } else {
            const void* t = sqlite3_value_text16(args[0]);
            LxTextFold::FoldAppend(static_cast<const char16_t*>(t), size_t(sqlite3_value_bytes16(args[0]) / 2),
                                   LX_FOLD_MATCH, folded);
        }
        match = patterns->given.MatchesFolded(folded.data(), folded.size());
    } else {
        // Other types compare their raw text, as the program's own match tests read them.
        const LxVariant value = LxColumnType::Read(args[0], adoType);
        match = MatchFolded(patterns->given, LxValueText::RawText(value));
        if (!match && value.vt() == VT_CY)
            match = MatchFolded(patterns->plain, PaddedCurrency(value.IntValue()));
    }
    sqlite3_result_int(context, match ? 1 : 0);
}

}  // namespace

LxSqliteDatabase::LxSqliteDatabase(const QString& path, bool readOnly, bool create) : m_readOnly(readOnly)
{
    const bool inMemory = path.isEmpty();
    if (!create && !inMemory && !QFileInfo(path).isFile())
        throw LxDbError(LX_E_FAIL, QStringLiteral("Could not find file '%1'.").arg(path));
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if ((create && !readOnly) || inMemory)
        flags |= SQLITE_OPEN_CREATE;
    flags |= SQLITE_OPEN_NOMUTEX;
    if (inMemory) {
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_MEMORY;
        m_readOnly = false;
    }
    const QByteArray file = inMemory ? QByteArray(":memory:") : QFileInfo(path).absoluteFilePath().toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw LxDbError(LX_E_FAIL, message, QStringLiteral("SQLite"));
    }
    sqlite3_extended_result_codes(m_db, 0);
    // A short wait for another writer, then the busy error.
    sqlite3_busy_timeout(m_db, 2000);
    // Re-sorts and re-filters read every row again: a contact book's pages stay in memory.
    sqlite3_exec(m_db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    // Pages are read through a mapping of the file rather than copied into the cache: counting
    // a large book at the start then touches its pages without allocating a copy of each.
    if (!inMemory)
        sqlite3_exec(m_db, kMapFile, nullptr, nullptr, nullptr);
    m_collator = std::make_unique<LxTextCollator>();
    sqlite3_create_collation_v2(m_db, "LXTEXT", SQLITE_UTF16_ALIGNED, m_collator.get(), CollateText, nullptr);
    sqlite3_create_collation_v2(m_db, "LXTEXT", SQLITE_UTF8, m_collator.get(), CollateUtf8Text, nullptr);
    sqlite3_create_function_v2(m_db, "lx_like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               LikeFunction, nullptr, nullptr, nullptr);
    try {
        // Reading the schema proves the file is a database; a foreign file fails here.
        LxSqliteStatement check(m_db, QStringLiteral("SELECT count(*) FROM sqlite_schema"));
        check.Step();
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

LxSqliteDatabase::~LxSqliteDatabase()
{
    Close();
}

sqlite3* LxSqliteDatabase::CheckedDb() const
{
    if (!m_db)
        throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    return m_db;
}

void LxSqliteDatabase::Close()
{
    if (!m_db)
        return;
    if (!m_undo.empty())
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_undo.clear();
    m_keysets.Clear();
    // Statements still held by recordsets are finalised by them; v2 closes once they are.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void LxSqliteDatabase::Exec(const QString& sql)
{
    LxSqliteStatement st(CheckedDb(), sql);
    while (st.Step()) {
    }
}

void LxSqliteDatabase::ReleaseMemory()
{
    const char* file = m_db ? sqlite3_db_filename(m_db, "main") : nullptr;
    if (!file || !*file)
        return;
    sqlite3_db_release_memory(m_db);
    // A new limit unmaps the file; the next read maps it again, with only the pages it reads.
    sqlite3_exec(m_db, "PRAGMA mmap_size = 0", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, kMapFile, nullptr, nullptr, nullptr);
}

int LxSqliteDatabase::BeginTrans()
{
    const int level = int(m_undo.size()) + 1;
    Exec(level == 1 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT lx_%1").arg(level));
    m_undo.emplace_back();
    return level;
}

void LxSqliteDatabase::CommitTrans()
{
    if (m_undo.empty())
        throw LxDbError(adErrIllegalOperation, QStringLiteral("No transaction is active."));
    const int level = int(m_undo.size());
    Exec(level == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE lx_%1").arg(level));
    std::vector<std::function<void()>> done = std::move(m_undo.back());
    m_undo.pop_back();
    if (!m_undo.empty()) {
        for (auto& u : done)
            m_undo.back().push_back(std::move(u));
    }
}

void LxSqliteDatabase::RollbackTrans()
{
    if (m_undo.empty() || !m_db)
        return;
    const int level = int(m_undo.size());
    std::vector<std::function<void()>> undo = std::move(m_undo.back());
    m_undo.pop_back();
    if (level == 1) {
        // SQLite may already have rolled back on its own after an error; that is fine.
        if (!sqlite3_get_autocommit(m_db))
            Exec(QStringLiteral("ROLLBACK"));
    } else {
        Exec(QStringLiteral("ROLLBACK TO lx_%1").arg(level));
        Exec(QStringLiteral("RELEASE lx_%1").arg(level));
    }
    for (auto it = undo.rbegin(); it != undo.rend(); ++it)
        (*it)();
}

void LxSqliteDatabase::AddUndo(std::function<void()> undo)
{
    if (!m_undo.empty())
        m_undo.back().push_back(std::move(undo));
}

QString LxSqliteDatabase::ObjectType(const QString& name) const
{
    LoadDeferred(name);
    LxSqliteStatement st(CheckedDb(),
                         QStringLiteral("SELECT type FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE AND type IN "
                                        "('table','view') UNION ALL SELECT type FROM sqlite_temp_schema WHERE "
                                        "name = ?1 COLLATE NOCASE AND type = 'table'"));
    st.Bind({LxVariant::Str(name)});
    if (!st.Step())
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.Get(), 0)));
}

bool LxSqliteDatabase::IsStoredTable(const QString& name) const
{
    LxSqliteStatement st(CheckedDb(), QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                                                     "name = ?1 COLLATE NOCASE AND sql NOT LIKE 'CREATE VIRTUAL%'"));
    st.Bind({LxVariant::Str(name)});
    return st.Step() && sqlite3_column_int(st.Get(), 0) == 1;
}

std::optional<std::vector<LxFieldInfo>> LxSqliteDatabase::TableColumns(const QString& table) const
{
    if (ObjectType(table).isEmpty())
        return std::nullopt;
    LxSqliteStatement st(CheckedDb(), QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
    st.Bind({LxVariant::Str(table)});
    std::vector<LxFieldInfo> columns;
    while (st.Step()) {
        LxFieldInfo f;
        f.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.Get(), 0)));
        const QString declared = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.Get(), 1)));
        f.adoType = LxColumnType::FromDeclared(declared);
        f.definedSize = LxColumnType::DefinedSize(f.adoType, declared);
        columns.push_back(f);
    }
    return columns;
}

namespace {

// Refuses every change to the main database; temporary tables (snapshots) stay writable.
// The engine's own schema table is left to the schema actions: reading the catalogue asks
// for it too.
int DenyMainWrites(void*, int action, const char* table, const char*, const char* database, const char*)
{
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (table && qstrncmp(table, "sqlite_", 7) == 0)
            return SQLITE_OK;
        [[fallthrough]];
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_VIEW:
        return database && qstrcmp(database, "main") == 0 ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

} // namespace

void LxSqliteDatabase::MakeReadOnly()
{
    m_readOnly = true;
    sqlite3_set_authorizer(CheckedDb(), DenyMainWrites, nullptr);
}

QString LxSqliteDatabase::NewSnapshotName()
{
    return QStringLiteral("lxsnap_%1").arg(++m_snapshots);
}

void LxSqliteDatabase::AddDeferredTable(const QString& name, std::function<void(LxSqliteDatabase&)> loader)
{
    m_deferred.emplace_back(name, std::move(loader));
}

QStringList LxSqliteDatabase::DeferredTables() const
{
    QStringList names;
    for (const auto& entry : m_deferred)
        names << entry.first;
    return names;
}

void LxSqliteDatabase::LoadDeferred(const QString& name) const
{
    const auto it = std::find_if(m_deferred.begin(), m_deferred.end(), [&name](const auto& entry) {
        return entry.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it == m_deferred.end() || !m_db)
        return;
    const std::function<void(LxSqliteDatabase&)> loader = it->second;
    const QString table = it->first;
    auto* self = const_cast<LxSqliteDatabase*>(this);
    // The snapshot refuses writes once filled; its own reader may still add the table.
    if (m_readOnly)
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
    try {
        loader(*self);
    } catch (...) {
        sqlite3_exec(m_db, ("DROP TABLE IF EXISTS " + LxSqlStatement::QuoteName(table).toUtf8()).constData(), nullptr,
                     nullptr, nullptr);
        if (m_readOnly)
            sqlite3_set_authorizer(m_db, DenyMainWrites, nullptr);
        throw;
    }
    if (m_readOnly)
        sqlite3_set_authorizer(m_db, DenyMainWrites, nullptr);
    m_deferred.erase(std::find_if(m_deferred.begin(), m_deferred.end(),
                                  [&table](const auto& entry) { return entry.first == table; }));
}
