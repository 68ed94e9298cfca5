#include "platform/db/LxCsvReader.h"

#include "platform/LxCodePage.h"

#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

LxCsvReader::LxCsvReader(QChar delimiter, bool sharesText) : m_delimiter(delimiter), m_sharesText(sharesText)
{
}

namespace {

// Whether the UTF-16 units of a file's start read as text: no NUL and no control character
// but TAB and the line and page breaks, no unpaired surrogate (a high one that the start cuts
// off is whole in the file), no noncharacter or unassigned code point, and a line end. Binary
// data whose zero bytes fall mostly on one side of the pairs decodes into characters of every
// kind instead, and the few bytes that pair with a zero are seldom line ends.
bool IsSoundUtf16(const unsigned char* b, qsizetype pairs, bool bigEndian)
{
    const auto unit = [&](qsizetype i) {
        return char16_t(bigEndian ? b[2 * i] << 8 | b[2 * i + 1] : b[2 * i + 1] << 8 | b[2 * i]);
    };
    bool lineEnd = false;
    for (qsizetype i = 0; i < pairs; ++i) {
        const char16_t c = unit(i);
        char32_t code = c;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 == pairs)
                break;
            const char16_t low = unit(++i);
            if (!QChar::isLowSurrogate(low))
                return false;
            code = QChar::surrogateToUcs4(c, low);
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
        const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
        if ((control && (code < u'\t' || code > u'\r')) || QChar::isNonCharacter(code) ||
            QChar::category(code) == QChar::Other_NotAssigned)
            return false;
        lineEnd = lineEnd || code == u'\n' || code == u'\r';
    }
    return lineEnd;
}

}  // namespace

std::optional<LxCsvReader::Utf16Form> LxCsvReader::Utf16(QByteArrayView bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return Utf16Form{QStringConverter::Utf16LE, 2};
    if (bytes.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return Utf16Form{QStringConverter::Utf16BE, 2};
    const qsizetype pairs = std::min(bytes.size(), kUtf16SniffBytes) / 2;
    qsizetype zeroFirst = 0, zeroSecond = 0, zeroBoth = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        const bool first = b[2 * i] == 0, second = b[2 * i + 1] == 0;
        zeroFirst += first && !second;
        zeroSecond += second && !first;
        zeroBoth += first && second;
    }
    const qsizetype most = std::max(zeroFirst, zeroSecond);
    if (most * 8 < pairs || zeroFirst == zeroSecond || zeroBoth * 8 > most)
        return std::nullopt;
    // ASCII in big-endian order has its zero first.
    const bool bigEndian = zeroFirst > zeroSecond;
    if (!IsSoundUtf16(b, pairs, bigEndian))
        return std::nullopt;
    return Utf16Form{bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE, 0};
}

