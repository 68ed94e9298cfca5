#include "addressbook/ContactImport.h"

#include "addressbook/ContactWorkProgress.h"
#include "addressbook/DBOutlookReader.h"
#include "addressbook/ImportMessage.h"
#include "database/DBCtl.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxHugePages.h"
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
#include <cstring>
#include <optional>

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

// A file's bytes, read into memory that takes huge pages where the system gives them: a
// large file otherwise costs more in faulting in fresh pages than in reading.
QByteArray ReadWhole(QFile& file)
{
    const qint64 size = file.size();
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    LxHugePages<char>::Advise(bytes.data(), size_t(size));
    const qint64 got = file.read(bytes.data(), size);
    if (got < 0)
        return {};
    bytes.truncate(qsizetype(got));
    // Whatever the file grew by since its size was read.
    const QByteArray rest = file.readAll();
    if (!rest.isEmpty())
        bytes += rest;
    return bytes;
}

// The records of a CSV file as the import reads them. A UTF-8 file (byte order mark or not)
// is split on its own bytes and its values are bound as they stand there: they are exactly
// the UTF-8 that SQLite would store for the decoded text. Every other file (UTF-16 among them,
// whose ASCII is valid UTF-8 with zero bytes) is decoded first and split as text.
class CsvRecords {
public:
    // Takes the file's bytes; false when a quoted field is open at the end (its line then
    // in *openQuoteLine).
    bool Split(QByteArray file, QChar delimiter, int* openQuoteLine)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(file.constData());
        const bool utf16 = LxCsvReader::Utf16(file).has_value();
        const qsizetype mark = file.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
        if (utf16 || !QByteArrayView(file).sliced(mark).isValidUtf8()) {
            m_text = LxCsvReader::Decode(file);
            file = QByteArray();
            return CContactImport::SplitCsv(m_text, delimiter, m_textRows, openQuoteLine, true, &m_textLines);
        }
        m_inBytes = true;
        m_bytes = std::move(file);
        m_bytes.remove(0, mark);
        // A TAB in a value is a space unless it is the delimiter.
        if (delimiter != u'\t') {
            char* data = m_bytes.data();
            const char* end = data + m_bytes.size();
            for (char* tab = data; (tab = static_cast<char*>(std::memchr(tab, '\t', size_t(end - tab)))); ++tab)
                *tab = ' ';
        }
        LxCsvReader reader(delimiter);
        if (!reader.ParseBytes(m_bytes, m_byteRows)) {
            if (openQuoteLine)
                *openQuoteLine = reader.OpenQuoteLine();
            return false;
        }
        return true;
    }

    size_t Count() const { return m_inBytes ? m_byteRows.rowEnds.size() : m_textRows.size(); }
    qsizetype Width(size_t r) const { return m_inBytes ? qsizetype(RowEnd(r) - RowStart(r)) : m_textRows[r].size(); }

    // The first bound on fields and characters (UTF-16 units, as the text would hold them)
    // that a record passes, with the line the record begins on; none when all keep them.
    std::optional<CImportMessage::Bound> PassedBound() const
    {
        using Bound = CImportMessage::Bound;
        for (size_t r = 0; r < Count(); ++r) {
            const int line = m_inBytes ? m_byteRows.rowLines[r] : m_textLines[r];
            if (Width(r) > CContactImport::kMaxFields)
                return Bound{Bound::RecordFields, CContactImport::kMaxFields, line};
            // A field's bytes are no fewer than its units: they are counted only where they
            // could pass a bound.
            qsizetype chars = Width(r);
            for (qsizetype i = 0; i < Width(r); ++i) {
                qsizetype length = Length(r, i, false);
                if (length > CContactImport::kMaxValueChars)
                    length = Length(r, i, true);
                if (length > CContactImport::kMaxValueChars)
                    return Bound{Bound::RecordValueChars, CContactImport::kMaxValueChars, line};
                chars += length;
            }
            if (chars > CContactImport::kMaxRecordChars) {
                chars = Width(r);
                for (qsizetype i = 0; i < Width(r); ++i)
                    chars += Length(r, i, true);
                if (chars > CContactImport::kMaxRecordChars)
                    return Bound{Bound::RecordChars, CContactImport::kMaxRecordChars, line};
            }
        }
        return std::nullopt;
    }

    // Field i of record r as text (null when the field is).
    QString Text(size_t r, qsizetype i) const
    {
        if (!m_inBytes)
            return m_textRows[r][i];
        const LxCsvReader::ByteField& f = m_byteRows.fields[RowStart(r) + size_t(i)];
        return f.length < 0 ? QString() : QString::fromUtf8(m_bytes.constData() + f.at, f.length);
    }

    // The value of field i of record r: text, also when empty, either as a value or as its
    // UTF-8 in the file's bytes; null when the record has no such field.
    void Value(size_t r, qsizetype i, LxVariant& value, QByteArrayView& utf8) const
    {
        if (i >= Width(r)) {
            value = LxVariant();
        } else if (m_inBytes) {
            const LxCsvReader::ByteField& f = m_byteRows.fields[RowStart(r) + size_t(i)];
            utf8 = QByteArrayView(m_bytes.constData() + (f.length < 0 ? 0 : f.at), std::max(f.length, 0));
        } else {
            const QString& item = m_textRows[r][i];
            value = LxVariant::Str(item.isNull() ? QStringLiteral("") : item);
        }
    }

