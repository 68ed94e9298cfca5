/*
 * Keeps a driver's INI colour table as one hash of raw value text and parses a value anew whenever
 * a look-up needs it. Load fills the hash; Entry finds the text under the same folded key and has
 * ParseEntry turn it into a record, so a malformed value shows up as a missing entry and not as a
 * failed Load. The three Find methods build on Entry and write the caller's item only when they
 * succeed. BuiltIn holds one table shared by the whole program.
 */
#include "printer/LxColorTable.h"

#include "printer/LxPrinterDescription.h"
#include "printer/ModelInfo.h"

#include "platform/LxIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr qsizetype kMaxValue = 260;
constexpr qsizetype kMaxName = 32;

}  // namespace

QString _MEDIA_COLOR_ITEM::Name() const { return FixedToString(name); }
QString _MEDIA_COLOR_ITEM::Label() const { return FixedToString(label); }

QString LxColorTable::Key(const QString& section, const QString& key)
{
    // Section and key names of an INI file compare without regard to case.
    return (section + QLatin1Char('|') + key).toCaseFolded();
}

// Adds to what the table already holds, a key met again taking the later value. A file that yields
// no usable value still gives true and leaves an empty table empty.
bool LxColorTable::Load(const QString& path)
{
    const LxIniFile ini(path);
    if (!ini.Exists())
        return false;
    for (const QString& section : ini.SectionNames()) {
        for (const QString& key : ini.KeyNames(section)) {
            const QString value = ini.Value(section, key).value_or(QString());
            if (!value.isEmpty() && value.size() <= kMaxValue)
                m_values.insert(Key(section, key), value);
        }
    }
    return true;
}

// For the code 0x0A46 the ink sections are "Ink****", "Ink**46" and "Ink A46": each byte takes two
// places, padded with a blank and not with a zero.
QString LxColorTable::SectionName(bool ink, int level, DWORD modelCode)
{
    const QString base = ink ? QStringLiteral("Ink") : QStringLiteral("Paper");
    const auto hex = [](DWORD c) { return QStringLiteral("%1").arg(c & 0xFF, 2, 16, QLatin1Char(' ')).toUpper(); };
    switch (level) {
    case 0: return base + QStringLiteral("****");
    case 1: return base + QStringLiteral("**") + hex(modelCode);
    default: return base + hex(modelCode >> 8) + hex(modelCode);
    }
}

// "255,0,0,1F,x,y,Red,z;Glossy red;" gives the colour 255,0,0, the kind 0x1F = 31, the name "Red"
// and the label "Glossy red". A run of separators counts as one. Four fields are enough; the name
// is then empty. The item stays untouched until the checks have passed, and its index is left to
// the caller.
bool LxColorTable::ParseEntry(const QString& value, _MEDIA_COLOR_ITEM& item)
{
    const qsizetype semi = value.indexOf(QLatin1Char(';'));
    const QString fields = semi < 0 ? value : value.left(semi);
    QString label;
    if (semi >= 0) {
        const qsizetype next = value.indexOf(QLatin1Char(';'), semi + 1);
        label = next < 0 ? value.mid(semi + 1) : value.mid(semi + 1, next - semi - 1);
    }
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList parts = fields.split(separators, Qt::SkipEmptyParts);
    if (parts.size() < 4)
        return false;
    int64_t rgb[3];
    for (int i = 0; i < 3; ++i) {
        const auto v = LxPrinterDescription::ParseNumber(parts[i], 0, 255);
        if (!v || parts[i].trimmed().startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
            return false;
        rgb[i] = *v;
    }
    bool ok = false;
    const qulonglong kind = parts[3].toULongLong(&ok, 16);
    if (!ok || kind > 0xFFFFFFFFull)
        return false;
    item.color = RGB(int(rgb[0]), int(rgb[1]), int(rgb[2]));
    item.kind = DWORD(kind);
    StringToFixed(item.name, parts.size() > 6 ? parts[6].left(kMaxName) : QString());
    StringToFixed(item.label, label.trimmed().left(kMaxName));
    return true;
}

// Keys are looked up as plain decimal numbers, so a key written "007" in the file is not found as
// index 7.
bool LxColorTable::Entry(const QString& section, int index, _MEDIA_COLOR_ITEM& item) const
{
    const auto it = m_values.constFind(Key(section, QString::number(index)));
    if (it == m_values.constEnd())
        return false;
    _MEDIA_COLOR_ITEM e;
    if (!ParseEntry(*it, e))
        return false;
    e.index = BYTE(index);
    item = e;
    return true;
}

bool LxColorTable::FindByIndex(const QString& section, int index, _MEDIA_COLOR_ITEM& item) const
{
    _MEDIA_COLOR_ITEM e;
    if (index < 0 || index > 255 || !Entry(section, index, e) || e.Label().isEmpty())
        return false;
    item = e;
    return true;
}

bool LxColorTable::FindByColor(const QString& section, _MEDIA_COLOR_ITEM& item) const
{
    for (int i = 0; i < 256; ++i) {
        _MEDIA_COLOR_ITEM e;
        if (Entry(section, i, e) && e.kind <= 1 && e.color == item.color) {
            item = e;
            return true;
        }
    }
    return false;
}

// Wanted 250,10,0: the entry 255,0,0 is at 25 + 100 + 0 = 125 and 240,0,0 at 100 + 100 + 0 = 200,
// so the first wins. The strict comparison keeps the lower index among equals.
bool LxColorTable::FindNearest(const QString& section, _MEDIA_COLOR_ITEM& item) const
{
    bool found = false;
    int64_t best = 0;
    _MEDIA_COLOR_ITEM nearest;
    for (int i = 0; i < 256; ++i) {
        _MEDIA_COLOR_ITEM e;
        if (!Entry(section, i, e) || e.kind > 1)
            continue;
        const int64_t dr = int(GetRValue(e.color)) - int(GetRValue(item.color));
        const int64_t dg = int(GetGValue(e.color)) - int(GetGValue(item.color));
        const int64_t db = int(GetBValue(e.color)) - int(GetBValue(item.color));
        const int64_t d = dr * dr + dg * dg + db * db;
        if (!found || d < best) {
            found = true;
            best = d;
            nearest = e;
        }
    }
    if (found)
        item = nearest;
    return found;
}

QString LxColorTable::BuiltInFileName() { return QStringLiteral("colors-35013.ini"); }

const LxColorTable& LxColorTable::BuiltIn()
{
    // Read when first needed, and again while it is empty.
    static LxColorTable table;
    if (table.IsEmpty()) {
        for (const QString& folder : LxPrinterDescription::Folders()) {
            if (table.Load(QDir(folder).filePath(BuiltInFileName())))
                break;
        }
    }
    return table;
}
