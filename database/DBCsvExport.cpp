#include "database/DBCsvExport.h"

#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "platform/LxCodePage.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxField.h"
#include "platform/db/LxRecordset.h"
#include "platform/db/LxVariant.h"
#include "platform/framework/WaitCursor.h"

#include <QSaveFile>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

} // namespace

namespace {

void AppendQuoted(QString& out, QStringView text)
{
    // Written in place with room for every character doubled, then cut to what was written.
    const qsizetype start = out.size();
    out.resize(start + 2 * text.size() + 2);
    QChar* p = out.data() + start;
    *p++ = QLatin1Char('"');
    for (const QChar c : text) {
        *p++ = c;
        if (c == QLatin1Char('"'))
            *p++ = c;
    }
    *p++ = QLatin1Char('"');
    out.truncate(p - out.constData());
}

} // namespace

QString CDBCsvExport::Quoted(const QString& text)
{
    QString quoted;
    AppendQuoted(quoted, text);
    return quoted;
}

QString CDBCsvExport::ValueText(const LxVariant& value) const
{
    if (value.vt() & 0x6000)
        return QString();
    return m_document->GetCtl()->FormatValue(1, value);
}

bool CDBCsvExport::WriteBytes(QIODevice& file, const QByteArray& bytes)
{
    return file.write(bytes) == bytes.size();
}

bool CDBCsvExport::WriteFile(const QString& path, const QString& text, bool unicode, QByteArrayView utf8)
{
    QByteArray bytes;
    if (unicode) {
        bytes = QByteArray("\xFF\xFE", 2);
        for (QChar c : text)
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    } else {
        bool lossy = false;
        bytes = LxCodePage::FromUnicode(text, LxCodePage::CP_ACP, &lossy);
        // A name the code page cannot hold would come out as "?": the whole file is UTF-8.
        if (lossy)
            bytes = QByteArray("\xEF\xBB\xBF", 3) + (utf8.data() ? utf8.toByteArray() : text.toUtf8());
    }
    return SaveFile(path, bytes);
}

bool CDBCsvExport::SaveFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!WriteBytes(file, bytes)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

BOOL CDBCsvExport::ExportMergeData(const QString& path, const CDBMergeList* list, BOOL includeJoined, BOOL unicode)
{
    if (!m_document || !m_link)
        return FALSE;
    CWaitCursor wait;
    CDBCtl* ctl = m_document->GetCtl();
    if (!ctl->OpenPrintCopy(TRUE))
        return FALSE;
    bool ok = true;
    QString text;
    try {
        const int fieldCount = ctl->GetFieldCount();
        std::vector<const CDBMergeField*> fields;
        const CDBJointCtl* joints = nullptr;
        QStringList header;
        if (list) {
            for (const auto& field : list->fields) {
                if (field->joined && !includeJoined)
                    continue;
                fields.push_back(field.get());
                header << Quoted(field->GetSourceText());
            }
        } else {
            for (int i = 0; i < fieldCount; ++i)
                header << Quoted(ctl->GetFieldName(i));
            if (includeJoined)
                joints = m_link->GetJoint().FindTable(m_link->GetDatabasePath(), m_link->GetTableName());
            if (joints) {
                for (const auto& joint : joints->fields) {
                    if (joint->joined)
                        header << Quoted(joint->templateText);
                }
            }
        }
        const int count = ctl->GetRecordCount();
        QStringList lines;
        QStringList line;
        for (int r = 0; r < count; ++r) {
            line.clear();
            if (list) {
                for (const CDBMergeField* field : fields)
                    line << Quoted(m_link->GetMergeFieldText(field, 0, 1, TRUE));
            } else {
                for (int i = 0; i < fieldCount; ++i) {
                    LxVariant value;
                    if (!ctl->GetFieldValue(i, 0, value, TRUE))
                        throw LxDbError(adErrNoCurrentRecord, QString());
                    line << Quoted(ValueText(value));
                }
                if (joints) {
                    for (const auto& joint : joints->fields) {
                        if (joint->joined)
                            line << Quoted(m_link->ExpandFieldTokens(joint->templateText, 0, 1));
                    }
                }
            }
            ctl->PrintMoveNext();
            lines << line.join(QLatin1Char(','));
        }
        text = header.join(QLatin1Char(',')) + kLineEnd + lines.join(kLineEnd);
    } catch (const LxDbError&) {
        ok = false;
    }
    ok = ok && WriteFile(path, text, unicode);
    ctl->ClosePrintCopy();
    return ok ? TRUE : FALSE;
}

namespace {

// The file's bytes as they are put together, written in place. The array grows by realloc,
// which moves a large block by remapping its pages rather than copying them.
struct Utf8Bytes {
    QByteArray bytes;  // size() is the room so far
    size_t size = 0;

