#include "platform/db/LxXlsxReader.h"

#include "platform/LxZipArchive.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <map>
#include <memory>

namespace {

using XmlDoc = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

XmlDoc Parse(const std::optional<QByteArray>& bytes)
{
    // Entity declarations could expand without bound; the parts of a workbook have none.
    if (!bytes || bytes->size() > INT_MAX || bytes->contains("<!ENTITY"))
        return XmlDoc(nullptr, xmlFreeDoc);
    return XmlDoc(xmlReadMemory(bytes->constData(), int(bytes->size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT),
                  xmlFreeDoc);
}

// Elements are matched by local name: the strict and transitional namespaces both occur.
bool Is(const xmlNode* n, const char* name)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST name) == 0;
}

xmlNode* Child(const xmlNode* parent, const char* name)
{
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next) {
        if (Is(n, name))
            return n;
    }
    return nullptr;
}

QString Attr(const xmlNode* n, const char* name)
{
    // The relationship id is the only attribute in a namespace that is read.
    xmlChar* v = xmlGetNoNsProp(n, BAD_CAST name);
    if (!v) {
        for (xmlAttr* a = n->properties; a && !v; a = a->next) {
            if (xmlStrcmp(a->name, BAD_CAST name) == 0)
                v = xmlNodeListGetString(n->doc, a->children, 1);
        }
    }
    const QString text = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return text;
}

QString Content(const xmlNode* n)
{
    xmlChar* v = xmlNodeGetContent(n);
    const QString text = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return text;
}

// The text of a string item: plain text, or the runs of rich text; phonetic runs are not
// part of it.
QString ItemText(const xmlNode* si)
{
    QString text;
    for (const xmlNode* n = si->children; n; n = n->next) {
        if (Is(n, "t"))
            text += Content(n);
        else if (Is(n, "r"))
            text += Content(Child(n, "t"));
    }
    return text;
}

