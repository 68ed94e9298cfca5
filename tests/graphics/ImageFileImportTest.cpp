#include "common/MessageRecorder.h"
#include "common/MetafileWriter.h"
#include "resources/CnStringIds.h"

#include "graphics/ImageFileHelpers.h"
#include "graphics/ImageFileLoader.h"
#include "platform/LxPackedDib.h"
#include "layout/ProcessValues.h"
#include "platform/ImageFileData.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxWorkProbe.h"
#include "layout/files/LxPictureBudget.h"
#include "layout/files/PicturePackages.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

QByteArray Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << ": " << qPrintable(writer.errorString());
    return bytes;
}

QImage Gradient(QImage::Format format = QImage::Format_RGB32)
{
    QImage image(16, 8, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 16, y * 32, 128));
    return image.convertToFormat(format);
}

// The chunk checksum of the PNG format.
quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// A PNG of a header and no pixel rows: its size, depth and colour type as given.
QByteArray PngHead(quint32 width, quint32 height, char depth, char colour)
{
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    QByteArray ihdr("IHDR");
    const auto be32 = [](QByteArray& b, quint32 v) {
        char c[4];
        qToBigEndian<quint32>(v, c);
        b.append(c, 4);
    };
    be32(ihdr, width);
    be32(ihdr, height);
    ihdr.append(depth).append(colour).append(QByteArray(3, '\0'));
    be32(png, 13);
    png += ihdr;
    be32(png, Crc32(ihdr));
    // Pixel data of nothing: the header reads, the rows do not.
    const QByteArray idat = QByteArray("IDAT") + QByteArray::fromHex("789c030000000001");
    be32(png, 8);
    png += idat;
    be32(png, Crc32(idat));
    png += QByteArray("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    return png;
}

QImage TwoColour()
{
    QImage image(10, 4, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    image.setPixel(0, 0, 0);
    return image;
}

// A 2 x 1 GIF, white and black (the decoder has no GIF writer).
QByteArray Gif()
{
    return QByteArray::fromHex("474946383961020001008000" "00ffffff000000" "2c000000000200010000" "0202440a00" "3b");
}

// A GIF of eight colours (index i is grey 30 i) whose indices come through an LZW coder, a clear
// code whenever its table would pass `clearAt` codes. The picture is `frame` wide and high; the
// screen as wide as `screenWidth` (the frame's width when 0).
struct GifPicture {
    int width = 0, height = 0;
    QByteArray indices;  // row by row, in the order the file gives the rows
    bool interlaced = false;
    int transparent = -1;
    int clearAt = 4096;
    int screenWidth = 0;
};

QByteArray LzwCodes(const GifPicture& g)
{
    const int clear = 8, end = 9;
    QByteArray out;
    quint32 buffer = 0;
    int count = 0;
    // Codes are written at the width the decoder reads them at: one past the codes it knows.
    int bits = 4, known = 10;
    bool first = true;
    const auto put = [&](int code) {
        buffer |= quint32(code) << count;
        for (count += bits; count >= 8; count -= 8, buffer >>= 8)
            out.append(char(buffer & 0xFF));
        if (code == clear) {
            bits = 4;
            known = 10;
            first = true;
        } else if (first) {
            first = false;
        } else if (++known == (1 << bits) && bits < 12) {
            ++bits;
        }
    };
    std::map<QByteArray, int> table;
    const auto reset = [&] {
        table.clear();
        for (int i = 0; i < clear; ++i)
            table[QByteArray(1, char(i))] = i;
        put(clear);
    };
    reset();
    QByteArray string;
    for (char index : g.indices) {
        const QByteArray longer = string + index;
        if (table.count(longer)) {
            string = longer;
            continue;
        }
        put(table[string]);
        const int code = int(table.size()) + 2;
        table[longer] = code;
        if (code + 1 >= g.clearAt)
            reset();
        string = QByteArray(1, index);
    }
    put(table[string]);
    put(end);
    if (count)
        out.append(char(buffer & 0xFF));
    return out;
}

QByteArray GifOf(const GifPicture& g)
{
    const auto le16 = [](QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    QByteArray gif("GIF89a");
    le16(gif, g.screenWidth ? g.screenWidth : g.width);
    le16(gif, g.height);
    gif.append(char(0x82)).append('\0').append('\0');
    for (int i = 0; i < 8; ++i)
        gif.append(QByteArray(3, char(30 * i)));
    if (g.transparent >= 0)
        gif += QByteArray::fromHex("21f90401000000") + char(g.transparent) + '\0';
    gif.append(',');
    le16(gif, 0);
    le16(gif, 0);
    le16(gif, g.width);
    le16(gif, g.height);
    gif.append(g.interlaced ? char(0x40) : '\0').append(char(3));
    const QByteArray codes = LzwCodes(g);
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif.append(char(block.size())).append(block);
    }
    return gif.append('\0').append(';');
}

class ImageImport : public testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

// One row per written file: the code detected from the bytes, the extension, and the depth
// and file-header offset of the decoded picture.
TEST_F(ImageImport, DetectsAndDecodesEveryRasterFormat)
{
    QImage indexed = Gradient(QImage::Format_Indexed8);
    struct Case {
        const char* name;
        QByteArray bytes;
        int code;
        const char* extension;
        int bitCount;
        DWORD offBits;
    };
    const Case cases[] = {
        {"a.bmp", Encode(Gradient(), "bmp"), 0, "bmp", 24, 54},
        {"indexed.bmp", Encode(indexed, "bmp"), 0, "bmp", 24, 54},
        {"mono.bmp", Encode(TwoColour(), "bmp"), 0, "bmp", 1, 62},
        {"mono.png", Encode(TwoColour(), "png"), 9, "png", 1, 62},
        {"a.png", Encode(Gradient(), "png"), 9, "png", 24, 54},
        {"a.jpeg", Encode(Gradient(), "jpeg"), 4, "jpg", 24, 54},
        {"a.gif", Gif(), 3, "gif", 24, 54},
        {"a.tif", Encode(Gradient(), "tiff"), 1, "tif", 24, 54},
        {"a.ico", Encode(Gradient(QImage::Format_ARGB32), "ico"), 2, "ico", 24, 54},
        // The name does not count: a PNG called .jpg is a PNG.
        {"png-named.jpg", Encode(Gradient(), "png"), 9, "png", 24, 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString extension;
        EXPECT_EQ(DetectImageDataFormat(c.bytes, &extension), c.code);
        EXPECT_EQ(extension, QLatin1String(c.extension));
        const QString path = Write(QLatin1String(c.name), c.bytes);
        EXPECT_EQ(DetectImageFileFormat(path), c.code);
        CImageFileLoader loader(path, true);
        const LxPackedDib dib(loader.Load(true));
        const auto layout = dib.Check();
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->bitCount, c.bitCount);
        EXPECT_EQ(dib.FileHeader().bfOffBits, c.offBits);
        const std::string name = c.name;
        EXPECT_EQ(layout->width, name == "mono.bmp" || name == "mono.png" ? 10 : name == "a.gif" ? 2 : 16);
        // Only a JPEG shows the progress window, with what is done and the file's name, and
        // only when asked to.
        const QStringList shown = loader.ShownProgressText();
        EXPECT_EQ(shown, c.code == 4 ? QStringList({QStringLiteral("Decompressing data."), QLatin1String(c.name)})
                                     : QStringList());
        CImageFileLoader quiet(path, false);
        EXPECT_FALSE(quiet.Load(false).isNull());
        EXPECT_TRUE(quiet.ShownProgressText().isEmpty());
    }
}

TEST_F(ImageImport, ColoursResolutionAndAlpha)
{
    // A colour table picture keeps its colours at 24 bits.
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 200, 30), qRgb(250, 5, 60)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    LxPackedDib dib(CImageFileLoader(Write(QStringLiteral("two.bmp"), Encode(indexed, "bmp")), false).LoadDib(0));
    auto l = dib.Check();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->bitCount, 24);
    const BYTE* row = dib.BottomUpRow(*l, 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(row), 6), QByteArray("\x1E\xC8\x0A\x3C\x05\xFA", 6));

    // Transparent and half-transparent pixels are composited on white.
    QImage alpha(2, 1, QImage::Format_ARGB32);
    alpha.setPixel(0, 0, qRgba(0, 0, 0, 0));
    alpha.setPixel(1, 0, qRgba(255, 0, 0, 128));
    dib = LxPackedDib(CImageFileLoader(Write(QStringLiteral("alpha.png"), Encode(alpha, "png")), false).LoadDib(9));
    l = dib.Check();
    ASSERT_TRUE(l);
    row = dib.BottomUpRow(*l, 0);
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[1], 255);
    EXPECT_EQ(row[2], 255);
    EXPECT_NEAR(row[3], 127, 1);  // blue
    EXPECT_NEAR(row[4], 127, 1);  // green
    EXPECT_EQ(row[5], 255);       // red

    // 300 dpi in the JPEG header: 300 x 10000 / 254 + 0.5 pels per metre.
    QImage photo = Gradient();
    photo.setDotsPerMeterX(11811);
    photo.setDotsPerMeterY(11811);
    dib = LxPackedDib(CImageFileLoader(Write(QStringLiteral("300.jpg"), Encode(photo, "jpeg")), false).LoadDib(4));
    ASSERT_TRUE(dib.Check());
    EXPECT_EQ(dib.InfoHeader().biXPelsPerMeter, 11811);
    EXPECT_EQ(dib.InfoHeader().biYPelsPerMeter, 11811);
}

