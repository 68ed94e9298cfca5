#include "addressbook/ContactImport.h"

#include "addressbook/ContactWorkProgress.h"
#include "addressbook/DBOutlookReader.h"
#include "addressbook/ImportMessage.h"
#include "database/DBCtl.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"
#include "platform/db/LxCsvReader.h"
#include "platform/db/LxVariant.h"
#include "platform/framework/Wnd.h"
#include "resources/CnMessageIds.h"
#include "resources/CnStringIds.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <bitset>

#include <malloc.h>

namespace {

constexpr int kDisplayPrintCount = 22;
constexpr int kDisplayLastDate = 23;

// The contact column shown as the display field, through the language's map; empty when
// the language has no such column.
QString ContactColumn(int display)
{
    const QStringList map = LxResourceStrings::LoadStringList(CnStr::DisplayMap, QLatin1Char(','));
    const QStringList names = LxResourceStrings::LoadStringList(CnStr::ContactColumns, QLatin1Char(','));
    bool ok = false;
    const int column = display < map.size() ? map[display].trimmed().toInt(&ok) : -1;
    return ok && column >= 0 && column < names.size() ? names[column] : QString();
}

// A delimiter that occurs nowhere in the text, so that splitting at it splits nothing.
QChar UnusedCharacter(QStringView text)
{
    // Lone surrogates and private-use characters first: text rarely holds them.
    std::bitset<0x10000> seen;
    for (QChar c : text)
        seen.set(c.unicode());
    for (char32_t c = 0xDC00; c <= 0xDFFF; ++c) {
        if (!seen[c])
            return QChar(char16_t(c));
    }
    for (char32_t c = 0xE000; c <= 0xFFFF; ++c) {
        if (!seen[c])
            return QChar(char16_t(c));
    }
    for (char32_t c = 1; c < 0xDC00; ++c) {
        if (!seen[c] && c != u'"' && c != u'\r' && c != u'\n')
            return QChar(char16_t(c));
    }
    return QChar(u'\0');
}

QString ErrorReason(const LxDbError& e)
{
    if (!e.Description().isEmpty())
        return e.Description();
    return QStringLiteral("Code = %1")
        .arg(QString::number(uint32_t(e.Error()), 16).rightJustified(8, QLatin1Char('0')));
}

}  // namespace

bool CContactImport::SplitCsv(QStringView text, QChar delimiter, std::vector<QStringList>& records, int* openQuoteLine,
                              bool sharesText)
{
    const bool splits = delimiter.unicode() < 0x80;
    LxCsvReader reader(splits ? delimiter : UnusedCharacter(text), sharesText);
    if (!reader.Parse(text)) {
        if (openQuoteLine)
            *openQuoteLine = reader.OpenQuoteLine();
        records.clear();
        return false;
    }
    records = reader.TakeRows();
    if (delimiter != u'\t' && text.contains(u'\t')) {
        for (QStringList& record : records) {
            for (QString& value : record)
                value.replace(u'\t', u' ');
        }
    }
    return true;
}

QHash<QString, int> CContactImport::OutlookFieldProperties()
{
    const QStringList names =
        LxResourceStrings::SplitList(LxResourceStrings::LoadString(CnStr::OutlookFields1) + u'|' +
                                         LxResourceStrings::LoadString(CnStr::OutlookFields2) + u'|' +
                                         LxResourceStrings::LoadString(CnStr::OutlookFields3),
                                     QLatin1Char('|'));
    const QStringList positions = LxResourceStrings::LoadStringList(CnStr::OutlookPositions, QLatin1Char(','));
    QHash<QString, int> properties;
    for (int i = 0; i < names.size(); ++i) {
        for (int p = 0; p < positions.size(); ++p) {
            bool ok = false;
            if (positions[p].trimmed().toInt(&ok) == i && ok) {
                properties.insert(names[i], p);
                break;
            }
        }
    }
    return properties;
}

