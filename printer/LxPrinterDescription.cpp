/*
 * Turns the sections of an INI description into range-checked answers about one printer. The
 * getters read the INI data at each call through Text; only the printer's name and what a queue
 * binding overrides are kept as fields. Number, Numbers and Sizes add the static parsers on top of
 * Text and answer nothing for a bad value instead of clamping it. Installed and Find share one
 * folder scan, so both settle a repeated name the same way.
 */
#include "printer/LxPrinterDescription.h"

#include "platform/LxNumber.h"
#include "printer/LxIppPrinter.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>

namespace {

QStringList& FolderOverride()
{
    static QStringList folders;
    return folders;
}

const QString kPrinter = QStringLiteral("Printer");
const QString kDescriptionModel = QStringLiteral("Model");

}  // namespace

LxPrinterDescription::LxPrinterDescription(const QString& path) : m_path(path), m_ini(path)
{
    // Without the file the name stays empty, so IsValid answers false and the folder scan passes
    // the description over.
    if (m_ini.Exists())
        m_name = Text(kPrinter, QStringLiteral("Name")).value_or(QString()).left(259);
}

LxPrinterDescription LxPrinterDescription::FromSections(const QList<std::pair<QString, QStringList>>& sections)
{
    LxPrinterDescription d{QString()};
    for (const auto& [section, lines] : sections)
        d.m_ini.SetSectionLines(section, lines);
    // The constructor ran before the sections were filled in, so the name is taken here.
    d.m_name = d.Text(kPrinter, QStringLiteral("Name")).value_or(QString()).left(259);
    return d;
}

LxPrinterDescription LxPrinterDescription::BoundToQueue(const QString& queue, const QString& port) const
{
    LxPrinterDescription bound = *this;
    // Must come before the queue's name replaces m_name: DriverName and IsModelOf still need the
    // model's own name. Binding an already bound description again keeps the first model name.
    bound.m_modelName = m_modelName.isEmpty() ? m_name : m_modelName;
    bound.m_name = queue.left(259);
    bound.m_boundQueue = queue.left(259);
    bound.m_boundPort = port.left(259);
    return bound;
}

LxPrinterDescription LxPrinterDescription::AtQueueDevice(const QString& port) const
{
    LxPrinterDescription named = *this;
    // Only the port changes: the printer name and the Queue key stay those of the description. An
    // empty port leaves PortName with the Port key.
    named.m_boundPort = port.left(259);
    return named;
}

QStringList LxPrinterDescription::Folders()
{
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/printers")};
}

void LxPrinterDescription::SetFolders(const QStringList& folders) { FolderOverride() = folders; }

namespace {

// Hands every readable description of the folders to `take`, in folder order and then by file
// name, until it answers true.
template <typename Take>
void ScanDescriptions(const QStringList& folders, Take take)
{
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QStringList files = dir.entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& file : files) {
            LxPrinterDescription d(dir.filePath(file));
            // A description without a name never reaches `take`; a true answer ends the scan of
            // the remaining folders too, not just of this one.
            if (d.IsValid() && take(d))
                return;
        }
    }
}

}  // namespace

QList<LxPrinterDescription> LxPrinterDescription::Installed()
{
    QList<LxPrinterDescription> result;
    QSet<QString> names;
    ScanDescriptions(Folders(), [&](const LxPrinterDescription& d) {
        // Folding the case makes "Label A" and "LABEL A" one printer, matching the comparison in
        // Find.
        const QString key = d.PrinterName().toCaseFolded();
        if (!names.contains(key)) {
            names.insert(key);
            result.append(d);
        }
        return false;
    });
    return result;
}

// The first description of the name is the one Installed keeps; the files after it are not
// read.
std::optional<LxPrinterDescription> LxPrinterDescription::Find(const QString& printerName)
{
    std::optional<LxPrinterDescription> found;
    if (printerName.isEmpty())
        return found;
    ScanDescriptions(Folders(), [&](const LxPrinterDescription& d) {
        if (d.PrinterName().compare(printerName, Qt::CaseInsensitive) != 0)
            return false;
        found = d;
        return true;
    });
    return found;
}