// A PNG header claiming 50,000 x 50,000 pixels is refused before any pixel memory is taken.
TEST_F(ImageImport, HugeHeaderIsRefusedAtOnce)
{
    const QByteArray png = PngHead(50000, 50000, 8, 2);
    const QString path = Write(QStringLiteral("huge.png"), png);
    EXPECT_EQ(DetectImageFileFormat(path), 9);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(CImageFileLoader(path, true).Load(true).isNull());
    EXPECT_LT(timer.elapsed(), 5000);

    // A JPEG whose frame says 12000 x 12000, a size a camera makes: a good file over the
    // pixel limit, not a bad one.
    QByteArray jpeg = Encode(Gradient(), "jpg");
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    qToBigEndian<quint16>(12000, jpeg.data() + frame + 5);
    qToBigEndian<quint16>(12000, jpeg.data() + frame + 7);
    CImageFileLoader big(Write(QStringLiteral("big.jpg"), jpeg), false);
    EXPECT_TRUE(big.Load(false).isNull());
    EXPECT_TRUE(big.TooLarge());
    bool tooLarge = false;
    EXPECT_TRUE(DecodeRasterData(jpeg, &tooLarge).isNull());
    EXPECT_TRUE(tooLarge);
}

// A little-endian TIFF with the width and height its directory states replaced: the pixels stay
// those of the small picture written.
QByteArray TiffSized(QByteArray tiff, quint32 width, quint32 height)
{
    const auto* p = reinterpret_cast<const uchar*>(tiff.constData());
    EXPECT_TRUE(tiff.startsWith(QByteArray("II*\0", 4)));
    const quint32 ifd = qFromLittleEndian<quint32>(p + 4);
    const int entries = qFromLittleEndian<quint16>(p + ifd);
    for (int i = 0; i < entries; ++i) {
        char* entry = tiff.data() + ifd + 2 + 12 * i;
        const quint16 tag = qFromLittleEndian<quint16>(entry);
        if (tag != 256 && tag != 257)
            continue;
        const quint32 value = tag == 256 ? width : height;
        if (qFromLittleEndian<quint16>(entry + 2) == 3)
            qToLittleEndian<quint16>(quint16(value), entry + 8);
        else
            qToLittleEndian<quint32>(value, entry + 8);
    }
    return tiff;
}

