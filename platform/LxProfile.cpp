/*
 * Looks settings up in the registry and an INI file, and writes them to one of the two.
 * SectionKeyPath() decides the route: an empty path sends reads and writes to the INI file alone,
 * while any other path makes reads try both registry roots before the file and sends writes to the
 * current user's root. INI reads go through IniValue(), which keeps the parsed file per thread.
 * Each setter, write and reset moves a shared counter, which Revision() adds to the registry's
 * own, so that callers can tell when a kept value is stale.
 */
#include "platform/LxProfile.h"

#include "platform/LxIniFile.h"
#include "platform/LxNumber.h"
#include "platform/LxRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <memory>
#include <optional>

namespace {

// A local static is ready even when the initialiser of another static asks for the profile first.
std::unique_ptr<LxProfile>& InstanceHolder()
{
    static std::unique_ptr<LxProfile> instance;
    return instance;
}

// The first root that has a value wins, so the user's setting hides the machine-wide one.
constexpr LxRegRoot kReadOrder[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};

std::atomic<std::uint64_t> g_profileRevision{1};

void NoteChange()
{
    g_profileRevision.fetch_add(1, std::memory_order_relaxed);
}

// Notes the change once the write is done: a reader on another thread that read the value
// before it then reads it again, and none keeps the old value under the new revision.
struct ChangeNote {
    ChangeNote() = default;
    ChangeNote(const ChangeNote&) = delete;
    ChangeNote& operator=(const ChangeNote&) = delete;
    ~ChangeNote() { NoteChange(); }
};

}  // namespace

LxProfile& LxProfile::Instance()
{
    auto& holder = InstanceHolder();
    if (!holder)
        holder = std::make_unique<LxProfile>();
    return *holder;
}

void LxProfile::ResetInstance()
{
    // References from Instance() end with the object here, so callers must fetch the profile anew.
    InstanceHolder().reset();
    NoteChange();
}

std::uint64_t LxProfile::Revision()
{
    // One comparison of the sum covers both sources; only a difference from the kept number
    // matters, not its size.
    return g_profileRevision.load(std::memory_order_relaxed) + LxRegistry::Revision();
}

void LxProfile::SetRegistryKey(const QString& key)
{
    m_registryKey = key;
    NoteChange();
}

void LxProfile::SetProfileName(const QString& name)
{
    m_profileName = name;
    NoteChange();
}

void LxProfile::SetIniFilePath(const QString& path)
{
    m_iniPath = path;
    NoteChange();
}

// A path set by the application is returned unchanged. Otherwise a profile name "Tools\Draw" gives
// Tools/Draw.ini under the user folder, and an absolute name stands by itself.
QString LxProfile::IniFilePath() const
{
    if (!m_iniPath.isEmpty())
        return m_iniPath;
    QString name = m_profileName;
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("Cardeno");
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        name += QStringLiteral(".ini");
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    return QDir::cleanPath(LxRegistry::UserFolder() + QLatin1Char('/') + name);
}

QString LxProfile::SectionKeyPath(const QString& section) const
{
    if (m_registryKey.isEmpty())
        return QString();
    QStringList parts{QStringLiteral("Software"), m_registryKey};
    if (!m_profileName.isEmpty())
        parts << m_profileName;
    if (!section.isEmpty())
        parts << section;
    return parts.join(QLatin1Char('\\'));
}

std::optional<QString> LxProfile::IniValue(const QString& section, const QString& entry) const
{
    if (section.isNull() || entry.isNull())
        return std::nullopt;
    // Layouts ask for a setting or two each time: the file is read again only when it has
    // changed, appeared or gone since it was read last. A file changed within the last two
    // seconds before it was read may change again with the same size and time stamp (the
    // stamps are coarse), and is read every time until it has settled.
    struct Kept {
        QString path;
        QByteArray localPath;
        bool present = false, settled = false;
        struct stat status {};
        std::optional<LxIniFile> file;
    };
    // Each thread parses its own copy, so no lock is needed. The copy is shared by all LxProfile
    // objects on the thread and holds one path at a time; another path replaces it.
    thread_local Kept kept;
    const QString path = IniFilePath();
    if (!kept.file || path != kept.path) {
        kept = Kept();
        kept.path = path;
        kept.localPath = QFile::encodeName(path);
    }
    struct stat status {};
    // The status is taken before the file is read. If the file changes in between, the older
    // status is kept and the next call sees the difference; taken afterwards, it would vouch for
    // text that was never read.
    const bool present = !path.isEmpty() && ::stat(kept.localPath.constData(), &status) == 0;
    const auto same = [&status](const struct stat& was) {
        // A file replaced by renaming shows in the inode, a changed file whose modification time
        // was put back shows in the change time.
        return status.st_dev == was.st_dev && status.st_ino == was.st_ino && status.st_size == was.st_size &&
               status.st_mode == was.st_mode && status.st_mtim.tv_sec == was.st_mtim.tv_sec &&
               status.st_mtim.tv_nsec == was.st_mtim.tv_nsec && status.st_ctim.tv_sec == was.st_ctim.tv_sec &&
               status.st_ctim.tv_nsec == was.st_ctim.tv_nsec;
    };
    if (!kept.file || !kept.settled || present != kept.present || (present && !same(kept.status))) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        kept.file.emplace(path);
        kept.present = present;
        kept.status = status;
        // A file stamped at second 100 and read at 101 is not settled, and the next call reads it
        // again; read at 102 it is. A stamp in the future stays unsettled until the clock has
        // passed it by two seconds. A missing file counts as settled, since its appearing changes
        // `present`.
        kept.settled = !present || (now.tv_sec - std::max(status.st_mtim.tv_sec, status.st_ctim.tv_sec) >= 2);
    }
    return kept.file->Value(section, entry);
}

