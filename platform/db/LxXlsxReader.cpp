#include "platform/db/LxXlsxReader.h"

#include "platform/LxResourceStrings.h"
#include "platform/LxZipArchive.h"
#include "platform/db/LxDbError.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <libxml/xmlreader.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <climits>
#include <cmath>
#include <optional>

namespace {

constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
constexpr int kMaxSheets = 4096;

// A part larger than a source may give unpacked (%1 its name, %2 the bound in MB), more
// shared strings (%1) and more sheets (%1) than it may hold.
constexpr UINT IDS_SOURCE_PART_TOO_LARGE = 17712;
constexpr UINT IDS_SOURCE_STRINGS = 17715;
constexpr UINT IDS_SOURCE_SHEETS = 17716;

[[noreturn]] void Refuse(UINT id, const QString& first, qint64 second = 0)
{
    QString message = LxResourceStrings::LoadString(id).arg(first);
    if (second)
        message = message.arg(second);
    throw LxDbError(LX_E_FAIL, message);
}

// One part of the workbook read node by node while it is inflated: the reader holds the node
// at hand and its ancestors only. The inflated bytes count against the bound of a part as
// they come, before they are parsed.
class XmlPart {
public:
    XmlPart(const QString& path, const QString& name) : m_name(name)
    {
        qint64 stated = -1;
        m_pieces = LxZipArchive::OpenMember(path, name, &stated);
        // A part that says it is larger is refused before anything of it is inflated.
        if (stated > LxXlsxReader::kMaxPartBytes)
            Refuse(IDS_SOURCE_PART_TOO_LARGE, m_name, LxXlsxReader::kMaxPartBytes >> 20);
        if (m_pieces)
            m_reader = xmlReaderForIO(&XmlPart::ReadPiece, nullptr, this, nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT);
    }
    ~XmlPart()
    {
        if (m_reader)
            xmlFreeTextReader(m_reader);
    }
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    // The next node; false at the end of the part and at damage. Throws once the part has
    // inflated past its bound.
    bool Next()
    {
        if (!m_reader || m_damaged)
            return false;
        const int read = xmlTextReaderRead(m_reader);
        if (m_tooLarge)
            Refuse(IDS_SOURCE_PART_TOO_LARGE, m_name, LxXlsxReader::kMaxPartBytes >> 20);
        m_damaged = read < 0;
        if (read != 1)
            return false;
        m_depth = xmlTextReaderDepth(m_reader);
        m_type = xmlTextReaderNodeType(m_reader);
        if (m_type == XML_READER_TYPE_ELEMENT) {
            m_path.resize(size_t(m_depth) + 1);
            m_path[size_t(m_depth)] = xmlTextReaderConstLocalName(m_reader);
        }
        return true;
    }
    // Missing, no XML, or cut short.
    bool Damaged() const { return !m_reader || m_damaged; }

    // Names are compared as the reader's own interned strings.
    const xmlChar* Intern(const char* name) { return xmlTextReaderConstString(m_reader, BAD_CAST name); }
    int Depth() const { return m_depth; }
    bool IsStart() const { return m_type == XML_READER_TYPE_ELEMENT; }
    bool IsEnd() const { return m_type == XML_READER_TYPE_END_ELEMENT; }
    bool IsEmpty() const { return xmlTextReaderIsEmptyElement(m_reader) == 1; }
    bool IsText() const
    {
        return m_type == XML_READER_TYPE_TEXT || m_type == XML_READER_TYPE_CDATA ||
               m_type == XML_READER_TYPE_WHITESPACE || m_type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE;
    }
    // The element at this depth on the way to the node at hand (the node itself when it is
    // an element); null above the root and past the node.
    const xmlChar* At(int depth) const
    {
        return depth >= 0 && depth <= m_depth && size_t(depth) < m_path.size() ? m_path[size_t(depth)] : nullptr;
    }
    // The elements from depth 0 down have these names (null: any name).
    bool PathIs(std::initializer_list<const xmlChar*> names) const
    {
        int depth = 0;
        for (const xmlChar* name : names) {
            if (name && At(depth) != name)
                return false;
            ++depth;
        }
        return true;
    }
    QString Text() const { return Utf8(xmlTextReaderConstValue(m_reader)); }