QString LxCsvReader::Decode(QByteArrayView bytes)
{
    if (const std::optional<Utf16Form> utf16 = Utf16(bytes)) {
        QStringDecoder d(utf16->encoding, QStringDecoder::Flag::Stateless);
        return d(bytes.sliced(utf16->markBytes));
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return QString::fromUtf8(bytes.sliced(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return LxCodePage::ToUnicode(bytes);
}

namespace {

// Where the run from `from` ends: at the first of the three characters, else at n.
template <class Char>
qsizetype RunEnd(const Char* text, qsizetype from, qsizetype n, Char a, Char b, Char c)
{
    while (from < n && text[from] != a && text[from] != b && text[from] != c)
        ++from;
    return from;
}

// Bytes are looked at eight at a time: the lowest byte that equals one of the three is the
// lowest set high bit of the word's zero-byte test (bytes above it may test wrongly).
qsizetype RunEnd(const char* text, qsizetype from, qsizetype n, char a, char b, char c)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        const auto zeroBytes = [](uint64_t v) { return (v - ones) & ~v & highs; };
        for (; from + 8 <= n; from += 8) {
            uint64_t word = 0;
            std::memcpy(&word, text + from, 8);
            const uint64_t found = zeroBytes(word ^ (ones * uint8_t(a))) | zeroBytes(word ^ (ones * uint8_t(b))) |
                                   zeroBytes(word ^ (ones * uint8_t(c)));
            if (found)
                return from + std::countr_zero(found) / 8;
        }
    }
    while (from < n && text[from] != a && text[from] != b && text[from] != c)
        ++from;
    return from;
}

// The splitting that text and bytes share: delimiter, quotation mark and line breaks are
// ASCII. The sink builds the fields: Run(from, length) adds a run of the text to the current
// field, Quote() one quotation mark (of a doubled pair), OpenQuote(at) starts a quoted field
// whose text begins at `at`, EndField(quoted) and EndRow(hasContent, at, line) close them (a
// row only when it has content; `at` is where it ends, `line` the line it began on). False,
// with the line, when a quoted field is open at the end.
template <class Char, class Sink>
bool SplitDelimited(const Char* text, qsizetype n, Char delimiter, Sink& sink, int& openQuoteLine)
{
    qsizetype i = 0;
    int line = 1;
    int rowLine = 1;
    // Whether the current field has had text or a quotation mark: a quotation mark opens a
    // field only at its start.
    bool fieldHasText = false;
    bool fieldQuoted = false;
    bool rowHasContent = false;
    auto endField = [&] {
        sink.EndField(fieldQuoted);
        fieldHasText = false;
        fieldQuoted = false;
    };
    auto run = [&](qsizetype from, qsizetype length) {
        sink.Run(from, length);
        fieldHasText = true;
    };
    auto lineBreakAt = [&](qsizetype k) -> qsizetype {
        if (text[k] == Char('\r'))
            return k + 1 < n && text[k + 1] == Char('\n') ? 2 : 1;
        return text[k] == Char('\n') ? 1 : 0;
    };

    while (i < n) {
        const Char c = text[i];
        if (c == Char('"') && !fieldHasText && !fieldQuoted) {
            fieldQuoted = true;
            rowHasContent = true;
            const int startLine = line;
            ++i;
            sink.OpenQuote(i);
            bool closed = false;
            while (i < n) {
                if (text[i] == Char('"')) {
                    if (i + 1 < n && text[i + 1] == Char('"')) {
                        sink.Quote();
                        fieldHasText = true;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (const qsizetype br = lineBreakAt(i)) {
                    ++line;
                    run(i, br);
                    i += br;
                    continue;
                }
                // The run up to the next quotation mark or line break goes in at once.
                const qsizetype end = RunEnd(text, i + 1, n, Char('"'), Char('\r'), Char('\n'));
                run(i, end - i);
                i = end;
            }
            if (!closed) {
                openQuoteLine = startLine;
                return false;
            }
            continue;
        }
        if (c == delimiter) {
            rowHasContent = true;
            endField();
            ++i;
            continue;
        }
        if (const qsizetype br = lineBreakAt(i)) {
            endField();
            sink.EndRow(rowHasContent, i, rowLine);
            rowHasContent = false;
            rowLine = ++line;
            i += br;
            continue;
        }
        // Text after a closing quotation mark is kept as it stands. The run up to the next
        // delimiter or line break goes in at once: one allocation per field.
        rowHasContent = true;
        const qsizetype end = RunEnd(text, i + 1, n, delimiter, Char('\r'), Char('\n'));
        run(i, end - i);
        i = end;
    }
    if (rowHasContent) {
        endField();
        sink.EndRow(true, n, rowLine);
    }
    return true;
}

}  // namespace

bool LxCsvReader::Parse(QStringView text)
{
    m_rows.clear();
    m_rowLines.clear();
    if (ParseLines(text, [this](QStringList& row, int line) {
            m_rows.push_back(std::move(row));
            m_rowLines.push_back(line);
        }))
        return true;
    m_rows.clear();
    m_rowLines.clear();
    return false;
}

bool LxCsvReader::Parse(QStringView text, const std::function<void(QStringList&)>& onRow)
{
    return ParseLines(text, [&onRow](QStringList& row, int) { onRow(row); });
}

bool LxCsvReader::ParseLines(QStringView text, const std::function<void(QStringList&, int)>& onRow)
{
    m_openQuoteLine = 0;
    struct Sink {
        QStringView text;
        bool sharesText;
        const std::function<void(QStringList&, int)>& onRow;
        QStringList row;
        QString field;
        qsizetype width = 0;

        // The first run of a field may refer to the text.
        void Run(qsizetype from, qsizetype length)
        {
            if (sharesText && field.isEmpty())
                field = QString::fromRawData(text.data() + from, length);
            else
                field += text.sliced(from, length);
        }
        void Quote() { field += u'"'; }
        void OpenQuote(qsizetype) { field = QStringLiteral(""); }
        void EndField(bool quoted)
        {
            // Past the widest table there is, a row only has to show that it is too wide.
            if (row.size() <= kMaxFields) {
                if (field.isEmpty() && !quoted)
                    row.append(QString());
                else
                    row.append(field.isNull() ? QStringLiteral("") : field);
            }
            field = QString();
        }
        void EndRow(bool hasContent, qsizetype, int line)
        {
            // A line with nothing on it is no row.
            if (hasContent) {
                width = std::max(width, row.size());
                onRow(row, line);
            }
            // Room for a row as wide as the widest yet, kept when the row was not taken.
            row.clear();
            row.reserve(width);
        }
    } sink{text, m_sharesText, onRow, {}, {}};
    return SplitDelimited(text.data(), text.size(), m_delimiter, sink, m_openQuoteLine);
}

bool LxCsvReader::ParseBytes(QByteArray& bytes, ByteRows& rows)
{
    rows = ByteRows();
    m_openQuoteLine = 0;
    char* data = bytes.data();
    struct Sink {
        char* data;
        qsizetype size;
        ByteRows& rows;
        qsizetype rowFields = 0;
        // Where the current field's text starts and ends (it ends where its next run goes);
        // -1 before it has any.
        qsizetype start = -1;
        qsizetype end = 0;

        void Run(qsizetype from, qsizetype length)
        {
            if (start < 0)
                start = end = from;
            else if (end != from)
                std::memmove(data + end, data + from, size_t(length));
            end += length;
        }
        void Quote() { data[end++] = '"'; }
        void OpenQuote(qsizetype at) { start = end = at; }
        void EndField(bool quoted)
        {
            if (rowFields++ <= kMaxFields) {
                if (start < 0 || (end == start && !quoted))
                    rows.fields.push_back({0, -1});
                else
                    rows.fields.push_back({uint32_t(start), int32_t(end - start)});
            }
            start = -1;
            end = 0;
        }
        void EndRow(bool hasContent, qsizetype at, int line)
        {
            if (hasContent) {
                rows.rowEnds.push_back(rows.fields.size());
                rows.rowLines.push_back(line);
            } else {
                rows.fields.resize(rows.rowEnds.empty() ? 0 : rows.rowEnds.back());
            }
            rowFields = 0;
            // The first rows tell how many the rest of the bytes will give: room for them
            // at once, rather than the fields copied each time the room runs out.
            constexpr size_t kSample = 64;
            if (rows.rowEnds.size() == kSample && at > 0) {
                const double scale = double(size) / double(at) * 1.125;
                rows.fields.reserve(size_t(double(rows.fields.size()) * scale));
                rows.rowEnds.reserve(size_t(double(kSample) * scale));
                rows.rowLines.reserve(size_t(double(kSample) * scale));
            }
        }
    } sink{data, bytes.size(), rows};
    // No UTF-8 byte is 0xFF.
    const char delimiter = m_delimiter.unicode() < 0x80 ? char(m_delimiter.unicode()) : char(0xFF);
    if (!SplitDelimited(static_cast<const char*>(data), bytes.size(), delimiter, sink, m_openQuoteLine)) {
        rows = ByteRows();
        return false;
    }
    return true;
}

QString LxCsvReader::SanitizeColumnName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == u'!' || c == u'.' || c == u'`' || c.unicode() < 0x20)
            out += u'_';
        else if (c == u'[')
            out += u'(';
        else if (c == u']')
            out += u')';
        else
            out += c;
    }
    qsizetype k = 0;
    while (k < out.size() && out[k].isSpace())
        ++k;
    return out.mid(k);
}
