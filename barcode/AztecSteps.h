#pragma once
// The steps of the Aztec Code encoder, each a function of its own; EncodeAztecSymbol strings
// them together.

#include "barcode/AztecEncoder.h"

#include <cstdint>
#include <vector>

// Encodation modes, in the order that breaks ties between equal costs.
enum AztecMode : int { kAztecUpper, kAztecLower, kAztecMixed, kAztecPunct, kAztecDigit, kAztecBinary };
constexpr int kAztecModeCount = 6;

enum class AztecTokenKind : uint8_t { Byte, CrLf, DotSpace, CommaSpace, ColonSpace, Flg };

struct AztecToken {
    AztecTokenKind kind = AztecTokenKind::Byte;
    uint8_t byte = 0;           // the byte of a single-byte token
    uint8_t flgCount = 0;       // FLG(n): n
    uint8_t flgDigits[7] = {};  // FLG(n): the n digits that follow, as values 0-9
};

// Reads the next token from the append header, then from the data. Returns false at the end of
// the data (and sets the work state to 3).
bool AztecNextToken(const _AZTECPARAM& param, _AZTECWORK& work, AztecToken& token);

// Codes of a token in a mode: 0 (none), 1 or 2 codes written to codes[]. In binary mode the codes
// are the bytes. FLG has the single code 0 in punctuation mode.
int AztecCharCode(const AztecToken& token, int mode, int codes[2]);

// Least-bits mode search from the work record's positions within a bit budget. reserve is kept
// free for the structured-append latches. With partial set the symbol ends before the token
// that would exceed the budget; without it such a token fails with 22101. Leaves the best
// path, its bit count (reserve included) and the position after the symbol in the work record.
// Returns 0 or a result code.
int AztecChooseModes(const _AZTECPARAM& param, _AZTECWORK& work, int budget, int reserve, bool partial);
// Bits that every path of the mode search spends at least on the data from its start, counted
// until they pass `enough`: the same modes, latches and shifts, with binary runs of any length
// and free returns from them. Leaves the work record's position at the start.
int64_t AztecLeastDataBits(const _AZTECPARAM& param, _AZTECWORK& work, int64_t enough);
// The most that a latch from one mode to another costs. A path cut into symbols, each from its
// own start, spends on the data less than one path by at most this much a symbol.
int AztecMostLatchBits();

// Data codewords that a symbol of this type and layer count offers at an error-correction
// percent; fixedLayers lowers them to leave at least one check codeword.
int AztecDataCodewords(bool fullRange, int layers, int eccPercent, bool fixedLayers);
int AztecCodewordBits(int layers);
int AztecTotalCodewords(bool fullRange, int layers);
int AztecSide(bool fullRange, int layers);

// Sets the geometry and codeword field of the work record for a layer count.
void AztecSetGeometry(_AZTECWORK& work, bool fullRange, int layers);

// Layer count and side of the smallest symbol that holds the work record's path bits, from
// minLayers up. Returns 0 or 22101.
int AztecSizeSymbol(_AZTECWORK& work, bool fullRange, int eccPercent, int minLayers);

// Bit stream and codewords. The sink packs bits into codewords of the symbol's size with bit
// stuffing.
struct AztecBitSink {
    _AZTECWORK* work = nullptr;
    int width = 0;    // codeword size
    int pending = 0;  // bits gathered for the next codeword
    int pendingCount = 0;
    bool overflow = false;
};
void AztecPutBits(AztecBitSink& sink, int value, int count);
void AztecPutToken(AztecBitSink& sink, int mode, const AztecToken& token);

// Replays the work record's best path over the input from the given start positions, leaving
// the data codewords in the work record. Returns false when they overflow the symbol.
bool AztecEncodeBits(const _AZTECPARAM& param, _AZTECWORK& work, int headerStart, int inputStart);

// Reed-Solomon check words over GF(fieldSize) with generator roots alpha^1 to alpha^checkCount,
// appended after the dataCount data words.
void AztecCheckWords(int32_t* words, int dataCount, int checkCount, int fieldSize, int polynomial);

// The symbol image: a packed bit buffer of side rows of ceil(side / 8) bytes, most significant
// bit first.
void AztecPlaceBit(std::vector<uint8_t>& bits, int side, int x, int y, bool dark);
void AztecDrawSymbol(const _AZTECWORK& work, std::vector<uint8_t>& bits);
uint16_t* AztecMatrixFromBits(const std::vector<uint8_t>& bits, int side);