bool ReadNumber(const QString& text, double& out)
{
    const QByteArray a = text.trimmed().toLatin1();
    const auto r = std::from_chars(a.constData(), a.constData() + a.size(), out);
    return !a.isEmpty() && r.ec == std::errc() && r.ptr == a.constData() + a.size() && std::isfinite(out);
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

struct SheetCell {
    int row;
    int column;
    LxVariant value;
};

struct Sheet {
    QString name;
    std::vector<SheetCell> cells;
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

class Workbook {
public:
    explicit Workbook(const QString& path) : m_path(path) {}

    bool Read(std::vector<LxWorkbookTable>& tables);

private:
    std::optional<QByteArray> Part(const QString& name) const
    {
        return LxZipArchive::ReadMember(m_path, name, LxXlsxReader::kMaxPartBytes);
    }
    void ReadStyles();
    void ReadSharedStrings();
    bool ReadSheet(const QString& part, Sheet& sheet);
    bool AddTable(std::vector<LxWorkbookTable>& tables, const QString& name, const std::vector<SheetCell>& cells,
                  int top, int left, int bottom, int right);

    QString m_path;
    bool m_1904 = false;
    QStringList m_strings;
    std::vector<bool> m_dateStyles;
    qint64 m_cells = 0;
    qint64 m_textChars = 0;
};

void Workbook::ReadStyles()
{
    const XmlDoc doc = Parse(Part(QStringLiteral("xl/styles.xml")));
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    QHash<int, QString> codes;
    for (const xmlNode* n = Child(Child(root, "numFmts"), "numFmt"); n; n = n->next) {
        if (Is(n, "numFmt"))
            codes.insert(Attr(n, "numFmtId").toInt(), Attr(n, "formatCode"));
    }
    for (const xmlNode* n = Child(Child(root, "cellXfs"), "xf"); n; n = n->next) {
        if (!Is(n, "xf"))
            continue;
        if (m_dateStyles.size() >= 65536)
            break;
        const int id = Attr(n, "numFmtId").toInt();
        m_dateStyles.push_back(IsDateFormat(id, codes.value(id)));
    }
}

void Workbook::ReadSharedStrings()
{
    const XmlDoc doc = Parse(Part(QStringLiteral("xl/sharedStrings.xml")));
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    for (const xmlNode* n = root ? root->children : nullptr; n; n = n->next) {
        if (Is(n, "si"))
            m_strings << ItemText(n);
    }
}

bool Workbook::ReadSheet(const QString& part, Sheet& sheet)
{
    const XmlDoc doc = Parse(Part(part));
    const xmlNode* data = Child(doc ? xmlDocGetRootElement(doc.get()) : nullptr, "sheetData");
    if (!data)
        return false;
    int rowIndex = -1;
    for (const xmlNode* r = data->children; r; r = r->next) {
        if (!Is(r, "row"))
            continue;
        const QString rowRef = Attr(r, "r");
        bool ok = false;
        const int given = rowRef.toInt(&ok);
        rowIndex = ok && given >= 1 && given <= kMaxRows ? given - 1 : rowIndex + 1;
        if (rowIndex >= kMaxRows)
            return false;
        int columnIndex = -1;
        for (const xmlNode* c = r->children; c; c = c->next) {
            if (!Is(c, "c"))
                continue;
            int column = columnIndex + 1, row = rowIndex;
            const QString ref = Attr(c, "r");
            if (!ref.isEmpty() && !CellRef(ref, column, row))
                return false;
            if (column >= kMaxColumns)
                return false;
            columnIndex = column;
            const QString type = Attr(c, "t");
            const xmlNode* v = Child(c, "v");
            LxVariant value;
            if (type == QLatin1String("inlineStr")) {
                if (const xmlNode* is = Child(c, "is"))
                    value = LxVariant::Str(ItemText(is));
            } else if (!v) {
                continue;
            } else if (type == QLatin1String("s")) {
                bool isIndex = false;
                const int k = Content(v).trimmed().toInt(&isIndex);
                if (!isIndex || k < 0 || k >= m_strings.size())
                    return false;
                value = LxVariant::Str(m_strings[k]);
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                value = LxVariant::Str(Content(v));
            } else if (type == QLatin1String("d")) {
                // Dates written as ISO text (the strict form).
                const QString text = Content(v).trimmed();
                QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
                if (!when.isValid())
                    when = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
                value = when.isValid() ? LxVariant::Date(QDateTime(when.date(), when.time(), Qt::UTC))
                                       : LxVariant::Str(text);
            } else if (type == QLatin1String("b")) {
                value = LxVariant::Bool(Content(v).trimmed() != QLatin1String("0"));
            } else {
                double d = 0;
                if (!ReadNumber(Content(v), d))
                    return false;
                const int style = Attr(c, "s").toInt();
                if (style >= 0 && size_t(style) < m_dateStyles.size() && m_dateStyles[size_t(style)] && d >= 0 &&
                    d < 2958466) {
                    // Serial numbers count from 1900-01-01 as 1 with the 29 February 1900
                    // that never was, or from 1904-01-01 as 0.
                    value = LxVariant::Date(m_1904 ? d + 1462 : (d < 60 ? d + 1 : d));
                } else {
                    value = LxVariant::R8(d);
                }
            }
            if (value.IsEmpty())
                continue;
            // A shared string costs once in the file but once per cell in the table.
            if (value.vt() == VT_BSTR)
                m_textChars += value.StringValue().size();
            if (++m_cells > LxXlsxReader::kMaxCells || m_textChars > LxSourceTable::kMaxTextChars)
                return false;
            sheet.cells.push_back({row, column, std::move(value)});
        }
    }
    return true;
}

bool Workbook::AddTable(std::vector<LxWorkbookTable>& tables, const QString& name, const std::vector<SheetCell>& cells,
                        int top, int left, int bottom, int right)
{
    LxWorkbookTable table;
    table.name = name;
    if (bottom >= top && right >= left) {
        const qint64 size = qint64(bottom - top + 1) * (right - left + 1);
        m_cells += size;
        if (m_cells > LxXlsxReader::kMaxCells || right - left + 1 > LxSourceTable::kMaxColumns)
            return false;
        table.rows.assign(size_t(bottom - top + 1), std::vector<LxVariant>(size_t(right - left + 1), LxVariant::Null()));
        for (const SheetCell& c : cells) {
            if (c.row >= top && c.row <= bottom && c.column >= left && c.column <= right)
                table.rows[size_t(c.row - top)][size_t(c.column - left)] = c.value;
        }
    }
    tables.push_back(std::move(table));
    return true;
}

bool Workbook::Read(std::vector<LxWorkbookTable>& tables)
{
    const XmlDoc book = Parse(Part(QStringLiteral("xl/workbook.xml")));
    const xmlNode* root = book ? xmlDocGetRootElement(book.get()) : nullptr;
    if (!Is(root, "workbook"))
        return false;
    const QString date1904 = Attr(Child(root, "workbookPr") ? Child(root, "workbookPr") : root, "date1904");
    m_1904 = date1904 == QLatin1String("1") || date1904 == QLatin1String("true");

    QHash<QString, QString> targets;
    const XmlDoc rels = Parse(Part(QStringLiteral("xl/_rels/workbook.xml.rels")));
    const xmlNode* relsRoot = rels ? xmlDocGetRootElement(rels.get()) : nullptr;
    for (const xmlNode* n = relsRoot ? relsRoot->children : nullptr; n; n = n->next) {
        if (!Is(n, "Relationship"))
            continue;
        QString target = Attr(n, "Target");
        target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        targets.insert(Attr(n, "Id"), target);
    }
    ReadStyles();
    ReadSharedStrings();

    std::vector<Sheet> sheets;
    for (const xmlNode* n = Child(Child(root, "sheets"), "sheet"); n; n = n->next) {
        if (!Is(n, "sheet"))
            continue;
        if (sheets.size() >= 4096)
            return false;
        Sheet sheet;
        sheet.name = Attr(n, "name");
        const QString part = targets.value(Attr(n, "id"));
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
        if (!AddTable(tables, sheet.name + QLatin1Char('$'), sheet.cells, top, left, bottom, right))
            return false;
    }
    for (const xmlNode* n = Child(Child(root, "definedNames"), "definedName"); n; n = n->next) {
        if (!Is(n, "definedName"))
            continue;
        const QString name = Attr(n, "name");
        // Names of one sheet and the application's own (print areas, filters) are no tables.
        if (name.isEmpty() || name.startsWith(QLatin1String("_xlnm.")) || !Attr(n, "localSheetId").isEmpty())
            continue;
        const std::optional<Range> range = ParseRange(Content(n));
        if (!range)
            continue;
        const auto sheet = std::find_if(sheets.begin(), sheets.end(),
                                        [&range](const Sheet& s) { return s.name == range->sheet; });
        if (sheet == sheets.end())
            continue;
        if (!AddTable(tables, name, sheet->cells, range->top, range->left, range->bottom, range->right))
            return false;
    }
    return true;
}

} // namespace

bool LxXlsxReader::Read(const QString& path)
{
    m_tables.clear();
    Workbook book(path);
    if (!book.Read(m_tables)) {
        m_tables.clear();
        return false;
    }
    return true;
}
