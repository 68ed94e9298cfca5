#include "platform/db/LxHtmlReader.h"

#include "platform/LxResourceStrings.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxSourceTable.h"

#include <QFile>
#include <QSet>

#include <libxml/HTMLparser.h>
#include <libxml/encoding.h>

#include <algorithm>
#include <new>

namespace {

// A page larger than a source may be (%1 the bound in MB), more tables than it may give (%1).
constexpr UINT IDS_SOURCE_TOO_LARGE = 17717;
constexpr UINT IDS_SOURCE_TABLES = 17718;

constexpr qint64 kPieceBytes = 64 * 1024;

// Follows the parser's events as the page's tree would be built from them, keeping only the
// tables: an element is a table, a row or cell or caption of the table it belongs to, or
// another element, which holds rows and captions of a table only where nothing but other
// elements lies between it and its table.
class PageReader {
public:
    explicit PageReader(std::vector<LxHtmlReader::Table>& tables) : m_tables(tables)
    {
        htmlSAXHandler sax = {};
        sax.startElement = &PageReader::StartElement;
        sax.endElement = &PageReader::EndElement;
        sax.characters = &PageReader::Characters;
        sax.cdataBlock = &PageReader::Characters;
        m_sax = sax;
    }
    ~PageReader()
    {
        if (m_parser)
            htmlFreeParserCtxt(m_parser);
    }
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    // Parses the next piece, the last one with `end`. Throws once the page passes a bound.
    void Push(QByteArrayView piece, bool end);
    // Whether the page had any element; names the tables.
    bool Finish();

private:
    enum class Kind : quint8 { Other, Table, Row, Cell, Caption, Dropped };
    struct Frame {
        Kind kind;
        int table;  // the table of a row, cell or caption; the table an other element holds rows of, or -1
    };
    // Text that the characters at hand go to: an open cell's (at the end of its table's text)
    // or an open caption's.
    struct Sink {
        int table;
        qsizetype begin;
        int caption;  // index in m_captions, or -1 for a cell
        bool space;
    };
    enum class Refusal { None, Bytes, Tables, Cells, Text };

    static PageReader& Of(void* context) { return *static_cast<PageReader*>(context); }
    static void StartElement(void* context, const xmlChar* name, const xmlChar** attributes);
    static void EndElement(void* context, const xmlChar* name);
    static void Characters(void* context, const xmlChar* text, int length);
    void Start(const xmlChar* name);
    void End();
    void Append(Sink& sink, const QString& text);
    void Refuse(Refusal why);

