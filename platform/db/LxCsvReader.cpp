#include "platform/db/LxCsvReader.h"

#include "platform/LxCodePage.h"

#include <QStringDecoder>

#include <algorithm>

LxCsvReader::LxCsvReader(QChar delimiter, bool sharesText) : m_delimiter(delimiter), m_sharesText(sharesText)
{
}

QString LxCsvReader::Decode(QByteArrayView bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        QStringDecoder d(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return d(bytes.sliced(2));
    }
    if (bytes.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        QStringDecoder d(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        return d(bytes.sliced(2));
    }
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return QString::fromUtf8(bytes.sliced(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return LxCodePage::ToUnicode(bytes);
}

bool LxCsvReader::Parse(QStringView text)
{
    m_rows.clear();
    m_openQuoteLine = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    QStringList row;
    QString field;
    bool fieldQuoted = false;
    bool rowHasContent = false;

    auto endField = [&] {
        // Past the widest table there is, a row only has to show that it is too wide.
        if (row.size() > kMaxFields) {
            field = QString();
            fieldQuoted = false;
            return;
        }
        if (field.isEmpty() && !fieldQuoted)
            row.append(QString());
        else
            row.append(field.isNull() ? QStringLiteral("") : field);
        field = QString();
        fieldQuoted = false;
    };
    qsizetype width = 0;
    auto endRow = [&] {
        endField();
        // A line with nothing on it is no row.
        if (rowHasContent) {
            width = std::max(width, row.size());
            m_rows.push_back(std::move(row));
        }
        row = QStringList();
        row.reserve(width);
        rowHasContent = false;
    };
    // A run of the text onto the field: the first run of a field may refer to the text.
    auto appendRun = [&](qsizetype from, qsizetype length) {
        if (m_sharesText && field.isEmpty())
            field = QString::fromRawData(text.data() + from, length);
        else
            field += text.sliced(from, length);
    };
    auto lineBreakAt = [&](qsizetype k) -> qsizetype {
        if (text[k] == u'\r')
            return k + 1 < n && text[k + 1] == u'\n' ? 2 : 1;
        return text[k] == u'\n' ? 1 : 0;
    };

    while (i < n) {
        const QChar c = text[i];
        if (c == u'"' && field.isEmpty() && !fieldQuoted) {
            fieldQuoted = true;
            rowHasContent = true;
            field = QStringLiteral("");
            const int startLine = line;
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (const qsizetype br = lineBreakAt(i)) {
                    ++line;
                    appendRun(i, br);
                    i += br;
                    continue;
                }
                // The run up to the next quotation mark or line break goes in at once.
                qsizetype end = i + 1;
                while (end < n && text[end] != u'"' && text[end] != u'\r' && text[end] != u'\n')
                    ++end;
                appendRun(i, end - i);
                i = end;
            }
            if (!closed) {
                m_rows.clear();
                m_openQuoteLine = startLine;
                return false;
            }
            continue;
        }
        if (c == m_delimiter) {
            rowHasContent = true;
            endField();
            ++i;
            continue;
        }
        if (const qsizetype br = lineBreakAt(i)) {
            endRow();
            ++line;
            i += br;
            continue;
        }
        // Text after a closing quotation mark is kept as it stands. The run up to the next
        // delimiter or line break goes in at once: one allocation per field.
        rowHasContent = true;
        qsizetype end = i + 1;
        while (end < n && text[end] != m_delimiter && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        appendRun(i, end - i);
        i = end;
    }
    if (rowHasContent)
        endRow();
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
