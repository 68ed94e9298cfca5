/*
 * Checks the helpers that measure, build, turn, expand and convert packed DIBs, and those that
 * make palettes from them. Most tests build a small block from pixel values or raw bytes, pass it
 * through one helper and compare the pixels, read back with the top row first, and often the
 * headers too. RotateDib and ExpandCompressedDib take their input as an rvalue: success leaves it
 * null, refusal leaves its bytes alone, and several tests read the moved-from block to prove it.
 * The conversions to 24 bits and the palette builder take a const block instead. Expected values
 * are literal wherever possible, so that a wrong row padding, channel order or row direction shows
 * up as a misplaced pixel.
 */
#include "DibTestSupport.h"

#include "platform/DibHelpers.h"
#include "platform/LxWorkProbe.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using dibtest::Build;
using dibtest::FromValues;
using dibtest::Greys;
using dibtest::Spec;
using dibtest::Values;

namespace {

// Makes a header with no pixels behind it, so sizes can be asked for pictures far too large to
// build. A clrUsed of 0 stands for the full table of the depth, for example 256 colours at 8 bits.
BITMAPINFOHEADER Info(int w, int h, int bits, DWORD compression = BI_RGB, DWORD clrUsed = 0)
{
    BITMAPINFOHEADER ih;
    ih.biSize = 40;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = WORD(bits);
    ih.biCompression = compression;
    ih.biClrUsed = clrUsed;
    return ih;
}

TEST(DibHeaderRules, TableSizeOffsetAndFileSize)
{
    struct Case {
        BITMAPINFOHEADER info;
        qint64 table, offBits, fileSize, paletteBytes;
    };
    // Rows pad to 4 bytes: 10 pixels take 12 bytes at 8 bits, 4 bytes at 1 bit and 8 bytes at 4
    // bits. The first case is thus 54 + 256 x 4 = 1078 to the pixels and 3 x 12 more for the rows.
    // A negative height counts by its magnitude.
    const Case cases[] = {
        {Info(10, 3, 8), 1024, 1078, 12 * 3 + 1078, 1024},
        {Info(10, 3, 1), 8, 62, 4 * 3 + 62, 8},
        {Info(10, 3, 4), 64, 118, 8 * 3 + 118, 64},
        {Info(10, 3, 8, BI_RGB, 16), 64, 118, 12 * 3 + 118, 64},
        {Info(3, 2, 24), 0, 54, 12 * 2 + 54, 0},
        {Info(3, -2, 24), 0, 54, 12 * 2 + 54, 0},
        {Info(3, 2, 16, BI_BITFIELDS), 12, 66, 8 * 2 + 66, 12},
        // The two rules part for a bit-field picture with a colour count.
        {Info(3, 2, 16, BI_BITFIELDS, 2), 8, 62, 8 * 2 + 62, 20},
        {Info(3, 2, 2), 0, 54, 4 * 2 + 54, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.info.biBitCount << " bits, height " << c.info.biHeight);
        // With two colours counted, the 16-bit bit-field case answers 2 x 4 = 8 here, but 12 bytes
        // of masks + 8 = 20 from GetDibPaletteBytes. At 2 bits this rule gives no table at all,
        // the other one 4 x 4 = 16.
        EXPECT_EQ(GetDibColorTableSize(c.info), c.table);
        EXPECT_EQ(GetDibPaletteBytes(c.info), c.paletteBytes);
        EXPECT_EQ(GetDibFileSize(&c.info), c.fileSize);
        BITMAPFILEHEADER fh;
        MakeDibFileHeader(c.info, fh);
        // Stored low byte first, 0x4D42 reads "BM" in the file.
        EXPECT_EQ(fh.bfType, 0x4D42);
        EXPECT_EQ(fh.bfOffBits, DWORD(c.offBits));
        EXPECT_EQ(fh.bfSize, DWORD(c.fileSize));
    }
    EXPECT_EQ(GetDibFileSize(nullptr), -1);
    // Rows whose bytes pass the 64-bit range claim more than any block holds.
    const BITMAPINFOHEADER huge = Info(INT32_MAX, INT32_MIN, 65535);
    EXPECT_EQ(GetDibFileSize(&huge), std::numeric_limits<qint64>::max());
    // Large but within range, about 9.0e15 bytes, so the exact size must come back and not the
    // limit.
    const BITMAPINFOHEADER large = Info(INT32_MAX, 1 << 20, 32);
    EXPECT_EQ(GetDibFileSize(&large), qint64(INT32_MAX) * 4 * (1 << 20) + 54);
    // One byte short of the 14 + 40 that the two headers take.
    EXPECT_FALSE(GetDibInfoHeader(LxPackedDib(QByteArray(53, 'x'))));
}

TEST(DibHeaderRules, UsableBmpImage)
{
    Spec s{.width = 1, .height = 1, .bits = 32, .pixels = QByteArray(4, '\0')};
    EXPECT_TRUE(IsUsableBmpImage(Build(s)));
    // The masks name the usual 8-8-8 layout, yet at 32 bits the mere use of BI_BITFIELDS makes the
    // picture unusable; the 16-bit picture further down is accepted with its masks.
    s.compression = BI_BITFIELDS;
    s.masks = {0xFF0000, 0xFF00, 0xFF};
    const LxPackedDib fields = Build(s);
    EXPECT_FALSE(IsUsableBmpImage(fields));
    // Expanded, the same picture is plain 32 bits and usable.
    EXPECT_TRUE(IsUsableBmpImage(ExpandCompressedDib(LxPackedDib(fields))));
    s = Spec{.width = 1, .height = 1, .bits = 16, .compression = BI_BITFIELDS, .masks = {0xF800, 0x7E0, 0x1F},
             .pixels = QByteArray(4, '\0')};
    EXPECT_TRUE(IsUsableBmpImage(Build(s)));
    QByteArray notBm = Build(s).Bytes();
    notBm[0] = 'X';
    EXPECT_FALSE(IsUsableBmpImage(LxPackedDib(notBm)));
}

TEST(CreateDibFromBitmap, MonochromeBitmapHasTwoColoursAndOffset62)
{
    QImage mono(5, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(0);
    // The two set pixels are in opposite corners, so a flipped row order or a reversed bit order
    // would move them.
    mono.setPixel(0, 0, 1);
    mono.setPixel(4, 2, 1);
    const LxPackedDib dib = CreateDibFromBitmap(mono);
    const auto l = dib.Check();
    ASSERT_TRUE(l);
    // 54 bytes of headers and two colours of 4 bytes each.
    EXPECT_EQ(dib.FileHeader().bfOffBits, 62u);
    EXPECT_EQ(dib.FileHeader().bfSize, DWORD(dib.Size()));
    EXPECT_EQ(l->bitCount, 1);
    EXPECT_EQ(dib.ColorAt(*l, 0), (RGBQUAD{0, 0, 0, 0}));
    EXPECT_EQ(dib.ColorAt(*l, 1), (RGBQUAD{255, 255, 255, 0}));
    // The top row comes first, whichever way the rows are stored.
    EXPECT_EQ(Values(dib), (std::vector<uint32_t>{1, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 1}));
    // A bitmap made in memory carries Qt's default resolution; that is not the picture's own.
    EXPECT_EQ(dib.InfoHeader().biXPelsPerMeter, 0);
    EXPECT_EQ(dib.InfoHeader().biYPelsPerMeter, 0);
}

TEST(CreateDibFromBitmap, ColourBitmapAndResolutionFromDimension)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(0, 1, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(1, 2, 3));
    const LxPackedDib dib = CreateDibFromBitmap(image, LxSize(254, 127));
    ASSERT_TRUE(dib.Check());
    EXPECT_EQ(dib.InfoHeader().biBitCount, 24);
    EXPECT_EQ(dib.FileHeader().bfOffBits, 54u);
    EXPECT_EQ(Values(dib), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0x010203}));
    // The second argument is the picture's size in tenths of a millimetre: 2 pixels over 25.4 mm
    // give 20000 / 254 = 78 pixels per metre, with the fraction dropped.
    EXPECT_EQ(dib.InfoHeader().biXPelsPerMeter, 2 * 10000 / 254);
    EXPECT_EQ(dib.InfoHeader().biYPelsPerMeter, 2 * 10000 / 127);
    // One zero side leaves the resolution unset in the other direction too, although 254 alone
    // would allow a value.
    EXPECT_EQ(CreateDibFromBitmap(image, LxSize(254, 0)).InfoHeader().biXPelsPerMeter, 0);
    EXPECT_TRUE(CreateDibFromBitmap(QImage()).IsNull());
}

