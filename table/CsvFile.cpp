#include "table/CsvFile.h"

#include "platform/LxCodePage.h"
#include "platform/framework/LxClipboardFormats.h"

#include <QMimeData>

#include <algorithm>

CCsvFile::CCsvFile() = default;

CCsvFile::~CCsvFile() = default;

bool CCsvFile::ReadClipboard(const QMimeData* dataObject)
{
    static const UINT format = LxClipboardFormats::Register(QStringLiteral("Csv"));
    if (!LxClipboardFormats::IsDataAvailable(dataObject, format))
        return false;
    m_nColumns = 0;
    m_nRecords = 0;
    m_arrFields.clear();
    // The format's memory always holds at least its closing NUL; nothing at all means the
    // source could not deliver it.
    const QByteArray data = LxClipboardFormats::GetData(dataObject, format);
    if (data.isEmpty())
        return false;
    m_bUtf8 = false;
    ReadAll(data);
    return true;
}

bool CCsvFile::ReadTextCsv(const QMimeData* dataObject)
{
    static const QString kTextCsv = QStringLiteral("text/csv");
    if (!dataObject || !dataObject->hasFormat(kTextCsv))
        return false;
    m_nColumns = 0;
    m_nRecords = 0;
    m_arrFields.clear();
    m_bUtf8 = true;
    ReadAll(dataObject->data(kTextCsv));
    m_bUtf8 = false;
    return true;
}

void CCsvFile::ReadAll(QByteArrayView text)
{
    m_nLongestField = 0;
    m_bTooLarge = text.size() > kMaxPasteBytes;
    if (m_bTooLarge)
        return;
    QByteArrayView cursor(text);
    QByteArray record;
    while (ReadRecord(record, cursor))
        ParseRecord(record);
}

bool CCsvFile::ReadRecord(QByteArray& record, QByteArrayView& cursor)
{
    record.clear();
    qsizetype quotes = 0;
    do {
        if (cursor.isEmpty() || cursor.front() == '\0')
            break;
        // Lines of any length are taken whole, the way a line buffer read in pieces would.
        const qsizetype feed = cursor.indexOf('\n');
        QByteArrayView line = feed < 0 ? cursor : cursor.first(feed + 1);
        const qsizetype nul = line.indexOf('\0');
        if (nul >= 0)
            line = line.first(nul);
        cursor = cursor.sliced(line.size());
        quotes += std::count(line.begin(), line.end(), '"');
        record.append(line);
    } while (quotes % 2 != 0);
    return !record.isEmpty();
}

int CCsvFile::ParseRecord(const QByteArray& record)
{
    const QByteArray work = record + ',';
    QByteArrayView rest(work);
    int32_t fields = 0;
    while (!rest.isEmpty()) {
        const auto mark = std::find_if(rest.begin(), rest.end(), [](char c) { return c == ',' || c == '"'; });
        if (mark == rest.end())
            break;
        const qsizetype m = mark - rest.begin();
        if (*mark == ',') {
            AddField(rest.first(m));
            ++fields;
            rest = rest.sliced(m + 1);
            continue;
        }
        // Text before an opening quote does not belong to the field.
        rest = rest.sliced(m + 1);
        qsizetype close = -1;
        for (qsizetype i = 0; i < rest.size(); ++i) {
            if (rest[i] != '"')
                continue;
            if (i + 1 < rest.size() && rest[i + 1] == '"') {
                ++i;
                continue;
            }
            close = i;
            break;
        }
        if (close < 0)
            break;  // an unclosed quote drops the rest of the record
        QByteArray field = rest.first(close).toByteArray();
        field.replace("\"\"", "\"");
        AddField(field);
        ++fields;
        // Text between the closing quote and the next comma is dropped.
        rest = rest.sliced(close + 1);
        const qsizetype comma = rest.indexOf(',');
        if (comma < 0)
            break;
        rest = rest.sliced(comma + 1);
    }
    if (m_nColumns == 0)
        m_nColumns = fields;
    ++m_nRecords;
    return 1;
}

const QString* CCsvFile::GetCellField(int column, int row) const
{
    if (column < 1 || row < 1)
        return nullptr;
    const qint64 index = qint64(row - 1) * m_nColumns + (column - 1);
    return index < m_arrFields.size() ? &m_arrFields[index] : nullptr;
}

void CCsvFile::AddField(QByteArrayView text)
{
    // A field ends at its first line break: a quoted field that spans lines keeps its first.
    const auto end = std::find_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
    const QByteArrayView field = text.first(end - text.begin());
    m_arrFields.append(m_bUtf8 ? QString::fromUtf8(field) : LxCodePage::ToUnicode(field));
    m_nLongestField = std::max(m_nLongestField, m_arrFields.back().size());
}
