// The decorative frame: tile sheets by resolution, the border's size rules, the hollow that
// is not hit, defaults from its panel, and the archive, package and oldest-format records;
// every category drawn on screen and at 360 dpi against golden images.
#include "common/GeometryPrinter.h"
#include "common/GoldenImage.h"
#include "common/WhiteImage.h"
#include "graphics/FrameObj.h"
#include "graphics/FramePanel.h"
#include "graphics/GrpObj.h"
#include "layout/LayoutSheet.h"
#include "layout/ObjectTestSupport.h"
#include "platform/LxDC.h"
#include "platform/LxResources.h"
#include "platform/LxWorkProbe.h"
#include "printer/LXPrinter.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QtEndian>

namespace {

using FrameObjTest = ObjectTest;

// Maps 1/720 inch to the device's resolution, for the screen or for print.
void MapAtResolution(LxDC& dc, int dpi, bool printing)
{
    dc.SetPrinting(printing);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(dpi, dpi);
}

// Draws the frame at 1/720 inch to the given device resolution.
QImage RenderFrame(CFrameObj& frame, int w, int h, int dpi, bool printing)
{
    QImage image = WhiteImage(w, h);
    LxDC dc = LxDC::ForImage(image, dpi, dpi);
    MapAtResolution(dc, dpi, printing);
    frame.Draw(&dc, 0);
    return image;
}

TEST_F(FrameObjTest, TileSheetsByPrinterResolution)
{
    CFrameObj frame(RECT(0, 0, 1000, 1000));
    frame.m_nCategory = CFrameObj::Thick;
    frame.SetDocument(&m_doc);
    QImage image = WhiteImage(10, 10);
    LxDC printing = LxDC::ForImage(image, 300, 300);
    printing.SetPrinting(true);
    LxDC screen = LxDC::ForImage(image, 96, 96);

    CLXPrinter dpi300, dpi203;
    ASSERT_TRUE(dpi300.Open(kLabelPrinter));
    ASSERT_TRUE(dpi203.Open(kStampPrinter));
    CLXPrinter* const original = m_doc.GetCurrentSheet()->printer;
    m_doc.GetCurrentSheet()->printer = &dpi300;
    EXPECT_TRUE(frame.UsesHighResolution(&printing));
    EXPECT_FALSE(frame.UsesHighResolution(&screen));
    m_doc.GetCurrentSheet()->printer = &dpi203;
    EXPECT_FALSE(frame.UsesHighResolution(&printing));
    m_doc.GetCurrentSheet()->printer = nullptr;
    EXPECT_TRUE(frame.UsesHighResolution(&printing));
    m_doc.GetCurrentSheet()->printer = original;

    struct Case {
        int category, style;
        BOOL high;
        UINT sheet;
        int tile;
    };
    const Case cases[] = {
        {CFrameObj::Thick, 3, TRUE, 601, 3},   {CFrameObj::Thick, 3, FALSE, 600, 3},
        {CFrameObj::Thin, 19, TRUE, 602, 19},  {CFrameObj::Thin, 0, FALSE, 603, 0},
        {CFrameObj::Simple, 11, TRUE, 604, 11}, {CFrameObj::Simple, 11, FALSE, 605, 11},
        {CFrameObj::Simple, 20, TRUE, 607, 8},  {CFrameObj::Simple, 12, FALSE, 606, 0},
    };
    for (const Case& c : cases) {
        UINT sheet = 0;
        int tile = -1;
        ASSERT_TRUE(CFrameObj::GetTileSource(c.category, c.style, c.high, sheet, tile));
        EXPECT_EQ(sheet, c.sheet) << c.category << "/" << c.style;
        EXPECT_EQ(tile, c.tile) << c.category << "/" << c.style;
    }
    UINT sheet = 0;
    int tile = 0;
    EXPECT_FALSE(CFrameObj::GetTileSource(CFrameObj::Special, 0, TRUE, sheet, tile));
    // Both thick sheets give tiles of 192 layout units.
    EXPECT_EQ(LxResources::LoadBitmap(601).width() / 10 * 720 / 360, 192);
    EXPECT_EQ(LxResources::LoadBitmap(600).width() / 10 * 720 / 180, 192);
}

TEST_F(FrameObjTest, BorderNeedsAThirdOfATile)
{
    // A thick tile is 192 units, a third 64: 60 units draw nothing, 70 draw the corners.
    CFrameObj frame(RECT(0, 0, 60, 400));
    frame.m_nCategory = CFrameObj::Thick;
    EXPECT_EQ(RenderFrame(frame, 60, 60, 96, false), WhiteImage(60, 60));
    frame.m_rect = RECT(0, 0, 70, 400);
    EXPECT_NE(RenderFrame(frame, 60, 60, 96, false), WhiteImage(60, 60));
    // An outline design over a rectangle too small to load draws nothing either.
    frame.m_nCategory = CFrameObj::Special;
    frame.m_rect = RECT(0, 0, 1, 1);
    EXPECT_EQ(RenderFrame(frame, 60, 60, 96, false), WhiteImage(60, 60));
}

TEST_F(FrameObjTest, ManyFramesInAGroupCutTheirTilesOnce)
{
    // 2,000 frames of two designs in a group, half of them smaller than a third of a tile,
    // drawn on screen and printed at 360 dpi: each design's tile is cut once a resolution, and
    // the small frames (alone at an angle no other frame has) cut none.
    constexpr int kFrames = 2000;
    CGrpObj group;
    for (int i = 0; i < kFrames; ++i) {
        const bool small = i % 2 == 1;
        auto* frame = new CFrameObj(small ? RECT(0, 0, 20, 20) : RECT(0, 0, 400, 300));
        // Designs no other test draws, so that none of their tiles is cut already.
        frame->m_nCategory = (i / 2) % 2 ? CFrameObj::Simple : CFrameObj::Thin;
        frame->m_nStyle = (i / 2) % 2 ? 17 : 11;
        frame->m_nAngle = small ? 270 : 0;
        group.AddObject(frame);
    }
    const qint64 before = LxWorkProbe::Read("CFrameObj.TilesBuilt");
    for (const bool printing : {false, true}) {
        const int dpi = printing ? 360 : 96;
        QImage image = WhiteImage(dpi * 2 / 3, dpi / 2);
        LxDC dc = LxDC::ForImage(image, dpi, dpi);
        MapAtResolution(dc, dpi, printing);
        group.Draw(&dc, 0);
        EXPECT_FALSE(dc.Stopped());
        EXPECT_NE(image, WhiteImage(image.width(), image.height()));
    }
    EXPECT_EQ(LxWorkProbe::Read("CFrameObj.TilesBuilt") - before, 4);
}

TEST_F(FrameObjTest, AFrameOnEveryLabelOfAPrintIsMadeForTheFirstOnly)
{
    // One frame on 300 labels printed into a PDF at 360 dpi: the pictures of its pieces are
    // made for the first label and given again to every later one.
    CFrameObj frame(RECT(0, 0, 1400, 700));
    frame.m_nCategory = CFrameObj::Thick;
    frame.m_nStyle = 4;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(360);
    LxDC dc = LxDC::ForPrinter(writer, 360, 360);
    MapAtResolution(dc, 360, true);
    const qint64 before = LxWorkProbe::Read("LxDC.PicturesPrepared");
    qint64 first = 0;
    for (int label = 0; label < 300; ++label) {
        ASSERT_TRUE(label == 0 || dc.NewPage());
        frame.Draw(&dc, 0);
        if (label == 0)
            first = LxWorkProbe::Read("LxDC.PicturesPrepared") - before;
    }
    EXPECT_FALSE(dc.Stopped());
    EXPECT_GE(first, 8);  // four corners and four sides
    EXPECT_EQ(LxWorkProbe::Read("LxDC.PicturesPrepared") - before, first);
}

TEST_F(FrameObjTest, TheHollowIsNotHit)
{
    CFrameObj frame(RECT(0, 0, 2000, 1000));
    frame.m_nCategory = CFrameObj::Thin;
    // u = 32: 32 + 16 / 2 across, 32 + 8 / 2 down.
    EXPECT_EQ(frame.GetInnerRect(), RECT(40, 36, 1960, 964));
    EXPECT_FALSE(frame.Intersects(RECT(995, 495, 1005, 505)));
    EXPECT_TRUE(frame.Intersects(RECT(10, 495, 20, 505)));
    EXPECT_TRUE(frame.Intersects(RECT(30, 30, 1005, 505)));  // a band reaching the border
    EXPECT_FALSE(frame.Intersects(RECT(3000, 0, 3010, 10)));
    frame.m_nCategory = CFrameObj::Special;  // outline: h / 10, and h at the ends, which meet
    EXPECT_EQ(frame.GetInnerRect(), RECT());
    frame.m_bStretchCenter = 0;  // w / 3 at the ends
    EXPECT_EQ(frame.GetInnerRect(), RECT(666, 100, 1334, 900));
    frame.m_rect = RECT(0, 0, 40, 40);
    frame.m_nCategory = CFrameObj::Thick;
    EXPECT_EQ(frame.GetInnerRect(), RECT());
    EXPECT_TRUE(frame.Intersects(RECT(18, 18, 22, 22)));
}

TEST_F(FrameObjTest, DefaultsCopiesAndQueries)
{
    auto* panel = dynamic_cast<CFramePanel*>(CFrameObj().GetPanel());
    ASSERT_NE(panel, nullptr);
    panel->m_nCategory = CFrameObj::Special2;
    panel->m_nStyle = 4;
    panel->m_bStretchCenter = 0;
    CFrameObj frame(RECT(0, 0, 100, 100));
    EXPECT_EQ(frame.m_nCategory, CFrameObj::Special2);
    EXPECT_EQ(frame.m_nStyle, 4);
    EXPECT_EQ(frame.m_bStretchCenter, 0);
    LxObjPtr clone = frame.Clone();
    auto* copy = dynamic_cast<CFrameObj*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_nStyle, 4);
    EXPECT_EQ(copy->m_rect, frame.m_rect);
    EXPECT_EQ(frame.QueryContentKind(), 71);
    EXPECT_EQ(frame.GetCapabilities(0xFFFF), 0x2Au);
    EXPECT_EQ(frame.GetTypeNameText(), QStringLiteral("Frame"));
}