QString LxPrinterDescription::DriverName() const
{
    // The fallback applies only when the Driver key is missing. In a bound description m_name is
    // the queue's name, so the saved model name goes before it.
    return Text(kPrinter, QStringLiteral("Driver")).value_or(m_modelName.isEmpty() ? m_name : m_modelName).left(259);
}

QString LxPrinterDescription::PortName() const
{
    if (!m_boundPort.isEmpty())
        return m_boundPort;
    return Text(kPrinter, QStringLiteral("Port")).value_or(QString()).left(259);
}

QString LxPrinterDescription::Queue() const
{
    if (!m_boundQueue.isEmpty())
        return m_boundQueue;
    return Text(kPrinter, QStringLiteral("Queue")).value_or(QString()).left(259);
}

QString LxPrinterDescription::Uri() const
{
    return Text(kPrinter, QStringLiteral("Uri")).value_or(QString()).left(1023);
}

bool LxPrinterDescription::PrintsToFile() const
{
    // Only an IPP address counts as a destination here: with no queue, a Uri of another kind still
    // leaves the printer printing to a file.
    return Queue().isEmpty() && !LxIppPrinter::IsIppUri(Uri());
}

bool LxPrinterDescription::NamesItsDestination() const
{
    // Reads the Queue key itself, because Queue() would also answer a queue bound by make and
    // model.
    return !Text(kPrinter, QStringLiteral("Queue")).value_or(QString()).isEmpty() || !Uri().isEmpty();
}

bool LxPrinterDescription::IsModelOf(const QString& makeAndModel) const
{
    const QString wanted = makeAndModel.trimmed();
    if (wanted.isEmpty())
        return false;
    // The scheduler may add what made the queue: "Maker Model - IPP Everywhere", "Maker
    // Model, 1.0".
    const auto names = [&](const QString& name) {
        if (name.isEmpty() || !wanted.startsWith(name, Qt::CaseInsensitive))
            return false;
        // The name must end at a word boundary: "Maker 40" fits "Maker 40, 1.0" but not "Maker
        // 400". The size is compared first so that at() is not asked for a character past the end.
        return wanted.size() == name.size() || !wanted.at(name.size()).isLetterOrNumber();
    };
    return names(m_modelName.isEmpty() ? m_name : m_modelName) || names(DriverName());
}

int LxPrinterDescription::PrinterClass() const
{
    // A Class outside 1 to 2 counts as missing: Class=3 gives 2 with a model section and 1
    // without.
    return int(Number(kPrinter, QStringLiteral("Class"), 1, 2).value_or(HasModel() ? 2 : 1));
}

