// Symbol sizes, Reed-Solomon check words and the symbol image of the Aztec encoder.
#include "barcode/AztecSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The width also fixes the Reed-Solomon field: AztecSetGeometry picks the field of 2^width
// elements, so every codeword value is a field element.
int AztecCodewordBits(int layers)
{
    return layers <= 2 ? 6 : layers <= 8 ? 8 : layers <= 22 ? 10 : 12;
}

// One compact layer has (88 + 16) * 1 = 104 bits, which makes 17 codewords of 6 bits;
// AztecDrawSymbol pads the 2 bits left over.
int AztecTotalCodewords(bool fullRange, int layers)
{
    // Each layer is a ring two modules thick; a whole codeword count of its bits is usable.
    const int bits = ((fullRange ? 112 : 88) + 16 * layers) * layers;
    return bits / AztecCodewordBits(layers);
}

int AztecSide(bool fullRange, int layers)
{
    if (!fullRange)
        return 4 * layers + 11;
    // The last term adds a pair of grid lines for each further 15 modules from the centre: 4
    // layers give 31, 5 layers give 35 + 2 = 37.
    return 4 * layers + 15 + 2 * ((4 * layers + 13) / 30);
}

// Percent 0 selects the default of 23 percent check words plus a few more. For 17 codewords it
// gives ceil(13.09 + 0.7) - 4 = 10 for data, while 50 percent gives ceil(8.5 + 0.7) - 1 = 9.
int AztecDataCodewords(bool fullRange, int layers, int eccPercent, bool fixedLayers)
{
    const int total = AztecTotalCodewords(fullRange, layers);
    int data;
    if (eccPercent == 0)
        data = static_cast<int>(std::ceil(total * 77 / 100.0 + 0.7)) - 4;
    else
        data = static_cast<int>(std::ceil(total * (100 - eccPercent) / 100.0 + 0.7)) - 1;
    // Small percentages can round up to the whole symbol: 1 percent of 17 codewords gives 18 - 1 =
    // 17, lowered here to 16.
    if (fixedLayers && data >= total)
        data = total - 1;
    if (!fullRange && data > 64)
        data = 64;  // the compact mode message counts at most 64 data codewords
    return data;
}

// Leaves codewordCount and the codewords alone, which AztecDrawSymbol needs as well. Each
// polynomial includes the field size as its top bit, because AztecCheckWords relies on the XOR to
// clear that bit.
void AztecSetGeometry(_AZTECWORK& work, bool fullRange, int layers)
{
    static constexpr int kFields[4][2] = {{64, 67}, {256, 301}, {1024, 1033}, {4096, 4201}};
    const int w = AztecCodewordBits(layers);
    const int field = w == 6 ? 0 : w == 8 ? 1 : w == 10 ? 2 : 3;
    work.fullRange = fullRange ? 1 : 0;
    work.layers = layers;
    work.side = AztecSide(fullRange, layers);
    work.totalCodewords = AztecTotalCodewords(fullRange, layers);
    work.fieldSize = kFields[field][0];
    work.fieldPolynomial = kFields[field][1];
}

int AztecSizeSymbol(_AZTECWORK& work, bool fullRange, int eccPercent, int minLayers)
{
    // The mode message stores the layer count less one in 5 bits for full range and 2 bits for
    // compact, hence 32 and 4.
    const int maxLayers = fullRange ? 32 : 4;
    for (int layers = minLayers; layers <= maxLayers; ++layers) {
        const int w = AztecCodewordBits(layers);
        // pathBits does not yet count stuffed bits, so AztecEncodeBits can still overflow the size
        // chosen here. At the default percent one compact layer offers 10 * 6 = 60 bits; a path of
        // 61 moves on to two layers.
        if (AztecDataCodewords(fullRange, layers, eccPercent, true) * w < work.pathBits)
            continue;
        // Keep at least one codeword beyond the data for error correction.
        if (AztecTotalCodewords(fullRange, layers) <= (work.pathBits + w - 1) / w) {
            if (layers == maxLayers)
                return kAztecDataTooLong;
            ++layers;
        }
        AztecSetGeometry(work, fullRange, layers);
        return 0;
    }
    return kAztecDataTooLong;
}