    // The attributes of these names of the element at hand, by local name; one outside a
    // namespace comes before one inside (the relationship id is the only one read there).
    void Attributes(std::initializer_list<std::pair<const xmlChar*, QString*>> wanted)
    {
        for (const auto& w : wanted)
            w.second->clear();
        // Bit k: the k-th name has its value from outside any namespace.
        unsigned plain = 0;
        for (int more = xmlTextReaderMoveToFirstAttribute(m_reader); more == 1;
             more = xmlTextReaderMoveToNextAttribute(m_reader)) {
            if (xmlTextReaderIsNamespaceDecl(m_reader) == 1)
                continue;
            const xmlChar* name = xmlTextReaderConstLocalName(m_reader);
            const bool inNamespace = xmlTextReaderConstNamespaceUri(m_reader) != nullptr;
            unsigned bit = 1;
            for (const auto& w : wanted) {
                if (w.first == name && !(plain & bit) && (!inNamespace || w.second->isNull())) {
                    *w.second = Utf8(xmlTextReaderConstValue(m_reader));
                    if (w.second->isNull())
                        *w.second = QLatin1String("");
                    if (!inNamespace)
                        plain |= bit;
                }
                bit <<= 1;
            }
        }
        xmlTextReaderMoveToElement(m_reader);
    }
    QString Attribute(const xmlChar* name)
    {
        QString value;
        Attributes({{name, &value}});
        return value;
    }

private:
    static QString Utf8(const xmlChar* text)
    {
        return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
    }
    static int ReadPiece(void* context, char* buffer, int size);

    QString m_name;
    LxZipArchive::MemberPieces m_pieces;
    xmlTextReaderPtr m_reader = nullptr;
    std::vector<const xmlChar*> m_path;
    int m_depth = 0;
    int m_type = 0;
    qint64 m_bytes = 0;
    QByteArray m_seam;
    bool m_damaged = false;
    bool m_tooLarge = false;
};

int XmlPart::ReadPiece(void* context, char* buffer, int size)
{
    auto* part = static_cast<XmlPart*>(context);
    const qint64 n = part->m_pieces(buffer, size);
    if (n < 0)
        return -1;
    part->m_bytes += n;
    if (part->m_bytes > LxXlsxReader::kMaxPartBytes) {
        part->m_tooLarge = true;
        return -1;
    }
    // Entity declarations could expand without bound; the parts of a workbook have none.
    // The seam keeps the end of the previous piece, so a declaration split between two is
    // found too.
    static constexpr QByteArrayView kEntity("<!ENTITY");
    const qsizetype keep = kEntity.size() - 1;
    const QByteArrayView piece(buffer, n);
    QByteArray seam = part->m_seam;
    seam.append(piece.first(std::min(n, keep)));
    if (seam.contains(kEntity) || piece.contains(kEntity))
        return -1;
    part->m_seam = seam.right(keep);
    if (n >= keep)
        part->m_seam = piece.last(keep).toByteArray();
    return int(n);
}

bool ReadNumber(const QString& text, double& out)
{
    // Every number cell comes here: a short one is converted on the stack.
    const QStringView v = QStringView(text).trimmed();
    char buffer[64] = {};
    QByteArray longer;
    const char* a = buffer;
    if (v.size() <= qsizetype(sizeof buffer)) {
        for (qsizetype i = 0; i < v.size(); ++i)
            buffer[i] = v[i].unicode() < 0x100 ? char(v[i].unicode()) : '?';
    } else {
        longer = v.toLatin1();
        a = longer.constData();
    }
    const auto r = std::from_chars(a, a + v.size(), out);
    return !v.isEmpty() && r.ec == std::errc() && r.ptr == a + v.size() && std::isfinite(out);
}

// A number format that shows a date or time: the built-in ones, and codes with date or time
// letters outside quoted text, escapes and bracketed parts (colours, locales, elapsed time
// count as time).
bool IsDateFormat(int id, const QString& code)
{
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    bool quoted = false, bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        if (bracket) {
            if (c == u']')
                bracket = false;
            else if (c == u'h' || c == u's')
                return true;
            continue;
        }
        if (c == u'"')
            quoted = true;
        else if (c == u'[')
            bracket = true;
        else if (c == u'\\' || c == u'_' || c == u'*')
            ++i;
        else if (c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u's')
            return true;
    }
    return false;
}