    // Room for n more bytes at data() + size.
    char* Room(size_t n)
    {
        if (size_t(bytes.size()) - size < n)
            bytes.resize(qsizetype(std::max(size + n, 2 * size_t(bytes.size()))));
        return bytes.data() + size;
    }
    void Append(std::string_view text)
    {
        std::memcpy(Room(text.size()), text.data(), text.size());
        size += text.size();
    }
    const char* data() const { return bytes.constData(); }
    std::string_view View() const { return {data(), size}; }
};

// A field in double quotes, quotes inside doubled, after a comma unless it is the line's first.
void AppendField(Utf8Bytes& out, bool first, std::string_view text)
{
    char* p = out.Room(2 * text.size() + 3);
    char* const begin = p;
    if (!first)
        *p++ = ',';
    *p++ = '"';
    for (const char *s = text.data(), *end = s + text.size(); s < end;) {
        const auto* quote = static_cast<const char*>(std::memchr(s, '"', size_t(end - s)));
        const char* to = quote ? quote + 1 : end;
        std::memcpy(p, s, size_t(to - s));
        p += to - s;
        if (quote)
            *p++ = '"';
        s = to;
    }
    *p++ = '"';
    out.size += size_t(p - begin);
}

bool IsAscii(std::string_view bytes)
{
    // Eight bytes at a time: the whole file is checked at once.
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        high |= word;
    }
    for (; i < bytes.size(); ++i)
        high |= uchar(bytes[i]);
    return (high & 0x8080808080808080u) == 0;
}

// Whether the ANSI code page writes each ASCII character as its own byte.
bool AnsiKeepsAscii()
{
    QString ascii(128, Qt::Uninitialized);
    QByteArray bytes(128, Qt::Uninitialized);
    for (int c = 0; c < 128; ++c) {
        ascii[c] = QChar(char16_t(c));
        bytes[c] = char(c);
    }
    bool lossy = false;
    return LxCodePage::FromUnicode(ascii, LxCodePage::CP_ACP, &lossy) == bytes && !lossy;
}

// The rows listed (1-based), by index from the first row; empty for all.
std::vector<char> WantedRows(const std::vector<int32_t>* rows, size_t count)
{
    std::vector<char> wanted;
    if (!rows)
        return wanted;
    wanted.assign(count, 0);
    for (int32_t row : *rows) {
        if (row >= 1 && size_t(row) <= count)
            wanted[size_t(row - 1)] = 1;
    }
    return wanted;
}

// The file's text put together as text, for values that UTF-8 cannot carry.
template <typename ValueText>
QString TableText(const LxRecordset& recordset, const std::vector<int>& fields, const std::vector<int32_t>* rows,
                  const QString& head, const QString& none, const ValueText& valueText)
{
    std::vector<QString> lines;
    if (!fields.empty()) {
        recordset.VisitFieldsToEnd(
            fields,
            [&](size_t row, size_t c, const char* stored, size_t length, const LxVariant* value) {
                QString& line = lines[row];
                if (c)
                    line += QLatin1Char(',');
                AppendQuoted(line, stored ? QString::fromUtf8(stored, qsizetype(length)) : valueText(*value));
            },
            [&](size_t count) { lines.assign(count, QString()); });
    }
    const std::vector<char> wanted = WantedRows(rows, lines.size());
    QString noneLine;
    for (size_t c = 0; c < fields.size(); ++c) {
        if (c)
            noneLine += QLatin1Char(',');
        AppendQuoted(noneLine, none);
    }
    QString text = head + kLineEnd;
    bool first = true;
    for (size_t r = 0; r < lines.size(); ++r) {
        if (!wanted.empty() && !wanted[r])
            continue;
        if (!first)
            text += kLineEnd;
        first = false;
        // A line read holds at least its quotes: an empty one is a row deleted meanwhile.
        text += lines[r].isEmpty() ? noneLine : lines[r];
    }
    return text;
}

}  // namespace