// A 3 x 2 picture with six different pixels, A B C over D E F.
const std::vector<uint32_t> kSix = {0xA, 0xB, 0xC, 0xD, 0xE, 0xF};

TEST(RotateDib, QuarterTurnsMovePixelsAsDrawn)
{
    struct Case {
        int turns;
        int width, height;
        std::vector<uint32_t> expected;
    };
    // A positive count turns clockwise: at one turn the pixel at (x, y) moves to (height - 1 - y,
    // x), so A goes from (0, 0) to (1, 0). A negative count stands for count + 4, which makes -3
    // the same as 1, and -4 the same as 0.
    const Case cases[] = {
        {1, 2, 3, {0xD, 0xA, 0xE, 0xB, 0xF, 0xC}},
        {-3, 2, 3, {0xD, 0xA, 0xE, 0xB, 0xF, 0xC}},
        {2, 3, 2, {0xF, 0xE, 0xD, 0xC, 0xB, 0xA}},
        {-2, 3, 2, {0xF, 0xE, 0xD, 0xC, 0xB, 0xA}},
        {3, 2, 3, {0xC, 0xF, 0xB, 0xE, 0xA, 0xD}},
        {-1, 2, 3, {0xC, 0xF, 0xB, 0xE, 0xA, 0xD}},
        {0, 3, 2, kSix},
        {-4, 3, 2, kSix},
    };
    // The values of kSix go up to 0xF, so 4 bits is the smallest depth that can hold them; 1 bit
    // is covered by the next test.
    for (int bits : {4, 8, 24}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << c.turns << " turns");
            LxPackedDib input = FromValues(3, 2, bits, kSix, bits < 24 ? Greys(1 << bits) : std::vector<RGBQUAD>{});
            const LxPackedDib turned = RotateDib(std::move(input), c.turns);
            const auto l = turned.Check();
            ASSERT_TRUE(l);
            EXPECT_TRUE(input.IsNull()); // consumed
            EXPECT_EQ(l->width, c.width);
            EXPECT_EQ(l->height, c.height);
            EXPECT_EQ(Values(turned), c.expected);
            EXPECT_EQ(turned.FileHeader().bfSize, DWORD(turned.Size()));
        }
    }
}