// "AB12" into column 27 (0-based 27) and row 11 (0-based); false for anything else.
bool CellRef(QStringView ref, int& column, int& row)
{
    qsizetype i = 0;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    int c = 0;
    const qsizetype letters = i;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > kMaxColumns)
            return false;
        ++i;
    }
    if (i == letters)
        return false;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    int r = 0;
    const qsizetype digits = i;
    while (i < ref.size() && ref[i].isDigit()) {
        r = r * 10 + (ref[i].unicode() - '0');
        if (r > kMaxRows)
            return false;
        ++i;
    }
    if (i == digits || i != ref.size() || r < 1)
        return false;
    column = c - 1;
    row = r - 1;
    return true;
}

// A cell of a sheet as it is kept until the tables are made: a number, date or Boolean in
// `number`, a text as where it stands in its sheet's text.
struct SheetCell {
    enum Kind : quint8 { Number, Date, Boolean, Text };
    int row;
    int column;
    double number;
    quint32 begin;
    quint32 length;
    Kind kind;
};

struct Sheet {
    QString name;
    // In blocks: a large sheet is never moved to grow.
    std::deque<SheetCell> cells;
    QString text;

    void Add(int row, int column, const LxVariant& value)
    {
        SheetCell cell{row, column, value.RealValue(), 0, 0, SheetCell::Number};
        if (value.vt() == VT_BSTR) {
            cell.kind = SheetCell::Text;
            cell.begin = quint32(text.size());
            cell.length = quint32(value.StringValue().size());
            text += value.StringValue();
        } else if (value.vt() == VT_BOOL) {
            cell.kind = SheetCell::Boolean;
            cell.number = value.BoolValue() ? 1 : 0;
        } else if (value.vt() == VT_DATE) {
            cell.kind = SheetCell::Date;
        }
        cells.push_back(cell);
    }
    LxVariant Value(const SheetCell& cell) const
    {
        switch (cell.kind) {
        case SheetCell::Text: return LxVariant::Str(text.mid(cell.begin, cell.length));
        case SheetCell::Boolean: return LxVariant::Bool(cell.number != 0);
        case SheetCell::Date: return LxVariant::Date(cell.number);
        case SheetCell::Number: break;
        }
        return LxVariant::R8(cell.number);
    }
};

// A defined name's one range: sheet, first and last row and column.
struct Range {
    QString sheet;
    int top, left, bottom, right;
};

