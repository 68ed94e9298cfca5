/*
 * Turns a postal-code list in CSV form into an SQLite dictionary whose areas form a tree:
 * prefecture, municipality, town area, and below that its notes and buildings. Build decodes and
 * parses the list and hands the rows to WriteAreas, which joins town areas split over several rows
 * and passes each to AreaWriter. AreaWriter remembers the areas it has written, so the order of
 * the rows matters: a building finds its town area only among earlier rows. All of it goes into a
 * temporary file in one transaction, and the file takes the target's name only when complete.
 */
#include "PostalListBuilder.h"

#include "barcode/PostalText.h"
#include "barcode/ZipDictionary.h"
#include "platform/LxCodePage.h"
#include "platform/db/LxCsvReader.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxSqliteDatabase.h"
#include "platform/db/LxSqliteStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The town-area text of a municipality's entry for addresses that the list does not name.
constexpr QStringView kNotListedBelow = u"以下に掲載がない場合";
// Compared with the whole note, parentheses included; a town area with this note has its buildings
// in rows of their own.
constexpr QStringView kExceptBuildings = u"（次のビルを除く）";

struct ListTown {
    int64_t id = 0;
    QString name;
    // Set for an area created as the parent of notes. A plain row of the same name keeps an entry
    // of its own, which notes do not join.
    bool hasNotes = false;
    bool listsBuildings = false;
};