// The words must lie in 0 to fieldSize - 1, since they index the log table, and the array needs
// room for dataCount + checkCount entries.
void AztecCheckWords(int32_t* words, int dataCount, int checkCount, int fieldSize, int polynomial)
{
    std::vector<int> exp(2 * fieldSize), log(fieldSize);
    for (int i = 0, x = 1; i < fieldSize - 1; ++i) {
        exp[i] = x;
        log[x] = i;
        x <<= 1;
        // Reduces the power back into the field: with size 16 and polynomial 19, 8 doubles to 16
        // and becomes 3.
        if (x & fieldSize)
            x ^= polynomial;
    }
    // The powers repeat after fieldSize - 1 entries. Storing them twice lets mul add two
    // logarithms without a modulo; zero has no logarithm, so mul tests for it first.
    for (int i = fieldSize - 1; i < 2 * fieldSize; ++i)
        exp[i] = exp[i - (fieldSize - 1)];
    auto mul = [&](int a, int b) { return a && b ? exp[log[a] + log[b]] : 0; };

    // Generator (x - a^1)...(x - a^n), highest degree first.
    std::vector<int> gen(checkCount + 1, 0);
    gen[0] = 1;
    // Multiplies by one root at a time. j runs downwards so that gen[j - 1] still belongs to the
    // previous product. Two check words over field 16 give 1, 6, 8.
    for (int i = 1; i <= checkCount; ++i) {
        for (int j = i; j >= 1; --j)
            gen[j] ^= mul(gen[j - 1], exp[i]);
    }
    // Polynomial division as a shift register: rem holds the remainder so far, highest degree
    // first, and each data word shifts it by one place. The single data word 1 with the generator
    // 1, 6, 8 leaves the check words 6 and 8.
    std::vector<int> rem(checkCount, 0);
    for (int d = 0; d < dataCount; ++d) {
        const int feedback = words[d] ^ (checkCount ? rem[0] : 0);
        for (int j = 0; j + 1 < checkCount; ++j)
            rem[j] = rem[j + 1] ^ mul(feedback, gen[j + 1]);
        if (checkCount)
            rem[checkCount - 1] = mul(feedback, gen[checkCount]);
    }
    for (int j = 0; j < checkCount; ++j)
        words[dataCount + j] = rem[j];
}

// Has no bounds check, so x and y must lie within the side. A light module clears its bit, which
// lets later drawing steps overwrite earlier ones. x = 10 is bit 0x20 of the row's second byte.
void AztecPlaceBit(std::vector<uint8_t>& bits, int side, int x, int y, bool dark)
{
    const int stride = (side + 7) / 8;
    uint8_t& byte = bits[y * stride + x / 8];
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
    byte = dark ? (byte | mask) : (byte & ~mask);
}

