/*
 * Answers queries about background themes from a catalogue that is loaded on first use and then
 * kept in memory. Load reads the theme sections and then the sets that refer to them, dropping
 * damaged entries, so the queries need only handle ids that are absent. The query functions take
 * g_mutex and go through Current, which loads when nothing is cached. BkgrTheme_SetFolder discards
 * the cache, so pointers into the catalogue are good only while the lock is held.
 * BkgrTheme_GetBitmap therefore copies the path and decodes outside the lock.
 */
#include "platform/LxBkgrThemeLibrary.h"

#include "platform/LxCodePage.h"
#include "platform/LxIniFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <charconv>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Bounds a sound catalogue stays within.
constexpr int kMaxSets = 64;
constexpr int kMaxThemesPerSet = 256;
// Counted in UTF-8 bytes, not characters.
constexpr int kMaxNameBytes = 259;
constexpr LONG kMaxCoordinate = 1 << 20;
constexpr int kMaxPictureSide = 8192;

// A rectangle the entry does not give stays empty, and its getter then returns FALSE.
struct Theme {
    QString name;
    std::optional<RECT> draw;
    std::optional<RECT> inside;
    int flags = 0;
    QString picture;  // path, empty when none
};

// Load keeps to one rule: every id in a set's list has an entry in themes, and every id in media
// is also in the list of its set.
struct Catalogue {
    std::map<int, std::vector<int>> sets;
    std::map<int, std::map<int, int>> media;  // set -> media value -> theme id
    std::map<int, Theme> themes;
};

// Guards both the folder and the catalogue below.
std::mutex g_mutex;
QString g_folder;
std::optional<Catalogue> g_catalogue;

// Reads a whole decimal or 0x number with an optional minus sign; blanks around it are allowed,
// but anything left over makes it fail. "-0x10" gives -16 and "12a" gives none.
std::optional<int> ParseInt(QStringView text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    int base = 10;
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    bool negative = false;
    if (begin != end && *begin == '-') {
        negative = true;
        ++begin;
    }
    // A bare "0x" does not get in here; it is read as decimal, stops at the x and is refused.
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        base = 16;
        begin += 2;
    }
    if (begin == end)
        return std::nullopt;
    unsigned value = 0;
    const auto [ptr, error] = std::from_chars(begin, end, value, base);
    // The limit applies to the magnitude, so negating it cannot overflow; -2147483648 is refused
    // as well.
    if (error != std::errc() || ptr != end || value > unsigned(INT32_MAX))
        return std::nullopt;
    return negative ? -int(value) : int(value);
}

std::optional<RECT> ParseRect(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        const auto n = ParseInt(parts[i]);
        // Both ends of the range are allowed.
        if (!n || *n < -kMaxCoordinate || *n > kMaxCoordinate)
            return std::nullopt;
        v[i] = *n;
    }
    const RECT r(v[0], v[1], v[2], v[3]);
    if (r.IsRectEmpty())
        return std::nullopt;
    return r;
}

// A theme entry, or none when any of its values is damaged.
std::optional<Theme> ReadTheme(const LxIniFile& ini, const QString& folder, int id)
{
    const QString section = QStringLiteral("Theme%1").arg(id);
    Theme t;
    t.name = ini.Value(section, QStringLiteral("Name")).value_or(QString());
    if (t.name.toUtf8().size() > kMaxNameBytes)
        return std::nullopt;
    // A missing key is fine and leaves the rectangle empty, while one that is present but
    // malformed rejects the whole theme.
    for (auto [key, slot] : {std::pair{QStringLiteral("DrawRect"), &t.draw}, {QStringLiteral("InsideRect"), &t.inside}}) {
        const auto text = ini.Value(section, key);
        if (!text)
            continue;
        *slot = ParseRect(*text);
        if (!*slot)
            return std::nullopt;
    }
    if (const auto flags = ini.Value(section, QStringLiteral("Flags"))) {
        const auto n = ParseInt(*flags);
        if (!n || *n < 0 || *n > 0xFFFF)
            return std::nullopt;
        t.flags = *n;
    }
    if (const auto picture = ini.Value(section, QStringLiteral("Picture")); picture && !picture->isEmpty()) {
        // Pictures sit in the catalogue's own folder: no path leads elsewhere.
        if (picture->contains(QLatin1Char('/')) || picture->contains(QLatin1Char('\\')) || *picture == QLatin1String("..") ||
            *picture == QLatin1String("."))
            return std::nullopt;
        t.picture = folder + QLatin1Char('/') + *picture;
    }
    return t;
}