TEST_F(FrameObjTest, ArchiveAndPackage)
{
    CFrameObj frame(RECT(0, 0, 720, 360));
    frame.m_nCategory = CFrameObj::Simple;
    frame.m_nStyle = 12;
    frame.m_bStretchCenter = 0;
    const QByteArray bytes = WriteBaseRecord(frame, 80);
    EXPECT_EQ(bytes.right(6), QByteArray::fromHex("03000c000000"));
    CFrameObj read;
    ReadBaseRecord(read, bytes, 80, &m_doc);
    EXPECT_EQ(read.m_nCategory, CFrameObj::Simple);
    EXPECT_EQ(read.m_nStyle, 12);
    EXPECT_EQ(read.m_bStretchCenter, 0);

    struct Case {
        int category, style, expected;
    };
    const Case cases[] = {{CFrameObj::Simple, 99, 20}, {CFrameObj::Simple, -3, 0}, {CFrameObj::Thick, 15, 9},
                          {CFrameObj::Special, 44, 44}};
    for (const Case& c : cases) {
        frame.m_nCategory = c.category;
        frame.m_nStyle = c.style;
        CFrameObj back;
        XmlRoundTrip(frame, back, &m_doc, QStringLiteral("draw:frame"));
        EXPECT_EQ(back.m_nCategory, c.category);
        EXPECT_EQ(back.m_nStyle, c.expected) << c.category << "/" << c.style;
        EXPECT_EQ(back.m_bStretchCenter, 0);
    }
}