TEST(RotateDib, FourTurnsGiveBackThePixels)
{
    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        // Odd sizes so that bits and nibbles cross byte and row padding.
        std::vector<uint32_t> values;
        for (int i = 0; i < 13 * 7; ++i)
            values.push_back(bits == 24 ? uint32_t(i * 0x010307) : uint32_t(i * 7 % (1 << std::min(bits, 8))));
        const LxPackedDib original = FromValues(13, 7, bits, values, bits < 24 ? Greys(1 << bits) : std::vector<RGBQUAD>{});
        // Turned in place of the original, which is needed for the comparison at the end.
        LxPackedDib dib = original;
        for (int i = 0; i < 4; ++i) {
            dib = RotateDib(std::move(dib), 1);
            // Stops at once, because the next round would otherwise turn a null block and hide
            // which turn failed.
            ASSERT_FALSE(dib.IsNull());
        }
        // The whole block is compared, so the headers, the colour table and the padding bytes have
        // to come back as well as the pixels.
        EXPECT_EQ(dib.Bytes(), original.Bytes());
    }
}

TEST(RotateDib, HeaderOfAQuarterTurn)
{
    Spec s{.width = 3, .height = 2, .bits = 24, .pixels = QByteArray(24, '\x11'), .xppm = 100, .yppm = 200};
    LxPackedDib dib = Build(s);
    BITMAPINFOHEADER ih = dib.InfoHeader();
    // Build is not asked for an image size, so it is set here: 3 pixels of 24 bits pad to 12
    // bytes, times two rows.
    ih.biSizeImage = 24;
    dib.SetInfoHeader(ih);
    const LxPackedDib turned = RotateDib(std::move(dib), 1);
    const BITMAPINFOHEADER t = turned.InfoHeader();
    // The two resolutions trade places along with width and height.
    EXPECT_EQ(t.biXPelsPerMeter, 200);
    EXPECT_EQ(t.biYPelsPerMeter, 100);
    // 2 pixels of 24 bits pad to 8 bytes, three rows: a stated image size follows the rows.
    EXPECT_EQ(t.biSizeImage, 24u);
    EXPECT_EQ(turned.FileHeader().bfSize, 54u + 24u);
    EXPECT_EQ(turned.Size(), 54 + 24);
}

