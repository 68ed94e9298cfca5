// A series of Aztec Code symbols encoded for one request: the symbols and the layer count of
// the first. The encoder's answer depends on the request alone, so requests alike (the same
// symbol type, settings and data) share one series and only the first encodes it.
#pragma once

#include "barcode/BcdModuleMatrix.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

class AztecSeries {
public:
    struct Request {
        int symbolType = 0;  // 1 compact, 0 full range
        int eccPercent = 0;
        int layers = 0;  // 0 the smallest that holds the data
        int appendMode = 0;
        int maxSymbols = 0;
        bool firstOnly = false;  // only the first symbol (a fitting attempt)
        QByteArray messageId;
        QByteArray data;
    };

    // The series of the request; not built when a call gave no symbol, the symbols' sides
    // differ or (unless only the first is asked for) the series is not complete. A request
    // charges the symbol budget (LxSymbolBudget) with its modules, once in each build of a
    // barcode; one it refuses is not built.
    static std::shared_ptr<const AztecSeries> Encode(const Request& request);

    bool built = false;
    int side = 0;
    int layersUsed = 0;
    std::vector<BcdModuleMatrix> symbols;

private:
    // The kept series of the request (`key` all of it), else a new one.
    static std::shared_ptr<const AztecSeries> Find(const QByteArray& key, const Request& request);
    static AztecSeries EncodeAnew(const Request& request);
};
