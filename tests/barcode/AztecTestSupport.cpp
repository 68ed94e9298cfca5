/*
 * Runs the Aztec encoder on a test request and reads the resulting symbols back through ZXing, so
 * that a test can compare the decoded bytes with what it put in. One parameter block and one work
 * area serve a whole series, and each returned matrix is copied into a test symbol. For decoding,
 * such a symbol is first drawn as an 8-bit grey picture.
 */
#include "AztecTestSupport.h"

#include <cstdlib>

AztecTestSeries EncodeAztec(const AztecRequest& request)
{
    auto work = std::make_unique<_AZTECWORK>();
    _AZTECPARAM param;
    param.symbolType = static_cast<int16_t>(request.symbolType);
    param.eccPercent = static_cast<int16_t>(request.eccPercent);
    param.layers = static_cast<int16_t>(request.layers);
    param.appendMode = static_cast<int16_t>(request.appendMode);
    param.maxSymbols = static_cast<int16_t>(request.maxSymbols);
    param.messageId = request.messageId.c_str();
    param.data = reinterpret_cast<const unsigned char*>(request.data.data());
    param.dataLength = static_cast<int32_t>(request.data.size());
    param.work = work.get();

    AztecTestSeries series;
    // The same param goes into each call because the position in the series is kept there;
    // rebuilding it inside the loop would lose that position.
    do {
        uint16_t* matrix = EncodeAztecSymbol(&param);
        if (!matrix) {
            series.resultCode = param.resultCode;
            break;
        }
        AztecTestSymbol symbol;
        symbol.side = matrix[0];
        // The side comes first and the modules follow, so a side of 15 takes 225 words from matrix
        // + 1.
        symbol.modules.assign(matrix + 1, matrix + 1 + symbol.side * symbol.side);
        symbol.layers = param.layersUsed;
        std::free(matrix);
        series.symbols.push_back(std::move(symbol));
    } while (param.symbolIndex < param.symbolCount);
    series.symbolCount = param.symbolCount;
    series.appendMode = param.appendMode;
    return series;
}

ZXing::Result DecodeAztec(const AztecTestSymbol& symbol)
{
    constexpr int kScale = 3;
    constexpr int kQuiet = 4;  // modules of quiet zone on every side
    const int size = (symbol.side + 2 * kQuiet) * kScale;
    // Starts all white. A side of 15 gives (15 + 8) * 3 = 69 pixels a row, and module (0, 0)
    // covers pixels 12 to 14 both ways.
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size, 255);
    for (int y = 0; y < symbol.side; ++y)
        for (int x = 0; x < symbol.side; ++x)
            if (symbol.Dark(x, y))
                for (int dy = 0; dy < kScale; ++dy)
                    for (int dx = 0; dx < kScale; ++dx)
                        pixels[((y + kQuiet) * kScale + dy) * size + (x + kQuiet) * kScale + dx] = 0;
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Aztec);
    hints.setTryHarder(true);
    return ZXing::ReadBarcode({pixels.data(), size, size, ZXing::ImageFormat::Lum}, hints);
}

std::string DecodedBytes(const ZXing::Result& result)
{
    const auto& bytes = result.bytes();
    return std::string(bytes.begin(), bytes.end());
}
