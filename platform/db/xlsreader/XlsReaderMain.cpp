// The workbook reader program: reads a binary workbook (xls) through freexl and writes its
// worksheets on standard output in the records of XlsRecord.h. The program that starts it
// sets its resource limits, kills it when it takes too long and bounds what it reads, so a
// hostile file can crash or hang this process but not the program.
#include "platform/LxReaderRecord.h"
#include "platform/db/xlsreader/XlsRecord.h"

#include <freexl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

std::string Place(unsigned int row, unsigned short column)
{
    const char bytes[XlsRecord::kCellBytes] = {char(row),       char(row >> 8), char(row >> 16),
                                               char(row >> 24), char(column),   char(column >> 8)};
    return std::string(bytes, sizeof bytes);
}

void WriteCell(unsigned int row, unsigned short column, const FreeXL_CellValue& cell)
{
    double number = 0;
    switch (cell.type) {
    case FREEXL_CELL_INT: number = double(cell.value.int_value); break;
    case FREEXL_CELL_DOUBLE: number = cell.value.double_value; break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        if (!cell.value.text_value)
            return;
        const bool text = cell.type == FREEXL_CELL_TEXT || cell.type == FREEXL_CELL_SST_TEXT;
        LxReaderRecord::Write(text ? XlsRecord::kText : XlsRecord::kDate, Place(row, column) + cell.value.text_value);
        return;
    }
    default: return;
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    std::string bytes = Place(row, column);
    for (int i = 0; i < 8; ++i)
        bytes += char(bits >> (8 * i));
    LxReaderRecord::Write(XlsRecord::kNumber, bytes);
}

// False when the workbook cannot be read to its end.
bool WriteWorkbook(const void* book)
{
    unsigned int info = 0;
    if (freexl_get_info(book, FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK || info != FREEXL_BIFF_PLAIN)
        return false;
    unsigned int sheets = 0;
    if (freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets > 4096)
        return false;
    for (unsigned int s = 0; s < sheets; ++s) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_get_worksheet_name(book, static_cast<unsigned short>(s), &name) != FREEXL_OK || !name ||
            freexl_select_active_worksheet(book, static_cast<unsigned short>(s)) != FREEXL_OK ||
            freexl_worksheet_dimensions(book, &rows, &columns) != FREEXL_OK)
            return false;
        // The reading side checks the size and stops this program when it is too large.
        LxReaderRecord::Write(XlsRecord::kSheet, Place(rows, columns) + name);
        fflush(stdout);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(book, r, c, &cell) != FREEXL_OK)
                    return false;
                WriteCell(r, c, cell);
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    fwrite(XlsRecord::kMagic, 1, sizeof XlsRecord::kMagic, stdout);
    const void* book = nullptr;
    const bool read = freexl_open(argv[1], &book) == FREEXL_OK && WriteWorkbook(book);
    if (book)
        freexl_close(book);
    LxReaderRecord::Write(read ? XlsRecord::kEnd : XlsRecord::kBadFormat);
    return fflush(stdout) == 0 ? 0 : 1;
}