TEST(RotateDib, DeepAndTopDownPicturesTurnWithTheirPixels)
{
    // 16 and 32 bits come back at 24 bits with the pixels in place, not as zeros.
    const LxPackedDib from16 = RotateDib(FromValues(3, 2, 16, {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0, 0x4210}), 1);
    // The 5-bit channels widen on the way: 0x4210 holds 16 in each, and 16 x 8 + 16 / 4 = 132
    // gives 0x848484.
    EXPECT_EQ(from16.InfoHeader().biBitCount, 24);
    EXPECT_EQ(Values(from16), (std::vector<uint32_t>{0xFFFFFF, 0xFF0000, 0, 0x00FF00, 0x848484, 0x0000FF}));
    const LxPackedDib from32 = RotateDib(FromValues(1, 2, 32, {0x00123456, 0x00ABCDEF}), 2);
    EXPECT_EQ(Values(from32), (std::vector<uint32_t>{0xABCDEF, 0x123456}));
    // A top-down picture turns as the same picture stored bottom-up does.
    const LxPackedDib topDown = RotateDib(FromValues(3, -2, 24, kSix), 1);
    // The result is stored bottom-up whatever the input was.
    EXPECT_GT(topDown.InfoHeader().biHeight, 0);
    EXPECT_EQ(Values(topDown), (std::vector<uint32_t>{0xD, 0xA, 0xE, 0xB, 0xF, 0xC}));
}

TEST(RotateDib, RefusedTurnsLeaveTheInput)
{
    LxPackedDib dib = FromValues(3, 2, 24, kSix);
    const QByteArray before = dib.Bytes();
    // Counts from -4 to 3 are accepted, as the cases above show. 4 is refused, not reduced to 0.
    for (int turns : {4, -5, 7}) {
        EXPECT_TRUE(RotateDib(std::move(dib), turns).IsNull());
        // The loop depends on this: the next round moves the same block again.
        EXPECT_EQ(dib.Bytes(), before);
    }
}

TEST(ConvertDib16To24, OddWidthRowsStayInPlaceAndInputIsUntouched)
{
    // At three pixels a row has padding on both sides, 6 bytes padded to 8 at 16 bits and 9 padded
    // to 12 at 24 bits. A wrong step in either would shift the second row.
    const LxPackedDib dib = FromValues(3, 2, 16, {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x4210, 0x0421});
    const QByteArray before = dib.Bytes();
    const LxPackedDib out = ConvertDib16To24(dib);
    ASSERT_TRUE(out.Check());
    EXPECT_EQ(Values(out), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x848484, 0x080808}));
    EXPECT_EQ(out.FileHeader().bfOffBits, 54u);
    EXPECT_EQ(out.InfoHeader().biSizeImage, 12u * 2);
    EXPECT_EQ(dib.Bytes(), before);
    // A picture that is not 16 bits deep is refused, even one that already has 24.
    EXPECT_TRUE(ConvertDib16To24(FromValues(1, 1, 24, {0})).IsNull());
}

