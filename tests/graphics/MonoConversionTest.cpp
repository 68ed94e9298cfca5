/*
 * Checks the conversion of 8-bit and 24-bit pictures to 1-bit ones by ordered dither, error
 * diffusion, edge method and plain threshold, along with the stored form of its settings. A test
 * builds a small picture with the shared DIB helpers, converts it and compares pixel values or row
 * bytes with numbers that can be worked out by hand. Row order matters: results are read in stored
 * order, so expected row bytes start with the bottom row of the picture. The conversion called
 * without settings reads process-wide ones, which the test that changes them puts back.
 */
#include "DibTestSupport.h"

#include "platform/MonoConversion.h"

#include <gtest/gtest.h>

#include <algorithm>

using dibtest::Build;
using dibtest::FromValues;
using dibtest::Greys;
using dibtest::Values;

namespace {

// Fields not set here keep their defaults, among them gamma 100 and the weights blue 30, green 59,
// red 11, so a test that depends on one of those must set it itself.
_MONO_SETTINGS Settings(int32_t operation, int threshold = 128)
{
    _MONO_SETTINGS s;
    s.nOperation = operation;
    s.nDitherKind = DITHER_STANDARD;
    s.wThreshold = uint16_t(threshold);
    return s;
}

// 8-bit grey picture from levels given in stored order (first stored row first).
LxPackedDib GreyPicture(const std::vector<std::vector<uint32_t>>& storedRows)
{
    // FromValues takes the top row first while a bottom-up DIB stores the bottom row first, hence
    // the reversed walk. The 256-entry grey table makes each index equal to its level. At least
    // one row is needed, and the first row's length is taken as the width of all.
    std::vector<uint32_t> topFirst;
    for (auto it = storedRows.rbegin(); it != storedRows.rend(); ++it)
        topFirst.insert(topFirst.end(), it->begin(), it->end());
    return FromValues(int(storedRows[0].size()), int(storedRows.size()), 8, topFirst, Greys(256));
}

// The first byte of each stored row of a 1-bit result.
std::vector<int> RowBytes(const LxPackedDib& mono)
{
    // The leftmost pixel is the high bit, so one byte covers pictures up to 8 pixels wide; a
    // 4-pixel row with columns 0 and 2 set reads 0xA0. A result that fails its check gives an
    // empty list, so the comparison fails instead of reading rows that are not there.
    std::vector<int> out;
    const auto l = mono.Check();
    if (!l)
        return out;
    for (int y = 0; y < l->height; ++y)
        out.push_back(mono.StoredRow(*l, y)[0]);
    return out;
}

TEST(ConvertDibToMonochrome, ThresholdOnARampAndTheOutputBlock)
{
    std::vector<uint32_t> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[size_t(i)] = uint32_t(i);
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        // Multiplying by 0x010101 repeats the level in all three channels, so the 24-bit picture
        // has the same greys as the 8-bit one and must give the same bits.
        std::vector<uint32_t> values = ramp;
        if (bits == 24)
            for (uint32_t& v : values)
                v *= 0x010101;
        LxPackedDib dib = FromValues(16, 16, bits, values, bits == 8 ? Greys(256) : std::vector<RGBQUAD>{});
        BITMAPINFOHEADER ih = dib.InfoHeader();
        // Two different resolutions, so that swapping or dropping one of them on the way to the
        // result would show.
        ih.biXPelsPerMeter = 5000;
        ih.biYPelsPerMeter = 6000;
        dib.SetInfoHeader(ih);
        const QByteArray before = dib.Bytes();
        const LxPackedDib mono = ConvertDibToMonochrome(dib, Settings(MONO_BINARY));
        const std::vector<uint32_t> got = Values(mono);
        ASSERT_EQ(got.size(), 256u);
        // A pixel is set when its level is strictly above the threshold: with 128, level 128 stays
        // clear and 129 is the first one set.
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(got[size_t(i)], i >= 129 ? 1u : 0u) << i;
        // The source picture must come out of the conversion byte for byte as it went in.
        EXPECT_EQ(dib.Bytes(), before);

        const BITMAPFILEHEADER fh = mono.FileHeader();
        const BITMAPINFOHEADER mh = mono.InfoHeader();
        // 62 is the 14-byte file header, the 40-byte info header and two 4-byte colour entries. A
        // row of 16 pixels takes 2 bytes and is padded to 4, so the 16 rows add 64.
        EXPECT_EQ(fh.bfOffBits, 62u);
        EXPECT_EQ(fh.bfSize, 62u + 4u * 16u);
        EXPECT_EQ(mono.Size(), 62 + 4 * 16);
        EXPECT_EQ(mh.biBitCount, 1);
        EXPECT_EQ(mh.biSizeImage, 64u);
        EXPECT_EQ(mh.biXPelsPerMeter, 5000);
        EXPECT_EQ(mh.biYPelsPerMeter, 6000);
        EXPECT_EQ(mh.biClrUsed, 0u);
        const auto l = mono.Check();
        EXPECT_EQ(mono.ColorAt(*l, 0), (RGBQUAD{0, 0, 0, 0}));
        EXPECT_EQ(mono.ColorAt(*l, 1), (RGBQUAD{255, 255, 255, 0}));
    }
}