private:
    size_t RowStart(size_t r) const { return r ? m_byteRows.rowEnds[r - 1] : 0; }
    size_t RowEnd(size_t r) const { return m_byteRows.rowEnds[r]; }
    // A field's length in UTF-16 units (exact), or its bytes, no fewer: the UTF-8 bytes that
    // start a character count one, those of a surrogate pair's character one more.
    qsizetype Length(size_t r, qsizetype i, bool exact) const
    {
        if (!m_inBytes)
            return m_textRows[r][i].size();
        const LxCsvReader::ByteField& f = m_byteRows.fields[RowStart(r) + size_t(i)];
        if (f.length <= 0 || !exact)
            return std::max(f.length, 0);
        qsizetype units = 0;
        for (const char c : QByteArrayView(m_bytes.constData() + f.at, f.length)) {
            const auto u = static_cast<unsigned char>(c);
            units += qsizetype((u & 0xC0) != 0x80) + qsizetype(u >= 0xF0);
        }
        return units;
    }

    bool m_inBytes = false;
    QByteArray m_bytes;
    LxCsvReader::ByteRows m_byteRows;
    QString m_text;
    std::vector<QStringList> m_textRows;
    std::vector<int> m_textLines;
};

QString ErrorReason(const LxDbError& e)
{
    if (!e.Description().isEmpty())
        return e.Description();
    return QStringLiteral("Code = %1")
        .arg(QString::number(uint32_t(e.Error()), 16).rightJustified(8, QLatin1Char('0')));
}

}  // namespace

