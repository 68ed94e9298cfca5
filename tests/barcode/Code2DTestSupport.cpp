/*
 * Runs the encoder and turns its bytes into rows of cells, true for dark, that tests can compare
 * or have read back. EncodeCode2D collects the output; UnpackRows or ReadCellList then expands it,
 * depending on whether the symbology gives packed bits or runs. The Decode functions paint such
 * rows as a grey image with a quiet zone and hand it to ZXing, which gives an independent reading
 * of the symbol. ZintRows takes a matrix straight from zint, as a reference for layouts built from
 * it.
 */
#include "Code2DTestSupport.h"

#include <zint.h>

#include <cstring>
#include <memory>

Code2DOutput EncodeCode2D(LxCode2D& code)
{
    code.Encode();
    Code2DOutput out;
    out.width = code.Width();
    out.height = code.Height();
    int count = -1;
    // The first call has no buffer and only fetches the byte count; the second fills an array of
    // exactly that size.
    code.GetOutputBits(nullptr, count);
    out.bytes = QByteArray(count, '\0');
    code.GetOutputBits(reinterpret_cast<unsigned char*>(out.bytes.data()), count);
    out.text = code.HumanReadableText();
    out.consumedStart = code.ConsumedStart();
    out.consumedEnd = code.ConsumedEnd();
    return out;
}

Code2DRows UnpackRows(const QByteArray& bytes, int width, int height)
{
    // Rows start on a byte boundary and the lowest bit is the leftmost cell. At width 10 the
    // stride is 2, so cell 9 of row 1 is bit 1 of byte 3. The caller must pass at least stride *
    // height bytes.
    const int stride = (width + 7) / 8;
    Code2DRows rows(size_t(height), std::vector<bool>(size_t(width), false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[size_t(y)][size_t(x)] = (static_cast<unsigned char>(bytes[y * stride + x / 8]) >> (x % 8)) & 1;
    return rows;
}

// Returns no rows if the header or a row is cut off, and then leaves *end unset. On success *end
// is the offset just after the last row, where a composite symbol goes on with its next part.
Code2DRows ReadCellList(const QByteArray& bytes, qsizetype from, qsizetype* end)
{
    if (bytes.size() < from + 4)
        return {};
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const int count = byte(from) | (byte(from + 1) << 8);
    Code2DRows rows;
    qsizetype pos = from + 4;
    for (int r = 0; r < count; ++r) {
        std::vector<bool> row;
        // The row end has to be tested first, as 0xFF would otherwise read as 127 dark cells.
        // Longer runs arrive in pieces and simply add up: 7f 01 is 128 light cells.
        while (pos < bytes.size() && byte(pos) != 0xFF) {
            row.insert(row.end(), byte(pos) & 0x7F, (byte(pos) & 0x80) != 0);
            ++pos;
        }
        if (pos >= bytes.size())
            return {};
        ++pos;
        rows.push_back(std::move(row));
    }
    if (end)
        *end = pos;
    return rows;
}

namespace {

size_t Code2DPixel(int x, int y, int width)
{
    // Widening before the multiplication keeps the index from overflowing int on large images.
    return size_t(y) * size_t(width) + size_t(x);
}

ZXing::Result DecodePixels(std::vector<uint8_t>& pixels, int width, int height, ZXing::BarcodeFormat format, bool pure)
{
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    hints.setIsPure(pure);
    return ZXing::ReadBarcode({pixels.data(), width, height, ZXing::ImageFormat::Lum}, hints);
}

// Rows may differ in length, so the image takes the widest, and the shorter ones stay white on the
// right.
size_t RowsWidth(const Code2DRows& rows)
{
    size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.size());
    return width;
}

}  // namespace

ZXing::Result DecodeRows(const Code2DRows& rows, ZXing::BarcodeFormat format, int rowHeight, int quiet)
{
    constexpr int scale = 3;
    // The quiet zone is counted in modules on each side: 21 cells with a quiet zone of 4 give (21
    // + 8) * 3 = 87 pixels. Only the height of the rows is stretched by rowHeight, not the quiet
    // zone.
    const int width = (int(RowsWidth(rows)) + 2 * quiet) * scale;
    const int height = (int(rows.size()) * rowHeight + 2 * quiet) * scale;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height), 255);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x])
                for (int dy = 0; dy < rowHeight * scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        pixels[Code2DPixel((quiet + int(x)) * scale + dx,
                                           quiet * scale + int(y) * rowHeight * scale + dy, width)] = 0;
    return DecodePixels(pixels, width, height, format, false);
}