// RLE8, 5 x 3: a run, an end of line, an absolute run with padding, a delta, a single pixel
// and the end of the picture.
LxPackedDib Rle8()
{
    // Read from the bottom row up: 1 1 1 2 2, end of line, then 7 8 9 with a zero byte to make the
    // run even. The jump 1 1 goes from column 3 of the second row to column 4 of the third, where
    // the single 4 lands.
    const char bits[] = {3, 1, 2, 2, 0, 0, 0, 3, 7, 8, 9, 0, 0, 2, 1, 1, 1, 4, 0, 1};
    return Build({.width = 5, .height = 3, .bits = 8, .compression = BI_RLE8, .clrUsed = 16, .table = Greys(16),
                  .pixels = QByteArray(bits, sizeof bits)});
}

TEST(ExpandCompressedDib, RunLengthAndBitFieldPixels)
{
    LxPackedDib rle8 = Rle8();
    const LxPackedDib out8 = ExpandCompressedDib(std::move(rle8));
    ASSERT_TRUE(out8.Check());
    EXPECT_TRUE(rle8.IsNull());
    EXPECT_EQ(out8.InfoHeader().biCompression, BI_RGB);
    // Zero is allowed for uncompressed rows; a length of the run data would no longer describe
    // them.
    EXPECT_EQ(out8.InfoHeader().biSizeImage, 0u);
    EXPECT_EQ(out8.FileHeader().bfSize, DWORD(out8.Size()));
    // The pixels jumped over, two after the 9 and four before the 4, read as index 0.
    EXPECT_EQ(Values(out8), (std::vector<uint32_t>{0, 0, 0, 0, 4, /**/ 7, 8, 9, 0, 0, /**/ 1, 1, 1, 2, 2}));

    // RLE4, 6 x 2: a run alternating two nibbles, an absolute run of three nibbles, a run.
    const char bits4[] = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x67, 0, 1};
    // The odd run stops half way through its pair, giving 1 2 1 2 1. The absolute run of three
    // nibbles fills two bytes, already an even number, so no padding byte follows it; the last
    // nibble is ignored.
    const LxPackedDib out4 = ExpandCompressedDib(Build({.width = 6, .height = 2, .bits = 4, .compression = BI_RLE4,
                                                        .table = Greys(16), .pixels = QByteArray(bits4, sizeof bits4)}));
    EXPECT_EQ(Values(out4), (std::vector<uint32_t>{3, 4, 5, 6, 7, 0, /**/ 1, 2, 1, 2, 1, 0}));

    // 5-6-5 bit fields become 5-5-5.
    QByteArray px(8, '\0');
    // Three pixels take 6 bytes, and the 8-byte array leaves the last two as row padding. Writing
    // them as little-endian keeps the file's byte order on any host.
    qToLittleEndian<WORD>(0xF800, px.data());
    qToLittleEndian<WORD>(0x07E0, px.data() + 2);
    qToLittleEndian<WORD>(0x0841, px.data() + 4);
    const LxPackedDib fields = Build({.width = 3, .height = -1, .bits = 16, .compression = BI_BITFIELDS,
                                      .masks = {0xF800, 0x07E0, 0x001F}, .pixels = px});
    const LxPackedDib out16 = ExpandCompressedDib(LxPackedDib(fields));
    // The single row came in top-down and is stored bottom-up after expansion.
    EXPECT_EQ(out16.InfoHeader().biHeight, 1);
    // Green loses its lowest bit: 0x0841 is red 1, green 2, blue 1, and with green halved that is
    // 0x0421.
    EXPECT_EQ(Values(out16), (std::vector<uint32_t>{0x7C00, 0x03E0, 0x0421}));
    // To 24 bits, short channels widen by repeating their bits.
    EXPECT_EQ(Values(ConvertCompressedDibTo24(fields)), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x080808}));

    const LxPackedDib fields32 = Build({.width = 1, .height = 1, .bits = 32, .compression = BI_BITFIELDS,
                                        .masks = {0x000003FF, 0x000FFC00, 0x3FF00000},
                                        .pixels = QByteArray::fromHex("fff3ff3f")});
    // Ten-bit channels keep their top eight bits: red 0x3FF, green 0x3FC, blue 0x3FF.
    EXPECT_EQ(Values(ConvertCompressedDibTo24(fields32)), (std::vector<uint32_t>{0xFFFFFF}));
}

