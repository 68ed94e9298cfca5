/*
 * Checks a built barcode by turning it back into modules and reading those independently of the
 * code that made them. ReadBcdText calls ReadBcdObject, which takes the dark and light modules
 * from BcdObjectRows, has RenderBcdRows draw them as a grayscale image and passes that to ZXing.
 * MaxiCode and DataBar rows leave before the drawing and go straight to their own decoders. The
 * functions share no state, but the object must already hold its built symbol data when they are
 * called.
 */
#include "BcdObjTestSupport.h"

#include "barcode/LxCellList.h"

namespace {

constexpr int kPixelsPerModule = 3;
constexpr int kQuietModules = 6;
constexpr int kLinearHeight = 40;

// Several protocols share one reader format, so the format read back cannot tell Ean13 from Isbn2
// or Isbn5, nor Code128 from Ean128.
ZXing::BarcodeFormats BcdReaderFormat(int protocol)
{
    using F = ZXing::BarcodeFormat;
    switch (protocol) {
    case LxBcd::Code39: return F::Code39;
    case LxBcd::Itf25: return F::ITF;
    case LxBcd::UpcA: return F::UPCA;
    case LxBcd::UpcE: return F::UPCE;
    case LxBcd::Ean13:
    case LxBcd::Isbn2:
    case LxBcd::Isbn5: return F::EAN13;
    case LxBcd::Ean8: return F::EAN8;
    case LxBcd::Codabar: return F::Codabar;
    case LxBcd::Code128:
    case LxBcd::Ean128: return F::Code128;
    case LxBcd::QrCode: return F::QRCode;
    case LxBcd::MicroQr: return F::MicroQRCode;
    case LxBcd::DataMatrix: return F::DataMatrix;
    case LxBcd::Pdf417: return F::PDF417;
    case LxBcd::MaxiCode: return F::MaxiCode;
    case LxBcd::Aztec: return F::Aztec;
    default: return F::None;
    }
}

Code2DRows BcdBitRows(int width, int height, const auto& dark)
{
    Code2DRows rows(size_t(height), std::vector<bool>(size_t(width), false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[size_t(y)][size_t(x)] = dark(x, y);
    return rows;
}

}  // namespace

Code2DRows BcdObjectRows(const CBcdObj& obj, int symbol)
{
    switch (obj.Protocol()) {
    case LxBcd::QrCode:
    case LxBcd::MicroQr: {
        const int side = obj.m_symbols.at(size_t(symbol)).Height();
        return BcdBitRows(side, side, [&](int x, int y) { return obj.ModuleAt(symbol, x, y); });
    }
    case LxBcd::MaxiCode:
        // The symbology fixes a MaxiCode row at 30 modules, so only the height comes from the
        // symbol.
        return BcdBitRows(30, obj.m_symbols.at(size_t(symbol)).Height(),
                          [&](int x, int y) { return obj.ModuleAt(symbol, x, y); });
    case LxBcd::DataMatrix:
        return BcdBitRows(obj.m_symbols.at(size_t(symbol)).Width(), obj.m_symbols.at(size_t(symbol)).Height(),
                          [&](int x, int y) { return obj.ModuleAt(symbol, x, y); });
    case LxBcd::Pdf417: {
        const _PDFCELL& block = obj.m_pdfBlocks.at(size_t(symbol));
        return BcdBitRows(block.width, block.rows, [&](int x, int y) { return block.Dark(x, y); });
    }
    case LxBcd::Aztec: {
        const int side = obj.m_symbols.at(size_t(symbol)).Width();
        return BcdBitRows(side, side, [&](int x, int y) { return obj.ModuleAt(symbol, x, y); });
    }
    case LxBcd::DataBar: return ReadCellList(obj.m_rss.rowBytes, 0);
    default: {
        const _BCDDATA& record = obj.EngineRecord();
        // Modules are packed eight to a byte, lowest bit first: module 10 is bit 2 of byte 1.
        return BcdBitRows(record.moduleCount, 1, [&](int x, int) { return (record.modules[x / 8] >> (x % 8)) & 1; });
    }
    }
}

QImage RenderBcdRows(const Code2DRows& rows, bool linear)
{
    // The first row sets the width for all rows, so they must be equally long. No rows at all
    // gives a blank image of 36 by 36 pixels, just the margins.
    const int width = rows.empty() ? 0 : int(rows[0].size());
    const int rowPixels = linear ? kLinearHeight : kPixelsPerModule;
    const int quiet = kQuietModules * kPixelsPerModule;
    // A linear row of 95 modules becomes 95 * 3 + 2 * 18 = 321 pixels wide and 40 + 36 = 76 high.
    QImage image(width * kPixelsPerModule + 2 * quiet, int(rows.size()) * rowPixels + 2 * quiet,
                 QImage::Format_Grayscale8);
    image.fill(255);
    for (size_t y = 0; y < rows.size(); ++y)
        for (int x = 0; x < width; ++x)
            if (rows[y][size_t(x)])
                for (int dy = 0; dy < rowPixels; ++dy)
                    for (int dx = 0; dx < kPixelsPerModule; ++dx)
                        image.scanLine(quiet + int(y) * rowPixels + dy)[quiet + x * kPixelsPerModule + dx] = 0;
    return image;
}

ZXing::Result ReadBcdObject(const CBcdObj& obj, int symbol)
{
    const Code2DRows rows = BcdObjectRows(obj, symbol);
    if (obj.Protocol() == LxBcd::MaxiCode)
        return DecodeMaxiCodeRows(rows);
    if (obj.Protocol() == LxBcd::DataBar)
        return DecodeDataBarRows(
            rows, obj.m_rss.Model >= 5 ? ZXing::BarcodeFormat::DataBarExpanded : ZXing::BarcodeFormat::DataBar,
            obj.m_rss.Model == 2 || obj.m_rss.Model == 3 || obj.m_rss.Model == 6);
    const bool linear = !(obj.Protocol() & LxBcd::TwoDimensionalBit) && rows.size() == 1;
    const QImage image = RenderBcdRows(rows, linear);
    ZXing::DecodeHints hints;
    hints.setFormats(BcdReaderFormat(obj.Protocol()));
    hints.setReturnCodabarStartEnd(true);
    hints.setTryHarder(true);
    // The view does not copy the pixels, so the image must outlive this call. The line length is
    // passed because QImage pads lines to four bytes: 321 pixels take 324.
    return ZXing::ReadBarcode(
        {image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum, int(image.bytesPerLine())}, hints);
}

std::string ReadBcdText(const CBcdObj& obj, int symbol)
{
    const ZXing::Result result = ReadBcdObject(obj, symbol);
    if (!result.isValid())
        return "<unread>";
    return obj.Protocol() & LxBcd::TwoDimensionalBit ? ResultBytes(result) : result.text();
}
