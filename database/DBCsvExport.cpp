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

bool CDBCsvExport::WriteFile(const QString& path, const QString& text, bool unicode)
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
            bytes = QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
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

// A column's values from the first row on: text stored as valid UTF-8 stays in those bytes,
// every other value is kept as the text it is written as.
constexpr uint32_t kNoSpan = UINT32_MAX;

struct ColumnText {
    std::string bytes;
    std::vector<std::pair<uint32_t, uint32_t>> spans;  // offset and length in bytes
    QHash<uint32_t, QString> others;                   // by row, instead of the span
};

void AppendQuotedUtf8(std::string& out, std::string_view text)
{
    out += '"';
    for (size_t p = 0;;) {
        const size_t quote = text.find('"', p);
        out.append(text.substr(p, quote == std::string_view::npos ? std::string_view::npos : quote + 1 - p));
        if (quote == std::string_view::npos)
            break;
        out += '"';
        p = quote + 1;
    }
    out += '"';
}

void AppendField(std::string& out, std::string_view utf8)
{
    AppendQuotedUtf8(out, utf8);
}

void AppendField(std::string& out, const QString& text)
{
    AppendQuotedUtf8(out, text.toStdString());
}

void AppendField(QString& out, std::string_view utf8)
{
    AppendQuoted(out, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

void AppendField(QString& out, const QString& text)
{
    AppendQuoted(out, text);
}

// The lines of the rows after the header's, into UTF-8 bytes or into text; flush(out) may
// take what has been put together so far, and answers false when writing it failed.
template <typename Out, typename Flush>
bool AppendRows(Out& out, const std::vector<ColumnText>& values, size_t count, const std::vector<int32_t>* rows,
                const QSet<int32_t>& wanted, const Flush& flush)
{
    bool first = true;
    for (size_t r = 0; r < count; ++r) {
        if (rows && !wanted.contains(int32_t(r + 1)))
            continue;
        // No line end after the last row written, also when later rows were passed over.
        if (!first)
            out += "\r\n";
        first = false;
        for (size_t c = 0; c < values.size(); ++c) {
            if (c)
                out += ',';
            const ColumnText& column = values[c];
            const auto [offset, length] = r < column.spans.size() ? column.spans[r] : std::pair{0u, kNoSpan};
            if (length != kNoSpan)
                AppendField(out, std::string_view(column.bytes).substr(offset, length));
            else
                AppendField(out, column.others.value(uint32_t(r)));
        }
        if (!flush(out))
            return false;
    }
    return true;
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
    // The lines are put together as UTF-8, straight from the stored bytes: a text per value
    // would cost an allocation and two conversions each.
    QString text;
    // Whether every text kept aside survives the trip through UTF-8.
    bool exact = true;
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
        const QSet<int32_t> wanted = rows ? QSet<int32_t>(rows->begin(), rows->end()) : QSet<int32_t>();
        // Every column in one pass over the table: row by row, every value would search it.
        std::vector<ColumnText> values(exported.size());
        const size_t count =
            exported.empty()
                ? 0
                : clone->VisitFieldsToEnd(
                      exported,
                      [&](size_t row, size_t c, const char* stored, size_t length, const LxVariant* value) {
                          ColumnText& column = values[c];
                          if (stored) {
                              column.spans[row] = {uint32_t(column.bytes.size()), uint32_t(length)};
                              column.bytes.append(stored, length);
                          } else {
                              column.others.insert(uint32_t(row),
                                                   value->vt() == VT_BSTR ? value->StringValue() : ValueText(*value));
                          }
                      },
                      [&](size_t rowCount) {
                          for (ColumnText& column : values)
                              column.spans.assign(rowCount, {0, kNoSpan});
                      });
        // A row deleted meanwhile reads as null.
        const QString none = ValueText(LxVariant::Null());
        for (ColumnText& column : values) {
            for (size_t r = 0; r < column.spans.size(); ++r) {
                if (column.spans[r].second == kNoSpan && !column.others.contains(uint32_t(r)))
                    column.others.insert(uint32_t(r), none);
            }
            for (const QString& other : std::as_const(column.others))
                exact = exact && other.isValidUtf16();
        }
        const QString head = header.join(QLatin1Char(','));
        exact = exact && head.isValidUtf16();
        const auto isAscii = [](std::string_view bytes) {
            return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
        };
        bool ascii = exact && isAscii(head.toStdString());
        for (const ColumnText& column : values) {
            ascii = ascii && isAscii(column.bytes);
            for (const QString& other : std::as_const(column.others))
                ascii = ascii && isAscii(other.toStdString());
        }
        if (ascii && AnsiKeepsAscii()) {
            // ASCII that the code page keeps as it is goes out as it stands, a block at a time.
            constexpr size_t kBlock = 1 << 20;
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return FALSE;
            const auto write = [&](std::string& out) {
                const bool ok = WriteBytes(file, QByteArray::fromRawData(out.data(), qsizetype(out.size())));
                out.clear();
                return ok;
            };
            std::string block = head.toStdString() + "\r\n";
            block.reserve(kBlock + kBlock / 8);
            if (!AppendRows(block, values, count, rows, wanted,
                            [&](std::string& out) { return out.size() < kBlock || write(out); }) ||
                !write(block)) {
                file.cancelWriting();
                return FALSE;
            }
            return file.commit() ? TRUE : FALSE;
        }
        // Anything else is encoded as a whole, as every file of the export is.
        const auto keep = [](const auto&) { return true; };
        if (exact) {
            std::string utf8 = head.toStdString() + "\r\n";
            AppendRows(utf8, values, count, rows, wanted, keep);
            text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        } else {
            // Text that UTF-8 cannot carry: the lines are put together as text.
            text = head + kLineEnd;
            AppendRows(text, values, count, rows, wanted, keep);
        }
    } catch (const LxDbError&) {
        return FALSE;
    }
    return WriteFile(path, text, false) ? TRUE : FALSE;
}
