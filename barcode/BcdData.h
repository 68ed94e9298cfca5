// The record that travels between a linear barcode object and the engine library (libLxbcd.so):
// the request (protocol, pass, check flag, ratio, data) and the engine's answer (module bits,
// module count, human-readable text). 5134 bytes, packed, little-endian 16-bit words. It lives
// in memory only and is never written to a file.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct _BCDDATA {
    static constexpr int DataSize = 512;  // data field, terminating zero included
    static constexpr int MaxDataLength = 511;
    static constexpr int ModuleBytes = 4096;
    static constexpr int MaxModules = ModuleBytes * 8;
    static constexpr int TextSize = 512;

    uint16_t protocol;    // protocol on a request (bit 0x80: second pass); the data state after a build
    uint16_t pass;        // 0, 1, 2 measuring passes; the engine width word of the final pass
    uint16_t checkDigit;  // 0 or 1
    uint16_t ratio;       // narrow-to-wide: 0 "1:3", 1 "1:2.5", 2 "1:2"
    char data[DataSize];  // ANSI, zero-terminated
    uint16_t dataLength;
    uint8_t modules[ModuleBytes];  // module x is bit (x mod 8) of byte x / 8; 1 is a bar
    uint16_t moduleCount;
    char text[TextSize];  // not zero-terminated
    uint16_t textLength;
};
#pragma pack(pop)

static_assert(sizeof(_BCDDATA) == 5134);
static_assert(offsetof(_BCDDATA, protocol) == 0);
static_assert(offsetof(_BCDDATA, pass) == 2);
static_assert(offsetof(_BCDDATA, checkDigit) == 4);
static_assert(offsetof(_BCDDATA, ratio) == 6);
static_assert(offsetof(_BCDDATA, data) == 8);
static_assert(offsetof(_BCDDATA, dataLength) == 520);
static_assert(offsetof(_BCDDATA, modules) == 522);
static_assert(offsetof(_BCDDATA, moduleCount) == 4618);
static_assert(offsetof(_BCDDATA, text) == 4620);
static_assert(offsetof(_BCDDATA, textLength) == 5132);