// Needs the geometry set and all totalCodewords codewords in place, check words included. The
// order matters: the finder and the mode message overwrite the grid lines that run through the
// centre.
void AztecDrawSymbol(const _AZTECWORK& work, std::vector<uint8_t>& bits)
{
    const bool full = work.fullRange != 0;
    const int side = work.side;
    const int layers = work.layers;
    const int c = side / 2;
    bits.assign(static_cast<size_t>(side) * ((side + 7) / 8), 0);
    auto place = [&](int x, int y, bool dark) { AztecPlaceBit(bits, side, x, y, dark); };

    // Reference grid: every 16th row and column from the centre, dark on even offsets.
    if (full) {
        for (int line = c % 16; line < side; line += 16)
            for (int k = 0; k < side; ++k)
                if ((k - c) % 2 == 0) {
                    place(line, k, true);
                    place(k, line, true);
                }
    }
    // Finder pattern: dark squares at even distance from the centre.
    const int finder = full ? 6 : 4;
    for (int y = -finder; y <= finder; ++y)
        for (int x = -finder; x <= finder; ++x)
            place(c + x, c + y, std::max(std::abs(x), std::abs(y)) % 2 == 0);
    // Orientation marks in three corners of the mode message ring.
    const int r = finder + 1;
    // Three marks top left, two top right, one bottom right and none bottom left make each
    // rotation of the symbol distinguishable.
    place(c - r, c - r, true);
    place(c - r + 1, c - r, true);
    place(c - r, c - r + 1, true);
    place(c + r, c - r, true);
    place(c + r, c - r + 1, true);
    place(c + r, c + r - 1, true);

    // Mode message: layer and data codeword counts with their check nibbles, clockwise from the
    // top left.
    const int dataNibbles = full ? 4 : 2;
    const int checkNibbles = full ? 6 : 5;
    int32_t nibbles[10] = {};
    // Both counts are stored less one, so 64 codewords fit into 6 bits. One compact layer with 10
    // data codewords gives 9, that is the nibbles 0 and 9.
    const int value =
        full ? ((layers - 1) << 11) | (work.codewordCount - 1) : ((layers - 1) << 6) | (work.codewordCount - 1);
    for (int i = 0; i < dataNibbles; ++i)
        nibbles[i] = (value >> (4 * (dataNibbles - 1 - i))) & 15;
    // The mode message has its own field of 16 elements, whatever the codeword size.
    AztecCheckWords(nibbles, dataNibbles, checkNibbles, 16, 19);
    const int perSide = full ? 10 : 7;
    auto modeBit = [&](int i) { return (nibbles[i / 4] >> (3 - i % 4)) & 1; };
    for (int i = 0; i < perSide; ++i) {
        // Full-range symbols skip the centre line of the reference grid.
        const int along = full ? c - 5 + i + i / 5 : c - 3 + i;
        // The bottom and left sides run backwards, which keeps the bits clockwise round the ring.
        const int back = 2 * c - along;
        place(along, c - r, modeBit(i));
        place(c + r, along, modeBit(perSide + i));
        place(back, c + r, modeBit(2 * perSide + i));
        place(c - r, back, modeBit(3 * perSide + i));
    }

    // Data layers, from the outermost inwards; full-range coordinates skip the grid lines.
    const int base = (full ? 14 : 11) + 4 * layers;
    std::vector<int> map(base);
    if (full) {
        const int half = base / 2;
        for (int i = 0; i < half; ++i) {
            const int offset = i + i / 15;
            map[half - 1 - i] = c - offset - 1;
            map[half + i] = c + offset + 1;
        }
    } else {
        for (int i = 0; i < base; ++i)
            map[i] = i;
    }
    const int w = AztecCodewordBits(layers);
    const int capacity = ((full ? 112 : 88) + 16 * layers) * layers;
    // The bits beyond the last whole codeword lead the outermost layer and stay light.
    const int skip = capacity - work.totalCodewords * w;
    // Codewords are read most significant bit first. With one compact layer skip is 2, so index 2
    // is the top bit of the first codeword.
    auto bitAt = [&](int index) {
        const int i = index - skip;
        if (i < 0)
            return false;
        return ((work.codewords[i / w] >> (w - 1 - i % w)) & 1) != 0;
    };
    for (int layer = 0, start = 0; layer < layers; ++layer) {
        // Each side is a strip two modules wide that stops two short of the layer's full width,
        // leaving the corner to the next side. One compact layer is 15 wide and has runs of 13,
        // and 8 * 13 = 104 uses its whole capacity.
        const int run = (layers - layer) * 4 + (full ? 12 : 9);
        const int low = 2 * layer;
        const int high = base - 1 - low;
        for (int j = 0; j < run; ++j)
            for (int k = 0; k < 2; ++k) {
                const int at = start + 2 * j + k;
                place(map[low + k], map[low + j], bitAt(at));              // left, downwards
                place(map[low + j], map[high - k], bitAt(at + 2 * run));   // bottom, rightwards
                place(map[high - k], map[high - j], bitAt(at + 4 * run));  // right, upwards
                place(map[high - j], map[low + k], bitAt(at + 6 * run));   // top, leftwards
            }
        start += 8 * run;
    }
}

// The block comes from malloc because its receiver releases it with free; a failed allocation
// gives null. The row stride must match that of AztecPlaceBit, and the padding bits at the row
// ends are dropped.
uint16_t* AztecMatrixFromBits(const std::vector<uint8_t>& bits, int side)
{
    auto* matrix = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * (1 + static_cast<size_t>(side) * side)));
    if (!matrix)
        return nullptr;
    matrix[0] = static_cast<uint16_t>(side);
    const int stride = (side + 7) / 8;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            matrix[1 + y * side + x] = (bits[y * stride + x / 8] >> (7 - x % 8)) & 1;
    return matrix;
}
