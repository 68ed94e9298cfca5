#pragma once
// The program's own Aztec Code encoder: one symbol, or a structured-append series of up to 26
// symbols, built call by call from a request record and a work record that the caller owns.

#include <cstdint>
#include <string>
#include <vector>

// Result codes written into the request when a call returns no symbol.
enum : int32_t {
    kAztecDataTooLong = 22101,     // the data does not fit the symbol (or the largest of its type)
    kAztecSeriesEnded = 22200,     // called again after the end of the data
    kAztecTooManySymbols = 22260,  // more than 26 symbols needed, or a symbol took no data
    kAztecAboveMaximum = 22270,    // more symbols needed than the maximum at every layer count
    kAztecRestDidNotFit = 25000,   // the last or only automatically sized symbol left data over
    kAztecNoMemory = 25001,
};

// Work record states.
enum : int16_t {
    kAztecStateStart = 1,
    kAztecStateRunning = 2,
    kAztecStateDataEnd = 3,
};

constexpr int kAztecMaxCodewords = 1665;

// One step of a path of the mode search: the step it follows (-1 none), the run count before
// it (0 none) and its letters, kept in static storage.
struct AztecPathStep {
    int32_t parent;
    int32_t run;
    const char* letters;
};

// State of one series, kept between its calls. The caller allocates it, sets the state to 1
// before the first call and frees it after the series.
struct _AZTECWORK {
    int16_t state = kAztecStateStart;
    std::string bestPath;  // latch/shift letters and run counts of the current symbol
    int32_t fullRange = 0;
    int32_t side = 0;
    int32_t layers = 0;
    int32_t totalCodewords = 0;
    int32_t pathBits = 0;
    int32_t codewordCount = 0;  // data codewords produced for the current symbol
    int32_t checkCodewords = 0;
    int32_t fieldSize = 0;
    int32_t fieldPolynomial = 0;
    int32_t codewords[kAztecMaxCodewords] = {};
    int32_t inputPosition = 0;
    std::string appendHeader;
    int32_t headerPosition = 0;
    int32_t bitBudget = 0;
    int16_t plannedLayers = 0;
    // The mode search's path steps: every search of a series reuses the storage of the last.
    std::vector<AztecPathStep> pathSteps;
};

// The request. Fields marked "out" are written by the encoder.
struct _AZTECPARAM {
    int16_t symbolType = 0;           // 1 compact, 0 full range
    int16_t eccPercent = 0;           // 0: 23 % of the codewords plus 3; 1 to 99: that percentage
    int16_t layers = 0;               // 0: smallest symbol that fits; else 1-4 (compact) or 1-32
    int16_t appendMode = 0;           // 0 one symbol; 1 structured append, as many as needed; 2 at most maxSymbols
    int16_t maxSymbols = 0;           // bound of the series in append mode 2
    const char* messageId = nullptr;  // identifier of a structured-append series, may be null or empty
    const unsigned char* data = nullptr;
    int32_t dataLength = 0;
    int16_t layersUsed = 0;   // out: layer count of the symbol just returned
    int32_t symbolCount = 0;  // out: symbols of the series, known after the first call
    int32_t symbolIndex = 0;  // 0-based index of the next symbol; the caller sets 0
    int32_t resultCode = 0;   // out: set when a call returns no symbol
    _AZTECWORK* work = nullptr;
};

// Returns the module matrix of the next symbol of the series, allocated with malloc (the caller
// frees it): a 16-bit side N followed by N x N 16-bit values row by row, 1 dark and 0 light.
// Returns null with the request's result code set when no symbol is produced.
uint16_t* EncodeAztecSymbol(_AZTECPARAM* param);