// The generic decoder reads only the import formats, in the format the header names: a vector
// document is never rendered, nor a format the import does not name, and a file that is one is
// unreadable (the import names it), not too large.
TEST_F(ImageImport, OnlyImportFormatsAreDecodedAndByTheirHeader)
{
    LxWorkProbe& held = LxWorkProbe::Find("ImageFileLoader.ReaderHeldBytes");
    const QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
        "<circle cx='8' cy='8' r='6' stroke='black' stroke-dasharray='1 1'/></svg>";
    QImage webpImage = Gradient();
    for (const auto& [name, bytes] :
         {std::pair{"a.svg", svg}, std::pair{"a.png", svg}, std::pair{"a.webp", Encode(webpImage, "webp")}}) {
        SCOPED_TRACE(name);
        held.Reset();
        bool tooLarge = true;
        EXPECT_TRUE(DecodeRasterData(bytes, &tooLarge).isNull());
        EXPECT_FALSE(tooLarge);
        CImageFileLoader loader(Write(QLatin1String(name), bytes), false);
        EXPECT_TRUE(loader.Load(false).isNull());
        EXPECT_FALSE(loader.TooLarge());
        EXPECT_EQ(held.Value(), 0);
    }
}

// What a decode through the generic reader holds is charged before it is decoded: one block when
// the reader decodes into the DIB's own, else its picture and the DIB beside it. A picture that
// could not be held is refused as too large (the import says so, a layout is refused for its
// pictures), and a damaged one stays as it was.
TEST_F(ImageImport, GenericDecodesChargeWhatTheyHoldAndTellWhatIsTooLarge)
{
    LxWorkProbe& held = LxWorkProbe::Find("ImageFileLoader.ReaderHeldBytes");
    QImage deep(4, 2, QImage::Format_RGBA64);
    deep.fill(qRgb(10, 200, 30));
    const QByteArray tiff = Encode(deep, "tiff");
    const struct {
        const char* name;
        QByteArray bytes;
        bool decodes, tooLarge;
        qint64 heldBytes, chargedPixels;
    } cases[] = {
        // An icon of 32 bits a pixel decoded, and 24-bit rows of 12 bytes; the pixels and the
        // decoded copy in pixels of 3 bytes.
        {"icon", Encode(Gradient().copy(0, 0, 4, 2), "ico"), true, false, 32 + 24, 8 + 32 / 3},
        // 64 bits a pixel decoded into the block its 24-bit rows of 12 bytes are then made in;
        // what the block holds beyond the rows in pixels of 3 bytes.
        {"16-bit tiff", tiff, true, false, 2 * 32, 8 + (64 - 24) / 3},
        // 6000 x 6000 at 64 bits: 288 MB, past what is held, and past the reader's own
        // allocation limit.
        {"16-bit tiff of 36 Mpx", TiffSized(tiff, 6000, 6000), false, true, 0, 0},
        {"one-bit png of 32767 x 32767", PngHead(32767, 32767, 1, 0), false, true, 0, 0},
        {"cut tiff", tiff.left(tiff.size() - 8), false, false, -1, -1},
        {"cut png", Encode(Gradient(), "png").left(60), false, false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool flagged : {true, false}) {
            held.Reset();
            bool tooLarge = false;
            const LxPictureBudget::Scope read;
            const LxPackedDib dib(DecodeRasterData(c.bytes, flagged ? &tooLarge : nullptr));
            EXPECT_EQ(!dib.IsNull(), c.decodes);
            // Told through the flag when the caller asks for it, else through the budget.
            EXPECT_EQ(tooLarge, flagged && c.tooLarge);
            EXPECT_EQ(LxPictureBudget::Exceeded(), !flagged && c.tooLarge);
            if (c.heldBytes >= 0) {
                EXPECT_EQ(held.Value(), c.heldBytes);
                EXPECT_EQ(read.Charged(), c.chargedPixels);
            }
        }
    }
    const LxPackedDib dib(DecodeRasterData(tiff));
    const auto l = dib.Check();
    ASSERT_TRUE(l);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(dib.BottomUpRow(*l, 0)), 3), QByteArray("\x1E\xC8\x0A", 3));
}