    std::vector<LxHtmlReader::Table>& m_tables;
    htmlSAXHandler m_sax;
    htmlParserCtxtPtr m_parser = nullptr;
    std::vector<Frame> m_frames;
    std::vector<Sink> m_sinks;
    std::vector<QString> m_captions;
    std::vector<int> m_rowCells;
    qint64 m_bytes = 0;
    qint64 m_cells = 0;
    qint64 m_chars = 0;
    bool m_elements = false;
    Refusal m_refusal = Refusal::None;
};

bool Is(const xmlChar* name, const char* html)
{
    return xmlStrcasecmp(name, reinterpret_cast<const xmlChar*>(html)) == 0;
}

// Called from the parser's events, which must not throw: the parser stops, and Push throws.
void PageReader::Refuse(Refusal why)
{
    if (m_refusal == Refusal::None) {
        m_refusal = why;
        xmlStopParser(m_parser);
    }
}

void PageReader::StartElement(void* context, const xmlChar* name, const xmlChar** /*attributes*/)
{
    if (Of(context).m_refusal == Refusal::None)
        Of(context).Start(name);
}

void PageReader::EndElement(void* context, const xmlChar* /*name*/)
{
    if (Of(context).m_refusal == Refusal::None)
        Of(context).End();
}

void PageReader::Start(const xmlChar* name)
{
    m_elements = true;
    const Frame parent = m_frames.empty() ? Frame{Kind::Other, -1} : m_frames.back();
    const int live = parent.kind == Kind::Table || parent.kind == Kind::Other ? parent.table : -1;
    if (Is(name, "table")) {
        if (m_tables.size() >= size_t(LxHtmlReader::kMaxTables))
            return Refuse(Refusal::Tables);
        m_tables.emplace_back();
        m_rowCells.push_back(0);
        m_frames.push_back({Kind::Table, int(m_tables.size()) - 1});
    } else if (live >= 0 && Is(name, "tr")) {
        m_rowCells[size_t(live)] = 0;
        m_frames.push_back({Kind::Row, live});
    } else if (parent.kind == Kind::Row && (Is(name, "td") || Is(name, "th"))) {
        // Past the widest table there is, the row only has to show that it is too wide.
        int& cells = m_rowCells[size_t(parent.table)];
        if (cells > LxSourceTable::kMaxColumns) {
            m_frames.push_back({Kind::Dropped, -1});
            return;
        }
        if (++m_cells > LxSourceTable::kMaxCells)
            return Refuse(Refusal::Cells);
        ++cells;
        m_frames.push_back({Kind::Cell, parent.table});
        m_sinks.push_back({parent.table, m_tables[size_t(parent.table)].text.size(), -1, false});
    } else if (live >= 0 && Is(name, "caption")) {
        m_frames.push_back({Kind::Caption, live});
        m_captions.emplace_back();
        m_sinks.push_back({live, 0, int(m_captions.size()) - 1, false});
    } else {
        m_frames.push_back({Kind::Other, live});
    }
}

void PageReader::End()
{
    if (m_frames.empty())
        return;
    const Frame frame = m_frames.back();
    m_frames.pop_back();
    if (frame.kind == Kind::Row) {
        LxHtmlReader::Table& table = m_tables[size_t(frame.table)];
        if (m_rowCells[size_t(frame.table)] > 0)
            table.rowEnds.push_back(quint32(table.cellEnds.size()));
    } else if (frame.kind == Kind::Cell) {
        LxHtmlReader::Table& table = m_tables[size_t(frame.table)];
        table.cellEnds.push_back(quint32(table.text.size()));
        m_sinks.pop_back();
    } else if (frame.kind == Kind::Caption) {
        // The first caption with text names its table.
        QString& name = m_tables[size_t(frame.table)].name;
        if (name.isEmpty())
            name = m_captions.back();
        m_captions.pop_back();
        m_sinks.pop_back();
    }
}

void PageReader::Characters(void* context, const xmlChar* text, int length)
{
    PageReader& page = Of(context);
    if (page.m_refusal != Refusal::None || page.m_sinks.empty())
        return;
    const QString piece = QString::fromUtf8(reinterpret_cast<const char*>(text), length);
    for (Sink& sink : page.m_sinks)
        page.Append(sink, piece);
}

// White space is collapsed as it comes: a run of it is one blank, and only between words.
void PageReader::Append(Sink& sink, const QString& text)
{
    QString& target = sink.caption >= 0 ? m_captions[size_t(sink.caption)] : m_tables[size_t(sink.table)].text;
    const qsizetype before = target.size();
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype word = at;
        while (word < text.size() && text[word].isSpace())
            ++word;
        if (word > at)
            sink.space = target.size() > sink.begin;
        qsizetype next = word;
        while (next < text.size() && !text[next].isSpace())
            ++next;
        if (next > word) {
            if (sink.space)
                target += QLatin1Char(' ');
            sink.space = false;
            target += QStringView(text).sliced(word, next - word);
        }
        at = next;
    }
    m_chars += target.size() - before;
    if (m_chars > LxSourceTable::kMaxTextChars)
        Refuse(Refusal::Text);
}