bool CContactImport::SplitCsv(QStringView text, QChar delimiter, std::vector<QStringList>& records, int* openQuoteLine,
                              bool sharesText, std::vector<int>* rowLines)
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
    if (rowLines)
        *rowLines = reader.RowLines();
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
        CImportMessage::TooLarge(path, {CImportMessage::Bound::FileBytes, kMaxCsvBytes});
        return 0;
    }
    // Reading and splitting touch neither the windows nor the database: the windows paint
    // meanwhile. The values refer to the file's bytes or its decoded text rather than copying
    // them, so those stay until the values go.
    bool read = false, split = false;
    CsvRecords records;
    int openQuoteLine = 0;
    CContactWorkProgress::RunAside([&] {
        QByteArray bytes = ReadWhole(file);
        read = file.error() == QFileDevice::NoError;
        if (read)
            split = records.Split(std::move(bytes), delimiter, &openQuoteLine);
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
    if (records.Count() == 0)
        return 0;
    const size_t first = firstLineHasNames ? 1 : 0;
    if (records.Count() - first > kMaxContacts) {
        CImportMessage::TooLarge(path, {CImportMessage::Bound::Contacts, qint64(kMaxContacts)});
        return 0;
    }
    if (const std::optional<CImportMessage::Bound> bound = records.PassedBound()) {
        CImportMessage::TooLarge(path, *bound);
        return 0;
    }

    // The header map: a repeated name keeps its last position.
    QHash<QString, int> header;
    for (int i = 0; i < records.Width(0); ++i) {
        const QString name = records.Text(0, i);
        if (!name.isEmpty())
            header.insert(name, i);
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
    const size_t rows = records.Count() - first;
    const bool added =
        InsertRows(columns, rows, [&](std::vector<LxVariant>& values, std::vector<QByteArrayView>& utf8) {
            CContactWorkProgress::Pump(qint64(row - first), qint64(rows));
            for (size_t c = 0; c < sources.size(); ++c)
                records.Value(row, sources[c], values[c], utf8[c]);
            ++row;
        });
    if (!added)
        return 0;
    const int count = int(records.Count());
    // The split records are the bulk of an import's memory: they go before the re-query (which
    // gives their pages back to the system).
    records = CsvRecords();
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
    const size_t read = reader.FetchRow({}, none, TRUE) ? reader.ContactCount() : 0;
    // A contact that gives none of the mapped columns a value would be an empty row, and a
    // blank label: it is not added, nor counted.
    std::vector<size_t> kept;
    for (size_t r = 0; r < read; ++r) {
        if (reader.GivesValue(r, mapped))
            kept.push_back(r);
    }
    if (!kept.empty()) {
        size_t next = 0, at = 0;
        const bool added =
            InsertRows(columns, kept.size(), [&](std::vector<LxVariant>& values, std::vector<QByteArrayView>&) {
                CContactWorkProgress::Pump(qint64(next), qint64(kept.size()));
                for (; at < kept[next]; ++at)
                    reader.FetchRow({}, none, FALSE);
                reader.FetchRow(mapped, values, FALSE);
                ++at;
                ++next;
            });
        if (!added)
            return 0;
    }
    Finish();
    return int(kept.size());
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
        // A text the source gives as UTF-8 goes to a text column as it is; anywhere else, and
        // to a stamp, as a value.
        std::vector<bool> passes(fields.size());
        for (size_t c = 0; c < fields.size(); ++c) {
            passes[c] =
                LxColumnType::IsText(types[c]) && int(c) != printCount && int(c) != lastDate && int(c) != temporary;
        }
        // The stored form of column c's value.
        const auto store = [&](size_t c, const LxVariant& value) {
            const int type = types[c];
            LxVariant stored = LxColumnType::ToStorage(value, type, DISP_E_TYPEMISMATCH);
            if (int(c) == printCount) {
                // Null counts as 0, a count as one more.
                stored =
                    LxColumnType::ToStorage(stored.IsNull() ? LxVariant::I4(0) : LxVariant::I8(stored.IntValue() + 1),
                                            type, DISP_E_TYPEMISMATCH);
            } else if (int(c) == lastDate) {
                stored = now;
            } else if (int(c) == temporary) {
                stored = LxColumnType::ToStorage(LxVariant::I4(1), type, DISP_E_TYPEMISMATCH);
            }
            return stored;
        };
        // The stamps the source does not fill are the same in every row: made once, at the
        // first.
        std::vector<LxVariant> fixed;
        std::vector<LxVariant> values(columns.size());
        std::vector<QByteArrayView> texts(columns.size());
        recordset.InsertRows(fields, rows, [&](std::vector<LxVariant>& storage, std::vector<QByteArrayView>& utf8) {
            if (fixed.empty()) {
                for (size_t c = columns.size(); c < fields.size(); ++c)
                    fixed.push_back(store(c, LxVariant()));
            }
            std::fill(texts.begin(), texts.end(), QByteArrayView());
            next(values, texts);
            for (size_t c = 0; c < columns.size(); ++c) {
                if (!texts[c].isNull()) {
                    if (passes[c]) {
                        utf8[c] = texts[c];
                        continue;
                    }
                    values[c] = LxVariant::Str(QString::fromUtf8(texts[c]));
                }
                storage[c] = store(c, values[c]);
            }
            for (size_t c = columns.size(); c < fields.size(); ++c)
                storage[c] = fixed[c - columns.size()];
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
    // The pages the rows were written through are read back through the file's mapping:
    // the connection's copies of them, and the heap the import freed, go back to the system.
    m_ctl.ReleaseMemory();
    // One message for the whole import: its receiver reads only the current row.
    if (m_notifyWindow)
        CWnd::PostMessage(m_notifyWindow, CnMsg::DataChanged, 1, m_document);
    m_ctl.Requery();
    m_ctl.MoveFirst();
}