QImage Stripes(QImage::Format format)
{
    QImage image(5, 3, QImage::Format_ARGB32);
    const QRgb rows[] = {qRgb(200, 10, 30), qRgba(255, 0, 0, 128), qRgb(0, 0, 0)};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, x == 4 ? qRgb(255, 255, 255) : rows[y]);
    return image.convertToFormat(format);
}

// Pictures the generic reader decodes into the DIB's own block are turned into it there, of
// fewer bits a pixel than the DIB (rows packed from the last up) or of more: the rows stand
// bottom-up, laid on white, as those of a picture made beside the reader's are, and the block is
// all that was held.
TEST_F(ImageImport, ReaderDecodesIntoTheDibsOwnBlock)
{
    LxWorkProbe& held = LxWorkProbe::Find("ImageFileLoader.ReaderHeldBytes");
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 heldBytes;
    } cases[] = {
        // Rows of 16 bytes (24-bit rows of 5 pixels) and the DIB's own.
        {"32-bit tiff", Encode(Stripes(QImage::Format_RGB32), "tiff"), 3 * 20},
        {"alpha tiff", Encode(Stripes(QImage::Format_ARGB32), "tiff"), 3 * 20},
        {"16-bit tiff", Encode(Stripes(QImage::Format_RGBA64), "tiff"), 3 * 40},
        {"indexed tiff", Encode(Stripes(QImage::Format_Indexed8), "tiff"), 3 * 16},
        {"grey tiff", Encode(Stripes(QImage::Format_Grayscale8), "tiff"), 3 * 16},
        // The icon reader makes its own picture: the DIB is made beside it.
        {"icon", Encode(Stripes(QImage::Format_ARGB32), "ico"), 3 * 20 + 3 * 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        held.Reset();
        const LxPackedDib dib(DecodeRasterData(c.bytes));
        EXPECT_EQ(held.Value(), c.heldBytes);
        const auto l = dib.Check();
        ASSERT_TRUE(l);
        ASSERT_EQ(l->bitCount, 24);
        EXPECT_EQ(dib.Size(), qint64(l->bitsOffset) + 3 * 16);
        // The colours the reader itself gives (a colour table's, a grey level's).
        QImage read;
        ASSERT_TRUE(read.loadFromData(c.bytes));
        const QImage expected = read.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 3; ++y) {
            const BYTE* row = dib.BottomUpRow(*l, 2 - y);
            for (int x = 0; x < 5; ++x) {
                const QRgb p = expected.pixel(x, y);
                const int a = qAlpha(p);
                // On white, to a level either side of the exact blend.
                for (int k = 0; k < 3; ++k) {
                    const int channel = k == 0 ? qBlue(p) : k == 1 ? qGreen(p) : qRed(p);
                    const double blended = (channel * a + 255.0 * (255 - a)) / 255;
                    EXPECT_NEAR(row[3 * x + k], blended, 1.0) << x << "," << y;
                }
            }
            EXPECT_EQ(row[15], 0);
        }
    }
    // A two-colour picture keeps its bits and colours, its rows bottom-up, nothing past its last
    // pixel.
    QImage mono(10, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(0);
    mono.setPixel(9, 0, 1);
    held.Reset();
    const LxPackedDib dib(DecodeRasterData(Encode(mono, "tiff")));
    EXPECT_EQ(held.Value(), 2 * 4);
    const auto l = dib.Check();
    ASSERT_TRUE(l);
    ASSERT_EQ(l->bitCount, 1);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(dib.BottomUpRow(*l, 1)), 4), QByteArray("\x00\x40\0\0", 4));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(dib.BottomUpRow(*l, 0)), 4), QByteArray(4, '\0'));
    EXPECT_EQ(dib.ColorAt(*l, 0).rgbGreen, 0);
    EXPECT_EQ(dib.ColorAt(*l, 1).rgbGreen, 255);
}

