#include "DibTestSupport.h"
#include "resources/CnCommandIds.h"

#include "platform/ColorEffects.h"

#include <gtest/gtest.h>

using dibtest::Build;
using dibtest::FromValues;
using dibtest::Greys;
using dibtest::Values;

namespace {

LxPackedDib Ramp24(int width = 16, int height = 16)
{
    std::vector<uint32_t> values;
    for (int i = 0; i < width * height; ++i)
        values.push_back(uint32_t(i * 0x050301) & 0xFFFFFF);
    return FromValues(width, height, 24, values);
}

TEST(ApplyColorEffectToDib, NeutralSettingsLeaveEveryPixel)
{
    for (UINT effect : {CnCmd::EffectNone, CnCmd::EffectWatermark, CnCmd::EffectMonochrome, 0}) {
        LxPackedDib dib = Ramp24();
        const QByteArray before = dib.Bytes();
        ApplyColorEffectToDib(dib, effect, 1.0, 0);
        EXPECT_EQ(dib.Bytes(), before) << effect;
    }
}

TEST(ApplyColorEffectToDib, ColourChangeThenGammaThenOffset)
{
    struct Case {
        UINT effect;
        double gamma;
        int offset;
        uint32_t in, out; // 0xRRGGBB
    };
    const Case cases[] = {
        // Blue 10, green 20, red 30 give grey 21.
        {CnCmd::EffectGreyscale, 1.0, 0, 0x1E140A, 0x151515},
        {CnCmd::EffectSepia, 1.0, 0, 0x1E140A, 0x13100B},
        {CnCmd::EffectInvert, 1.0, 0, 0x1E140A, 0xE1EBF5},
        // 0 counts as 10 in the gamma step; 200 becomes 256 - (56 / 128)^2 x 128.
        {CnCmd::EffectNone, 2.0, 0, 0x00C880, 0x00E780},
        {CnCmd::EffectNone, 0.5, 0, 0xFF0001, 0xF4230B},
        {CnCmd::EffectNone, 1.0, 100, 0xC80010, 0xFF6474},
        {CnCmd::EffectNone, 1.0, -50, 0x1E6432, 0x003200},
        {CnCmd::EffectInvert, 2.0, 10, 0x000000, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.effect << " gamma " << c.gamma << " offset " << c.offset);
        LxPackedDib dib = FromValues(1, 1, 24, {c.in});
        ApplyColorEffectToDib(dib, c.effect, c.gamma, c.offset);
        EXPECT_EQ(Values(dib), std::vector<uint32_t>{c.out});
    }
}

TEST(ApplyColorEffectToDib, ColourTablePicturesKeepTheirIndices)
{
    LxPackedDib dib = FromValues(4, 1, 8, {0, 1, 2, 255}, Greys(256));
    const std::vector<uint32_t> indices = Values(dib);
    ApplyColorEffectToDib(dib, CnCmd::EffectInvert, 1.0, 0);
    EXPECT_EQ(Values(dib), indices);
    const auto l = dib.Check();
    EXPECT_EQ(dib.ColorAt(*l, 0), (RGBQUAD{255, 255, 255, 0}));
    EXPECT_EQ(dib.ColorAt(*l, 255), (RGBQUAD{0, 0, 0, 0}));
    // No table to change: a plain 16-bit picture stays as it is.
    LxPackedDib deep = FromValues(2, 1, 16, {0x1234, 0x7FFF});
    const QByteArray before = deep.Bytes();
    ApplyColorEffectToDib(deep, CnCmd::EffectInvert, 1.0, 0);
    EXPECT_EQ(deep.Bytes(), before);
}

TEST(InitPhotoEnhanceParams, PresetsAndOutOfRangeIndex)
{
    _PHOTO_ENHANCE p;
    InitPhotoEnhanceParams(4, p);
    EXPECT_EQ(p.nMidMethod, 1);
    EXPECT_EQ(p.nTargetMid, 159);
    EXPECT_EQ(p.dHighClip, 5.0);
    EXPECT_EQ(p.dLowClip, 5.0);
    EXPECT_EQ(p.nCurveIndex, 40);
    EXPECT_EQ(p.nRegionLeft + p.nRegionTop + p.nRegionWidth + p.nRegionHeight, 150);
    EXPECT_EQ(p.nFilter, 0);
    EXPECT_EQ(p.nFilterCentre, 32);
    EXPECT_EQ(p.nGreyMode, 2);
    EXPECT_EQ(p.nCurveOn, 1);
    EXPECT_EQ(p.nRegionRows, 0);
    InitPhotoEnhanceParams(8, p);
    EXPECT_EQ(p.nTargetMid, 191);
    EXPECT_EQ(p.dLowClip, 10.0);
    EXPECT_EQ(p.nCurveIndex, 20);
    for (int index : {9, -1}) {
        _PHOTO_ENHANCE untouched;
        untouched.nTargetMid = 7;
        untouched.dHighClip = 3.5;
        InitPhotoEnhanceParams(index, untouched);
        EXPECT_EQ(untouched.nTargetMid, 7);
        EXPECT_EQ(untouched.dHighClip, 3.5);
        EXPECT_EQ(untouched.nCurveIndex, 0);
    }
}

// A 6 x 6 photograph with padded rows (bottom row first) and its enhancement with preset 4,
// worked out by hand from the steps: region 1..3 in both directions, 27 samples, one clipped
// at each end (high 202, low 47), mean 128, curve 40, grey.
const char* const kPhoto[] = {
    "704483c42a30a7367bb32c9f5427348d892f0000", "5b35ab8a2dae3d57bfbeb32db1b3832a56290000",
    "ac40688942a83cb06cadcc4c38b2b0c14e7d0000", "36aad42eae2dbc529dcca68b6e95b3927a6a0000",
    "5d4cd05c32b16aa49c75d89067b9303ca1890000", "4875449b8928c931acb06e75cf77b69db2920000",
};
const char* const kEnhanced[] = {
    "7e7e7e3f3f3f7373737b7b7b3232329f9f9f0000", "7878787b7b7b999999bebebeefefef5454540000",
    "7474748f8f8fcdcdcdcfcfcfe9e9e99090900000", "e7e7e7a6a6a6a2a2a2eeeeeee3e3e3b5b5b50000",
    "939393757575e8e8e8ebebebb3b3b3d4d4d40000", "8a8a8aa1a1a1818181b1b1b1d3d3d3f3f3f30000",
};

QByteArray Rows(const char* const (&rows)[6])
{
    QByteArray bytes;
    for (const char* r : rows)
        bytes += QByteArray::fromHex(r);
    return bytes;
}

TEST(PhotoEnhanceDib, Preset4MatchesTheWorkedExample)
{
    const LxPackedDib photo = Build({.width = 6, .height = 6, .bits = 24, .pixels = Rows(kPhoto), .xppm = 3780,
                                     .yppm = 3780});
    const QByteArray before = photo.Bytes();
    _PHOTO_ENHANCE p;
    InitPhotoEnhanceParams(4, p);
    const LxPackedDib out = PhotoEnhanceDib(photo, p);
    ASSERT_EQ(out.Size(), 54 + 6 * 20);
    EXPECT_EQ(out.Bytes().mid(54).toHex(), Rows(kEnhanced).toHex());
    const BITMAPFILEHEADER fh = out.FileHeader();
    EXPECT_EQ(fh.bfSize, 54u + 120u);
    EXPECT_EQ(fh.bfOffBits, 54u);
    const BITMAPINFOHEADER ih = out.InfoHeader();
    EXPECT_EQ(ih.biSizeImage, 120u);
    EXPECT_EQ(ih.biXPelsPerMeter, 0);
    EXPECT_EQ(ih.biBitCount, 24);
    EXPECT_EQ(photo.Bytes(), before);
    // A top-down copy of the same photograph enters as the bottom-up one.
    QByteArray reversed;
    for (int i = 5; i >= 0; --i)
        reversed += QByteArray::fromHex(kPhoto[i]);
    _PHOTO_ENHANCE q;
    InitPhotoEnhanceParams(4, q);
    EXPECT_EQ(PhotoEnhanceDib(Build({.width = 6, .height = -6, .bits = 24, .pixels = reversed}), q).Bytes(),
              out.Bytes());
}

TEST(PhotoEnhanceDib, FlatOrTooSmallPicturesGiveAnUnchangedCopy)
{
    const std::vector<LxPackedDib> pictures = {
        // Large enough that 1 percent of the samples clips something at each end.
        FromValues(12, 12, 24, std::vector<uint32_t>(144, 0x808080)),
        // One pixel wide or high: the measuring region has no width or no height.
        FromValues(1, 5, 24, {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0}),
        FromValues(5, 1, 24, {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0}),
    };
    for (const LxPackedDib& dib : pictures) {
        _PHOTO_ENHANCE p;
        InitPhotoEnhanceParams(0, p);
        EXPECT_EQ(PhotoEnhanceDib(dib, p).Bytes(), dib.Bytes());
    }
}

// Settings under which the stretch is easy to follow: no clipping (low 1, high 254), mid
// point half the range (126), target 126, so 101 maps to 100 and 200 to 200.
_PHOTO_ENHANCE Plain(int curveIndex)
{
    _PHOTO_ENHANCE p;
    p.nMidMethod = 3;
    p.nTargetMid = 126;
    p.nRegionWidth = p.nRegionHeight = 100;
    p.nCurveOn = 1;
    p.nCurveIndex = curveIndex;
    return p;
}

TEST(PhotoEnhanceDib, ToneCurves)
{
    struct Case {
        int index;
        uint32_t dark, low, high; // outputs for levels 0, 101 and 200
    };
    const Case cases[] = {
        {60, 60, 160, 255}, {20, 20, 120, 220}, {80, 80, 180, 255}, {0, 48, 219, 245}, {61, 48, 219, 245},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        _PHOTO_ENHANCE p = Plain(c.index);
        const LxPackedDib out = PhotoEnhanceDib(FromValues(3, 1, 24, {0x000000, 0x656565, 0xC8C8C8}), p);
        EXPECT_EQ(Values(out), (std::vector<uint32_t>{c.dark * 0x010101, c.low * 0x010101, c.high * 0x010101}));
    }
}

TEST(PhotoEnhanceDib, RegionIsKeptInsideThePicture)
{
    _PHOTO_ENHANCE p = Plain(60);
    p.nRegionLeft = 30;
    p.nRegionTop = 90;
    const LxPackedDib out = PhotoEnhanceDib(FromValues(3, 1, 24, {0x000000, 0x656565, 0xC8C8C8}), p);
    EXPECT_EQ(p.nRegionWidth, 70);
    EXPECT_EQ(p.nRegionHeight, 10);
    // 10 percent of one row is no row: nothing to measure.
    EXPECT_EQ(Values(out), (std::vector<uint32_t>{0x000000, 0x656565, 0xC8C8C8}));
}

TEST(PhotoEnhanceDib, FilterWeighsTheOuterRing)
{
    const LxPackedDib flat = FromValues(5, 5, 24, std::vector<uint32_t>(25, 0x656565));
    _PHOTO_ENHANCE p = Plain(60);
    p.nCurveOn = 0;
    p.nFilter = 1;
    p.nFilterCentre = 17;
    const std::vector<uint32_t> out = Values(PhotoEnhanceDib(flat, p));
    ASSERT_EQ(out.size(), 25u);
    // Inside, 17 x 100 less sixteen neighbours of 100 is 100 again; at the first stored pixel
    // eight of the ring lie outside the picture and the sum clamps at white.
    EXPECT_EQ(out[2 * 5 + 2], 0x646464u);
    EXPECT_EQ(out[4 * 5 + 0], 0xFFFFFFu);
    // A ring that cancels the centre has no divisor: the filter is left out.
    p.nFilterCentre = 16;
    EXPECT_EQ(Values(PhotoEnhanceDib(flat, p)), std::vector<uint32_t>(25, 0x646464));
}

TEST(PhotoEnhanceDib, GreyBeforeMeasuringLeavesTheCallersPicture)
{
    const LxPackedDib dib = FromValues(2, 1, 24, {0xFF0000, 0x0000FF});
    const QByteArray before = dib.Bytes();
    _PHOTO_ENHANCE p = Plain(60);
    p.nGreyMode = 1;
    p.nCurveOn = 0;
    EXPECT_FALSE(PhotoEnhanceDib(dib, p).IsNull());
    EXPECT_EQ(dib.Bytes(), before);
    EXPECT_TRUE(PhotoEnhanceDib(FromValues(2, 1, 8, {0, 1}, Greys(256)), p).IsNull());
}

} // namespace