// The header of the oldest format as the importer passes it: resolution 720 at 106.
QByteArray LegacyHeader()
{
    QByteArray header(110, '\0');
    qToLittleEndian<uint32_t>(720, header.data() + 106);
    return header;
}

TEST_F(FrameObjTest, OldestFormatRecord)
{
    struct Case {
        int16_t kind, word0, word2;
        uint32_t dword8;
        int category, style, center;
    };
    const Case cases[] = {
        {6, 0, 27, 0, CFrameObj::Thick, 7, 1},
        {6, 0, 35, 0, CFrameObj::Thick, 9, 1},  // 15 thick designs do not exist
        {6, 0, 5, 0, CFrameObj::Thin, 5, 1},
        {6, 0, -7, 0, CFrameObj::Thin, 0, 1},
        {9, 50, 0, 1, CFrameObj::Special, 5, 1},
        {9, -3, 0, 2, CFrameObj::Special, 0, 0},
    };
    for (const Case& c : cases) {
        QByteArray data(24 + 14, '\0');
        qToLittleEndian<int16_t>(c.kind, data.data());
        qToLittleEndian<int16_t>(720, data.data() + 12);
        qToLittleEndian<int16_t>(360, data.data() + 14);
        qToLittleEndian<int16_t>(c.word0, data.data() + 24);
        qToLittleEndian<int16_t>(c.word2, data.data() + 26);
        qToLittleEndian<uint32_t>(c.dword8, data.data() + 32);
        QBuffer file(&data);
        file.open(QIODevice::ReadOnly);
        CFrameObj frame;
        frame.m_bStretchCenter = 1;
        ASSERT_EQ(frame.ImportLegacy(file, 0, LegacyHeader()), 38);
        EXPECT_EQ(frame.m_nCategory, c.category) << c.word2;
        EXPECT_EQ(frame.m_nStyle, c.style) << c.word2;
        EXPECT_EQ(frame.m_bStretchCenter, c.center) << c.word2;
        EXPECT_EQ(frame.m_rect, RECT(0, 0, 720, 360));
    }
    QByteArray shortData(24 + 13, '\0');
    QBuffer file(&shortData);
    file.open(QIODevice::ReadOnly);
    CFrameObj frame;
    EXPECT_EQ(frame.ImportLegacy(file, 0, LegacyHeader()), 0);
}

