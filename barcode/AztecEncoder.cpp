// Series planning and the calling protocol of the Aztec encoder.
#include "barcode/AztecEncoder.h"

#include "barcode/AztecSteps.h"

#include <algorithm>
#include <new>

namespace {

constexpr int kMostSymbols = 26;
// Room for the M/L U/L pair that opens a structured-append header.
constexpr int kHeaderReserve = 10;

int MaxLayers(bool fullRange)
{
    return fullRange ? 32 : 4;
}

int Budget(const _AZTECPARAM& param, bool fullRange, int layers)
{
    const int data = AztecDataCodewords(fullRange, layers, param.eccPercent, true);
    return data > 0 ? data * AztecCodewordBits(layers) : 0;
}

void SetHeader(const _AZTECPARAM& param, _AZTECWORK& work, int index, int count)
{
    work.appendHeader.clear();
    work.headerPosition = 0;
    if (param.appendMode == 0)
        return;
    if (param.messageId && *param.messageId) {
        work.appendHeader += ' ';
        work.appendHeader += param.messageId;
        work.appendHeader += ' ';
    }
    work.appendHeader += static_cast<char>('A' + index);
    work.appendHeader += static_cast<char>('A' + count - 1);
}

// Chooses the data of one series symbol of this layer count from the work record's position.
// Stuffing adds bits that the mode search does not count: while the symbol's codewords leave
// no room for a check codeword, the search runs again with a smaller budget. Leaves the
// position after the symbol; false when the symbol takes no data.
bool ChooseSeriesSymbol(const _AZTECPARAM& param, _AZTECWORK& work, bool full, int layers)
{
    const int start = work.inputPosition;
    const int width = AztecCodewordBits(layers);
    int budget = Budget(param, full, layers);
    for (;;) {
        work.inputPosition = start;
        work.headerPosition = 0;
        work.bitBudget = budget;
        AztecChooseModes(param, work, budget, kHeaderReserve, true);
        const int end = work.inputPosition;
        if (end == start)
            return false;
        AztecSetGeometry(work, full, layers);
        const bool encoded = AztecEncodeBits(param, work, 0, start);
        work.inputPosition = end;
        const int room = full ? work.totalCodewords - 1 : std::min(work.totalCodewords - 1, 64);
        if (encoded && work.codewordCount <= room)
            return true;
        budget -= std::max(1, work.codewordCount - room) * width;
    }
}

// Counts the symbols of a series of this layer count whose headers give count as the number
// of symbols, giving up beyond limit. Returns the count, -1 when the limit is passed, -2 when
// a symbol takes no data.
int CountSymbolsWithHeaders(const _AZTECPARAM& param, _AZTECWORK& work, bool full, int layers, int limit, int count)
{
    work.inputPosition = 0;
    int symbols = 0;
    while (work.inputPosition < param.dataLength) {
        if (++symbols > limit)
            return -1;
        SetHeader(param, work, symbols - 1, std::min(count, kMostSymbols));
        if (!ChooseSeriesSymbol(param, work, full, layers))
            return -2;
    }
    return symbols;
}

// Counts the symbols of a series of this layer count. The header letters change the bits and
// so the stuffing: the count is the one that the headers naming it give again.
int CountSymbols(const _AZTECPARAM& param, _AZTECWORK& work, bool full, int layers, int limit)
{
    int count = 1;
    for (int round = 0; round < 8; ++round) {
        const int found = CountSymbolsWithHeaders(param, work, full, layers, limit, count);
        if (found < 0 || found == count)
            return found;
        count = found;
    }
    return -2;
}

// The smallest layer count whose series holds the data in at most `limit` symbols, -1 when
// none does. Counting a series that cannot hold the data costs as much as the data: a layer
// count whose symbols have too few bits between them for the least that the data takes is
// passed over, the largest too.
int SmallestSeries(const _AZTECPARAM& param, _AZTECWORK& work, bool full, int limit)
{
    const int most = MaxLayers(full);
    const int64_t cut = int64_t(limit) * AztecMostLatchBits();
    const int64_t least = AztecLeastDataBits(param, work, int64_t(limit) * Budget(param, full, most) + cut) - cut;
    int count = -1;
    for (int layers = full ? 4 : 1; layers <= most && count < 0; ++layers) {
        work.plannedLayers = static_cast<int16_t>(layers);
        if (least > int64_t(limit) * (Budget(param, full, layers) - kHeaderReserve))
            continue;
        count = CountSymbols(param, work, full, layers, limit);
    }
    return count;
}

bool ValidRequest(_AZTECPARAM& param)
{
    if (param.symbolType != 0 && param.symbolType != 1)
        return param.resultCode = kAztecDataTooLong, false;
    if (param.eccPercent < 0 || param.eccPercent > 99)
        return param.resultCode = kAztecDataTooLong, false;
    if (param.layers < 0 || param.layers > MaxLayers(param.symbolType == 0))
        return param.resultCode = kAztecDataTooLong, false;
    if (param.appendMode < 0 || param.appendMode > 2)
        return param.resultCode = kAztecTooManySymbols, false;
    if (param.appendMode == 2 && param.maxSymbols < 1)
        return param.resultCode = kAztecAboveMaximum, false;
    if (!param.data || param.dataLength <= 0)
        return param.resultCode = kAztecTooManySymbols, false;  // no symbol can take nothing
    return true;
}

// First call: the symbol count and the layer count of the series.
int PlanSeries(_AZTECPARAM& param, _AZTECWORK& work)
{
    const bool full = param.symbolType == 0;
    param.symbolCount = 1;
    work.plannedLayers = param.layers;
    if (param.appendMode != 0) {
        const int limit = param.appendMode == 1 ? kMostSymbols : std::min<int>(param.maxSymbols, kMostSymbols);
        const int overLimit = param.appendMode == 1 ? kAztecTooManySymbols : kAztecAboveMaximum;
        int count = 0;
        if (param.layers != 0) {
            count = CountSymbols(param, work, full, param.layers, limit);
            if (count == -1)
                return overLimit;
        } else if (param.appendMode == 1) {
            work.plannedLayers = static_cast<int16_t>(MaxLayers(full));
            count = CountSymbols(param, work, full, MaxLayers(full), limit);
            if (count == -1)
                return kAztecTooManySymbols;
        } else {
            count = SmallestSeries(param, work, full, limit);
            if (count == -1)
                return kAztecAboveMaximum;
        }
        if (count == -2)
            return kAztecTooManySymbols;
        param.symbolCount = count;
        if (count == 1) {
            // One symbol needs no structured append.
            param.appendMode = 0;
            work.plannedLayers = param.layers;
        }
    }
    work.inputPosition = 0;
    work.headerPosition = 0;
    work.appendHeader.clear();
    work.state = kAztecStateRunning;
    return 0;
}

// Chooses the data of the next symbol and its size.
int ChooseSymbol(_AZTECPARAM& param, _AZTECWORK& work)
{
    const bool full = param.symbolType == 0;
    const int index = param.symbolIndex;
    const bool append = param.appendMode != 0;
    const int reserve = append ? kHeaderReserve : 0;
    const bool lastOfAutomatic = append && param.layers == 0 && param.appendMode == 1 && index == param.symbolCount - 1;
    SetHeader(param, work, index, param.symbolCount);

    if (!append || lastOfAutomatic) {
        const int layers = append ? 0 : param.layers;
        const int budget = Budget(param, full, layers ? layers : MaxLayers(full));
        work.bitBudget = budget;
        if (int rc = AztecChooseModes(param, work, budget, reserve, false))
            return lastOfAutomatic ? kAztecRestDidNotFit : rc;
        if (layers) {
            AztecSetGeometry(work, full, layers);
            return 0;
        }
        return AztecSizeSymbol(work, full, param.eccPercent, full ? 4 : 1);
    }
    if (!ChooseSeriesSymbol(param, work, full, work.plannedLayers))
        return kAztecTooManySymbols;
    return 0;
}

uint16_t* ProduceSymbol(_AZTECPARAM& param, _AZTECWORK& work)
{
    if (work.state == kAztecStateStart) {
        if (int rc = PlanSeries(param, work))
            return param.resultCode = rc, nullptr;
    }
    if (work.state != kAztecStateRunning || param.symbolIndex < 0 || param.symbolIndex >= param.symbolCount ||
        work.inputPosition < 0 || work.inputPosition >= param.dataLength)
        return param.resultCode = kAztecSeriesEnded, nullptr;

    const int start = work.inputPosition;
    if (int rc = ChooseSymbol(param, work))
        return param.resultCode = rc, nullptr;
    const int end = work.inputPosition;
    const bool automatic = param.appendMode == 0 ? param.layers == 0
                                                 : param.layers == 0 && param.appendMode == 1 &&
                                                       param.symbolIndex == param.symbolCount - 1;
    // Stuffing adds bits that the mode search did not count: an automatically sized symbol
    // grows while its codewords leave no room for a check codeword.
    for (;;) {
        const bool fits = AztecEncodeBits(param, work, 0, start) && work.codewordCount < work.totalCodewords &&
                          (work.fullRange || work.codewordCount <= 64);
        if (fits)
            break;
        if (!automatic || work.layers >= MaxLayers(work.fullRange != 0))
            return param.resultCode = kAztecDataTooLong, nullptr;
        AztecSetGeometry(work, work.fullRange != 0, work.layers + 1);
    }
    work.inputPosition = end;
    work.checkCodewords = work.totalCodewords - work.codewordCount;
    AztecCheckWords(work.codewords, work.codewordCount, work.checkCodewords, work.fieldSize, work.fieldPolynomial);

    std::vector<uint8_t> bits;
    AztecDrawSymbol(work, bits);
    uint16_t* matrix = AztecMatrixFromBits(bits, work.side);
    if (!matrix)
        return param.resultCode = kAztecNoMemory, nullptr;
    param.layersUsed = static_cast<int16_t>(work.layers);
    ++param.symbolIndex;
    work.state = work.inputPosition >= param.dataLength ? kAztecStateDataEnd : kAztecStateRunning;
    param.resultCode = 0;
    return matrix;
}

}  // namespace

uint16_t* EncodeAztecSymbol(_AZTECPARAM* param)
{
    if (!param)
        return nullptr;
    if (!param->work)
        return param->resultCode = kAztecSeriesEnded, nullptr;
    if (param->work->state == kAztecStateStart && !ValidRequest(*param))
        return nullptr;
    try {
        return ProduceSymbol(*param, *param->work);
    } catch (const std::bad_alloc&) {
        param->resultCode = kAztecNoMemory;
        return nullptr;
    }
}
