#pragma once
// Encoding series with the Aztec encoder and reading the symbols back with ZXing.

#include "barcode/AztecEncoder.h"

#include <ZXing/ReadBarcode.h>

#include <memory>
#include <string>
#include <vector>

struct AztecTestSymbol {
    int side = 0;
    std::vector<uint16_t> modules;  // side x side, row by row
    int layers = 0;
    bool Dark(int x, int y) const { return modules[y * side + x] != 0; }
};

struct AztecTestSeries {
    std::vector<AztecTestSymbol> symbols;
    int resultCode = 0;  // of the first call that returned null
    int symbolCount = 0;
    int appendMode = 0;  // as the encoder left it
};

// A request with defaults for the tests: full range, automatic size, default error correction.
struct AztecRequest {
    explicit AztecRequest(std::string bytes, int type = 0, int layerCount = 0, int percent = 0)
        : data(std::move(bytes)), symbolType(type), eccPercent(percent), layers(layerCount)
    {
    }
    std::string data;
    int symbolType = 0;
    int eccPercent = 0;
    int layers = 0;
    int appendMode = 0;
    int maxSymbols = 0;
    std::string messageId;
};

// Calls the encoder as its builder does: once per symbol of the planned count.
AztecTestSeries EncodeAztec(const AztecRequest& request);

// Reads a symbol back, rendered with a quiet zone; an invalid result when it does not decode.
ZXing::Result DecodeAztec(const AztecTestSymbol& symbol);
std::string DecodedBytes(const ZXing::Result& result);
