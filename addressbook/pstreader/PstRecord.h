// The stream the PST reader program writes on its standard output and the program reads:
// the magic "CNP1", then records of a one-byte tag, a 32-bit little-endian length and that
// many bytes. Tags below 52 carry one property of the current contact as UTF-8; the others
// have no bytes.
#pragma once

#include "platform/LxReaderRecord.h"

#include <cstdint>

namespace PstRecord {
constexpr char kMagic[4] = {'C', 'N', 'P', '1'};
constexpr uint8_t kContact = 0x80;     // a contact begins; its properties follow
constexpr uint8_t kEnd = 0x81;         // the contacts folder was read to its end
constexpr uint8_t kCannotOpen = 0x82;  // the file could not be opened
constexpr uint8_t kBadFormat = 0x83;   // the file is no PST file libpst can read
constexpr int kHeaderBytes = LxReaderRecord::kHeaderBytes;
}  // namespace PstRecord
