// The records a reader program (see LxReaderProcess) writes on its standard output after its
// magic: a one-byte tag, a 32-bit little-endian length and that many bytes. Used by the
// reader programs, which link nothing of ours.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace LxReaderRecord {
constexpr int kHeaderBytes = 5;

inline void Write(uint8_t tag, std::string_view bytes = {})
{
    const uint32_t n = uint32_t(bytes.size());
    const unsigned char header[kHeaderBytes] = {tag, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    fwrite(header, 1, sizeof header, stdout);
    if (n)
        fwrite(bytes.data(), 1, n, stdout);
}
}  // namespace LxReaderRecord
