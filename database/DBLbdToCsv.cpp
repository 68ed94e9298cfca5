/*
 * Parses a little-endian block of an old file into columns, display lines and records, then writes
 * them out as CSV. Convert runs ReadBlock first and WriteCsv second; the two share the member
 * fields, and a false from either brings up the same message. WriteCsv also turns the display
 * lines into bracketed templates and, when a merge link was given, passes it the document, the
 * column names and the templates. No output is started until the whole block has been read.
 */
#include "database/DBLbdToCsv.h"

#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "platform/LxCodePage.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"

#include <QFileDevice>
#include <QSaveFile>
#include <QtEndian>

IMPLEMENT_DYNCREATE(CDBLbdToCsv, CObject)

namespace {

constexpr UINT IDS_CANNOT_READ = 17690;
constexpr qint64 kHeaderSize = 12, kColumnEntry = 24, kExtraSize = 8, kLineSize = 92;
constexpr int kLineCells = 44;

// A CSV field: quoted when it holds a comma, a quote or a line break.
QByteArray CsvField(const QByteArray& text)
{
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    // Quotes inside the text are doubled before the outer pair goes on, so a"b becomes "a""b".
    QByteArray quoted = text;
    return '"' + quoted.replace("\"", "\"\"") + '"';
}

} // namespace

bool ReadFileAt(QFileDevice& file, qint64 offset, char* buffer, qint64 size)
{
    // The size is compared with what is left after the offset, not added to it, so a huge offset
    // cannot overflow the sum.
    if (offset < 0 || size < 0 || offset > file.size() || size > file.size() - offset || !file.seek(offset))
        return false;
    return file.read(buffer, size) == size;
}

QByteArray CDBLbdToCsv::SanitizeColumnName(const QByteArray& name)
{
    QByteArray safe;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A double-byte character is copied as a pair, because its second byte may have the value
        // of a bracket or a grave accent and would be replaced if looked at alone.
        if (LxCodePage::IsLeadByte(LxCodePage::CP_ACP, c) && i + 1 < name.size()) {
            safe += name.mid(i, 2);
            ++i;
        } else if (c == '!' || c == '.' || c == '`' || c < 0x20) {
            safe += '_';
        } else if (c == '[') {
            safe += '(';
        } else if (c == ']') {
            safe += ')';
        } else {
            safe += char(c);
        }
    }
    qsizetype start = 0;
    while (start < safe.size() && (safe[start] == ' ' || safe[start] == '\t'))
        ++start;
    return safe.mid(start);
}

// Walks the block by absolute offset: 12 bytes of header, 20 column entries of 24 bytes, 8 more
// bytes from version 2 on, the lines, then the records, each with a 2-byte length in front. The
// lines thus begin 492 bytes into a version 1 block and 500 bytes into a later one.
bool CDBLbdToCsv::ReadBlock(QFileDevice& file)
{
    qint64 at = file.pos();
    char header[kHeaderSize];
    char table[ColumnCount * kColumnEntry];
    if (!ReadFileAt(file, at, header, kHeaderSize) || !ReadFileAt(file, at + kHeaderSize, table, sizeof table))
        return false;
    at += kHeaderSize + qint64(sizeof table);
    const uint16_t version = qFromLittleEndian<uint16_t>(header + 6);
    const uint16_t recordCount = qFromLittleEndian<uint16_t>(header + 8);
    m_lineCount = qFromLittleEndian<uint16_t>(header + 10);
    for (int i = 0; i < ColumnCount; ++i) {
        const char* entry = table + i * kColumnEntry;
        m_columns[size_t(i)].used = qFromLittleEndian<int16_t>(entry);
        const QByteArray raw(entry + 2, kColumnEntry - 2);
        // The name has 22 bytes and may fill them without a terminator; then the whole field is
        // the name.
        const qsizetype nul = raw.indexOf('\0');
        m_columns[size_t(i)].name = raw.left(nul < 0 ? raw.size() : nul);
    }
    if (version >= 2)
        at += kExtraSize;
    const qint64 linesSize = m_lineCount * kLineSize;
    // Checked before the buffer is allocated, so a false line count costs no memory. At most 65535
    // lines of 92 bytes are asked for.
    if (at > file.size() || linesSize > file.size() - at)
        return false;
    m_lines = QByteArray(linesSize, '\0');
    if (linesSize && !ReadFileAt(file, at, m_lines.data(), linesSize))
        return false;
    at += m_lines.size();
    m_records.clear();
    QByteArray buffer;
    for (int r = 0; r < recordCount; ++r) {
        char size[2];
        if (!ReadFileAt(file, at, size, 2))
            return false;
        const uint16_t length = qFromLittleEndian<uint16_t>(size);
        buffer.resize(length);
        if (!ReadFileAt(file, at + 2, buffer.data(), length))
            return false;
        at += 2 + length;
        CLdbRecordInfo record;
        record.SetData(buffer.constData(), length);
        m_records.push_back(std::move(record));
    }
    return true;
}