// An RLE8 picture of 16 colours.
LxPackedDib Rle8Of(int width, int height, const std::vector<RGBQUAD>& table, const QByteArray& runs)
{
    // The count of 16 is fixed, so callers pass tables of 16 entries.
    return Build({.width = width,
                  .height = height,
                  .bits = 8,
                  .compression = BI_RLE8,
                  .clrUsed = 16,
                  .table = table,
                  .pixels = runs});
}

TEST(ExpandCompressedDib, RunLengthThroughTheColourTableTo24Bits)
{
    // Entries are in the order blue, green, red, so entry 1 reads 0x030201 as a pixel value and
    // entry 4 reads 0x3C3228.
    std::vector<RGBQUAD> table(16);
    table[1] = {1, 2, 3, 0};
    table[4] = {40, 50, 60, 0};
    const char bits[] = {2, 1, 0, 0, 1, 4, 0, 1};
    const QByteArray runs(bits, sizeof bits);
    const LxPackedDib dib = Rle8Of(2, 2, table, runs);
    // Made straight from the runs: the 24-bit block is the only one held.
    LxWorkProbe& made = LxWorkProbe::Find("DibHelpers.BlockBytesMade");
    // Reset right before the call, so that blocks made earlier are not counted.
    made.Reset();
    const LxPackedDib bgr = ConvertCompressedDibTo24(dib);
    EXPECT_EQ(Values(bgr), (std::vector<uint32_t>{0x3C3228, 0, 0x030201, 0x030201}));
    // A detour through an expanded 8-bit block would add its bytes to the count. The block
    // expected is 54 + 2 rows x 8 = 70 bytes.
    EXPECT_EQ(made.Value(), bgr.Size());
    // Turned, a run-length picture is expanded first.
    EXPECT_EQ(Values(RotateDib(LxPackedDib(dib), 2)), (std::vector<uint32_t>{1, 1, 0, 4}));
    // A pixel the runs skip has colour 0, whatever colour that is.
    table[0] = {7, 8, 9, 0};
    EXPECT_EQ(Values(ConvertCompressedDibTo24(Rle8Of(2, 2, table, runs))),
              (std::vector<uint32_t>{0x3C3228, 0x090807, 0x030201, 0x030201}));
    // So have those a jump and an end of line skip: each pixel is its index through the table.
    std::vector<RGBQUAD> greys = Greys(16);
    greys[0] = {7, 8, 9, 0};
    // Borrows just the runs of Rle8(), from bfOffBits on, and puts them behind a table whose
    // colour 0 is not black. With a black colour 0 a skipped pixel left at zero would go
    // unnoticed.
    const LxPackedDib jumps = Rle8Of(5, 3, greys, Rle8().Bytes().mid(Rle8().FileHeader().bfOffBits));
    std::vector<uint32_t> expected;
    // The expanded picture keeps its indices, so looking them up here checks the direct conversion
    // against the other way of decoding the runs.
    for (const uint32_t index : Values(ExpandCompressedDib(LxPackedDib(jumps))))
        expected.push_back(uint32_t(greys[index].rgbRed) << 16 | greys[index].rgbGreen << 8 | greys[index].rgbBlue);
    EXPECT_EQ(Values(ConvertCompressedDibTo24(jumps)), expected);
}

TEST(ExpandCompressedDib, UnfinishedRunLengthGivesNoneAndKeepsTheInput)
{
    const QByteArray whole = Rle8().Bytes();
    // The cuts end the data at different places: 2 removes the end mark, 6 leaves a jump without
    // its two distances, 9 drops the padding after the absolute run and all that follows, and 17
    // leaves a count without its colour.
    for (int cut : {2, 6, 9, 17}) {
        SCOPED_TRACE(cut);
        QByteArray bytes = whole.left(whole.size() - cut);
        LxPackedDib dib(bytes);
        EXPECT_TRUE(ExpandCompressedDib(std::move(dib)).IsNull());
        EXPECT_EQ(dib.Bytes(), bytes);
    }
    // There is nothing to expand in a plain 24-bit picture, which is also answered with none.
    EXPECT_TRUE(ExpandCompressedDib(FromValues(1, 1, 24, {0})).IsNull());
}

