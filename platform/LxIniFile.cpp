/*
 * Reads, edits and writes INI files while keeping comments, blank lines and the order of entries.
 * The constructor loads the file, detects its encoding and line ends, and splits it into m_lines,
 * the only copy of the content; each query or edit classifies those lines afresh, so there is no
 * index to keep in step. Edits stay in memory until Save writes them back in the detected form.
 * The static private-profile functions load the file anew on every call, and the writing ones save
 * it before they return.
 */
#include "platform/LxIniFile.h"

#include "platform/LxCodePage.h"
#include "platform/LxNumber.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <climits>

namespace {

struct Line {
    enum Kind { Other, Section, Key } kind = Other;
    QString name;   // section or key name, trimmed
    QString value;  // key value, trimmed, quotes kept
};

// A line's parts as views into its text: reading a key walks every line before it, and
// copying each line's name and value cost more than the rest of the walk.
struct LineView {
    // The views point into the classified text, so they must not be used once that line is changed
    // or removed.
    Line::Kind kind = Line::Other;
    QStringView name;
    QStringView value;
};

// The first '=' separates name and value, so "a = b=c" gives the name "a" and the value "b=c".
// Lines without a name, such as "=x", and headers without a closing bracket count as Other, which
// the edits treat like comments. Text after the closing bracket is ignored.
LineView ClassifyView(QStringView text)
{
    LineView line;
    const QStringView t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return line;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = Line::Section;
            line.name = t.mid(1, close - 1).trimmed();
        }
        return line;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return line;
    line.name = t.left(eq).trimmed();
    if (line.name.isEmpty())
        return line;
    line.kind = Line::Key;
    line.value = t.mid(eq + 1).trimmed();
    return line;
}

// Copies the parts, for callers that change the list of lines while they still use the result.
Line Classify(const QString& text)
{
    const LineView v = ClassifyView(text);
    Line line;
    line.kind = v.kind;
    line.name = v.name.toString();
    line.value = v.value.toString();
    return line;
}

