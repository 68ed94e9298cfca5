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
    QString text;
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
        // Each column in one pass over the table: row by row, every value would search it.
        std::vector<std::vector<LxVariant>> values;
        for (int index : exported)
            values.push_back(clone->ValuesToEnd(index));
        const size_t count = values.empty() ? 0 : values[0].size();
        text = header.join(QLatin1Char(',')) + kLineEnd;
        // Texts are most of the file: room for them and their quotes at once.
        qsizetype size = text.size();
        for (const std::vector<LxVariant>& column : values)
            for (const LxVariant& value : column)
                size += value.StringValue().size() + 3;
        text.reserve(size + qsizetype(count) * 2);
        bool first = true;
        for (size_t r = 0; r < count; ++r) {
            if (rows && !wanted.contains(int32_t(r + 1)))
                continue;
            // No line end after the last row written, also when later rows were passed over.
            if (!first)
                text += kLineEnd;
            first = false;
            for (size_t c = 0; c < values.size(); ++c) {
                if (c)
                    text += QLatin1Char(',');
                const LxVariant& value = values[c][r];
                if (value.vt() == VT_BSTR)
                    AppendQuoted(text, value.StringValue());
                else
                    AppendQuoted(text, ValueText(value));
            }
        }
    } catch (const LxDbError&) {
        return FALSE;
    }
    return WriteFile(path, text, false) ? TRUE : FALSE;
}