// A 16-bit PNG is decoded straight into the DIB, cut to 8 bits and laid on white, never through
// the generic reader and its 64-bit copy.
TEST_F(ImageImport, SixteenBitPngIsDecodedDirectly)
{
    QImage deep(3, 1, QImage::Format_RGBA64);
    deep.setPixelColor(0, 0, QColor::fromRgba64(0x0A00, 0xC800, 0x1E00));
    deep.setPixelColor(1, 0, QColor::fromRgba64(0xFFFF, 0, 0, 0x8000));
    deep.setPixelColor(2, 0, QColor::fromRgba64(0, 0, 0, 0));
    LxWorkProbe& held = LxWorkProbe::Find("ImageFileLoader.ReaderHeldBytes");
    held.Reset();
    const LxPackedDib dib(DecodeRasterData(Encode(deep, "png")));
    EXPECT_EQ(held.Value(), 0);
    const auto l = dib.Check();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->bitCount, 24);
    const BYTE* row = dib.BottomUpRow(*l, 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(row), 3), QByteArray("\x1E\xC8\x0A", 3));
    EXPECT_NEAR(row[3], 127, 1);
    EXPECT_NEAR(row[4], 127, 1);
    EXPECT_EQ(row[5], 255);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(row + 6), 3), QByteArray("\xFF\xFF\xFF", 3));
}