std::optional<Range> ParseRange(QString text)
{
    text = text.trimmed();
    const qsizetype bang = text.lastIndexOf(QLatin1Char('!'));
    if (bang <= 0 || text.contains(QLatin1Char(',')))
        return std::nullopt;
    QString sheet = text.left(bang);
    if (sheet.size() >= 2 && sheet.startsWith(QLatin1Char('\'')) && sheet.endsWith(QLatin1Char('\'')))
        sheet = sheet.mid(1, sheet.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    const QStringList corners = text.mid(bang + 1).split(QLatin1Char(':'));
    if (corners.size() > 2)
        return std::nullopt;
    Range r{sheet, 0, 0, 0, 0};
    if (!CellRef(corners[0], r.left, r.top))
        return std::nullopt;
    r.right = r.left;
    r.bottom = r.top;
    if (corners.size() == 2 && !CellRef(corners[1], r.right, r.bottom))
        return std::nullopt;
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
    return r;
}

// A cell while it is read: where it stands, its kind and style, and the text of its first
// value and of its first inline string.
struct CellParts {
    int row = 0;
    int column = 0;
    QString type;
    QString style;
    bool hasValue = false;
    bool hasInline = false;
    QString value;
    QString inlineText;
};

class Workbook {
public:
    explicit Workbook(const QString& path) : m_path(path) {}

    bool Read(std::vector<LxWorkbookTable>& tables);

private:
    struct SheetEntry {
        QString name;
        QString id;
    };
    struct NamedRange {
        QString name;
        Range range;
    };

    bool ReadBook(std::vector<SheetEntry>& sheets, std::vector<NamedRange>& names);
    QHash<QString, QString> ReadTargets(const std::vector<SheetEntry>& sheets) const;
    void ReadStyles();
    void ReadSharedStrings();
    bool ReadSheet(const QString& part, Sheet& sheet);
    bool FinishCell(CellParts& cell, Sheet& sheet);
    void ChargeText(qint64 chars);
    void AddTable(std::vector<LxWorkbookTable>& tables, const QString& name, const Sheet& sheet, int top, int left,
                  int bottom, int right);

    QString m_path;
    bool m_1904 = false;
    // The shared strings one after another, where each ends, and whether a cell took it yet.
    QString m_strings;
    std::vector<quint32> m_stringEnds;
    std::vector<bool> m_stringTaken;
    std::vector<bool> m_dateStyles;
    qint64 m_cells = 0;
    qint64 m_textChars = 0;
};

// Text is charged as it is read, before it is kept.
void Workbook::ChargeText(qint64 chars)
{
    m_textChars += chars;
    if (m_textChars > LxSourceTable::kMaxTextChars)
        LxSourceTable::RefuseText();
}

bool Workbook::ReadBook(std::vector<SheetEntry>& sheets, std::vector<NamedRange>& names)
{
    XmlPart xml(m_path, QStringLiteral("xl/workbook.xml"));
    if (xml.Damaged())
        return false;
    const xmlChar* workbook = xml.Intern("workbook");
    const xmlChar* properties = xml.Intern("workbookPr");
    const xmlChar* sheetList = xml.Intern("sheets");
    const xmlChar* sheet = xml.Intern("sheet");
    const xmlChar* definedNames = xml.Intern("definedNames");
    const xmlChar* definedName = xml.Intern("definedName");
    const xmlChar* date1904 = xml.Intern("date1904");
    const xmlChar* nameAttribute = xml.Intern("name");
    const xmlChar* idAttribute = xml.Intern("id");
    const xmlChar* localSheetId = xml.Intern("localSheetId");
    const auto is1904 = [](const QString& v) { return v == QLatin1String("1") || v == QLatin1String("true"); };
    bool propertiesRead = false, collecting = false;
    QString name, text;
    while (xml.Next()) {
        const int depth = xml.Depth();
        if (xml.IsStart() && depth == 0) {
            if (xml.At(0) != workbook)
                return false;
            m_1904 = is1904(xml.Attribute(date1904));
        } else if (xml.IsStart() && depth == 1 && xml.At(1) == properties && !propertiesRead) {
            propertiesRead = true;
            m_1904 = is1904(xml.Attribute(date1904));
        } else if (xml.IsStart() && depth == 2 && xml.PathIs({workbook, sheetList, sheet})) {
            if (sheets.size() >= size_t(kMaxSheets))
                Refuse(IDS_SOURCE_SHEETS, QString::number(kMaxSheets));
            SheetEntry entry;
            xml.Attributes({{nameAttribute, &entry.name}, {idAttribute, &entry.id}});
            ChargeText(entry.name.size() + entry.id.size());
            sheets.push_back(std::move(entry));
        } else if (xml.IsStart() && depth == 2 && xml.PathIs({workbook, definedNames, definedName})) {
            QString local;
            xml.Attributes({{nameAttribute, &name}, {localSheetId, &local}});
            // Names of one sheet and the application's own (print areas, filters) are no tables.
            collecting =
                !xml.IsEmpty() && !name.isEmpty() && !name.startsWith(QLatin1String("_xlnm.")) && local.isEmpty();
            text.clear();
        } else if (collecting && xml.IsText() && depth >= 3) {
            const QString piece = xml.Text();
            ChargeText(piece.size());
            text += piece;
        } else if (collecting && xml.IsEnd() && depth == 2) {
            collecting = false;
            if (const std::optional<Range> range = ParseRange(text)) {
                // Each name kept becomes a table of one cell at least.
                if (++m_cells > LxXlsxReader::kMaxCells)
                    LxSourceTable::RefuseCells();
                ChargeText(name.size());
                names.push_back({name, *range});
            }
        }
    }
    return xml.At(0) == workbook && !xml.Damaged();
}

QHash<QString, QString> Workbook::ReadTargets(const std::vector<SheetEntry>& sheets) const
{
    // Only the sheets' relationships are kept: a workbook may have any number of others.
    QSet<QString> wanted;
    for (const SheetEntry& sheet : sheets)
        wanted.insert(sheet.id);
    QHash<QString, QString> targets;
    XmlPart xml(m_path, QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (xml.Damaged())
        return targets;
    const xmlChar* relationship = xml.Intern("Relationship");
    const xmlChar* targetAttribute = xml.Intern("Target");
    const xmlChar* idAttribute = xml.Intern("Id");
    while (xml.Next()) {
        if (!xml.IsStart() || xml.Depth() != 1 || xml.At(1) != relationship)
            continue;
        QString target, id;
        xml.Attributes({{targetAttribute, &target}, {idAttribute, &id}});
        if (wanted.contains(id))
            targets.insert(id, target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target);
    }
    if (xml.Damaged())
        targets.clear();
    return targets;
}

void Workbook::ReadStyles()
{
    XmlPart xml(m_path, QStringLiteral("xl/styles.xml"));
    if (xml.Damaged())
        return;
    const xmlChar* numFmts = xml.Intern("numFmts");
    const xmlChar* numFmt = xml.Intern("numFmt");
    const xmlChar* cellXfs = xml.Intern("cellXfs");
    const xmlChar* xf = xml.Intern("xf");
    const xmlChar* numFmtId = xml.Intern("numFmtId");
    const xmlChar* formatCode = xml.Intern("formatCode");
    // Styles and formats past what a workbook can define are not read.
    constexpr size_t kMaxStyles = 65536;
    QHash<int, bool> dateCodes;
    std::vector<int> styles;
    while (xml.Next()) {
        if (!xml.IsStart() || xml.Depth() != 2)
            continue;
        if (xml.PathIs({nullptr, numFmts, numFmt}) && size_t(dateCodes.size()) < kMaxStyles) {
            QString id, code;
            xml.Attributes({{numFmtId, &id}, {formatCode, &code}});
            dateCodes.insert(id.toInt(), IsDateFormat(-1, code));
        } else if (xml.PathIs({nullptr, cellXfs, xf}) && styles.size() < kMaxStyles) {
            styles.push_back(xml.Attribute(numFmtId).toInt());
        }
    }
    if (xml.Damaged())
        return;
    for (const int id : styles)
        m_dateStyles.push_back(IsDateFormat(id, QString()) || dateCodes.value(id));
}

void Workbook::ReadSharedStrings()
{
    XmlPart xml(m_path, QStringLiteral("xl/sharedStrings.xml"));
    if (xml.Damaged())
        return;
    const xmlChar* si = xml.Intern("si");
    const xmlChar* t = xml.Intern("t");
    const xmlChar* r = xml.Intern("r");
    const auto end = [this] { m_stringEnds.push_back(quint32(m_strings.size())); };
    // The text of a string item: plain text, or the runs of rich text; phonetic runs are not
    // part of it.
    bool open = false;
    while (xml.Next()) {
        const int depth = xml.Depth();
        if (xml.IsStart() && depth == 1 && xml.At(1) == si) {
            if (m_stringEnds.size() >= size_t(LxXlsxReader::kMaxCells))
                Refuse(IDS_SOURCE_STRINGS, QString::number(LxXlsxReader::kMaxCells));
            open = !xml.IsEmpty();
            if (!open)
                end();
        } else if (open && xml.IsEnd() && depth == 1) {
            open = false;
            end();
        } else if (open && xml.IsText() && depth >= 3 &&
                   (xml.At(2) == t || (depth >= 4 && xml.At(2) == r && xml.At(3) == t))) {
            const QString text = xml.Text();
            ChargeText(text.size());
            m_strings += text;
        }
    }
    if (xml.Damaged()) {
        m_strings.clear();
        m_stringEnds.clear();
    }
    m_strings.squeeze();
    m_stringTaken.assign(m_stringEnds.size(), false);
}

bool Workbook::ReadSheet(const QString& part, Sheet& sheet)
{
    XmlPart xml(m_path, part);
    if (xml.Damaged())
        return false;
    const xmlChar* sheetData = xml.Intern("sheetData");
    const xmlChar* row = xml.Intern("row");
    const xmlChar* c = xml.Intern("c");
    const xmlChar* v = xml.Intern("v");
    const xmlChar* is = xml.Intern("is");
    const xmlChar* t = xml.Intern("t");
    const xmlChar* r = xml.Intern("r");
    const xmlChar* s = xml.Intern("s");
    int data = 0, rowIndex = -1, columnIndex = -1;
    bool inCell = false;
    // What the text at hand goes to: nothing, the cell's value or its inline string.
    enum { None, Value, Inline } collect = None;
    CellParts cell;
    while (xml.Next()) {
        const int depth = xml.Depth();
        if (xml.IsStart() && depth == 1 && xml.At(1) == sheetData) {
            ++data;
        } else if (xml.IsStart() && data == 1 && depth == 2 && xml.PathIs({nullptr, sheetData, row})) {
            bool ok = false;
            const int given = xml.Attribute(r).toInt(&ok);
            rowIndex = ok && given >= 1 && given <= kMaxRows ? given - 1 : rowIndex + 1;
            if (rowIndex >= kMaxRows)
                return false;
            columnIndex = -1;
        } else if (xml.IsStart() && data == 1 && depth == 3 && xml.PathIs({nullptr, sheetData, row, c})) {
            QString ref;
            cell = CellParts();
            xml.Attributes({{r, &ref}, {t, &cell.type}, {s, &cell.style}});
            cell.column = columnIndex + 1;
            cell.row = rowIndex;
            if ((!ref.isEmpty() && !CellRef(ref, cell.column, cell.row)) || cell.column >= kMaxColumns)
                return false;
            columnIndex = cell.column;
            inCell = true;
            if (xml.IsEmpty() && !FinishCell(cell, sheet))
                return false;
            inCell = !xml.IsEmpty();
        } else if (inCell && xml.IsStart() && depth == 4 && xml.At(4) == v && !cell.hasValue) {
            cell.hasValue = true;
            collect = xml.IsEmpty() ? None : Value;
        } else if (inCell && xml.IsStart() && depth == 4 && xml.At(4) == is && !cell.hasInline) {
            cell.hasInline = true;
            collect = xml.IsEmpty() ? None : Inline;
        } else if (inCell && xml.IsEnd() && depth == 4) {
            collect = None;
        } else if (inCell && xml.IsEnd() && depth == 3) {
            inCell = false;
            if (!FinishCell(cell, sheet))
                return false;
        } else if (collect == Value && xml.IsText()) {
            const QString text = xml.Text();
            ChargeText(text.size());
            cell.value += text;
        } else if (collect == Inline && xml.IsText() && depth >= 6 &&
                   (xml.At(5) == t || (depth >= 7 && xml.At(5) == r && xml.At(6) == t))) {
            const QString text = xml.Text();
            ChargeText(text.size());
            cell.inlineText += text;
        }
    }
    return data >= 1 && !xml.Damaged();
}

bool Workbook::FinishCell(CellParts& cell, Sheet& sheet)
{
    // The texts read were charged as they came; what the cell keeps is charged below.
    m_textChars -= cell.value.size() + cell.inlineText.size();
    const QString& type = cell.type;
    LxVariant value;
    bool charged = false;
    if (type == QLatin1String("inlineStr")) {
        if (cell.hasInline)
            value = LxVariant::Str(cell.inlineText);
    } else if (!cell.hasValue) {
        return true;
    } else if (type == QLatin1String("s")) {
        bool isIndex = false;
        const int k = cell.value.trimmed().toInt(&isIndex);
        if (!isIndex || k < 0 || size_t(k) >= m_stringEnds.size())
            return false;
        const quint32 begin = k == 0 ? 0 : m_stringEnds[size_t(k) - 1];
        value = LxVariant::Str(m_strings.mid(begin, m_stringEnds[size_t(k)] - begin));
        // A shared string was charged once as it was read; each further cell is another copy.
        charged = !m_stringTaken[size_t(k)];
        m_stringTaken[size_t(k)] = true;
    } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
        value = LxVariant::Str(cell.value);
    } else if (type == QLatin1String("d")) {
        // Dates written as ISO text (the strict form).
        const QString text = cell.value.trimmed();
        QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!when.isValid())
            when = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
        value = when.isValid() ? LxVariant::Date(QDateTime(when.date(), when.time(), Qt::UTC)) : LxVariant::Str(text);
    } else if (type == QLatin1String("b")) {
        value = LxVariant::Bool(cell.value.trimmed() != QLatin1String("0"));
    } else {
        double d = 0;
        if (!ReadNumber(cell.value, d))
            return false;
        const int style = cell.style.toInt();
        if (style >= 0 && size_t(style) < m_dateStyles.size() && m_dateStyles[size_t(style)] && d >= 0 && d < 2958466) {
            // Serial numbers count from 1900-01-01 as 1 with the 29 February 1900 that never
            // was, or from 1904-01-01 as 0.
            value = LxVariant::Date(m_1904 ? d + 1462 : (d < 60 ? d + 1 : d));
        } else {
            value = LxVariant::R8(d);
        }
    }
    if (value.IsEmpty())
        return true;
    if (value.vt() == VT_BSTR && !charged)
        ChargeText(value.StringValue().size());
    if (++m_cells > LxXlsxReader::kMaxCells)
        LxSourceTable::RefuseCells();
    sheet.Add(cell.row, cell.column, value);
    return true;
}