TEST(ConvertDibToMonochrome, ReverseSwapsOnlyTheColourTable)
{
    const LxPackedDib dib = GreyPicture({{0, 50, 100, 150, 200, 250}, {250, 200, 150, 100, 50, 0}});
    _MONO_SETTINGS s = Settings(MONO_DITHER);
    const LxPackedDib plain = ConvertDibToMonochrome(dib, s);
    s.bReverse = 1;
    const LxPackedDib reversed = ConvertDibToMonochrome(dib, s);
    // From byte 62 on there are just pixel bits. They must be equal, since reversing changes what
    // the two indices look like and not which index a pixel gets.
    EXPECT_EQ(reversed.Bytes().mid(62), plain.Bytes().mid(62));
    const auto l = reversed.Check();
    EXPECT_EQ(reversed.ColorAt(*l, 0), (RGBQUAD{255, 255, 255, 0}));
    EXPECT_EQ(reversed.ColorAt(*l, 1), (RGBQUAD{0, 0, 0, 0}));
}

TEST(ConvertDibToMonochrome, OrderedDitherOfUniformLevels)
{
    // Four equal rows of four pixels show one full matrix cell. A bit is set where the level is
    // above the matrix entry, so 0xA0 means that columns 0 and 2 hold entries below the level.
    // Level 0 clears the whole cell and 255 fills it.
    struct Case {
        int kind, level;
        std::vector<int> rows; // 4 x 4 cell, one byte per stored row
    };
    const Case cases[] = {
        // Entries below 128: 8 and 40, 72 and 104, 56 and 24, 120 and 88.
        {DITHER_STANDARD, 128, {0xA0, 0x50, 0xA0, 0x50}},
        {DITHER_MESH, 100, {0x40, 0x60, 0x10, 0x90}},
        {DITHER_SWIRL, 100, {0xC0, 0x40, 0x30, 0x10}},
        {DITHER_STANDARD, 0, {0, 0, 0, 0}},
        {DITHER_STANDARD, 255, {0xF0, 0xF0, 0xF0, 0xF0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " level " << c.level);
        const std::vector<uint32_t> row(4, uint32_t(c.level));
        const LxPackedDib dib = GreyPicture({row, row, row, row});
        _MONO_SETTINGS s = Settings(MONO_DITHER);
        s.nDitherKind = c.kind;
        EXPECT_EQ(RowBytes(ConvertDibToMonochrome(dib, s)), c.rows);
        // On a uniform picture the edge emphasis changes nothing.
        s.bDitherEdge = 1;
        EXPECT_EQ(RowBytes(ConvertDibToMonochrome(dib, s)), c.rows);
    }
    // The matrix repeats every four rows and columns.
    const std::vector<uint32_t> wide(8, 128);
    // Eight pixels give the 4-bit pattern twice, 0xA0 becoming 0xAA, and the fifth stored row
    // starts again with the pattern of the first.
    EXPECT_EQ(RowBytes(ConvertDibToMonochrome(GreyPicture({wide, wide, wide, wide, wide}), Settings(MONO_DITHER))),
              (std::vector<int>{0xAA, 0x55, 0xAA, 0x55, 0xAA}));
}

TEST(ConvertDibToMonochrome, EdgeMethod)
{
    // On a uniform field five times the pixel less its four neighbours leaves the level itself. A
    // result of 0 still counts as set, so even the black picture comes out with all five pixels on
    // (0xF8).
    for (int level : {0, 77, 255}) {
        const std::vector<uint32_t> row(5, uint32_t(level));
        EXPECT_EQ(RowBytes(ConvertDibToMonochrome(GreyPicture({row, row, row}), Settings(MONO_EDGE))),
                  (std::vector<int>{0xF8, 0xF8, 0xF8}))
            << level;
    }
    // A dark pixel in a light field: 100 x 5 - 4 x 200 < 0 clears it; its neighbours stay set.
    EXPECT_EQ(RowBytes(ConvertDibToMonochrome(GreyPicture({{200, 200, 200}, {200, 100, 200}, {200, 200, 200}}),
                                              Settings(MONO_EDGE))),
              (std::vector<int>{0xE0, 0xA0, 0xE0}));
    // Ordered dither of the same picture: plain, the 200s fall on entries 200 and 232 and stay
    // clear; with emphasis the dark pixel counts as 0 and its neighbours as 200 or more.
    const LxPackedDib dark = GreyPicture({{200, 200, 200}, {200, 100, 200}, {200, 200, 200}});
    _MONO_SETTINGS s = Settings(MONO_DITHER);
    // The centre's matrix entry is 72, so without emphasis its level of 100 sets it. Emphasis
    // takes it to 5 x 100 - 4 x 200 = -300, which counts as 0, and the middle row turns from 0x40
    // into 0xA0.
    EXPECT_EQ(RowBytes(ConvertDibToMonochrome(dark, s)), (std::vector<int>{0xE0, 0x40, 0xE0}));
    s.bDitherEdge = 1;
    EXPECT_EQ(RowBytes(ConvertDibToMonochrome(dark, s)), (std::vector<int>{0xE0, 0xA0, 0xE0}));
    // A light pixel in a dark field lifts itself (500, clamped to 255) and sinks its neighbours.
    EXPECT_EQ(RowBytes(ConvertDibToMonochrome(GreyPicture({{0, 0, 0}, {0, 100, 0}, {0, 0, 0}}), s)),
              (std::vector<int>{0x00, 0x40, 0x00}));
}

TEST(ConvertDibToMonochrome, ErrorDiffusionWorkedExample)
{
    // Worked by hand: row 0 pixel 1 gathers 7/48 of 15 (202.19, set, error -26.41), pixel 2
    // gathers 5/48 of 15 and 7/48 of -11.41 (89.90, clear), ... ; in the last row the 130 at
    // column 4 gathers enough negative error to stay clear (127.54).
    const LxPackedDib dib = GreyPicture({
        {30, 200, 90, 140, 250, 10},
        {128, 127, 60, 180, 100, 220},
        {70, 160, 240, 20, 130, 110},
    });
    // A plain threshold of 128 would give 0x58, 0x14, 0x68. The two pixels that differ, the 128 at
    // the start of the second row and the 130 in the last, are decided by the error they gather.
    const std::vector<int> expected = {0x58, 0x94, 0x60};
    EXPECT_EQ(RowBytes(ConvertDibToMonochrome(dib, Settings(MONO_ERRORDIFFUSION))), expected);
    // The same levels at 24 bits, and at 8 bits through a table in another order, give the
    // same bits.
    std::vector<uint32_t> values = Values(dib);
    std::vector<uint32_t> grey24 = values;
    for (uint32_t& v : grey24)
        v *= 0x010101;
    EXPECT_EQ(RowBytes(ConvertDibToMonochrome(FromValues(6, 3, 24, grey24), Settings(MONO_ERRORDIFFUSION))), expected);
    // The table runs from light to dark, so 250 has index 0 and 10 has index 17. Code that took
    // the index for the level would fail here. The 18 levels are all different, so the search
    // finds exactly one entry for each.
    std::vector<uint32_t> sorted = values;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    std::vector<RGBQUAD> table;
    for (uint32_t v : sorted)
        table.push_back({BYTE(v), BYTE(v), BYTE(v), 0});
    std::vector<uint32_t> indices;
    for (uint32_t v : values)
        indices.push_back(uint32_t(std::find(sorted.begin(), sorted.end(), v) - sorted.begin()));
    LxPackedDib indexed = FromValues(6, 3, 8, indices, table);
    BITMAPINFOHEADER ih = indexed.InfoHeader();
    // The table has 18 entries. A zero here would mean a full table of 256 in an 8-bit DIB, and
    // the pixels would be looked for too far into the block.
    ih.biClrUsed = DWORD(table.size());
    indexed.SetInfoHeader(ih);
    EXPECT_EQ(RowBytes(ConvertDibToMonochrome(indexed, Settings(MONO_ERRORDIFFUSION))), expected);
}

TEST(ConvertDibToMonochrome, GreyWeightsGammaAndColourTable)
{
    // Pure red: with the default weights (red 11) grey 28; all-zero weights fall back to them.
    const LxPackedDib red = FromValues(1, 1, 24, {0xFF0000});
    // The loop value 1 keeps the default weights and 0 clears all three. Grey is 255 x 11 / 100 =
    // 28, so thresholds 27 and 28 pin it from both sides.
    for (BYTE zero : {BYTE(1), BYTE(0)}) {
        _MONO_SETTINGS s = Settings(MONO_BINARY, 27);
        if (!zero)
            s.byBlue = s.byGreen = s.byRed = 0;
        EXPECT_EQ(Values(ConvertDibToMonochrome(red, s)), std::vector<uint32_t>{1});
        s.wThreshold = 28;
        EXPECT_EQ(Values(ConvertDibToMonochrome(red, s)), std::vector<uint32_t>{0});
    }
    // The weights are relative to their sum: with red alone, 255 x 11 / 11 stays 255 and passes a
    // threshold of 254.
    _MONO_SETTINGS redOnly = Settings(MONO_BINARY, 254);
    redOnly.byBlue = redOnly.byGreen = 0;
    EXPECT_EQ(Values(ConvertDibToMonochrome(red, redOnly)), std::vector<uint32_t>{1});

    // Gamma 200: 128 becomes (128 / 255)^2 x 255 = 64; outside 1..800 it is not applied.
    const LxPackedDib mid = FromValues(1, 1, 24, {0x808080});
    // The default gamma is 100, which leaves levels alone. Thresholds 63 and 64 pin the converted
    // level at 64 for gamma 200, while with 0 and 801 the level stays 128 and passes both.
    for (int gamma : {200, 0, 801}) {
        _MONO_SETTINGS s = Settings(MONO_BINARY, 63);
        s.nGamma = gamma;
        EXPECT_EQ(Values(ConvertDibToMonochrome(mid, s)), std::vector<uint32_t>{1}) << gamma;
        s.wThreshold = 64;
        EXPECT_EQ(Values(ConvertDibToMonochrome(mid, s)), std::vector<uint32_t>{gamma == 200 ? 0u : 1u}) << gamma;
    }

    // Indices go through the table; one past its end reads as level 0.
    const LxPackedDib indexed = Build({.width = 4, .height = 1, .bits = 8, .clrUsed = 2,
                                       .table = {{0, 0, 0, 0}, {255, 255, 255, 0}},
                                       .pixels = QByteArray::fromHex("01c80100")});
    // Index 0xC8 (200) lies past the two entries. Threshold 0 lets through every level but 0, so
    // the clear second pixel shows that it was read as black.
    EXPECT_EQ(Values(ConvertDibToMonochrome(indexed, Settings(MONO_BINARY, 0))), (std::vector<uint32_t>{1, 0, 1, 0}));
}

TEST(ConvertDibToMonochrome, InputsItDoesNotTake)
{
    // A valid RLE8 stream: a run of two pixels with index 1, then the end-of-bitmap mark. The
    // compression is therefore the reason for the refusal, not damaged data.
    const char rle[] = {2, 1, 0, 1};
    const LxPackedDib refused[] = {
        FromValues(2, 1, 1, {0, 1}, Greys(2)),
        Build({.width = 2, .height = 1, .bits = 8, .compression = BI_RLE8, .table = Greys(256),
               .pixels = QByteArray(rle, sizeof rle)}),
        FromValues(2, 1, 16, {0, 0x7FFF}),
        FromValues(2, 1, 32, {0, 0xFFFFFF}),
        LxPackedDib(),
    };
    for (const LxPackedDib& dib : refused)
        for (int32_t op : {MONO_DITHER, MONO_ERRORDIFFUSION, MONO_EDGE, MONO_BINARY})
            EXPECT_TRUE(ConvertDibToMonochrome(dib, Settings(op)).IsNull()) << op;
    // A picture the conversion accepts, so that the null results below come from the settings
    // alone: an unknown operation, then an unknown dither kind under a known operation.
    const LxPackedDib good = FromValues(2, 1, 24, {0, 0xFFFFFF});
    _MONO_SETTINGS unknown = Settings(4);
    EXPECT_TRUE(ConvertDibToMonochrome(good, unknown).IsNull());
    unknown = Settings(MONO_DITHER);
    unknown.nDitherKind = 3;
    EXPECT_TRUE(ConvertDibToMonochrome(good, unknown).IsNull());
}

TEST(ConvertDibToMonochrome, TopDownRowsEnterBottomUp)
{
    const std::vector<uint32_t> levels = {30, 200, 90, 140, 128, 127, 60, 180, 70, 160, 240, 20};
    std::vector<uint32_t> grey = levels;
    for (uint32_t& v : grey)
        v *= 0x010101;
    // Error diffusion is used because its result depends on the order in which rows are visited.
    // The same picture stored either way must give identical bytes, with a positive height in both
    // cases.
    const LxPackedDib bottomUp = ConvertDibToMonochrome(FromValues(4, 3, 24, grey), Settings(MONO_ERRORDIFFUSION));
    const LxPackedDib topDown = ConvertDibToMonochrome(FromValues(4, -3, 24, grey), Settings(MONO_ERRORDIFFUSION));
    EXPECT_GT(topDown.InfoHeader().biHeight, 0);
    EXPECT_EQ(topDown.Bytes(), bottomUp.Bytes());
}

TEST(ConvertDibToMonochrome, ProcessWideSettingsAreWhatTheShortFormUses)
{
    const LxPackedDib dib = FromValues(2, 1, 24, {0x646464, 0xC8C8C8});
    // GetMonoSettings returns a reference to shared state, so the old value is put back at the
    // end. The checks in between are EXPECT ones: a failing ASSERT would leave the test early and
    // let these settings leak into later tests.
    const _MONO_SETTINGS saved = GetMonoSettings();
    GetMonoSettings() = Settings(MONO_BINARY, 150);
    EXPECT_EQ(Values(ConvertDibToMonochrome(dib)), (std::vector<uint32_t>{0, 1}));
    GetMonoSettings().wThreshold = 50;
    EXPECT_EQ(Values(ConvertDibToMonochrome(dib)), (std::vector<uint32_t>{1, 1}));
    GetMonoSettings() = saved;
}

TEST(MonoSettings, StoredRecordOf30Bytes)
{
    _MONO_SETTINGS s;
    s.nOperation = MONO_ERRORDIFFUSION;
    s.bReverse = 1;
    s.nDitherKind = DITHER_SWIRL;
    s.wThreshold = 0x1234;
    s.nGamma = 250;
    s.bDitherEdge = 1;
    s.byBlue = 1, s.byGreen = 2, s.byRed = 3, s.byProportionReversed = 1;
    const QByteArray bytes = s.ToBytes();
    // Little-endian fields without padding: three of 4 bytes, the 2-byte threshold (0x1234 as 34
    // 12), gamma and the edge flag with 4 each, four single bytes and 4 zero bytes, which makes
    // 30.
    EXPECT_EQ(bytes.toHex(), QByteArray("01000000" "01000000" "02000000" "3412" "fa000000" "01000000" "01020301"
                                        "00000000"));
    EXPECT_EQ(_MONO_SETTINGS::FromBytes(bytes), s);
    // One byte short is refused as a whole; no partly filled settings come back.
    EXPECT_FALSE(_MONO_SETTINGS::FromBytes(bytes.left(29)));
    const _MONO_SETTINGS defaults;
    EXPECT_EQ(defaults.ToBytes().toHex(),
              QByteArray("00000000" "00000000" "01000000" "8000" "64000000" "00000000" "1e3b0b00" "00000000"));
}

} // namespace