bool LxPrinterDescription::HasModel() const
{
    for (const QString& s : m_ini.SectionNames()) {
        if (s.compare(kDescriptionModel, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

DWORD LxPrinterDescription::ModelCode() const
{
    const QString code = Text(kDescriptionModel, QStringLiteral("Code")).value_or(QString());
    if (code.size() < 1 || code.size() > 2)
        return 0;
    DWORD value = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code.at(i).unicode();
        // Takes printable ASCII without the space, so each character fits its own byte of the
        // code.
        if (c <= 0x20 || c >= 0x7F)
            return 0;
        // The first character goes into the low byte: "4P" is 0x34 and 0x50, giving 0x5034.
        value |= DWORD(c) << (8 * i);
    }
    return value;
}

std::optional<QString> LxPrinterDescription::Text(const QString& section, const QString& key) const
{
    return m_ini.Value(section, key);
}

std::optional<int64_t> LxPrinterDescription::ParseNumber(QStringView text, int64_t min, int64_t max)
{
    // Trimming lets lists have spaces after their commas, as in "10, 20".
    text = text.trimmed();
    std::optional<int64_t> v;
    if (text.startsWith(u"0x", Qt::CaseInsensitive))
        v = LxNumber::ToInt(text.mid(2), 16);
    else
        v = LxNumber::ToInt(text, 10);
    if (!v || *v < min || *v > max)
        return std::nullopt;
    return v;
}

std::optional<int64_t> LxPrinterDescription::Number(const QString& section, const QString& key, int64_t min,
                                                    int64_t max) const
{
    const auto text = Text(section, key);
    if (!text)
        return std::nullopt;
    return ParseNumber(*text, min, max);
}

bool LxPrinterDescription::Numbers(const QString& section, const QString& key, int count, int64_t min, int64_t max,
                                   int64_t* out) const
{
    const auto text = Text(section, key);
    if (!text)
        return false;
    const QStringList parts = text->split(QLatin1Char(','));
    // Empty parts are kept by the split, so "1,,2" counts as three and is refused where two are
    // wanted.
    if (parts.size() != count)
        return false;
    // Gathered apart from `out`, so a bad number late in the list leaves the caller's values as
    // they were.
    std::vector<int64_t> values;
    for (const QString& p : parts) {
        const auto v = ParseNumber(p, min, max);
        if (!v)
            return false;
        values.push_back(*v);
    }
    std::copy(values.begin(), values.end(), out);
    return true;
}

std::optional<SIZE> LxPrinterDescription::ParseSize(QStringView text, int min, int max)
{
    // The first small x separates the numbers: "180x360" gives 180 and 360; a capital X does not
    // separate.
    const qsizetype x = text.indexOf(QLatin1Char('x'));
    if (x < 0)
        return std::nullopt;
    const auto a = ParseNumber(text.left(x), min, max);
    const auto b = ParseNumber(text.mid(x + 1), min, max);
    if (!a || !b)
        return std::nullopt;
    return SIZE(LONG(*a), LONG(*b));
}

std::optional<QList<SIZE>> LxPrinterDescription::Sizes(const QString& section, const QString& key, int min,
                                                       int max) const
{
    const auto text = Text(section, key);
    if (!text)
        return std::nullopt;
    QList<SIZE> sizes;
    // Empty parts are skipped, so a trailing comma does no harm and an empty text gives an empty
    // list, not a missing one.
    for (const QString& p : text->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto s = ParseSize(p, min, max);
        // One bad pair drops the whole list, so a caller never works with part of it.
        if (!s)
            return std::nullopt;
        sizes.append(*s);
    }
    return sizes;
}

// The space belongs to the prefix: "Tape 12" matches, "Tapes" does not.
QStringList LxPrinterDescription::TapeSections() const { return SectionsStartingWith(QStringLiteral("Tape ")); }

QStringList LxPrinterDescription::FormSections() const { return SectionsStartingWith(QStringLiteral("Form ")); }

QStringList LxPrinterDescription::SectionsStartingWith(const QString& prefix) const
{
    QStringList result;
    for (const QString& s : m_ini.SectionNames()) {
        if (s.startsWith(prefix, Qt::CaseInsensitive))
            result.append(s);
    }
    return result;
}

std::optional<LxPrinterDescription::TapeGeometry> LxPrinterDescription::Tape(const QString& section) const
{
    // The upper bounds keep the later casts to WORD and LONG from losing anything.
    const auto id = Number(section, QStringLiteral("Id"), 1, 0xFFFF);
    const auto width = Number(section, QStringLiteral("Width"), 1, 0x7FFF);
    const auto length = Number(section, QStringLiteral("Length"), 1, 0x7FFF);
    if (!id || !width || !length)
        return std::nullopt;
    int64_t m[4] = {0, 0, 0, 0};
    // Missing margins mean zero on all sides, but margins that are present and malformed reject
    // the tape.
    if (Text(section, QStringLiteral("Margins")) && !Numbers(section, QStringLiteral("Margins"), 4, 0, 0x7FFF, m))
        return std::nullopt;
    // Left and right are held against the width, top and bottom against the length. With a width
    // of 240, side margins of 20 and 20 leave 200, while 120 and 120 leave nothing and reject the
    // tape.
    if (m[0] + m[2] >= *width || m[1] + m[3] >= *length)
        return std::nullopt;
    TapeGeometry g;
    g.id = WORD(*id);
    g.width = LONG(*width);
    g.length = LONG(*length);
    g.margins = RECT(LONG(m[0]), LONG(m[1]), LONG(m[2]), LONG(m[3]));
    return g;
}