void Workbook::AddTable(std::vector<LxWorkbookTable>& tables, const QString& name, const Sheet& sheet, int top,
                        int left, int bottom, int right)
{
    LxWorkbookTable table;
    table.name = name;
    if (bottom >= top && right >= left) {
        const qint64 size = qint64(bottom - top + 1) * (right - left + 1);
        m_cells += size;
        if (m_cells > LxXlsxReader::kMaxCells)
            LxSourceTable::RefuseCells();
        if (right - left + 1 > LxSourceTable::kMaxColumns)
            throw LxDbError(LX_E_FAIL, QString::fromLatin1(LxSourceTable::kTooManyColumns));
        table.rows.assign(size_t(bottom - top + 1), std::vector<LxVariant>(size_t(right - left + 1), LxVariant::Null()));
        for (const SheetCell& c : sheet.cells) {
            if (c.row >= top && c.row <= bottom && c.column >= left && c.column <= right)
                table.rows[size_t(c.row - top)][size_t(c.column - left)] = sheet.Value(c);
        }
    }
    tables.push_back(std::move(table));
}

bool Workbook::Read(std::vector<LxWorkbookTable>& tables)
{
    std::vector<SheetEntry> entries;
    std::vector<NamedRange> names;
    if (!ReadBook(entries, names))
        return false;
    const QHash<QString, QString> targets = ReadTargets(entries);
    ReadStyles();
    ReadSharedStrings();

    std::vector<Sheet> sheets;
    for (const SheetEntry& entry : entries) {
        Sheet sheet;
        sheet.name = entry.name;
        const QString part = targets.value(entry.id);
        // Chart sheets and dialog sheets have no cells: no table.
        if (part.isEmpty() || !part.contains(QLatin1String("worksheets/")))
            continue;
        if (!LxZipArchive::IsSafeMemberName(part) || !ReadSheet(part, sheet))
            return false;
        sheets.push_back(std::move(sheet));
    }
    for (const Sheet& sheet : sheets) {
        int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
        for (const SheetCell& c : sheet.cells) {
            top = std::min(top, c.row);
            left = std::min(left, c.column);
            bottom = std::max(bottom, c.row);
            right = std::max(right, c.column);
        }
        AddTable(tables, sheet.name + QLatin1Char('$'), sheet, top, left, bottom, right);
    }
    for (const NamedRange& named : names) {
        const auto sheet = std::find_if(sheets.begin(), sheets.end(),
                                        [&named](const Sheet& s) { return s.name == named.range.sheet; });
        if (sheet == sheets.end())
            continue;
        const Range& range = named.range;
        AddTable(tables, named.name, *sheet, range.top, range.left, range.bottom, range.right);
    }
    return true;
}

} // namespace

bool LxXlsxReader::Read(const QString& path)
{
    m_tables.clear();
    Workbook book(path);
    try {
        if (book.Read(m_tables))
            return true;
    } catch (const LxDbError&) {
        m_tables.clear();
        throw;
    }
    m_tables.clear();
    return false;
}
