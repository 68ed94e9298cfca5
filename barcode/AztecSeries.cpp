#include "barcode/AztecSeries.h"

#include "barcode/AztecEncoder.h"
#include "barcode/BcdSymbolCache.h"
#include "layout/files/LxSymbolBudget.h"
#include "platform/LxWorkProbe.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

constexpr int kAztecSeriesMost = 26;

struct AztecMatrixFree {
    // The encoder hands its matrices over as malloc blocks.
    void operator()(uint16_t* p) const { std::free(p); }  // NOLINT(cppcoreguidelines-owning-memory)
};
using AztecMatrixPtr = std::unique_ptr<uint16_t, AztecMatrixFree>;

// How many series were encoded anew.
LxWorkProbe g_aztecSeriesRuns("AztecSeries.EncoderRuns");

BcdSymbolCache<AztecSeries>& AztecKeptSeries()
{
    // Far more than the symbols of any label, a small part of the memory a layout may take.
    constexpr qsizetype keptBytes = qsizetype(16) << 20;
    static BcdSymbolCache<AztecSeries> kept(keptBytes);
    return kept;
}

// The modules the request's series takes at least: one symbol of the forced layer count (the
// reference grid left out), or of the data at three modules a byte at least.
qint64 LeastModules(const AztecSeries::Request& request)
{
    const qint64 layers = std::clamp(request.layers, 0, 32);
    const qint64 side =
        request.symbolType == 1 ? 11 + 4 * std::max<qint64>(layers, 1) : 15 + 4 * std::max<qint64>(layers, 4);
    return std::max(side * side, request.firstOnly ? 0 : 3 * qint64(request.data.size()));
}

const std::shared_ptr<const AztecSeries>& RefusedSeries()
{
    static const std::shared_ptr<const AztecSeries> refused = std::make_shared<const AztecSeries>();
    return refused;
}

}  // namespace

std::shared_ptr<const AztecSeries> AztecSeries::Encode(const Request& request)
{
    using Kept = BcdSymbolCache<AztecSeries>;
    QByteArray key;
    // The protocol's code first: no request of the two-dimensional code layer starts so.
    constexpr int32_t kAztecProtocol = 789;
    Kept::Append(key, kAztecProtocol);
    for (const int field : {request.symbolType, request.eccPercent, request.layers, request.appendMode,
                            request.maxSymbols, int(request.firstOnly)})
        Kept::Append(key, int32_t(field));
    Kept::Append(key, QByteArrayView(request.messageId));
    Kept::Append(key, QByteArrayView(request.data));
    std::shared_ptr<const AztecSeries> series;
    const auto findOrEncode = [&]() -> std::optional<qint64> {
        series = Find(key, request);
        if (series->symbols.empty())
            return std::nullopt;
        qint64 modules = 0;
        for (const BcdModuleMatrix& symbol : series->symbols)
            modules += qint64(symbol.Width()) * symbol.Height();
        return modules;
    };
    return LxSymbolBudget::ChargeSymbol(key, LeastModules(request), findOrEncode) ? series : RefusedSeries();
}

std::shared_ptr<const AztecSeries> AztecSeries::Find(const QByteArray& key, const Request& request)
{
    if (std::shared_ptr<const AztecSeries> kept = AztecKeptSeries().Find(key))
        return kept;
    auto series = std::make_shared<const AztecSeries>(EncodeAnew(request));
    g_aztecSeriesRuns.Add();
    qsizetype bytes = qsizetype(sizeof(AztecSeries));
    for (const BcdModuleMatrix& symbol : series->symbols)
        bytes += qsizetype(sizeof(BcdModuleMatrix)) + qsizetype(symbol.Width()) * symbol.Height();
    AztecKeptSeries().Keep(key, series, bytes);
    return series;
}

AztecSeries AztecSeries::EncodeAnew(const Request& request)
{
    AztecSeries series;
    // Each series gets a fresh work record, shared by all the calls of that series.
    auto work = std::make_unique<_AZTECWORK>();
    work->state = kAztecStateStart;
    _AZTECPARAM param;
    param.symbolType = int16_t(request.symbolType);
    param.eccPercent = int16_t(request.eccPercent);
    param.layers = int16_t(request.layers);
    param.appendMode = int16_t(request.appendMode);
    param.maxSymbols = int16_t(request.maxSymbols);
    param.messageId = request.messageId.constData();
    param.data = reinterpret_cast<const unsigned char*>(request.data.constData());
    param.dataLength = int32_t(request.data.size());
    param.symbolIndex = 0;
    param.work = work.get();
    do {
        const AztecMatrixPtr matrix(EncodeAztecSymbol(&param));
        if (!matrix)
            return series;
        // Each matrix is its side followed by its modules row after row.
        const int side = matrix.get()[0];
        if (series.symbols.empty()) {
            series.side = side;
            series.layersUsed = param.layersUsed;
        } else if (side != series.side) {
            return series;
        }
        BcdModuleMatrix& symbol = series.symbols.emplace_back(side, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                symbol.Set(x, y, matrix.get()[1 + size_t(y) * size_t(side) + size_t(x)] != 0);
    } while (!request.firstOnly && int(series.symbols.size()) < param.symbolCount &&
             int(series.symbols.size()) < kAztecSeriesMost);
    series.built = request.firstOnly || int(series.symbols.size()) == param.symbolCount;
    return series;
}
