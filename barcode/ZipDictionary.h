// The postal-code dictionary behind the block's three calls: an SQLite file of areas, read
// only. An area is a prefecture (level 1), a municipality with its ward (2), a town area (3)
// or a town area's parenthesised note or building part (4).
#pragma once

#include "barcode/ZipDbData.h"
#include "platform/db/LxSqliteStatement.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class LxSqliteDatabase;

class CZipDictionary {
public:
    // What the meta table must say.
    static constexpr QStringView kFormat = u"Cardeno postal dictionary";
    static constexpr int kVersion = 1;
    // The tables and indexes, as the writer creates them.
    static QStringList SchemaStatements();

    // The statements of a search. Every one reads the columns of kAreaColumns.
    enum Statement { kChildren, kNamed, kNamedUnder, kById, kByCode, kFlagged, kStatementCount };
    static QString StatementText(Statement statement);
    // One run of a statement with its parameters: ?1 `number` for kChildren, kNamed,
    // kNamedUnder and kById, then the texts (?2 and ?3 for kNamed and kNamedUnder, ?1 and ?2
    // for kByCode).
    struct Run {
        Statement statement = kChildren;
        int64_t number = 0;
        QString first;
        QString second;
    };

    ~CZipDictionary();
    CZipDictionary(const CZipDictionary&) = delete;
    CZipDictionary& operator=(const CZipDictionary&) = delete;

    // Null when the file is missing, damaged or no dictionary of this format.
    static std::unique_ptr<CZipDictionary> Open(const QString& path);

    // Fills the block's status and levels for its key. The same key searched again keeps the
    // third level and fills the fourth from the selected third-level candidate.
    void Search(_ZIPDBDATA& block);

    // Called with every statement run, for measuring what the search asks of the engine.
    void SetRunObserver(std::function<void(const Run&)> observer) { m_observer = std::move(observer); }

    // The street directions a note names: the text in its parentheses, split at "、".
    static QStringList StreetDirections(const QString& note);

private:
    struct Area {
        int64_t id = 0;
        int64_t parent = 0;
        int level = 0;
        _ZIPDBCANDIDATE candidate;
    };
    using Areas = std::vector<Area>;

    CZipDictionary() = default;

    Areas Query(const Run& run);
    // The areas under any of the parents (under any child of the parent when `grandchildren`)
    // whose name begins the key, the longest names only.
    Areas Named(const std::vector<int64_t>& parents, QStringView key, bool grandchildren = false);
    // The town areas whose name the key begins with and one of whose notes names the rest of
    // the key as a street direction; `rest` is where that direction begins.
    Areas TownsByDirection(const QString& key, qsizetype& rest);
    Areas Children(int64_t parent);
    int16_t SearchAddress(const QString& key, int selection);
    int16_t SearchCode(const QString& key, bool prefix, int selection);
    // Keeps, on every level above `level`, the areas that hold one of the level below; a
    // level left empty takes them from the dictionary.
    void KeepAncestors(int level);
    // The notes with street directions, by direction.
    const QHash<QString, std::vector<size_t>>& Directions();
    Areas NotesNaming(const QString& direction, int64_t town);

    std::unique_ptr<LxSqliteDatabase> m_db;
    std::array<LxSqliteStatement, kStatementCount> m_statements;
    std::function<void(const Run&)> m_observer;
    std::array<Areas, 4> m_levels;
    std::array<std::vector<_ZIPDBCANDIDATE>, 4> m_published;
    Areas m_flagged;
    QHash<QString, std::vector<size_t>> m_directions;
    bool m_flaggedRead = false;
    QString m_lastKey;
    bool m_lastByCode = false;
    int16_t m_lastStatus = kZipDbNothingFound;
};