// A CMYK photo is decoded straight into the DIB, in the colours the generic decoder gives it,
// never through the generic reader and its 32-bit copy.
TEST_F(ImageImport, CmykJpegIsDecodedDirectly)
{
    const QByteArray jpeg = PicturePackages::Jpeg(9, 5, true);
    LxWorkProbe& held = LxWorkProbe::Find("ImageFileLoader.ReaderHeldBytes");
    held.Reset();
    const LxPackedDib dib(DecodeRasterData(jpeg));
    EXPECT_EQ(held.Value(), 0);
    const auto l = dib.Check();
    ASSERT_TRUE(l);
    ASSERT_EQ(LxSize(l->width, l->height), LxSize(9, 5));
    const QImage generic = QImage::fromData(jpeg, "jpeg");
    ASSERT_EQ(generic.size(), QSize(9, 5));
    // Inverted inks are scaled by black: cyan 226 and black 200 of 255 are red 177.
    EXPECT_NEAR(qRed(generic.pixel(8, 0)), 177, 2);
    EXPECT_NEAR(qGreen(generic.pixel(8, 0)), 0, 2);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 9; ++x) {
            const BYTE* pixel = dib.BottomUpRow(*l, 4 - y) + x * 3;
            const QRgb expected = generic.pixel(x, y);
            EXPECT_NEAR(pixel[0], qBlue(expected), 1) << x << "," << y;
            EXPECT_NEAR(pixel[1], qGreen(expected), 1) << x << "," << y;
            EXPECT_NEAR(pixel[2], qRed(expected), 1) << x << "," << y;
        }
    }
}

// A GIF is decoded straight into the DIB, charged its 24-bit pixels and never held through the
// generic reader, in the colours the generic reader gives it (transparency laid on white, rows
// of an interlaced file in their place). What the direct decoder leaves (a picture narrower than
// its screen, damaged codes) the generic reader decodes as before.
TEST_F(ImageImport, GifIsDecodedDirectlyAsTheReaderDecodesIt)
{
    GifPicture g;
    g.width = 37;
    g.height = 23;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            g.indices.append(char(y < 8 ? 5 : (x / 3 + y) % 8));  // runs, then variety
    GifPicture interlaced = g;
    interlaced.interlaced = true;
    interlaced.indices.clear();
    for (const int start : {0, 4, 2, 1})
        for (int y = start; y < g.height; y += start ? 2 * start : 8)
            interlaced.indices += g.indices.mid(y * g.width, g.width);
    GifPicture transparent = g, cleared = g, narrow = g;
    transparent.transparent = 5;
    cleared.clearAt = 40;
    narrow.screenWidth = g.width + 1;
    const QByteArray damaged = GifOf(g).left(GifOf(g).size() / 2);
    const struct {
        const char* name;
        QByteArray bytes;
        bool direct;
    } cases[] = {
        {"two pixels", Gif(), true},
        {"runs and colours", GifOf(g), true},
        {"interlaced", GifOf(interlaced), true},
        {"transparent", GifOf(transparent), true},
        {"cleared often", GifOf(cleared), true},
        {"narrower than its screen", GifOf(narrow), false},
        {"cut", damaged, false},
    };
    LxWorkProbe& held = LxWorkProbe::Find("ImageFileLoader.ReaderHeldBytes");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        held.Reset();
        const LxPictureBudget::Scope read;
        const LxPackedDib dib(DecodeRasterData(c.bytes));
        QImage expected = QImage::fromData(c.bytes, "gif").convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(dib.IsNull(), expected.isNull());
        if (expected.isNull())
            continue;
        EXPECT_EQ(held.Value() == 0, c.direct);
        if (c.direct) {
            EXPECT_EQ(read.Charged(), qint64(expected.width()) * expected.height());
        }
        const auto l = dib.Check();
        ASSERT_TRUE(l);
        ASSERT_EQ(QSize(l->width, l->height), expected.size());
        for (int y = 0; y < l->height; ++y) {
            const BYTE* row = dib.BottomUpRow(*l, l->height - 1 - y);
            for (int x = 0; x < l->width; ++x) {
                const QRgb p = qAlpha(expected.pixel(x, y)) ? expected.pixel(x, y) : qRgb(255, 255, 255);
                const char bgr[] = {char(qBlue(p)), char(qGreen(p)), char(qRed(p))};
                ASSERT_EQ(QByteArray(reinterpret_cast<const char*>(row + 3 * x), 3), QByteArray(bgr, 3))
                    << x << "," << y;
            }
        }
    }
}