ZXing::Result DecodeMaxiCodeRows(const Code2DRows& rows)
{
    // Hexagons 8 pixels wide on a row pitch of 7; odd rows start half a hexagon further on.
    constexpr int pitch = 8;
    constexpr int rowPitch = 7;
    constexpr int quiet = 16;
    static constexpr int halfWidth[9] = {1, 2, 3, 4, 4, 4, 3, 2, 1};  // from the centre, per pixel row
    // The canvas is fixed to suit MaxiCode's 33 rows of 30 modules and does not follow the size of
    // rows.
    const int width = 31 * pitch + 2 * quiet;
    const int height = 34 * rowPitch + 2 * quiet;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height), 255);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            if (!rows[y][x])
                continue;
            const int cx = quiet + int(x) * pitch + (y % 2 ? pitch : pitch / 2);
            const int top = quiet + int(y) * rowPitch;
            // A hexagon is 9 pixels high on a pitch of 7, so neighbouring rows share two pixel
            // lines. The tapered ends interlock there, thanks to the half-step shift, without
            // covering each other.
            for (int dy = 0; dy < 9; ++dy)
                for (int dx = -halfWidth[dy]; dx < halfWidth[dy]; ++dx)
                    pixels[Code2DPixel(cx + dx, top + dy, width)] = 0;
        }
    return DecodePixels(pixels, width, height, ZXing::BarcodeFormat::MaxiCode, true);
}

ZXing::Result DecodeDataBarRows(const Code2DRows& rows, ZXing::BarcodeFormat format, bool stackedKind)
{
    constexpr int scale = 2;
    constexpr int quiet = 12;
    constexpr int barHeight = 34;
    std::vector<int> heights;
    // Symbol rows stand at 0, 4, 8 and so on with three separators between them; a stacked symbol
    // of three rows has its second one at row 2. Seventeen rows thus give 5 * 34 + 12 = 182
    // modules, and three stacked rows 34 + 1 + 34 = 69.
    for (size_t r = 0; r < rows.size(); ++r)
        heights.push_back(r % 4 == 0 || (stackedKind && r == 2) ? barHeight : 1);
    int total = 0;
    for (const int h : heights)
        total += h;
    const int width = (int(RowsWidth(rows)) + 2 * quiet) * scale;
    const int height = (total + 2 * quiet) * scale;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height), 255);
    int top = quiet * scale;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t x = 0; x < rows[r].size(); ++x)
            if (rows[r][x])
                for (int dy = 0; dy < heights[r] * scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        pixels[Code2DPixel((quiet + int(x)) * scale + dx, top + dy, width)] = 0;
        top += heights[r] * scale;
    }
    return DecodePixels(pixels, width, height, format, false);
}

std::string ResultBytes(const ZXing::Result& result)
{
    // The raw bytes are compared, not the text, so no character set conversion can alter binary
    // data.
    const auto& bytes = result.bytes();
    return std::string(bytes.begin(), bytes.end());
}

Code2DRows ZintRows(const ZintRequest& request, const QByteArray& data)
{
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    symbol->symbology = request.symbology;
    symbol->input_mode = request.inputMode;
    symbol->option_1 = request.option1;
    symbol->option_2 = request.option2;
    symbol->option_3 = request.option3;
    // At most size - 1 characters are copied, and the last byte keeps the zero from
    // ZBarcode_Create, so the string is terminated.
    std::strncpy(symbol->primary, request.primary.c_str(), sizeof symbol->primary - 1);
    // Codes below ZINT_ERROR are warnings, for which zint still builds the symbol.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())) >=
        ZINT_ERROR)
        return {};
    Code2DRows rows(size_t(symbol->rows), std::vector<bool>(size_t(symbol->width), false));
    for (int y = 0; y < symbol->rows; ++y)
        for (int x = 0; x < symbol->width; ++x)
            rows[size_t(y)][size_t(x)] = (symbol->encoded_data[y][x >> 3] >> (x & 7)) & 1;
    return rows;
}