QString LxProfile::GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) const
{
    const QString path = SectionKeyPath(section);
    if (!path.isEmpty()) {
        // The optional is tested, not its text, so an empty string found here ends the search as
        // well.
        for (LxRegRoot root : kReadOrder)
            if (auto text = LxRegistry::Instance().ReadString(root, path, entry))
                return *text;
    }
    if (auto text = IniValue(section, entry))
        return *text;
    // A null default becomes an empty string, so the fallback is never null.
    return defaultValue.isNull() ? QString(QLatin1String("")) : defaultValue;
}

int LxProfile::GetProfileInt(const QString& section, const QString& entry, int defaultValue) const
{
    const QString path = SectionKeyPath(section);
    if (!path.isEmpty()) {
        for (LxRegRoot root : kReadOrder)
            if (auto value = LxRegistry::Instance().ReadDword(root, path, entry))
                return int(*value);
    }
    const auto text = IniValue(section, entry);
    if (!text || text->isEmpty())
        return defaultValue;
    // Numbers outside int stop at its limits, where a bare cast would wrap.
    return int(std::clamp<long>(LxNumber::StrToL(*text), INT_MIN, INT_MAX));
}

std::optional<QByteArray> LxProfile::GetProfileBinary(const QString& section, const QString& entry) const
{
    const QString path = SectionKeyPath(section);
    if (!path.isEmpty()) {
        for (LxRegRoot root : kReadOrder)
            if (auto data = LxRegistry::Instance().ReadBinary(root, path, entry))
                return data;
    }
    const auto text = IniValue(section, entry);
    if (!text || text->size() % 2 != 0)
        return std::nullopt;
    // The digits are checked first because fromHex() skips characters it does not know: "0A F"
    // would pass as data instead of being refused. "0AFF" gives two bytes, and an empty entry an
    // empty array rather than nothing.
    const QByteArray latin = text->toLatin1();
    if (!std::all_of(latin.begin(), latin.end(), [](char c) { return std::isxdigit(uint8_t(c)); })
        || QString::fromLatin1(latin) != *text)
        return std::nullopt;
    return QByteArray::fromHex(latin);
}

bool LxProfile::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    // Declared first and destroyed last, after the write in the return expression has run. A
    // failed write moves the revision too, which costs readers one more read.
    const ChangeNote note;
    const QString path = SectionKeyPath(section);
    if (path.isEmpty())
        return LxIniFile::WritePrivateProfileString(section, entry, value, IniFilePath());
    // With an empty section the path is the profile's own key, and a null entry would then delete
    // everything below it.
    if (section.isEmpty())
        return false;  // never the whole profile
    LxRegistry& registry = LxRegistry::Instance();
    // Tested before the value, which is ignored when a whole section goes.
    if (entry.isNull()) {
        // A section with sub-keys stays, as the platform's key deletion refuses it.
        if (!registry.KeyExists(HKEY_CURRENT_USER, path) || !registry.SubKeyNames(HKEY_CURRENT_USER, path).isEmpty())
            return false;
        return registry.DeleteKey(HKEY_CURRENT_USER, path);
    }
    if (value.isNull())
        return registry.DeleteValue(HKEY_CURRENT_USER, path, entry);
    return registry.WriteString(HKEY_CURRENT_USER, path, entry, value);
}

bool LxProfile::WriteProfileInt(const QString& section, const QString& entry, int value)
{
    const ChangeNote note;
    const QString path = SectionKeyPath(section);
    if (path.isEmpty())
        return LxIniFile::WritePrivateProfileString(section, entry, LxNumber::FromInt(value), IniFilePath());
    // Unlike in WriteProfileString(), a null entry is no request to delete the section here.
    if (section.isEmpty() || entry.isNull())
        return false;
    return LxRegistry::Instance().WriteDword(HKEY_CURRENT_USER, path, entry, DWORD(value));
}

bool LxProfile::WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data)
{
    const ChangeNote note;
    const QString path = SectionKeyPath(section);
    // A null entry would make the INI writer delete the section, so it is refused first. The bytes
    // 0A FF are written as "0AFF", the form GetProfileBinary() reads.
    if (path.isEmpty())
        return !entry.isNull()
               && LxIniFile::WritePrivateProfileString(section, entry, QString::fromLatin1(data.toHex().toUpper()),
                                                       IniFilePath());
    if (section.isEmpty() || entry.isNull())
        return false;
    return LxRegistry::Instance().WriteBinary(HKEY_CURRENT_USER, path, entry, data);
}