TEST_F(ImageImport, BadInputGivesNoResult)
{
    QByteArray noise(400, '\0');
    QRandomGenerator random(27);
    for (char& c : noise)
        c = char(random.bounded(256));
    noise[0] = 'x';
    QString extension = QStringLiteral("set");
    EXPECT_EQ(DetectImageDataFormat(noise, &extension), 255);
    EXPECT_TRUE(extension.isEmpty());

    MessageRecorder messages;
    // Random bytes, a cut-off PNG, a missing file and a folder: no result, nothing shown.
    const QByteArray png = Encode(Gradient(), "png");
    for (const QString& path : {Write(QStringLiteral("noise.png"), noise), Write(QStringLiteral("cut.png"), png.left(60)),
                                dir.filePath(QStringLiteral("missing.png")), dir.path()}) {
        SCOPED_TRACE(qPrintable(path));
        CImageFileLoader loader(path, true);
        EXPECT_TRUE(loader.Load(true).isNull());
        EXPECT_FALSE(loader.TooLarge());
    }
    EXPECT_TRUE(CImageFileLoader(QString(), true).Load(true).isNull());
    // A format code outside the table decodes nothing.
    EXPECT_TRUE(CImageFileLoader(Write(QStringLiteral("ok.png"), png), false).LoadDib(255).isNull());
    EXPECT_TRUE(CImageFileLoader(Write(QStringLiteral("ok.png"), png), false).LoadDib(-1).isNull());
    EXPECT_TRUE(messages.ids().empty());
}

TEST_F(ImageImport, MetafilesComeBackWholeWhenTheirChainChecks)
{
    metafile::WmfWriter wmf(QRect(0, 0, 1000, 1000), 1000);
    wmf.Record(0x041B, {900, 900, 100, 100});  // rectangle
    const QByteArray placeable = wmf.Finish();
    metafile::EmfWriter emf(QRect(0, 0, 2000, 1000));
    emf.Record(43, {10, 10, 100, 50});
    const QByteArray enhanced = emf.Finish();

    MessageRecorder messages;
    struct Case {
        const char* name;
        QByteArray bytes;
        int code;
        bool result;
    };
    QByteArray badChain = placeable;
    qToLittleEndian<quint32>(0xFFFF, badChain.data() + 40);  // first record runs past the end
    QByteArray badEmf = enhanced;
    qToLittleEndian<quint32>(7, badEmf.data() + 92);  // record size not a whole word
    const Case cases[] = {
        {"a.wmf", placeable, 6, true},
        {"a.emf", enhanced, 7, true},
        {"standard.wmf", wmf.Standard(), 6, false},
        {"bad.wmf", badChain, 6, false},
        {"bad.emf", badEmf, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QLatin1String(c.name), c.bytes);
        EXPECT_EQ(DetectImageFileFormat(path), c.code);
        CImageFileLoader loader(path, true);
        const QByteArray result = loader.Load(true);
        EXPECT_EQ(!result.isNull(), c.result);
        if (c.result) {
            EXPECT_EQ(result, c.bytes);
        }
    }
    EXPECT_TRUE(messages.ids().empty());
}

TEST_F(ImageImport, MetafileReadersTellMissingDataOnlyWhenShowing)
{
    const QString missing = dir.filePath(QStringLiteral("gone.wmf"));
    {
        MessageRecorder messages;
        CImageFileLoader quiet(missing, false);
        EXPECT_TRUE(ReadPlaceableMetafile(CImageFileData(missing, &quiet)).isNull());
        EXPECT_TRUE(messages.ids().empty());
    }
    MessageRecorder messages;
    CImageFileLoader shown(missing, true);
    EXPECT_TRUE(ReadPlaceableMetafile(CImageFileData(missing, &shown)).isNull());
    EXPECT_EQ(messages.ids(), std::vector<UINT>({CnStr::FileNotOpened}));

    // A file beyond 256 MiB is not read at all (the file is sparse: nothing is written).
    const QString big = dir.filePath(QStringLiteral("big.wmf"));
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xD7\xCD\xC6\x9A", 4);
    ASSERT_TRUE(file.resize((qint64(256) << 20) + 1));
    file.close();
    CImageFileLoader loader(big, false);
    const CImageFileData data(big, &loader);
    EXPECT_TRUE(data.data.isNull());
}