bool CDBLbdToCsv::WriteCsv()
{
    if (m_csvPath.isEmpty())
        return false;
    // SetMergeList may clear the link, and the offered names with it, so it has to run before the
    // names are added below.
    if (m_link && m_link->GetDocument()) {
        CDBMergeList list;
        list.SetFromDocument(m_link->GetDocument());
        m_link->SetMergeList(list);
    }
    QByteArray csv;
    std::vector<int> used;
    for (int i = 0; i < ColumnCount; ++i) {
        const Column& column = m_columns[size_t(i)];
        if (column.used < 0)
            continue;
        used.push_back(i);
        if (i != 0)
            csv += ',';
        csv += CsvField(column.name);
        if (m_link)
            m_link->OfferedFieldNames() << LxCodePage::ToUnicode(column.name);
    }
    m_templates.clear();
    for (int l = 0; l < m_lineCount; ++l) {
        // A line is 4 bytes that are skipped and 44 cells of 2 bytes, 92 in all.
        const char* line = m_lines.constData() + l * kLineSize + 4;
        QByteArray text;
        for (int c = 0; c < kLineCells; ++c) {
            const uint16_t cell = qFromLittleEndian<uint16_t>(line + 2 * c);
            if (cell == 0xFFFF)
                break;
            // A cell of 0x7141 is the literal character "A", while 0x0003 stands for the column at
            // index 3. 0xFFFF ends the line early, and a column number of 20 or more adds nothing.
            if ((cell >> 8) == 0x71) {
                text += char(cell & 0xFF);
            } else if ((cell & 0xFF) < ColumnCount) {
                // Brackets within a name become parentheses, so that they cannot end the
                // template's own: "Tel [home]" gives "[Tel (home)]".
                text += '[' + SanitizeColumnName(m_columns[cell & 0xFF].name) + ']';
            }
        }
        // The bytes are converted once the line is complete, because a double-byte character is
        // spread over two cells.
        const QString templ = LxCodePage::ToUnicode(text);
        m_templates << templ;
        if (m_link)
            m_link->OfferedFieldNames() << templ;
    }
    csv += "\r\n";
    for (const CLdbRecordInfo& record : m_records) {
        for (int i : used) {
            if (i != 0)
                csv += ',';
            csv += CsvField(record.GetField(i));
        }
        csv += "\r\n";
    }
    QSaveFile out(m_csvPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size())
        return false;
    return out.commit();
}

BOOL CDBLbdToCsv::Convert(QFileDevice& file, const QString& csvPath)
{
    m_oldPath = file.fileName();
    // A source path without a dot leaves the target empty, and WriteCsv then fails before it
    // touches the link.
    m_csvPath = m_oldPath.contains(QLatin1Char('.')) ? csvPath : QString();
    if (!ReadBlock(file) || !WriteCsv()) {
        LxMessageBox::Show(LxResourceStrings::LoadString(IDS_CANNOT_READ).replace(QLatin1String("%s"), m_oldPath),
                           MB_OK, IDS_CANNOT_READ);
        return FALSE;
    }
    return TRUE;
}