int CContactImport::ImportCsv(const FieldMap& map, const QString& path, QChar delimiter, BOOL firstLineHasNames)
{
    LxRecordset* recordset = m_ctl.GetRecordset();
    if (!m_ctl.IsRecordsetOpen() || !recordset)
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CImportMessage::CannotOpen();
        return 0;
    }
    if (file.size() > kMaxCsvBytes) {
        CImportMessage::TooLarge(path);
        return 0;
    }
    // Reading and splitting touch neither the windows nor the database: the windows paint
    // meanwhile. The file's bytes go as soon as they are decoded; the values refer to the
    // decoded text rather than copying it, so the text stays until they go.
    bool read = false, split = false;
    QString text;
    std::vector<QStringList> records;
    int openQuoteLine = 0;
    CContactWorkProgress::RunAside([&] {
        const QByteArray bytes = file.readAll();
        read = file.error() == QFileDevice::NoError;
        if (read) {
            text = LxCsvReader::Decode(bytes);
            split = SplitCsv(text, delimiter, records, &openQuoteLine, true);
        }
    });
    file.close();
    if (!read) {
        CImportMessage::CannotOpen();
        return 0;
    }
    if (!split) {
        CImportMessage::BadFormat(path, openQuoteLine);
        return 0;
    }
    if (records.empty())
        return 0;
    const size_t first = firstLineHasNames ? 1 : 0;
    if (records.size() - first > kMaxContacts) {
        CImportMessage::TooLarge(path);
        return 0;
    }
    for (const QStringList& record : records) {
        qsizetype chars = record.size();
        for (const QString& value : record) {
            if (value.size() > kMaxValueChars) {
                CImportMessage::TooLarge(path);
                return 0;
            }
            chars += value.size();
        }
        if (record.size() > kMaxFields || chars > kMaxRecordChars) {
            CImportMessage::TooLarge(path);
            return 0;
        }
    }

    // The header map: a repeated name keeps its last position.
    QHash<QString, int> header;
    for (int i = 0; i < records[0].size(); ++i) {
        if (!records[0][i].isEmpty())
            header.insert(records[0][i], i);
    }
    std::vector<int> columns;
    std::vector<int> sources;
    for (int f = 0; f < recordset->FieldCount(); ++f) {
        const QString source = map.value(recordset->FieldInfo(f).name);
        const auto at = header.constFind(source);
        if (!source.isEmpty() && at != header.constEnd()) {
            columns.push_back(f);
            sources.push_back(*at);
        }
    }
    size_t row = first;
    const size_t rows = records.size() - first;
    const bool added = InsertRows(columns, rows, [&](std::vector<LxVariant>& values) {
        CContactWorkProgress::Pump(qint64(row - first), qint64(rows));
        const QStringList& record = records[row++];
        for (size_t c = 0; c < sources.size(); ++c) {
            // An item the record has is text, also when empty; one it lacks stays null.
            if (sources[c] < record.size()) {
                const QString& item = record[sources[c]];
                values[c] = LxVariant::Str(item.isNull() ? QStringLiteral("") : item);
            } else {
                values[c] = LxVariant();
            }
        }
    });
    if (!added)
        return 0;
    const int count = int(records.size());
    // The split records are the bulk of an import's memory: they go before the re-query, and
    // back to the system, not only to the heap's free lists.
    std::vector<QStringList>().swap(records);
    text = QString();
    malloc_trim(0);
    Finish();
    return count;
}