Catalogue Load(const QString& folder)
{
    Catalogue c;
    const LxIniFile ini(folder + QStringLiteral("/themes.ini"));
    if (!ini.Exists())
        return c;
    // Themes must be read first, because the sets below accept only ids already found here. If two
    // sections give the same id, such as Theme16 and Theme0x10, the one read later wins.
    for (const QString& section : ini.SectionNames()) {
        if (section.startsWith(QLatin1String("Theme"), Qt::CaseInsensitive)) {
            // Names that only share the prefix fail the number test and are skipped. Ids start at
            // 1, which leaves 0 free to mean "no theme" in the getters.
            const auto id = ParseInt(QStringView(section).mid(5));
            if (!id || *id <= 0)
                continue;
            if (auto theme = ReadTheme(ini, folder, *id))
                c.themes[*id] = std::move(*theme);
        }
    }
    for (const QString& section : ini.SectionNames()) {
        if (!section.startsWith(QLatin1String("Set"), Qt::CaseInsensitive))
            continue;
        const auto set = ParseInt(QStringView(section).mid(3));
        if (!set || *set < 0 || *set >= kMaxSets)
            continue;
        // This creates the set even if no id is accepted. Sections with the same number add to one
        // list.
        std::vector<int>& ids = c.sets[*set];
        for (const QString& item : ini.Value(section, QStringLiteral("Themes")).value_or(QString()).split(QLatin1Char(','))) {
            const auto id = ParseInt(item);
            // Unknown ids, repeats and anything past the limit are dropped one by one; the rest
            // keep their file order, which gives the indexes callers use. An empty text splits
            // into one empty item, which is no number.
            if (id && c.themes.count(*id) && int(ids.size()) < kMaxThemesPerSet &&
                std::find(ids.begin(), ids.end(), *id) == ids.end())
                ids.push_back(*id);
        }
        for (const QString& pair : ini.Value(section, QStringLiteral("Media")).value_or(QString()).split(QLatin1Char(','))) {
            const qsizetype colon = pair.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            const auto media = ParseInt(QStringView(pair).left(colon));
            const auto id = ParseInt(QStringView(pair).mid(colon + 1));
            // The theme must already be in this set's list, so the Themes value has to be handled
            // before Media. A media value given twice keeps its last theme.
            if (media && id && std::find(ids.begin(), ids.end(), *id) != ids.end())
                c.media[*set][*media] = *id;
        }
    }
    return c;
}

// Call with g_mutex held and do not keep the reference after releasing it. An empty result is
// cached too: with no folder set and no application object yet, the catalogue stays empty until
// BkgrTheme_SetFolder is called.
const Catalogue& Current()
{
    if (!g_catalogue) {
        const QString folder = !g_folder.isEmpty() ? g_folder
                               : QCoreApplication::instance()
                                   ? QCoreApplication::applicationDirPath() + QStringLiteral("/themes")
                                   : QString();
        g_catalogue = folder.isEmpty() ? Catalogue() : Load(folder);
    }
    return *g_catalogue;
}

const Theme* FindTheme(int id)
{
    const auto& themes = Current().themes;
    const auto it = themes.find(id);
    return it == themes.end() ? nullptr : &it->second;
}

const std::vector<int>* FindSet(int set)
{
    const auto& sets = Current().sets;
    const auto it = sets.find(set);
    return it == sets.end() ? nullptr : &it->second;
}

}  // namespace

int BkgrTheme_GetCount(int set)
{
    std::lock_guard lock(g_mutex);
    const auto* ids = FindSet(set);
    return ids ? int(ids->size()) : 0;
}