TEST(DibPalette, FixedOwnAndCountedColours)
{
    const auto fixed = CreateFixedPalette();
    ASSERT_EQ(fixed.size(), 256u);
    EXPECT_EQ(fixed[0], (PALETTEENTRY{0, 0, 0, 0}));
    // The index holds red in its low three bits, green in the next three and blue in the top two,
    // in steps of 32, 32 and 64. So 9 is red 1 and green 1, and 255 ends at 7 x 32 = 224 and 3 x
    // 64 = 192.
    EXPECT_EQ(fixed[9], (PALETTEENTRY{32, 32, 0, 0}));
    EXPECT_EQ(fixed[255], (PALETTEENTRY{224, 224, 192, 0}));

    std::vector<RGBQUAD> table = {{10, 20, 30, 0}, {40, 50, 60, 0}};
    // A picture with a colour table answers its own colours; the bytes swap ends, since RGBQUAD
    // starts with blue and PALETTEENTRY with red.
    EXPECT_EQ(BuildDibPalette(FromValues(2, 1, 1, {0, 1}, table)),
              (std::vector<PALETTEENTRY>{{30, 20, 10, 0}, {60, 50, 40, 0}}));

    // Three red pixels, one green: red first, then green, then unused colours by index.
    const auto counted = BuildDibPalette(FromValues(4, 1, 24, {0xFF0000, 0x00FF00, 0xFF0000, 0xFF0000}));
    ASSERT_EQ(counted.size(), 256u);
    // Colours are counted with 5, 6 and 5 bits, so 0xFF comes back as 0xF8 in red and 0xFC in
    // green.
    EXPECT_EQ(counted[0], (PALETTEENTRY{0xF8, 0, 0, 0}));
    EXPECT_EQ(counted[1], (PALETTEENTRY{0, 0xFC, 0, 0}));
    EXPECT_EQ(counted[2], (PALETTEENTRY{0, 0, 0, 0}));
    // The fill goes up by index with blue in the lowest bits: index 0 is black, and index 1 is one
    // step of blue, 8.
    EXPECT_EQ(counted[3], (PALETTEENTRY{0, 0, 8, 0}));

    // Masks that are not one run of bits answer the halftone table, with no message.
    const LxPackedDib strange = Build({.width = 1, .height = 1, .bits = 16, .compression = BI_BITFIELDS,
                                       .masks = {0xF00F, 0x07E0, 0x001F}, .pixels = QByteArray(4, '\0')});
    EXPECT_EQ(BuildDibPalette(strange), CreateHalftonePalette());
    EXPECT_EQ(CreateHalftonePalette().size(), 216u);
}

TEST(RotateBitmapByAngle, TurnsColourAndMonochromeBitmaps)
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    QImage turned = image;
    ASSERT_TRUE(RotateBitmapByAngle(turned, 90));
    ASSERT_EQ(turned.size(), QSize(1, 2));
    // Clockwise, the left end of the row becomes the top of the column.
    EXPECT_EQ(turned.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(turned.pixel(0, 1), qRgb(0, 0, 255));
    QImage same = image;
    EXPECT_TRUE(RotateBitmapByAngle(same, 0));
    EXPECT_EQ(same, image);
    // An angle of 45 is refused and the image stays as it was, whereas 0 succeeds without a
    // change.
    EXPECT_FALSE(RotateBitmapByAngle(same, 45));
    EXPECT_EQ(same, image);

    // Nine pixels need a second byte in each row, and the pixel set is the first one in it.
    QImage mono(9, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(0);
    mono.setPixel(8, 0, 1);
    ASSERT_TRUE(RotateBitmapByAngle(mono, -90));
    EXPECT_EQ(mono.format(), QImage::Format_Mono);
    ASSERT_EQ(mono.size(), QSize(2, 9));
    // Counter-clockwise, the top right corner becomes the top left one.
    EXPECT_EQ(mono.pixelIndex(0, 0), 1);
    EXPECT_EQ(mono.pixelIndex(1, 0), 0);
}

} // namespace
