#include "platform/db/LxXlsReader.h"

#include "platform/db/LxSourceTable.h"

#include <QDateTime>
#include <QFile>

#include <freexl.h>

#include <climits>

namespace {

// Closes the workbook on every path out.
struct Handle {
    const void* h = nullptr;
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
};

LxVariant DateCell(const char* text)
{
    const QString t = QString::fromLatin1(text);
    QDateTime when = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        when = QDateTime(QDate::fromString(t, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    if (!when.isValid() || !when.date().isValid())
        when = QDateTime(QDate(1899, 12, 30), QTime::fromString(t, QStringLiteral("HH:mm:ss")));
    if (!when.isValid() || !when.time().isValid())
        return LxVariant::Str(t);
    return LxVariant::Date(QDateTime(when.date(), when.time(), Qt::UTC));
}

} // namespace

bool LxXlsReader::Read(const QString& path)
{
    m_tables.clear();
    Handle book;
    const QByteArray native = QFile::encodeName(path);
    if (freexl_open(native.constData(), &book.h) != FREEXL_OK)
        return false;
    unsigned int info = 0;
    if (freexl_get_info(book.h, FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK || info != FREEXL_BIFF_PLAIN)
        return false;
    unsigned int sheets = 0;
    if (freexl_get_info(book.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets > 4096)
        return false;
    qint64 total = 0;
    qint64 text = 0;
    for (unsigned short s = 0; s < sheets; ++s) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_get_worksheet_name(book.h, s, &name) != FREEXL_OK || !name ||
            freexl_select_active_worksheet(book.h, s) != FREEXL_OK ||
            freexl_worksheet_dimensions(book.h, &rows, &columns) != FREEXL_OK) {
            m_tables.clear();
            return false;
        }
        // The rectangle is filled cell by cell: it is bounded before, in width and in cells
        // (a sheet of no columns over many rows would still ask a row each).
        total += qint64(rows) * std::max<qint64>(columns, 1);
        if (total > kMaxCells || columns > LxSourceTable::kMaxColumns) {
            m_tables.clear();
            return false;
        }
        LxWorkbookTable table;
        table.name = QString::fromUtf8(name) + QLatin1Char('$');
        std::vector<std::vector<LxVariant>> grid(rows, std::vector<LxVariant>(columns, LxVariant::Null()));
        unsigned int top = UINT_MAX, bottom = 0;
        unsigned short left = USHRT_MAX, right = 0;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(book.h, r, c, &cell) != FREEXL_OK) {
                    m_tables.clear();
                    return false;
                }
                LxVariant& v = grid[r][c];
                switch (cell.type) {
                case FREEXL_CELL_INT: v = LxVariant::R8(double(cell.value.int_value)); break;
                case FREEXL_CELL_DOUBLE: v = LxVariant::R8(cell.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (cell.value.text_value) {
                        v = LxVariant::Str(QString::fromUtf8(cell.value.text_value));
                        text += v.StringValue().size();
                        if (text > LxSourceTable::kMaxTextChars) {
                            m_tables.clear();
                            return false;
                        }
                    }
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (cell.value.text_value)
                        v = DateCell(cell.value.text_value);
                    break;
                default: break;
                }
                if (!v.IsNull()) {
                    top = std::min(top, r);
                    bottom = std::max(bottom, r);
                    left = std::min(left, c);
                    right = std::max(right, c);
                }
            }
        }
        // The table starts at the first cell that holds something, as for the other
        // workbook kind.
        if (top != UINT_MAX) {
            for (unsigned int r = top; r <= bottom; ++r)
                table.rows.emplace_back(grid[r].begin() + left, grid[r].begin() + right + 1);
        }
        m_tables.push_back(std::move(table));
    }
    return true;
}