// Strips one pair of matching quotes, single or double. A lone quote or a mixed pair stays as it
// is.
QString UnquoteValue(const QString& value)
{
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// Section and key names compare without regard to case everywhere in this class.
bool Same(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool HasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// A ']' or a line break in the name would make the written header read back as something else. An
// empty name is allowed, a null one is not.
bool ValidSection(const QString& section)
{
    return !section.isNull() && !HasLineBreak(section) && !section.contains(QLatin1Char(']'));
}

// Refuses names that ClassifyView would not read back as the same key: '=' would end the name
// early, and a leading ';' or '[' would turn the line into a comment or a header.
bool ValidKey(const QString& key)
{
    const QString k = key.trimmed();
    return !k.isEmpty() && !HasLineBreak(k) && !k.contains(QLatin1Char('=')) && !k.startsWith(QLatin1Char(';'))
           && !k.startsWith(QLatin1Char('['));
}

// Accepts CR LF, LF and a lone CR as line ends. The first one found decides `crlf` for the whole
// file, so a file with mixed ends becomes uniform when it is saved.
QStringList SplitLines(const QString& text, bool* crlf)
{
    QStringList lines;
    *crlf = false;
    bool first = true;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines << text.mid(start, i - start);
        const bool pair = c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n');
        if (first)
            *crlf = pair;
        first = false;
        // The LF of a pair belongs to the same line end; without this step it would add an empty
        // line.
        if (pair)
            ++i;
        start = i + 1;
    }
    // Text after the last line end is still a line, but a final line end does not produce an extra
    // empty one.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

// Calls `f` with each key line of the sections of that name, in file order, until it returns
// true.
template <class F>
void ForEachKey(const QStringList& lines, const QString& section, F f)
{
    const QString name = section.trimmed();
    // Keys before the first header belong to no section and are never passed on. Sections that
    // repeat the name are all visited, as if they were one.
    bool inSection = false;
    for (const QString& text : lines) {
        const LineView line = ClassifyView(text);
        if (line.kind == Line::Section)
            inSection = Same(line.name, name);
        else if (inSection && line.kind == Line::Key && f(line))
            return;
    }
}

// Removes every section of that name, header and lines, from line `from` on.
bool RemoveSections(QStringList& lines, qsizetype from, const QString& section)
{
    const QString name = section.trimmed();
    bool removed = false;
    bool inSection = false;
    for (qsizetype i = from; i < lines.size();) {
        const Line line = Classify(lines[i]);
        if (line.kind == Line::Section)
            inSection = Same(line.name, name);
        if (inSection) {
            // The next line moves into position i, so i must not advance here.
            lines.removeAt(i);
            removed = true;
            continue;
        }
        ++i;
    }
    return removed;
}

// Starts a new section at the end, set off from what is before it by a blank line.
void AppendSection(QStringList& lines, const QString& name)
{
    // A last line that is already blank serves as the separator, and an empty file gets none.
    if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
        lines << QString();
    lines << QLatin1Char('[') + name + QLatin1Char(']');
}

}  // namespace

// A missing file simply gives an empty object that can be filled and saved. A file that exists but
// cannot be read sets m_unreadable, which makes Save refuse, so content that was never seen is not
// overwritten.
LxIniFile::LxIniFile(QString path) : m_path(std::move(path))
{
    QFile file(m_path);
    if (m_path.isEmpty() || !file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_unreadable = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_unreadable = true;
        return;
    }
    m_exists = true;

    QString text;
    auto startsWith = [&](std::initializer_list<unsigned char> bom) {
        if (bytes.size() < qsizetype(bom.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char b : bom)
            if (uint8_t(bytes[i++]) != b)
                return false;
        return true;
    };
    // A byte order mark decides the encoding and is cut off before decoding, since otherwise it
    // would become part of the first line and hide a header there. Save puts it back.
    if (startsWith({0xFF, 0xFE})) {
        m_encoding = Encoding::Utf16Le;
        QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        text = decoder.decode(QByteArrayView(bytes).sliced(2));
    } else if (startsWith({0xFE, 0xFF})) {
        m_encoding = Encoding::Utf16Be;
        QStringDecoder decoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        text = decoder.decode(QByteArrayView(bytes).sliced(2));
    } else if (startsWith({0xEF, 0xBB, 0xBF})) {
        m_encoding = Encoding::Utf8Bom;
        text = QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    } else {
        // Without a mark the bytes are tried as UTF-8 first, because text in a code page rarely
        // happens to be valid UTF-8. One invalid sequence, such as 0xE9 followed by a letter,
        // makes the whole file be read again through the code page. Plain ASCII passes as UTF-8.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder.decode(bytes);
        if (decoder.hasError()) {
            m_encoding = Encoding::Ansi;
            text = LxCodePage::ToUnicode(bytes);
        }
    }
    m_lines = SplitLines(text, &m_crlf);
}

QStringList LxIniFile::SectionNames() const
{
    QStringList names;
    for (const QString& text : m_lines) {
        const Line line = Classify(text);
        // A repeated section is listed once, in the spelling of its first header.
        if (line.kind == Line::Section
            && std::none_of(names.begin(), names.end(), [&](const QString& n) { return Same(n, line.name); }))
            names << line.name;
    }
    return names;
}

QStringList LxIniFile::KeyNames(const QString& section) const
{
    QStringList names;
    ForEachKey(m_lines, section, [&](const LineView& line) {
        if (std::none_of(names.begin(), names.end(), [&](const QString& n) { return Same(n, line.name); }))
            names << line.name.toString();
        // Returning false keeps the walk going through all sections of that name.
        return false;
    });
    return names;
}

// The first matching key in file order wins, also across repeated sections. A key with nothing
// after '=' gives an empty string, which differs from the empty optional for a missing key.
std::optional<QString> LxIniFile::Value(const QString& section, const QString& key) const
{
    const QString name = key.trimmed();
    std::optional<QString> value;
    ForEachKey(m_lines, section, [&](const LineView& line) {
        if (!Same(line.name, name))
            return false;
        value = UnquoteValue(line.value.toString());
        return true;
    });
    return value;
}

QStringList LxIniFile::SectionLines(const QString& section) const
{
    QStringList lines;
    ForEachKey(m_lines, section, [&](const LineView& line) {
        // Spaces around the name and value are gone, but quotes stay, unlike in Value, so the
        // lines can be passed to SetSectionLines without loss of quoting.
        lines << line.name.toString() + QLatin1Char('=') + line.value.toString();
        return false;
    });
    return lines;
}

// Replaces the first key that matches, the same one Value would find, or adds a new one. The value
// is written as given, so a reader will trim its outer spaces and strip an outer pair of quotes.
bool LxIniFile::SetValue(const QString& section, const QString& key, const QString& value)
{
    if (!ValidSection(section) || !ValidKey(key) || value.isNull() || HasLineBreak(value))
        return false;
    const QString name = key.trimmed();
    const QString sectionName = section.trimmed();
    qsizetype firstSection = -1;  // header of the first section of that name
    qsizetype insertAt = -1;      // its last entry, where a new key goes after
    bool inSection = false, inFirst = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line line = Classify(m_lines[i]);
        if (line.kind == Line::Section) {
            inSection = Same(line.name, sectionName);
            // True only within the first section of that name, so insertAt never moves into a
            // later one.
            inFirst = inSection && firstSection < 0;
            if (inFirst)
                firstSection = insertAt = i;
        } else if (inSection && line.kind == Line::Key) {
            if (Same(line.name, name)) {
                // `line` holds copies, so it can be used to overwrite the very text it came from.
                m_lines[i] = line.name + QLatin1Char('=') + value;  // the key keeps its spelling
                return true;
            }
            if (inFirst)
                insertAt = i;
        }
    }
    const QString entry = name + QLatin1Char('=') + value;
    // For the lines [A], x=1, a blank and [B], a new key in A finds insertAt = 1 and goes to index
    // 2, in front of the blank line. A section without keys gets it directly below the header.
    if (firstSection >= 0) {
        m_lines.insert(insertAt + 1, entry);
        return true;
    }
    AppendSection(m_lines, sectionName);
    m_lines << entry;
    return true;
}

// Removes every match in every section of that name. If only the first one went, Value would then
// find the next duplicate.
bool LxIniFile::RemoveKey(const QString& section, const QString& key)
{
    const QString sectionName = section.trimmed();
    const QString name = key.trimmed();
    bool removed = false;
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size();) {
        const Line line = Classify(m_lines[i]);
        if (line.kind == Line::Section)
            inSection = Same(line.name, sectionName);
        else if (inSection && line.kind == Line::Key && Same(line.name, name)) {
            m_lines.removeAt(i);
            removed = true;
            continue;
        }
        ++i;
    }
    return removed;
}

