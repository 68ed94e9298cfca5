/*
 * Searches an SQLite table of areas, linked by parent into four levels, and publishes the outcome
 * in the caller's block. ZipDB_Search leads to Search, which runs a code or an address search;
 * these fill m_levels through prepared statements, and KeepAncestors makes the upper levels agree
 * with the lower ones. The candidates are then copied to m_published, where the block's pointers
 * lead. The last key and status are remembered, so that repeating a key takes the block's
 * third-level selection as input. ZipDB_Open must come first.
 */
#include "barcode/ZipDictionary.h"

#include "platform/db/LxDbError.h"
#include "platform/db/LxSqliteDatabase.h"
#include "platform/db/LxSqliteFile.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kZipKeyCodeDigits = 7;

bool ContainsId(const std::vector<int64_t>& ids, int64_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// The indexes serve the lookups by parent and name range and by code range. SearchAddress expects
// the top rows to have parent 0.
QStringList CZipDictionary::SchemaStatements()
{
    return {
        QStringLiteral("CREATE TABLE meta (format TEXT NOT NULL, version INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE area (id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, level INTEGER NOT NULL, "
                       "name TEXT NOT NULL, kind INTEGER NOT NULL, flag INTEGER NOT NULL, code TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX area_parent_name ON area (parent, name)"),
        QStringLiteral("CREATE INDEX area_code ON area (code)"),
    };
}

QString CZipDictionary::StatementText(Statement statement)
{
    // Query reads these columns by position, so their order here and the indexes there must change
    // together.
    const QString select = QStringLiteral("SELECT id, parent, level, name, kind, flag, code FROM area ");
    switch (statement) {
    case kChildren: return select + QStringLiteral("WHERE parent = ?1 ORDER BY id");
    // Names that begin the key sort between its first character and the key itself.
    case kNamed: return select + QStringLiteral("WHERE parent = ?1 AND name >= ?2 AND name <= ?3 ORDER BY id");
    case kNamedUnder:
        return select + QStringLiteral(
                            "WHERE parent IN (SELECT id FROM area WHERE parent = ?1) AND name >= ?2 AND "
                            "name <= ?3 ORDER BY id");
    case kById: return select + QStringLiteral("WHERE id = ?1");
    case kByCode: return select + QStringLiteral("WHERE code >= ?1 AND code <= ?2 ORDER BY id");
    case kFlagged: return select + QStringLiteral("WHERE flag = 1 ORDER BY id");
    case kStatementCount: break;
    }
    return {};
}

CZipDictionary::~CZipDictionary() = default;

// Null when the file fails the check, when the first meta row has another format or version, or
// when a database error is thrown, which ends here.
std::unique_ptr<CZipDictionary> CZipDictionary::Open(const QString& path)
{
    if (LxSqliteFile::QuickCheck(path, false) != LxSqliteFile::Health::Sound)
        return nullptr;
    try {
        std::unique_ptr<CZipDictionary> dictionary(new CZipDictionary);
        dictionary->m_db = std::make_unique<LxSqliteDatabase>(path, true, false);
        LxSqliteStatement meta(dictionary->m_db->CheckedDb(), QStringLiteral("SELECT format, version FROM meta"));
        if (!meta.Step() || meta.ColumnText(0) != kFormat || meta.ColumnInt64(1) != kVersion)
            return nullptr;
        // A table without the columns fails here, before any search.
        for (int s = 0; s < kStatementCount; ++s)
            dictionary->m_statements[size_t(s)] =
                LxSqliteStatement(dictionary->m_db->CheckedDb(), StatementText(Statement(s)));
        return dictionary;
    } catch (const LxDbError&) {
        return nullptr;
    }
}

CZipDictionary::Areas CZipDictionary::Query(const Run& run)
{
    if (m_observer)
        m_observer(run);
    // Reset comes before binding because SQLite refuses to bind a statement that was stepped and
    // not reset, which is how an error in Step leaves it.
    LxSqliteStatement& statement = m_statements[size_t(run.statement)];
    statement.Reset();
    switch (run.statement) {
    case kChildren:
    case kById: statement.BindInt64(1, run.number); break;
    case kNamed:
    case kNamedUnder:
        statement.BindInt64(1, run.number);
        statement.BindText(2, run.first);
        statement.BindText(3, run.second);
        break;
    case kByCode:
        statement.BindText(1, run.first);
        statement.BindText(2, run.second);
        break;
    case kFlagged:
    case kStatementCount: break;
    }
    // Rows are gathered before returning, so a caller can run the same statement again while it
    // loops over them.
    Areas areas;
    while (statement.Step()) {
        // A row outside the four levels is no area of a dictionary this program wrote.
        const int64_t level = statement.ColumnInt64(2);
        if (level < 1 || level > 4)
            continue;
        Area area;
        area.id = statement.ColumnInt64(0);
        area.parent = statement.ColumnInt64(1);
        area.level = int(level);
        area.candidate.name = statement.ColumnText(3);
        area.candidate.kind = uint8_t(statement.ColumnInt64(4));
        area.candidate.flag = uint8_t(statement.ColumnInt64(5));
        area.candidate.code = statement.ColumnText(6);
        areas.push_back(std::move(area));
    }
    statement.Reset();
    return areas;
}

CZipDictionary::Areas CZipDictionary::Children(int64_t parent)
{
    return Query({kChildren, parent, {}, {}});
}

// Keeps the areas whose name is the longest beginning of the key. With 北 and 北町 under the parents,
// the key 北町一 gives 北町 whichever is read first. Several results share one name, so callers can
// measure the front one.
CZipDictionary::Areas CZipDictionary::Named(const std::vector<int64_t>& parents, QStringView key, bool grandchildren)
{
    Areas longest;
    if (key.isEmpty())
        return longest;
    const QString first = key.first(key[0].isHighSurrogate() && key.size() > 1 ? 2 : 1).toString();
    const QString whole = key.toString();
    qsizetype best = 0;
    for (const int64_t parent : parents) {
        for (Area& area : Query({grandchildren ? kNamedUnder : kNamed, parent, first, whole})) {
            const QString& name = area.candidate.name;
            if (name.isEmpty() || name.size() < best || !key.startsWith(name))
                continue;
            if (name.size() > best) {
                longest.clear();
                best = name.size();
            }
            longest.push_back(std::move(area));
        }
    }
    return longest;
}

// Read on first use and then kept. The flag is set last, so a read that throws is tried again by
// the next search. The map holds positions in m_flagged, which must therefore keep its order.
const QHash<QString, std::vector<size_t>>& CZipDictionary::Directions()
{
    if (!m_flaggedRead) {
        m_flagged = Query({kFlagged, 0, {}, {}});
        for (size_t i = 0; i < m_flagged.size(); ++i) {
            for (const QString& direction : StreetDirections(m_flagged[i].candidate.name))
                m_directions[direction].push_back(i);
        }
        m_flaggedRead = true;
    }
    return m_directions;
}

// （Ａ、Ｂ） gives Ａ and Ｂ; either bracket may be absent, and empty parts are skipped.
QStringList CZipDictionary::StreetDirections(const QString& note)
{
    QStringView text = note;
    if (text.startsWith(u'（'))
        text = text.sliced(1);
    if (text.endsWith(u'）'))
        text.chop(1);
    QStringList directions;
    for (const QStringView part : text.split(u'、', Qt::SkipEmptyParts))
        directions.push_back(part.toString());
    return directions;
}

// Tries the splits of the key, shortest head first, and stops where the tail is a known direction
// and the head is the exact name of a town area with such a note. `rest` becomes the head's length
// and has meaning only when towns are returned.
CZipDictionary::Areas CZipDictionary::TownsByDirection(const QString& key, qsizetype& rest)
{
    Areas towns;
    for (qsizetype at = 1; at < key.size() && towns.empty(); ++at) {
        const auto found = Directions().constFind(key.mid(at));
        if (found == m_directions.cend())
            continue;
        for (const size_t i : *found) {
            const int64_t town = m_flagged[i].parent;
            if (std::any_of(towns.begin(), towns.end(), [&](const Area& t) { return t.id == town; }))
                continue;
            for (Area& area : Query({kById, town, {}, {}})) {
                if (area.level == 3 && area.candidate.name == QStringView(key).first(at))
                    towns.push_back(std::move(area));
            }
        }
        rest = at;
    }
    return towns;
}

CZipDictionary::Areas CZipDictionary::NotesNaming(const QString& direction, int64_t town)
{
    Areas notes;
    const auto found = Directions().constFind(direction);
    if (found == m_directions.cend())
        return notes;
    for (const size_t i : *found) {
        if (m_flagged[i].parent == town)
            notes.push_back(m_flagged[i]);
    }
    return notes;
}

// `level` is an index into m_levels. Going upward, an empty level is loaded from the parents of
// the one below, and a filled one loses areas without a child there. The order matters: a
// same-named municipality without the town must go before the prefectures are compared.
void CZipDictionary::KeepAncestors(int level)
{
    for (int upper = level - 1; upper >= 0; --upper) {
        std::vector<int64_t> parents;
        for (const Area& area : m_levels[size_t(upper) + 1]) {
            if (!ContainsId(parents, area.parent))
                parents.push_back(area.parent);
        }
        Areas& above = m_levels[size_t(upper)];
        if (above.empty()) {
            for (const int64_t parent : parents) {
                Areas found = Query({kById, parent, {}, {}});
                above.insert(above.end(), found.begin(), found.end());
            }
        } else {
            std::erase_if(above, [&](const Area& area) { return !ContainsId(parents, area.id); });
        }
    }
}

// Takes the longest name at each level, without going back to a shorter one. `selection` is the
// third-level candidate to expand, -1 for none. A key that is just a street direction returns
// found with the levels empty.
int16_t CZipDictionary::SearchAddress(const QString& key, int selection)
{
    if (key.isEmpty())
        return kZipDbNothingFound;
    // A street direction alone names no area, but it is known.
    if (Directions().contains(key))
        return kZipDbFound;
    // The key begins with the prefecture or the municipality, or it is a town area followed by
    // one of its street directions.
    int level = 1;
    Areas found = Named({0}, key);
    if (found.empty()) {
        level = 2;
        found = Named({0}, key, true);
    }
    qsizetype matched = found.empty() ? 0 : found.front().candidate.name.size();
    if (found.empty()) {
        level = 3;
        found = TownsByDirection(key, matched);
    }
    if (found.empty())
        return kZipDbNothingFound;
    QStringView rest = QStringView(key).sliced(matched);
    m_levels[size_t(level - 1)] = std::move(found);
    while (level < 3) {
        const Areas& current = m_levels[size_t(level - 1)];
        // The key ended early. A prefecture, or a municipality name that several share, is too
        // general; a single municipality offers its towns as the third level, with no fourth.
        if (rest.isEmpty()) {
            if (level == 1 || current.size() > 1) {
                KeepAncestors(level - 1);
                return kZipDbTooGeneral;
            }
            m_levels[2] = Children(current.front().id);
            KeepAncestors(1);
            return kZipDbFound;
        }
        std::vector<int64_t> parents;
        for (const Area& area : current)
            parents.push_back(area.id);
        // Searched under the current areas together, so same-named municipalities are told apart
        // by the town that follows.
        Areas next = Named(parents, rest);
        if (next.empty())
            return kZipDbNothingFound;
        rest = rest.sliced(next.front().candidate.name.size());
        m_levels[size_t(level)] = std::move(next);
        ++level;
    }

    // What follows the town area must be a street direction of one of its notes.
    Areas& towns = m_levels[2];
    const QString direction = rest.toString();
    if (!rest.isEmpty()) {
        std::erase_if(towns, [&](const Area& town) { return NotesNaming(direction, town.id).empty(); });
        if (towns.empty())
            return kZipDbNothingFound;
    }
    // Without a choice in range, a lone town is expanded; with several, the fourth level stays
    // empty until the caller selects one.
    int selected = selection >= 0 && size_t(selection) < towns.size() ? selection : (towns.size() == 1 ? 0 : -1);
    if (selected >= 0) {
        const int64_t town = towns[size_t(selected)].id;
        m_levels[3] = rest.isEmpty() ? Children(town) : NotesNaming(direction, town);
    }
    KeepAncestors(2);
    return kZipDbFound;
}

int16_t CZipDictionary::SearchCode(const QString& key, bool prefix, int selection)
{
    // The prefix 123 gives the range 123 to 1239999, and 12345 gives 12345 to 1234599; a whole
    // code is both ends of its range.
    const QString last = prefix ? key + QString(kZipKeyCodeDigits - key.size(), u'9') : key;
    Areas found = Query({kByCode, 0, key, last});
    std::erase_if(found, [](const Area& area) { return area.level < 3; });
    if (found.empty())
        return kZipDbNothingFound;
    Areas& towns = m_levels[2];
    for (const Area& area : found) {
        // A matching note brings in the town area above it, which is listed once even if its own
        // row matches too.
        const int64_t town = area.level == 3 ? area.id : area.parent;
        if (std::any_of(towns.begin(), towns.end(), [&](const Area& t) { return t.id == town; }))
            continue;
        if (area.level == 3) {
            towns.push_back(area);
        } else {
            Areas parent = Query({kById, town, {}, {}});
            towns.insert(towns.end(), parent.begin(), parent.end());
        }
    }
    const int selected = selection >= 0 && size_t(selection) < towns.size() ? selection : (towns.size() == 1 ? 0 : -1);
    if (selected >= 0) {
        const int64_t town = towns[size_t(selected)].id;
        // Unlike the address search, this lists the notes that match the code, not each note of
        // the town.
        for (const Area& area : found) {
            if (area.level == 4 && area.parent == town)
                m_levels[3].push_back(area);
        }
    }
    KeepAncestors(2);
    // Several towns in one municipality still count as found; towns spread over two are too
    // general, though the levels stay filled.
    return m_levels[0].size() > 1 || m_levels[1].size() > 1 ? kZipDbTooGeneral : kZipDbFound;
}

void CZipDictionary::Search(_ZIPDBDATA& block)
{
    const bool byCode = !block.codeKey.isEmpty();
    const QString key = byCode ? block.codeKey : block.addressKey;
    // The block's selection counts only when the key, hyphens included, repeats a search that
    // found something; otherwise it is a leftover. A new key leaves `selected` at 0, so repeating
    // one that gave three towns expands the first unless the caller writes 1 or 2.
    const bool again = m_lastStatus == kZipDbFound && key == m_lastKey && byCode == m_lastByCode;
    const int selection = again ? block.levels[2].selected : -1;
    for (Areas& level : m_levels)
        level.clear();
    int16_t status = kZipDbNothingFound;
    try {
        status = byCode ? SearchCode(QString(key).remove(u'-'), block.keyKind == 1, selection)
                        : SearchAddress(key, selection);
    } catch (const LxDbError&) {
        // Drops a half-filled result, so a failed read publishes no candidates.
        for (Areas& level : m_levels)
            level.clear();
        status = kZipDbUnreadable;
    }
    m_lastKey = key;
    m_lastByCode = byCode;
    m_lastStatus = status;

    block.status = status;
    for (size_t i = 0; i < m_levels.size(); ++i) {
        std::vector<_ZIPDBCANDIDATE>& published = m_published[i];
        published.clear();
        for (const Area& area : m_levels[i])
            published.push_back(area.candidate);
        _ZIPDBLEVEL& level = block.levels[i];
        // Taken once the copying is done, since a growing vector moves its elements.
        level.candidates = published.empty() ? nullptr : published.data();
        // The block's count has 16 bits, so it stops at 32767 for a longer list.
        level.count = int16_t(std::min<size_t>(published.size(), INT16_MAX));
        level.selected = 0;
    }
    if (selection >= 0 && selection < block.levels[2].count)
        block.levels[2].selected = int16_t(selection);
}

_ZIPDBDATA::_ZIPDBDATA() = default;
_ZIPDBDATA::~_ZIPDBDATA() = default;

void ZipDB_Open(_ZIPDBDATA* block)
{
    // Closing first means that a failed open leaves the block with no dictionary, even if one was
    // open before.
    ZipDB_Close(block);
    block->dictionary = CZipDictionary::Open(block->path);
    block->openStatus = block->dictionary ? 0 : 1;
}

void ZipDB_Search(_ZIPDBDATA* block)
{
    // Only the status changes here; the levels keep what they held.
    if (!block->dictionary) {
        block->status = kZipDbNoDictionary;
        return;
    }
    block->dictionary->Search(*block);
}

// The candidate lists live in the dictionary, so pointers taken from the block's levels end with
// it.
void ZipDB_Close(_ZIPDBDATA* block)
{
    block->dictionary.reset();
    block->openStatus = 1;
}
