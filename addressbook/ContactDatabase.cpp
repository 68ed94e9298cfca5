#include "addressbook/ContactDatabase.h"

#include "database/DBCtl.h"
#include "layout/DataFolders.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxCatalog.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxJetReader.h"
#include "platform/db/LxSqliteFile.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

constexpr UINT IDS_LANGUAGE_INFO = 17730;
constexpr UINT IDS_CONTACT_FILE = 17820;
constexpr UINT IDS_OLD_COLUMNS = 20250;
// The stamp of the contact database as it last passed the quick check.
const QString kStampSection = QStringLiteral("Database");
const QString kStampEntry = QStringLiteral("CheckedStamp");

} // namespace

QString GetContactDatabaseFileName()
{
    const QString pattern = LxResourceStrings::LoadString(IDS_CONTACT_FILE);
    const QStringList info = LxResourceStrings::LoadString(IDS_LANGUAGE_INFO).split(QLatin1Char(';'));
    if (info.size() < 2)
        return pattern;
    const QString id = info.at(1).mid(7);
    QString name = pattern;
    name.replace(QLatin1String("%d"), QString::number(id.toUInt(nullptr, 16)));
    if (id == u"0x0816") {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot > 0)
            name.insert(dot, QLatin1Char('n'));
    }
    return name;
}

QString GetContactDatabasePath()
{
    QString profile = LxResourceStrings::LoadString(CnStr::ProfileName);
    const qsizetype cut = profile.lastIndexOf(QLatin1Char('\\'));
    profile = profile.left(cut + 1) + QStringLiteral("1.0");
    return GetAppDataFilePath(GetContactDatabaseFileName(), profile.replace(QLatin1Char('\\'), QLatin1Char('/')));
}

void GetBookNames(QStringList& out)
{
    out += LxResourceStrings::LoadStringList(CnStr::BookNames, QLatin1Char(','));
}

void GetContactColumnNames(QStringList& out)
{
    out += LxResourceStrings::LoadStringList(CnStr::ContactColumns, QLatin1Char(','));
}

void GetOldContactColumnNames(QStringList& out)
{
    out += LxResourceStrings::LoadStringList(IDS_OLD_COLUMNS, QLatin1Char(','));
}

void GetContactColumnTypes(std::vector<int32_t>& out)
{
    for (const QString& t : LxResourceStrings::LoadStringList(CnStr::ColumnTypes, QLatin1Char(',')))
        out.push_back(t.toInt());
}

QString GetContactColumnOfDisplay(int displayIndex)
{
    const QStringList map = LxResourceStrings::LoadStringList(CnStr::DisplayMap, QLatin1Char(','));
    if (displayIndex < 0 || displayIndex >= map.size())
        return QString();
    bool ok = false;
    const int column = map.at(displayIndex).toInt(&ok);
    const QStringList columns = LxResourceStrings::LoadStringList(CnStr::ContactColumns, QLatin1Char(','));
    return ok && column >= 0 && column < columns.size() ? columns.at(column) : QString();
}

QString GetDefaultSortColumn()
{
    const QStringList map = LxResourceStrings::LoadStringList(CnStr::DisplayMap, QLatin1Char(','));
    const int display =
        map.size() > ContactDisplay::LastNameKana && map.at(ContactDisplay::LastNameKana) != u"-1"
            ? ContactDisplay::LastNameKana
            : ContactDisplay::LastName;
    return GetContactColumnOfDisplay(display);
}

QString GetBookTitle(int book)
{
    const QString text = LxResourceStrings::LoadString(CnCmd::FirstBook + UINT(book));
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    return lf < 0 ? QString() : text.mid(lf + 1);
}

ContactFileKind ProbeContactFile(const QString& path, QString* reason, ContactFileCheck check)
{
    const QFileInfo info(path);
    if (!info.exists())
        return ContactFileKind::Missing;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray head = file.read(4096);
            if (LxJetReader::ReadHeader(head))
                return ContactFileKind::Jet;
            // An empty file would open as a database without books, and no book could be
            // queried: nothing in it can be lost.
            if (head.isEmpty() && info.size() == 0)
                return ContactFileKind::Damaged;
        }
    }
    // The check reads the whole file: one that passed it and has not been written since is
    // trusted. A journal beside it is rolled back by the check, so it is checked then.
    std::optional<LxSqliteFile::Stamp> before;
    if (check == ContactFileCheck::UnlessUnchanged && !LxSqliteFile::HasJournal(path)) {
        before = LxSqliteFile::ReadStamp(path);
        const std::optional<LxSqliteFile::Stamp> known = LxSqliteFile::Stamp::FromBytes(
            LxProfile::Instance().GetProfileBinary(kStampSection, kStampEntry).value_or(QByteArray()));
        if (before && known && known->Settled() && known->SameState(*before))
            return ContactFileKind::Sqlite;
    }
    // Opened for writing, so that a journal left by a crash is rolled back and the contacts
    // from before it come back; a read-only connection cannot replay it and fails at every
    // start. Only a write-protected file is looked at read-only.
    switch (LxSqliteFile::QuickCheck(path, info.isWritable(), reason)) {
    case LxSqliteFile::Health::Sound: {
        // Remembered only when nothing wrote the file while it was checked.
        const std::optional<LxSqliteFile::Stamp> after = before ? LxSqliteFile::ReadStamp(path) : std::nullopt;
        if (after && after->SameState(*before) && after->Settled())
            LxProfile::Instance().WriteProfileBinary(kStampSection, kStampEntry, after->ToBytes());
        return ContactFileKind::Sqlite;
    }
    case LxSqliteFile::Health::Damaged: return ContactFileKind::Damaged;
    case LxSqliteFile::Health::Unreadable: break;
    }
    return ContactFileKind::Unreadable;
}

QString SetContactFileAside(const QString& path, const QString& tag)
{
    const QString stem =
        path + QLatin1Char('.') + tag + QLatin1Char('-') + QDateTime::currentDateTime().toString(u"yyyyMMdd-hhmmss");
    QString target = stem;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

bool RestoreContactIndexes(const QString& path, const QString& book, const std::vector<int64_t>& indexes)
{
    // Numbers that are missing or used twice cannot all be kept: the new ones stay.
    std::vector<int64_t> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty() || sorted.front() < 1 || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return false;
    try {
        LxDbConnection connection;
        connection.SetMode(adModeReadWrite);
        connection.Open(path);
        LxCatalog(connection).Renumber(book, QStringLiteral("INDEX"), indexes);
        return true;
    } catch (const LxDbError&) {
        return false;
    }
}

bool CreateContactBooks(CDBCtl& ctl, const QString& path)
{
    QStringList books;
    QStringList columns;
    std::vector<int32_t> types;
    GetBookNames(books);
    GetContactColumnNames(columns);
    GetContactColumnTypes(types);
    const bool made = !books.isEmpty() && ctl.CreateDatabase(path, books.at(0), columns, types, books.mid(1));
    ctl.Close();
    return made;
}