bool LxIniFile::RemoveSection(const QString& section)
{
    return RemoveSections(m_lines, 0, section);
}

bool LxIniFile::SetSectionLines(const QString& section, const QStringList& lines)
{
    if (!ValidSection(section))
        return false;
    // All lines are checked before anything changes, so a refused call leaves the content as it
    // was. Comments and blank lines are refused too.
    for (const QString& l : lines)
        if (HasLineBreak(l) || Classify(l).kind != Line::Key)
            return false;
    // Keep the section where it is: find its header, drop its entries, put the new ones there.
    qsizetype header = -1;
    for (qsizetype i = 0; i < m_lines.size() && header < 0; ++i) {
        const Line line = Classify(m_lines[i]);
        if (line.kind == Line::Section && Same(line.name, section.trimmed()))
            header = i;
    }
    if (header < 0) {
        AppendSection(m_lines, section.trimmed());
        m_lines << lines;
        return true;
    }
    QStringList headerLine{m_lines[header]};
    qsizetype end = header + 1;
    // Stops at the next header of any name, or at the end of the file.
    while (end < m_lines.size() && Classify(m_lines[end]).kind != Line::Section)
        ++end;
    // Blank lines and comments that close the section stay in front of the next one.
    qsizetype tail = end;
    while (tail > header + 1 && Classify(m_lines[tail - 1]).kind == Line::Other)
        --tail;
    // Take [A], x=1, ;c, y=2, a blank and [B], with z=3 as the new content of A: header is 0, end
    // is 5 and tail is 4, so the result is [A], z=3, the blank and [B]. The comment between the
    // old entries goes with them.
    QStringList rebuilt = m_lines.mid(0, header);
    rebuilt << headerLine << lines << m_lines.mid(tail, end - tail);
    // Later sections of the same name would shadow nothing but keep stale entries: drop them.
    QStringList rest = m_lines.mid(end);
    // `rest` had to be copied out before this assignment replaces the list.
    m_lines = rebuilt;
    m_lines << rest;
    // Starting behind the rebuilt part protects the section that has just been written.
    RemoveSections(m_lines, rebuilt.size(), section);
    return true;
}

