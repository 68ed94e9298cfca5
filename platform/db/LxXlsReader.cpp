/*
 * Builds one table per sheet from the record stream that an external program writes about a
 * workbook. Read resets the state and runs the program; Feed buffers its output, checks the
 * leading magic and passes each complete record to Record. A sheet record opens a table and a grid
 * of nulls, cell records fill that grid, and EndSheet copies the used rectangle into the table
 * once the next sheet or the end record arrives. Cell and text totals run across all sheets of one
 * file.
 */
#include "platform/db/LxXlsReader.h"

#include "platform/LxReaderProcess.h"
#include "platform/db/LxSourceTable.h"
#include "platform/db/xlsreader/XlsRecord.h"

#include <QDateTime>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// One instance serves every reader, so a program or timeout set here applies to all later reads.
LxReaderProcess& XlsReaderProgram()
{
    static LxReaderProcess program(QStringLiteral("cardeno-xlsreader"));
    return program;
}

// Little-endian: the bytes 2C 01 give 0x2C + (0x01 << 8) = 300. Nothing is checked here, so the
// caller makes sure that at + size lies within bytes and size is at most 4.
uint32_t XlsUint(QByteArrayView bytes, int at, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

// Tries date with time, then date alone, then time alone. A bare time goes on 1899-12-30, day 0 of
// date serials, so "12:00:00" stands for 0.5. Text that fits none stays text.
LxVariant XlsDateCell(const QString& t)
{
    QDateTime when = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        when = QDateTime(QDate::fromString(t, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    if (!when.isValid() || !when.date().isValid())
        when = QDateTime(QDate(1899, 12, 30), QTime::fromString(t, QStringLiteral("HH:mm:ss")));
    if (!when.isValid() || !when.time().isValid())
        return LxVariant::Str(t);
    // The clock time is relabelled as UTC, not converted: 08:30 stays 08:30.
    return LxVariant::Date(QDateTime(when.date(), when.time(), Qt::UTC));
}

}  // namespace

void LxXlsReader::SetProgram(const QString& program)
{
    XlsReaderProgram().SetProgram(program);
}

void LxXlsReader::SetTimeoutMs(int ms)
{
    XlsReaderProgram().SetTimeoutMs(ms);
}

bool LxXlsReader::Read(const QString& path)
{
    m_tables.clear();
    m_pending.clear();
    m_grid.clear();
    m_cells = 0;
    m_text = 0;
    m_magicSeen = false;
    m_ended = false;
    const LxReaderProcess::Outcome outcome =
        XlsReaderProgram().Run(path, [this](QByteArrayView bytes) { return Feed(bytes); });
    // A stream that stops before its end record was cut short: the reader died or was killed.
    if (outcome != LxReaderProcess::Outcome::Finished || !m_ended || !m_pending.isEmpty()) {
        // Sheets completed before the failure go too, so Tables() never shows part of a workbook.
        m_tables.clear();
        m_grid.clear();
        return false;
    }
    return true;
}

bool LxXlsReader::Feed(QByteArrayView bytes)
{
    if (m_ended)
        return bytes.isEmpty();
    m_pending += bytes;
    qsizetype at = 0;
    if (!m_magicSeen) {
        if (m_pending.size() < qsizetype(sizeof XlsRecord::kMagic))
            return true;
        if (std::memcmp(m_pending.constData(), XlsRecord::kMagic, sizeof XlsRecord::kMagic) != 0)
            return false;
        m_magicSeen = true;
        at = sizeof XlsRecord::kMagic;
    }
    // A header is a tag byte and a four-byte length. The buffer stays unchanged while records are
    // taken, because header and payload point into it.
    while (m_pending.size() - at >= XlsRecord::kHeaderBytes) {
        const QByteArrayView header(m_pending.constData() + at, XlsRecord::kHeaderBytes);
        const uint32_t length = XlsUint(header, 1, 4);
        // No record is longer than the text budget (UTF-8 takes at most 3 bytes a character).
        if (length > uint32_t(std::min<qint64>(LxSourceTable::kMaxTextChars * 3 + 64, INT_MAX / 2)))
            return false;
        // An incomplete record keeps its header in the buffer, and both are parsed again when more
        // bytes come.
        if (m_pending.size() - at - XlsRecord::kHeaderBytes < qsizetype(length))
            break;
        const QByteArrayView payload(m_pending.constData() + at + XlsRecord::kHeaderBytes, qsizetype(length));
        at += XlsRecord::kHeaderBytes + qsizetype(length);
        if (!Record(uint8_t(header[0]), payload))
            return false;
        if (m_ended) {
            // Nothing may follow the end record.
            const bool whole = at == m_pending.size();
            m_pending.clear();
            return whole;
        }
    }
    m_pending.remove(0, at);
    return true;
}

bool LxXlsReader::Record(uint8_t tag, QByteArrayView payload)
{
    // An end record with a payload, or a sheet record that is too short, falls through to the cell
    // test below and is refused.
    if (tag == XlsRecord::kEnd && payload.isEmpty()) {
        EndSheet();
        m_ended = true;
        return true;
    }
    if (tag == XlsRecord::kSheet && payload.size() >= XlsRecord::kSheetBytes) {
        // The previous sheet must be stored before a new table becomes the last one and the grid
        // is replaced.
        EndSheet();
        const unsigned int rows = XlsUint(payload, 0, 4);
        const unsigned int columns = XlsUint(payload, 4, 2);
        // The rectangle is filled cell by cell: it is bounded before, in width and in cells
        // (a sheet of no columns over many rows would still ask a row each).
        m_cells += qint64(rows) * std::max<qint64>(columns, 1);
        if (m_cells > kMaxCells || columns > unsigned(LxSourceTable::kMaxColumns) || m_tables.size() >= 4096)
            return false;
        LxWorkbookTable table;
        table.name = QString::fromUtf8(payload.sliced(XlsRecord::kSheetBytes)) + QLatin1Char('$');
        m_tables.push_back(std::move(table));
        m_grid.assign(rows, std::vector<LxVariant>(columns, LxVariant::Null()));
        // UINT_MAX marks a sheet without cells; the first cell lowers it.
        m_top = UINT_MAX;
        m_left = UINT_MAX;
        m_bottom = 0;
        m_right = 0;
        return true;
    }
    const bool cell = tag == XlsRecord::kNumber || tag == XlsRecord::kText || tag == XlsRecord::kDate;
    if (!cell || m_tables.empty() || payload.size() < XlsRecord::kCellBytes)
        return false;
    const unsigned int r = XlsUint(payload, 0, 4);
    const unsigned int c = XlsUint(payload, 4, 2);
    if (r >= m_grid.size() || c >= m_grid[r].size())
        return false;
    const QByteArrayView value = payload.sliced(XlsRecord::kCellBytes);
    LxVariant& v = m_grid[r][c];
    if (tag == XlsRecord::kNumber) {
        if (value.size() != 8)
            return false;
        // Low half first, put together as an integer, so the host's byte order does not matter.
        const uint64_t bits = uint64_t(XlsUint(value, 0, 4)) | uint64_t(XlsUint(value, 4, 4)) << 32;
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        v = LxVariant::R8(number);
    } else {
        const QString text = QString::fromUtf8(value);
        m_text += text.size();
        if (m_text > LxSourceTable::kMaxTextChars)
            return false;
        v = tag == XlsRecord::kText ? LxVariant::Str(text) : XlsDateCell(text);
    }
    // Cells at row 2, column 1 and row 5, column 3 give rows 2 to 5 and columns 1 to 3.
    m_top = std::min(m_top, r);
    m_bottom = std::max(m_bottom, r);
    m_left = std::min(m_left, c);
    m_right = std::max(m_right, c);
    return true;
}

// Both bounds are inclusive, hence the + 1 on the right. A sheet without cells keeps its table,
// with no rows. The test for an empty m_tables also covers the first sheet of a file, when m_top
// may still hold an older value.
void LxXlsReader::EndSheet()
{
    // The table starts at the first cell that holds something, as for the other workbook kind.
    if (!m_tables.empty() && m_top != UINT_MAX) {
        auto& rows = m_tables.back().rows;
        for (unsigned int r = m_top; r <= m_bottom; ++r)
            rows.emplace_back(m_grid[r].begin() + m_left, m_grid[r].begin() + m_right + 1);
    }
    m_grid.clear();
    m_top = UINT_MAX;
}
