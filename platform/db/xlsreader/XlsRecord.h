// The stream the workbook reader program writes on its standard output and the program
// reads: the magic "CNX1", then records of a one-byte tag, a 32-bit little-endian length and
// that many bytes. A sheet record (32-bit row count, 16-bit column count, then the name in
// UTF-8) starts each worksheet; the cells that hold something follow, each with its 32-bit
// row and 16-bit column, then a little-endian IEEE double or UTF-8 text.
#pragma once

#include "platform/LxReaderRecord.h"

#include <cstdint>

namespace XlsRecord {
constexpr char kMagic[4] = {'C', 'N', 'X', '1'};
constexpr uint8_t kSheet = 0x01;
constexpr uint8_t kNumber = 0x02;
constexpr uint8_t kText = 0x03;
constexpr uint8_t kDate = 0x04;       // the library's text of a date, a time or both
constexpr uint8_t kEnd = 0x81;        // the whole workbook was read
constexpr uint8_t kBadFormat = 0x83;  // no workbook the library can read, or protected
constexpr int kHeaderBytes = LxReaderRecord::kHeaderBytes;
constexpr int kSheetBytes = 6;  // before the name
constexpr int kCellBytes = 6;   // before the value
}  // namespace XlsRecord
