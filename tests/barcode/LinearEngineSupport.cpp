/*
 * Turns one barcode request into an engine call and the answer into forms a test can compare.
 * AskEngine builds a fresh record, has the shared engine from BuildEngine encode it and copies
 * modules and text out. Those modules go to ModuleString for exact comparison, or through
 * LinearRowImage into ReadLinearRow, where zxing-cpp decodes the drawn row.
 */
#include "LinearEngineSupport.h"

#include "barcode/BcdEngineAbi.h"

#include <cstring>
#include <memory>

const LxBarcodeEngine& BuildEngine()
{
    static LxBarcodeEngine engine;
    // A load that failed is tried again on the next call.
    if (!engine.IsLoaded())
        engine.Load(QStringLiteral(LXBCD_ENGINE_DIR));
    return engine;
}

EngineAnswer AskEngine(const EngineRequest& request)
{
    auto record = std::make_unique<_BCDDATA>();
    std::memset(record.get(), 0, sizeof(_BCDDATA));
    record->protocol = uint16_t(request.protocol | (request.secondPass ? BcdEngineAbi::SecondPassFlag : 0));
    record->pass = uint16_t(request.variant);
    record->ratio = uint16_t(request.ratio);
    record->checkDigit = request.check ? 1 : 0;
    std::memcpy(record->data, request.data.data(), request.data.size());
    record->dataLength = uint16_t(request.data.size());

    EngineAnswer answer;
    answer.ok = BuildEngine().GetBarcode(record.get()) != 0;
    // Modules are packed lowest bit first: module 10 is bit 2 of byte 1.
    for (int x = 0; x < record->moduleCount; ++x)
        answer.modules.push_back((record->modules[x >> 3] >> (x & 7)) & 1);
    answer.text.assign(record->text, record->textLength);
    return answer;
}

std::string ModuleString(const std::vector<bool>& modules)
{
    std::string out;
    for (bool dark : modules)
        out += dark ? '1' : '0';
    return out;
}

QImage LinearRowImage(const std::vector<bool>& modules)
{
    constexpr int kQuiet = 60;
    constexpr int kHeight = 40;
    QImage image(int(modules.size()) + 2 * kQuiet, kHeight, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < kHeight; ++y)
        for (size_t x = 0; x < modules.size(); ++x)
            if (modules[x])
                image.scanLine(y)[kQuiet + x] = 0;
    return image;
}

ZXing::Result ReadLinearRow(const std::vector<bool>& modules, ZXing::BarcodeFormat format, bool requireAddOn)
{
    const QImage image = LinearRowImage(modules);
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setReturnCodabarStartEnd(true);
    if (requireAddOn)
        hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require);
    // The view only borrows the pixels, so image must outlive this call; QImage pads rows, hence
    // the explicit stride.
    return ZXing::ReadBarcode(
        {image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum, int(image.bytesPerLine())}, hints);
}
