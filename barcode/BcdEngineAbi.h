// The C interface of the linear barcode engine library (libLxbcd.so): the seven exported
// entry points the program looks up by name, and the engine version it requires.
#pragma once

#include "barcode/BcdData.h"

extern "C" {
using BcdGetVersionFn = int (*)();
using BcdCheckProtocolFn = int (*)(int protocol);
using BcdGetProtocolLimitFn = int (*)(int protocol, int* minimum, int* maximum);
// `out` takes the accepted data, zero-terminated; it holds strlen(data) + 1 bytes.
using BcdCheckDataFn = int (*)(int protocol, const char* data, char* out, int mode, int doubleByte);
using BcdCheckDataLengthFn = int (*)(int protocol, int length);
using BcdGetControlParamFn = int (*)(int protocol, int index);
using BcdGetBarcodeFn = int (*)(_BCDDATA* record);
}

namespace BcdEngineAbi {
inline constexpr int RequiredVersion = 220;
// Set in the record's first word, it asks for the second pass: the bars that reach below the
// others (UPC/EAN guard bars, every POSTNET bar).
inline constexpr uint16_t SecondPassFlag = 0x80;

inline constexpr const char* GetVersion = "Bcd_GetVersion";
inline constexpr const char* CheckProtocol = "Bcd_CheckProtocol";
inline constexpr const char* GetProtocolLimit = "Bcd_GetProtocolLimit";
inline constexpr const char* CheckData = "Bcd_CheckData";
inline constexpr const char* CheckDataLength = "Bcd_CheckDataLength";
inline constexpr const char* GetControlParam = "Bcd_GetControlParam";
inline constexpr const char* GetBarcode = "Bcd_GetBarcode";
inline constexpr const char* EntryPoints[] = {GetVersion,      CheckProtocol,   GetProtocolLimit, CheckData,
                                              CheckDataLength, GetControlParam, GetBarcode};
}  // namespace BcdEngineAbi