bool LxIniFile::Save()
{
    if (m_unreadable || m_path.isEmpty())
        return false;
    const QString eol = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    // Every line gets a line end, the last one included, whether or not the file had one there.
    for (const QString& line : m_lines)
        text += line + eol;

    QByteArray bytes;
    switch (m_encoding) {
    // The change to UTF-8 needs no mark in the file, because loading tries UTF-8 before the code
    // page. Changing the member as well keeps later saves in the same encoding.
    case Encoding::Ansi: {
        bool lossy = false;
        bytes = LxCodePage::FromUnicode(text, LxCodePage::CP_ACP, &lossy);
        if (!lossy)
            break;
        m_encoding = Encoding::Utf8;  // the code page cannot hold the text: keep every character
        bytes = text.toUtf8();
        break;
    }
    case Encoding::Utf8:
        bytes = text.toUtf8();
        break;
    case Encoding::Utf8Bom:
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        break;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        const bool le = m_encoding == Encoding::Utf16Le;
        bytes.reserve((text.size() + 1) * 2);
        // Writes one UTF-16 unit in the file's byte order. 0xFEFF comes out as FF FE in
        // little-endian and FE FF in big-endian order, the marks the constructor looks for.
        auto put = [&](char16_t u) {
            const char lo = char(u & 0xFF), hi = char(u >> 8);
            bytes.append(le ? lo : hi);
            bytes.append(le ? hi : lo);
        };
        put(0xFEFF);
        for (QChar c : text)
            put(c.unicode());
        break;
    }
    }

    // QSaveFile does not create folders, so a missing one has to be made first.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    QSaveFile file(m_path);
    // QSaveFile writes to a temporary file and replaces the real one only in commit, so a failure
    // on the way leaves the old content in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    m_exists = true;
    return true;
}

// ---- private-profile functions ------------------------------------------------------------

QString LxIniFile::GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                           const QString& file)
{
    // Callers get a non-null string even when they pass a null default.
    const QString fallback = defaultValue.isNull() ? QString(QLatin1String("")) : defaultValue;
    if (section.isNull() || key.isNull())
        return fallback;
    // The default is used only when the key is missing; a key with an empty value returns that
    // empty value.
    return LxIniFile(file).Value(section, key).value_or(fallback);
}

QStringList LxIniFile::GetPrivateProfileStringList(const QString& section, const QString& file)
{
    const LxIniFile ini(file);
    // A null section asks for the names of the sections, any other for the keys of that section.
    return section.isNull() ? ini.SectionNames() : ini.KeyNames(section);
}

QStringList LxIniFile::GetPrivateProfileSectionNames(const QString& file)
{
    return LxIniFile(file).SectionNames();
}

int LxIniFile::GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue, const QString& file)
{
    if (section.isNull() || key.isNull())
        return defaultValue;
    const std::optional<QString> value = LxIniFile(file).Value(section, key);
    // Here an empty value counts as missing, unlike in GetPrivateProfileString.
    if (!value || value->isEmpty())
        return defaultValue;
    const long n = LxNumber::StrToL(*value);
    // Where long has 64 bits, 3000000000 would not survive the cast to int; it becomes 2147483647.
    return int(std::clamp<long>(n, INT_MIN, INT_MAX));
}

// A null key deletes the whole section and a null value deletes the key, while an empty value is
// stored. Deleting what is not there succeeds without writing, unless the file could not be read.
bool LxIniFile::WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                                          const QString& file)
{
    if (!ValidSection(section))
        return false;
    LxIniFile ini(file);
    if (key.isNull()) {
        if (!ini.RemoveSection(section))
            return !ini.m_unreadable;  // nothing to delete
    } else if (value.isNull()) {
        if (!ini.RemoveKey(section, key))
            return !ini.m_unreadable;
    } else {
        // The list is implicitly shared, so this copy costs little until SetValue changes a line.
        const QStringList before = ini.m_lines;
        if (!ini.SetValue(section, key, value))
            return false;
        // A key that holds the value already leaves the file as it is: saving it again waits
        // on the disk for nothing.
        if (ini.m_lines == before)
            return true;
    }
    return ini.Save();
}

QStringList LxIniFile::GetPrivateProfileSection(const QString& section, const QString& file)
{
    return LxIniFile(file).SectionLines(section);
}

bool LxIniFile::WritePrivateProfileSection(const QString& section, const QStringList& lines, const QString& file)
{
    LxIniFile ini(file);
    // Lines that fail the check leave the file untouched. An empty list keeps the header and
    // removes the entries.
    return ini.SetSectionLines(section, lines) && ini.Save();
}