TEST_F(FrameObjTest, EveryCategoryMatchesItsGoldenImages)
{
    struct Design {
        int category, style, angle;
    };
    const Design designs[] = {
        {CFrameObj::Thin, 3, 0},     {CFrameObj::Thick, 2, 0},    {CFrameObj::Simple, 5, 90},
        {CFrameObj::Simple, 14, 0},  {CFrameObj::Special, 0, 0},  {CFrameObj::Special2, 4, 90},
        {CFrameObj::Special3, 7, 0},
    };
    for (int dpi : {96, 360}) {
        QImage image = WhiteImage(dpi * 4, dpi * 2);
        LxDC dc = LxDC::ForImage(image, dpi, dpi);
        MapAtResolution(dc, dpi, dpi == 360);
        int i = 0;
        for (const Design& d : designs) {
            const int x = (i % 4) * 720, y = (i / 4) * 720;
            const bool upright = d.angle == 90;
            CFrameObj frame(upright ? RECT(x + 180, y + 40, x + 540, y + 680) : RECT(x + 40, y + 180, x + 680, y + 540));
            frame.m_nCategory = d.category;
            frame.m_nStyle = d.style;
            frame.m_nAngle = d.angle;
            frame.m_pen.lopnColor = RGB(0, 60, 140);
            frame.Draw(&dc, 0);
            ++i;
        }
        EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA),
                                         QStringLiteral("frames-%1dpi").arg(dpi), {2, 0.002}));
    }
}

}  // namespace