TEST_F(ImageImport, TemporaryCopiesHaveUniqueNamesWithTheDetectedExtension)
{
    const QByteArray png = Encode(Gradient(), "png");
    const QString first = WriteImageTempFile(png), second = WriteImageTempFile(png);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.endsWith(QLatin1String(".png")));
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QLatin1String("ImgTemp")));
    QFile written(first);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), png);
    const QString unknown = WriteImageTempFile(QByteArray("not a picture"));
    EXPECT_FALSE(QFileInfo(unknown).fileName().contains(u'.'));
    for (const QString& path : {first, second, unknown})
        EXPECT_TRUE(QFile::remove(path));
}

TEST(ImageFileNames, ExtensionTableAndReplacement)
{
    const char* expected[] = {"bmp", "tif", "ico", "gif", "jpg", "dib", "wmf", "emf", "jpeg", "png", "tiff"};
    for (int code = 0; code <= 10; ++code)
        EXPECT_EQ(GetImageFileExtension(code), QLatin1String(expected[code]));
    EXPECT_TRUE(GetImageFileExtension(255).isEmpty());
    EXPECT_TRUE(GetImageFileExtension(-1).isEmpty());
    EXPECT_EQ(SetImageFileExtension(QStringLiteral("a.b/pic.jpg"), 9), QStringLiteral("a.b/pic.png"));
    EXPECT_EQ(SetImageFileExtension(QStringLiteral("pic.bmp"), 10), QStringLiteral("pic.tiff"));
    EXPECT_EQ(SetImageFileExtension(QStringLiteral("pic.bmp"), 255), QStringLiteral("pic."));
    EXPECT_EQ(SetImageFileExtension(QStringLiteral("pic"), 0), QStringLiteral("pic"));
}

TEST(ImageFileDialog, FilterAndRememberedFolder)
{
    EXPECT_EQ(BuildImageFileFilter(),
              QStringLiteral("All Image Files (bmp;dib;jpg;jpeg;gif;tif;ico;wmf;emf;png)|*.bmp;*.dib;*.jpg;*.jpeg;"
                             "*.gif;*.tif;*.ico;*.wmf;*.emf;*.png|Bitmap Files (*.bmp;*.dib)|*.bmp;*.dib|JPEG Files "
                             "(*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF Files (*.gif)|*.gif|TIFF Files (*.tif)|*.tif|Icon Files "
                             "(*.ico)|*.ico|Metafiles (*.wmf;*.emf)|*.wmf;*.emf|PNG Files (*.png)|*.png||"));
    LxFileRequest asked;
    bool answer = false;
    auto previous = LxFilePrompt::SetHandler([&](LxFileRequest& request) {
        asked = request;
        request.fileName = QStringLiteral("/pictures/trip/sea.png");
        return answer;
    });
    QString path = QStringLiteral("unchanged");
    EXPECT_FALSE(ChooseImageFile(path));
    EXPECT_EQ(path, QStringLiteral("unchanged"));
    EXPECT_NE(GetRememberedDialogFolder(2), QStringLiteral("/pictures/trip"));
    answer = true;
    EXPECT_TRUE(ChooseImageFile(path));
    LxFilePrompt::SetHandler(std::move(previous));
    EXPECT_EQ(path, QStringLiteral("/pictures/trip/sea.png"));
    EXPECT_EQ(GetRememberedDialogFolder(2), QStringLiteral("/pictures/trip"));
    EXPECT_TRUE(asked.open);
    ASSERT_EQ(asked.filters.size(), 8);
    EXPECT_EQ(asked.filters[0], QStringLiteral("All Image Files (*.bmp *.dib *.jpg *.jpeg *.gif *.tif *.ico *.wmf *.emf *.png)"));
    EXPECT_EQ(asked.filters[6], QStringLiteral("Metafiles (*.wmf *.emf)"));
}

}  // namespace