BOOL CDBCsvExport::ExportTable(const QString& path, const std::vector<int32_t>* columns,
                               const std::vector<int32_t>* rows, BOOL)
{
    if (!m_document)
        return FALSE;
    CDBCtl* ctl = m_document->GetCtl();
    LxRecordset* recordset = ctl->GetRecordset();
    if (!ctl->IsConnected() || !ctl->IsRecordsetOpen() || !recordset)
        return FALSE;
    CWaitCursor wait;
    try {
        const std::unique_ptr<LxRecordset> clone = recordset->Clone(adLockReadOnly);
        if (!clone->IsBOF() || !clone->IsEOF())
            clone->MoveFirst();
        std::vector<int> exported;
        if (columns)
            exported.assign(columns->begin(), columns->end());
        else
            for (int i = 0; i < clone->FieldCount(); ++i)
                exported.push_back(i);
        QStringList header;
        QSet<QString> names;
        for (int index : exported) {
            const QString name = clone->Field(index).Name();
            if (names.contains(name))
                return FALSE;
            names.insert(name);
            header << Quoted(name);
        }
        const QString head = header.join(QLatin1Char(','));
        // A row deleted meanwhile reads as null.
        const QString none = ValueText(LxVariant::Null());
        const auto valueText = [this](const LxVariant& value) {
            return value.vt() == VT_BSTR ? value.StringValue() : ValueText(value);
        };
        std::vector<char> wanted;
        // Every column in one pass over the table, each value's stored UTF-8 quoted straight into
        // the file's bytes: a text per value would cost an allocation and two conversions. Each
        // line goes in after its line end, in the order the table hands out its rows; while that
        // is recordset order, the bytes are the file as it stands.
        Utf8Bytes lines;
        lines.Append(head.toStdString());
        const size_t headSize = lines.size;
        // Each row's line in lines: offset and length; no length where the row was not read.
        constexpr size_t kNotRead = SIZE_MAX;
        std::vector<std::pair<size_t, size_t>> spans;
        size_t expected = 0;  // the row that comes next in recordset order
        size_t current = kNotRead;
        bool inOrder = true;
        // Whether every value's text survives the trip through UTF-8.
        bool exact = head.isValidUtf16() && none.isValidUtf16();
        const auto nextWanted = [&](size_t row) {
            while (row < spans.size() && !wanted.empty() && !wanted[row])
                ++row;
            return row;
        };
        const auto endLine = [&] {
            if (current != kNotRead)
                spans[current].second = lines.size - spans[current].first;
            current = kNotRead;
        };
        const size_t count =
            exported.empty() || !exact
                ? 0
                : clone->VisitFieldsToEnd(
                      exported,
                      [&](size_t row, size_t c, const char* stored, size_t length, const LxVariant* value) {
                          if (c == 0) {
                              endLine();
                              if (!wanted.empty() && !wanted[row])
                                  return;
                              if (inOrder) {
                                  inOrder = row == expected;
                                  expected = nextWanted(row + 1);
                              }
                              current = row;
                              spans[row].first = lines.size;
                              lines.Append("\r\n");
                          }
                          if (current != row)
                              return;
                          if (stored) {
                              AppendField(lines, c == 0, std::string_view(stored, length));
                              return;
                          }
                          const QString text = valueText(*value);
                          exact = exact && text.isValidUtf16();
                          AppendField(lines, c == 0, text.toStdString());
                      },
                      [&](size_t rowCount) {
                          spans.assign(rowCount, {0, kNotRead});
                          wanted = WantedRows(rows, rowCount);
                          expected = nextWanted(0);
                      });
        endLine();
        if (!exact)
            return WriteFile(path, TableText(*clone, exported, rows, head, none, valueText), false) ? TRUE : FALSE;
        // Rows out of recordset order, or deleted meanwhile: the lines are put in order.
        Utf8Bytes ordered;
        const bool reorder = !inOrder || expected != count;
        if (reorder) {
            ordered.Append(lines.View().substr(0, headSize));
            const std::string noneText = none.toStdString();
            for (size_t r = 0; r < count; ++r) {
                if (!wanted.empty() && !wanted[r])
                    continue;
                if (spans[r].second != kNotRead) {
                    ordered.Append(lines.View().substr(spans[r].first, spans[r].second));
                    continue;
                }
                ordered.Append("\r\n");
                for (size_t c = 0; c < exported.size(); ++c)
                    AppendField(ordered, c == 0, noneText);
            }
        }
        Utf8Bytes& file = reorder ? ordered : lines;
        // No line end after the last row, but one after the header when no row follows.
        if (file.size == headSize)
            file.Append("\r\n");
        if (IsAscii(file.View()) && AnsiKeepsAscii()) {
            // ASCII that the code page keeps as it is goes out as it stands, a block at a time.
            constexpr size_t kBlock = 1 << 20;
            QSaveFile out(path);
            if (!out.open(QIODevice::WriteOnly))
                return FALSE;
            for (size_t at = 0; at < file.size; at += kBlock) {
                const size_t n = std::min(kBlock, file.size - at);
                if (!WriteBytes(out, QByteArray::fromRawData(file.data() + at, qsizetype(n)))) {
                    out.cancelWriting();
                    return FALSE;
                }
            }
            return out.commit() ? TRUE : FALSE;
        }
        const QByteArrayView utf8(file.data(), qsizetype(file.size));
        return WriteFile(path, QString::fromUtf8(utf8), false, utf8) ? TRUE : FALSE;
    } catch (const LxDbError&) {
        return FALSE;
    }
}