int CContactImport::ImportOutlook(const FieldMap& map, CDBOutlookReader& reader)
{
    LxRecordset* recordset = m_ctl.GetRecordset();
    if (!m_ctl.IsRecordsetOpen() || !recordset)
        return 0;
    const QHash<QString, int> properties = OutlookFieldProperties();
    std::vector<int32_t> indices;
    uint64_t mask = 0;
    for (int f = 0; f < recordset->FieldCount(); ++f) {
        const auto p = properties.constFind(map.value(recordset->FieldInfo(f).name));
        const int32_t property = p != properties.constEnd() ? *p : -1;
        indices.push_back(property);
        if (property >= 0 && property < CDBOutlookReader::kProperties)
            mask |= uint64_t(1) << property;
    }
    if (!reader.ReadContacts(uint32_t(mask), uint32_t(mask >> 32)))
        return 0;

    std::vector<int> columns;
    std::vector<int32_t> mapped;
    for (size_t f = 0; f < indices.size(); ++f) {
        if (indices[f] >= 0) {
            columns.push_back(int(f));
            mapped.push_back(indices[f]);
        }
    }
    std::vector<LxVariant> none;
    const size_t count = reader.FetchRow({}, none, TRUE) ? reader.ContactCount() : 0;
    if (count > 0) {
        size_t row = 0;
        const bool added = InsertRows(columns, count, [&](std::vector<LxVariant>& values) {
            CContactWorkProgress::Pump(qint64(row++), qint64(count));
            reader.FetchRow(mapped, values, FALSE);
        });
        if (!added)
            return 0;
    }
    Finish();
    return int(count);
}

bool CContactImport::InsertRows(const std::vector<int>& columns, size_t rows, const RowSource& next)
{
    LxRecordset& recordset = *m_ctl.GetRecordset();
    LxDbConnection* connection = m_ctl.Connection();
    std::vector<int> fields = columns;
    // The stamps go into the row itself: with the values the new row would get from the
    // new-contact stamps.
    const QString printCountName = ContactColumn(kDisplayPrintCount);
    const QString lastDateName = ContactColumn(kDisplayLastDate);
    int printCount = -1, lastDate = -1, temporary = -1;
    for (int f = 0; f < recordset.FieldCount(); ++f) {
        const QString& name = recordset.FieldInfo(f).name;
        int* stamp = name == printCountName                                 ? &printCount
                     : name == lastDateName                                 ? &lastDate
                     : name.compare(u"Temporary", Qt::CaseInsensitive) == 0 ? &temporary
                                                                            : nullptr;
        if (!stamp)
            continue;
        const auto it = std::find(fields.begin(), fields.end(), f);
        *stamp = int(it - fields.begin());
        if (it == fields.end())
            fields.push_back(f);
    }

    bool begun = false;
    try {
        if (!connection)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        std::vector<int> types;
        types.reserve(fields.size());
        for (int f : fields)
            types.push_back(recordset.FieldInfo(f).adoType);
        const LxVariant now =
            LxColumnType::ToStorage(LxVariant::Date(QDateTime::currentDateTime()), adDate, DISP_E_TYPEMISMATCH);
        connection->BeginTrans();
        begun = true;
        std::vector<LxVariant> values(fields.size());
        recordset.InsertRows(fields, rows, [&](std::vector<LxVariant>& storage) {
            for (size_t c = columns.size(); c < values.size(); ++c)
                values[c] = LxVariant();
            next(values);
            for (size_t c = 0; c < fields.size(); ++c) {
                const int type = types[c];
                LxVariant stored = LxColumnType::ToStorage(values[c], type, DISP_E_TYPEMISMATCH);
                if (int(c) == printCount) {
                    // Null counts as 0, a count as one more.
                    stored = LxColumnType::ToStorage(
                        stored.IsNull() ? LxVariant::I4(0) : LxVariant::I8(stored.IntValue() + 1), type,
                        DISP_E_TYPEMISMATCH);
                } else if (int(c) == lastDate) {
                    stored = now;
                } else if (int(c) == temporary) {
                    stored = LxColumnType::ToStorage(LxVariant::I4(1), type, DISP_E_TYPEMISMATCH);
                }
                storage[c] = stored;
            }
        });
        connection->CommitTrans();
        return true;
    } catch (const LxDbError& e) {
        if (begun)
            connection->RollbackTrans();
        CImportMessage::NotImported(ErrorReason(e));
        return false;
    }
}

void CContactImport::Finish()
{
    // One message for the whole import: its receiver reads only the current row.
    if (m_notifyWindow)
        CWnd::PostMessage(m_notifyWindow, CnMsg::DataChanged, 1, m_document);
    m_ctl.Requery();
    m_ctl.MoveFirst();
}
