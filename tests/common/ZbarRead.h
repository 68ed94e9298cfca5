// A second, independent reader of printed barcodes: zbar, in process. Tests that read the same
// image with zxing-cpp and with zbar see what two different scanners would read.
//
// A test target that includes this links the zbar library (find_library(ZBAR_LIBRARY zbar)).
#pragma once

#include <QImage>

// zxing-cpp's error macros would rewrite the classes of zbar's C++ header.
#pragma push_macro("FormatError")
#pragma push_macro("ChecksumError")
#pragma push_macro("UnsupportedError")
#undef FormatError
#undef ChecksumError
#undef UnsupportedError
#include <zbar.h>
#pragma pop_macro("UnsupportedError")
#pragma pop_macro("ChecksumError")
#pragma pop_macro("FormatError")

#include <memory>
#include <string>
#include <vector>

struct ZbarSymbol {
    std::string type;  // zbar's name of the symbology: "QR-Code", "CODE-128", "EAN-13", ...
    std::string data;  // zbar's text: UTF-8 as zbar decodes it (by the ECI where a QR Code has one)
};

// Every symbol zbar finds in the image, in zbar's order; symbologies zbar leaves off by
// default (PDF417, Code 93) are switched on too.
inline std::vector<ZbarSymbol> ZbarRead(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const int width = gray.width(), height = gray.height();
    // zbar takes the rows without padding.
    std::vector<unsigned char> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::copy_n(gray.constScanLine(y), width, pixels.begin() + std::ptrdiff_t(size_t(y) * size_t(width)));

    using namespace zbar;  // the C interface lives in it when compiled as C++
    const std::unique_ptr<zbar_image_scanner_t, void (*)(zbar_image_scanner_t*)> scanner(zbar_image_scanner_create(),
                                                                                         zbar_image_scanner_destroy);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_PDF417, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_CODE93, ZBAR_CFG_ENABLE, 1);
    const std::unique_ptr<zbar_image_t, void (*)(zbar_image_t*)> zimage(zbar_image_create(), zbar_image_destroy);
    zbar_image_set_format(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage.get(), unsigned(width), unsigned(height));
    zbar_image_set_data(zimage.get(), pixels.data(), pixels.size(), nullptr);

    std::vector<ZbarSymbol> out;
    if (zbar_scan_image(scanner.get(), zimage.get()) <= 0)
        return out;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(zimage.get()); s; s = zbar_symbol_next(s))
        out.push_back({zbar_get_symbol_name(zbar_symbol_get_type(s)),
                       std::string(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s))});
    return out;
}

// The data of every symbol of one zbar type ("QR-Code", "CODE-128", ...) found in the image.
inline std::vector<std::string> ZbarReadType(const QImage& image, const std::string& type)
{
    std::vector<std::string> out;
    for (ZbarSymbol& symbol : ZbarRead(image))
        if (symbol.type == type)
            out.push_back(std::move(symbol.data));
    return out;
}