void PageReader::Push(QByteArrayView piece, bool end)
{
    // The bytes are charged before they are parsed.
    m_bytes += piece.size();
    if (m_bytes > LxHtmlReader::kMaxBytes) {
        m_refusal = Refusal::Bytes;
    } else if (!m_parser) {
        // As the parser of a whole page does: a byte order mark or the first characters tell
        // the encoding, else the page is taken as UTF-8 until a meta element names another
        // or a byte shows it is none.
        const qsizetype first = std::min<qsizetype>(piece.size(), 4);
        const xmlCharEncoding detected =
            first == 4 ? xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(piece.data()), 4)
                       : XML_CHAR_ENCODING_NONE;
        m_parser = htmlCreatePushParserCtxt(&m_sax, this, piece.data(), int(first), nullptr,
                                            detected == XML_CHAR_ENCODING_NONE ? XML_CHAR_ENCODING_UTF8 : detected);
        if (!m_parser)
            throw std::bad_alloc();
        htmlCtxtUseOptions(m_parser, HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                         HTML_PARSE_COMPACT);
        htmlParseChunk(m_parser, piece.data() + first, int(piece.size() - first), end ? 1 : 0);
    } else {
        htmlParseChunk(m_parser, piece.data(), int(piece.size()), end ? 1 : 0);
    }
    switch (m_refusal) {
    case Refusal::None: return;
    case Refusal::Bytes:
        throw LxDbError(LX_E_FAIL,
                        LxResourceStrings::LoadString(IDS_SOURCE_TOO_LARGE).arg(LxHtmlReader::kMaxBytes >> 20));
    case Refusal::Tables:
        throw LxDbError(LX_E_FAIL, LxResourceStrings::LoadString(IDS_SOURCE_TABLES).arg(LxHtmlReader::kMaxTables));
    case Refusal::Cells: LxSourceTable::RefuseCells();
    case Refusal::Text: LxSourceTable::RefuseText();
    }
}

bool PageReader::Finish()
{
    QSet<QString> taken;
    int unnamed = 0;
    for (LxHtmlReader::Table& table : m_tables) {
        QString name = table.name;
        if (name.isEmpty() || taken.contains(name.toCaseFolded())) {
            do
                name = QStringLiteral("Table%1").arg(++unnamed);
            while (taken.contains(name.toCaseFolded()));
        }
        taken.insert(name.toCaseFolded());
        table.name = name;
        table.text.squeeze();
    }
    return m_elements;
}

} // namespace

QStringList LxHtmlReader::Table::Row(size_t r) const
{
    QStringList row;
    const size_t first = r == 0 ? 0 : rowEnds[r - 1];
    row.reserve(qsizetype(rowEnds[r] - first));
    for (size_t c = first; c < rowEnds[r]; ++c) {
        const qsizetype begin = c == 0 ? 0 : cellEnds[c - 1];
        // An empty cell is null.
        row << (cellEnds[c] > begin ? text.mid(begin, cellEnds[c] - begin) : QString());
    }
    return row;
}

void LxHtmlReader::Table::Rows(const std::function<void(QStringList&)>& each) const
{
    for (size_t r = 0; r < rowEnds.size(); ++r) {
        QStringList row = Row(r);
        each(row);
    }
}

bool LxHtmlReader::Parse(QByteArrayView bytes)
{
    m_tables.clear();
    if (bytes.isEmpty())
        return false;
    PageReader page(m_tables);
    try {
        for (qsizetype at = 0; at < bytes.size(); at += kPieceBytes)
            page.Push(bytes.sliced(at, std::min(kPieceBytes, bytes.size() - at)), at + kPieceBytes >= bytes.size());
    } catch (...) {
        m_tables.clear();
        throw;
    }
    if (!page.Finish()) {
        m_tables.clear();
        return false;
    }
    return true;
}

bool LxHtmlReader::Read(const QString& path)
{
    m_tables.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    PageReader page(m_tables);
    QByteArray piece(qsizetype(kPieceBytes), Qt::Uninitialized);
    bool any = false;
    try {
        for (;;) {
            const qint64 n = file.read(piece.data(), kPieceBytes);
            if (n < 0) {
                m_tables.clear();
                return false;
            }
            const bool end = n == 0 || file.atEnd();
            if (n > 0 || any)
                page.Push(QByteArrayView(piece.constData(), n), end);
            any = any || n > 0;
            if (end)
                break;
        }
    } catch (...) {
        m_tables.clear();
        throw;
    }
    if (!any || !page.Finish()) {
        m_tables.clear();
        return false;
    }
    return true;
}