int BkgrTheme_GetThemeID(int set, int index)
{
    std::lock_guard lock(g_mutex);
    const auto* ids = FindSet(set);
    // An index out of range gives 0, which no theme uses.
    return ids && index >= 0 && index < int(ids->size()) ? (*ids)[size_t(index)] : 0;
}

int BkgrTheme_GetThemeIndex(int set, int id)
{
    std::lock_guard lock(g_mutex);
    const auto* ids = FindSet(set);
    if (!ids)
        return -1;
    const auto it = std::find(ids->begin(), ids->end(), id);
    return it == ids->end() ? -1 : int(it - ids->begin());
}

int BkgrTheme_GetSheetThemeID(int set, int media)
{
    std::lock_guard lock(g_mutex);
    const auto& map = Current().media;
    const auto s = map.find(set);
    if (s == map.end())
        return 0;
    const auto m = s->second.find(media);
    return m == s->second.end() ? 0 : m->second;
}

BOOL BkgrTheme_GetText(int id, char* buffer, int capacity)
{
    if (!buffer || capacity < 0)
        return FALSE;
    // Emptied before the lookup so that an unknown id leaves an empty text. This byte is written
    // even when the capacity is 0.
    buffer[0] = 0;
    std::lock_guard lock(g_mutex);
    const Theme* t = FindTheme(id);
    if (!t)
        return FALSE;
    QByteArray ansi = LxCodePage::FromUnicode(t->name);
    // Never cut a double-byte character in two.
    int n = 0;
    // Whole characters are added while they fit. With a one-byte character followed by two
    // double-byte ones, a capacity of 4 stops at 3 bytes, and a capacity of 5 takes them all.
    while (n < ansi.size()) {
        const int step = LxCodePage::IsLeadByte(LxCodePage::Ansi(), uchar(ansi[n])) ? 2 : 1;
        if (n + step > capacity || n + step > ansi.size())
            break;
        n += step;
    }
    std::copy_n(ansi.constData(), n, buffer);
    buffer[n] = 0;
    return TRUE;
}

BOOL BkgrTheme_GetDrawRect(int id, RECT* rect)
{
    std::lock_guard lock(g_mutex);
    const Theme* t = FindTheme(id);
    if (!t || !t->draw || !rect)
        return FALSE;
    *rect = *t->draw;
    return TRUE;
}

BOOL BkgrTheme_GetInsideRect(int id, RECT* rect)
{
    std::lock_guard lock(g_mutex);
    const Theme* t = FindTheme(id);
    if (!t || !t->inside || !rect)
        return FALSE;
    *rect = *t->inside;
    return TRUE;
}

int BkgrTheme_GetThemeFlag(int id)
{
    std::lock_guard lock(g_mutex);
    const Theme* t = FindTheme(id);
    return t ? t->flags : 0;
}

QImage* BkgrTheme_GetBitmap(int id, COLORREF color)
{
    QString path;
    {
        std::lock_guard lock(g_mutex);
        const Theme* t = FindTheme(id);
        if (!t || t->picture.isEmpty())
            return nullptr;
        // Copied because the theme may be gone once the lock is released; slow decoding then does
        // not hold up other callers.
        path = t->picture;
    }
    QImageReader reader(path);
    reader.setAutoTransform(false);
    // The size is asked for before decoding, so an oversized picture is refused without allocating
    // its pixels. A missing file has no valid size and ends here too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return nullptr;
    const QImage picture = reader.read();
    if (picture.isNull())
        return nullptr;
    auto* out = new QImage(picture.size(), QImage::Format_RGB32);
    // The colour goes down first and the picture is blended over it, so half-transparent edges mix
    // with the colour. The result itself is opaque.
    out->fill(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    QPainter p(out);
    p.drawImage(0, 0, picture);
    p.end();
    return out;
}

void BkgrTheme_DeleteBitmap(QImage* bitmap)
{
    delete bitmap;
}

void BkgrTheme_SetFolder(const QString& folder)
{
    std::lock_guard lock(g_mutex);
    g_folder = folder;
    // Nothing is read here; the next query loads from the new folder. Calling this with the same
    // folder is a way to pick up changed files.
    g_catalogue.reset();
}