// The areas as they are written: ids in list order, parents before children.
class AreaWriter {
public:
    // The statement is prepared once and reused by Insert, so the database must outlive the
    // writer.
    explicit AreaWriter(LxSqliteDatabase& db)
        : m_insert(db.CheckedDb(), QStringLiteral("INSERT INTO area (id, parent, level, name, kind, flag, code) "
                                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"))
    {
    }

    void AddRow(const QString& prefecture, const QString& municipality, const QString& town, const QString& code)
    {
        // A missing key yields 0, and ids start at 1, so 0 means that the area is not written yet.
        int64_t& pref = m_prefectures[prefecture];
        if (pref == 0)
            pref = Insert(0, 1, prefecture, 2, 0, {});
        // The prefecture's id is part of the key because municipality names repeat: 府中市 exists in
        // both Tokyo and Hiroshima.
        int64_t& muni = m_municipalities[QString::number(pref) + u'/' + municipality];
        if (muni == 0)
            muni = Insert(pref, 2, municipality, 2, 0, {});
        std::vector<ListTown>& towns = m_towns[muni];

        if (town == kNotListedBelow) {
            // This entry is not added to towns, so no later row can be placed below it.
            Insert(muni, 3, town, 1, 0, code);
            return;
        }
        const qsizetype paren = town.indexOf(u'（');
        const QString base = paren > 0 ? town.left(paren) : town;
        const QString note = paren > 0 ? town.mid(paren) : QString();
        // A building of a town area that lists its buildings apart is a part of that area.
        for (const ListTown& listed : towns) {
            // After 霞が関（次のビルを除く）, the row 霞が関霞が関ビル（１階） is stored as 霞が関ビル（１階） below 霞が関. The name
            // must be longer than the listed one, so a repeat of the same name is not taken for a
            // building.
            if (listed.listsBuildings && base.size() > listed.name.size() && base.startsWith(listed.name)) {
                Insert(listed.id, 4, base.mid(listed.name.size()) + note, 2, 0, code);
                return;
            }
        }
        if (note.isEmpty()) {
            // Each plain row gets its own entry even if the name repeats, so every code of that
            // name is kept.
            towns.push_back({Insert(muni, 3, base, 2, 0, code), base, false, false});
            return;
        }
        auto owner =
            std::find_if(towns.begin(), towns.end(), [&](const ListTown& t) { return t.hasNotes && t.name == base; });
        if (owner == towns.end()) {
            // The parent takes the code of its first noted row; each note below carries its own.
            // push_back may move the elements, so owner is set again afterwards.
            towns.push_back({Insert(muni, 3, base, 2, 0, code), base, true, false});
            owner = towns.end() - 1;
        }
        const bool directions = std::any_of(kKyotoDirectionWords.begin(), kKyotoDirectionWords.end(),
                                            [&](QStringView word) { return note.contains(word); });
        Insert(owner->id, 4, note, 2, directions ? 1 : 0, code);
        // Once set, the mark stays, whatever notes follow for the same area.
        owner->listsBuildings = owner->listsBuildings || note == kExceptBuildings;
    }

    int64_t Count() const { return m_next - 1; }

private:
    int64_t Insert(int64_t parent, int level, const QString& name, int kind, int flag, const QString& code)
    {
        const int64_t id = m_next++;
        // SQLite refuses new bindings on a statement that has been stepped and not reset. All
        // seven values are bound each time, so none is left over from the previous row.
        m_insert.Reset();
        m_insert.BindInt64(1, id);
        m_insert.BindInt64(2, parent);
        m_insert.BindInt64(3, level);
        m_insert.BindText(4, name);
        m_insert.BindInt64(5, kind);
        m_insert.BindInt64(6, flag);
        m_insert.BindText(7, code);
        m_insert.Step();
        return id;
    }

    LxSqliteStatement m_insert;
    int64_t m_next = 1;
    QHash<QString, int64_t> m_prefectures;
    QHash<QString, int64_t> m_municipalities;
    QHash<int64_t, std::vector<ListTown>> m_towns;
};

// The list's text: UTF-8 when the bytes are, else Shift-JIS as the list is published.
QString ListText(const QByteArray& bytes)
{
    // Plain ASCII counts as UTF-8 too; a byte order mark decides without a look at the rest.
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF") || QByteArrayView(bytes).isValidUtf8();
    return utf8 ? LxCsvReader::Decode(bytes) : LxCodePage::ToUnicode(bytes, 932);
}

// False means that no row was usable; database errors leave as LxDbError. Either way the file at
// path is incomplete and the caller has to discard it.
bool WriteAreas(const std::vector<QStringList>& rows, const QString& path, QString& error)
{
    LxSqliteDatabase db(path, false, true);
    // Without a transaction around them SQLite would commit each insert separately, which is far
    // slower.
    db.BeginTrans();
    for (const QString& statement : CZipDictionary::SchemaStatements())
        db.Exec(statement);
    AreaWriter writer(db);
    for (size_t i = 0; i < rows.size(); ++i) {
        const QStringList& row = rows[i];
        if (row.size() < 9)
            continue;
        const QString code = QString(row[2]).remove(u'-').trimmed();
        if (PostalCodeKind(code) != 7 || row[6].isEmpty() || row[7].isEmpty())
            continue;
        // A town area too long for one row goes on in the next rows of the same code until
        // its parentheses close.
        QString town = row[8];
        // Rows joined here are consumed through ++i, so the outer loop does not write them again.
        // Joining also stops at another code or at the end of the list, even with a parenthesis
        // still open.
        while (town.count(u'（') > town.count(u'）') && i + 1 < rows.size() && rows[i + 1].size() >= 9 &&
               QString(rows[i + 1][2]).remove(u'-').trimmed() == code) {
            town += rows[++i][8];
        }
        writer.AddRow(row[6], row[7], town, code);
    }
    if (writer.Count() == 0) {
        error = QStringLiteral("the list holds no postal codes");
        return false;
    }
    {
        LxSqliteStatement meta(db.CheckedDb(), QStringLiteral("INSERT INTO meta (format, version) VALUES (?1, ?2)"));
        meta.BindText(1, CZipDictionary::kFormat);
        meta.BindInt64(2, CZipDictionary::kVersion);
        meta.Step();
    }
    db.CommitTrans();
    return true;
}

}  // namespace

bool CPostalListBuilder::Build(const QString& listPath, const QString& out, QString& error)
{
    // Checked first to spare the work; a file that appears in the meantime is caught by the rename
    // at the end.
    if (QFileInfo::exists(out)) {
        error = QStringLiteral("%1 exists").arg(out);
        return false;
    }
    QFile list(listPath);
    if (!list.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(listPath);
        return false;
    }
    LxCsvReader reader;
    if (!reader.Parse(ListText(list.readAll()))) {
        error = QStringLiteral("a quoted field opened on line %1 never closes").arg(reader.OpenQuoteLine());
        return false;
    }
    // Written beside the target and moved into place when complete; a rename does not replace.
    QTemporaryFile part(QFileInfo(out).absolutePath() + QStringLiteral("/.lxpostal-XXXXXX"));
    if (!part.open()) {
        error = QStringLiteral("cannot write in the folder of %1").arg(out);
        return false;
    }
    // Closing keeps the empty file and its name for SQLite to open. The object removes the file
    // when it goes out of scope, which clears up after every failure below.
    part.close();
    try {
        if (!WriteAreas(reader.Rows(), part.fileName(), error))
            return false;
    } catch (const LxDbError& e) {
        error = e.Description();
        return false;
    }
    // WriteAreas has closed its database by now. After the move nothing is left under the
    // temporary name for part to remove.
    if (!QFile::rename(part.fileName(), out)) {
        error = QStringLiteral("cannot create %1").arg(out);
        return false;
    }
    return true;
}
