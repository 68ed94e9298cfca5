// Drawing cable labels: the lines of each kind (cell edges, patch-panel separators, punch-down
// blocks), guides for labels without pen on screen only, and golden pictures of every kind at
// every angle on screen, in print and through a PDF.
#include "CableTestSupport.h"

#include "platform/LxColor.h"
#include "platform/LxDC.h"

#include "common/GoldenImage.h"
#include "common/PdfRaster.h"

#include <QImage>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr COLORREF kCableWhite = 0xFFFFFF;

void PrepareCableDC(LxDC& dc, int dpi, COLORREF page, bool printing)
{
    dc.SetPrinting(printing);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(dpi, dpi);
    dc.SetTextColor(0);
    dc.SetBkColor(page);
}

QImage DrawCable(CCableObj& cable, int dpi, const QSize& size, COLORREF page, bool printing)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(LxColor::ToQRgb(page));
    LxDC dc = LxDC::ForImage(image, dpi, dpi);
    PrepareCableDC(dc, dpi, page, printing);
    cable.Draw(&dc, printing ? DWORD(LxDraw::NoDecorations) : 0u);
    return image;
}

COLORREF PixelAt(const QImage& image, int x, int y)
{
    return LxColor::FromQRgb(image.pixel(x, y));
}

// The starts of the runs of marked pixels along row y, or along column x when `vertical`.
std::vector<int> MarkedRuns(const QImage& image, int at, bool vertical, COLORREF page = kCableWhite)
{
    std::vector<int> out;
    bool inRun = false;
    const int n = vertical ? image.height() : image.width();
    for (int i = 0; i < n; ++i) {
        const bool marked = (vertical ? PixelAt(image, at, i) : PixelAt(image, i, at)) != page;
        if (marked && !inRun)
            out.push_back(i);
        inRun = marked;
    }
    return out;
}

// Every kind at 0 and 90 degrees, a patch panel with ticks and a backbone punch-down label
// also at 180 and 270, and a general label with a solid pen 10 units wide.
void DrawCablePage(LxDC& dc, bool printing)
{
    const DWORD flags = printing ? DWORD(LxDraw::NoDecorations) : 0u;
    auto setup = [](CCableObj& o) {
        o.m_facePlate.BlockNum = 3;
        o.m_wrap.RepeatCount = 4;
        o.m_punchDown.SequenceType = CCablePunchDownData::BACKBONE;
    };
    for (int kind = 0; kind < CCableObj::kKindCount; ++kind) {
        const int x = 40 + (kind % 2) * 1420, y = 40 + (kind / 2) * 260;
        MakeCable(kind, RECT(x, y, x + 1300, y + 200), 0, setup)->Draw(&dc, flags);
        const int tx = 40 + kind * 300;
        MakeCable(kind, RECT(tx, 1100, tx + 200, 2100), 90, setup)->Draw(&dc, flags);
    }
    for (int angle : {180, 270}) {
        const bool flat = angle == 180;
        const int x = flat ? 40 : 2440, y = flat ? 2200 : 1100;
        const RECT patch = flat ? RECT(x, y, x + 1300, y + 200) : RECT(x, y, x + 200, y + 1000);
        MakeCable(CCableObj::PATCHPANEL, patch, angle, setup)->Draw(&dc, flags);
        const RECT punch = flat ? RECT(1460, y, 2760, y + 200) : RECT(2660, y, 2860, y + 1000);
        MakeCable(CCableObj::PUNCHDOWN, punch, angle, setup)->Draw(&dc, flags);
    }
    CablePtr solid = MakeCable(CCableObj::GENERAL, RECT(40, 2460, 1340, 2660));
    solid->m_pen = LOGPEN{PS_SOLID, {10, 10}, 0x800000};
    solid->Draw(&dc, flags);
}

QImage DrawCablePageImage(int dpi, COLORREF page, bool printing)
{
    const int side = 2880 * dpi / 720;
    QImage image(QSize(side, side), QImage::Format_RGB32);
    image.fill(LxColor::ToQRgb(page));
    LxDC dc = LxDC::ForImage(image, dpi, dpi);
    PrepareCableDC(dc, dpi, page, printing);
    DrawCablePage(dc, printing);
    return image;
}

}  // namespace

using CableDraw = ObjectTest;

TEST_F(CableDraw, PenlessKindsShowGuidesOnScreenOnly)
{
    struct Case {
        const char* name;
        COLORREF page;
        bool printing;
        COLORREF line;
    };
    const Case cases[] = {
        {"screen", kCableWhite, false, 0xC0C0C0},
        {"screen over grey", 0xC0C0C0, false, 0x808080},
        {"printed", kCableWhite, true, kCableWhite},
    };
    for (const Case& c : cases) {
        for (int kind : {CCableObj::GENERAL, CCableObj::FACEPLATE, CCableObj::CABLEFLAG}) {
            CablePtr cable =
                MakeCable(kind, RECT(0, 0, 1500, 375), 0, [](CCableObj& o) { o.m_facePlate.BlockNum = 3; });
            const QImage image = DrawCable(*cable, 96, QSize(220, 60), c.page, c.printing);
            EXPECT_EQ(PixelAt(image, 0, 25), c.line) << c.name << " " << kind;
            EXPECT_EQ(PixelAt(image, 100, 0), c.line) << c.name << " " << kind;
            EXPECT_EQ(PixelAt(image, 25, 25), c.page) << c.name << " " << kind;
        }
    }
}

TEST_F(CableDraw, PatchPanelSeparatorsStopAtTheLabelsEnds)
{
    // Four blocks of 375 units (50 pixels): lines at the three inner boundaries only.
    CablePtr line = MakeCable(CCableObj::PATCHPANEL, RECT(0, 0, 1501, 376), 0,
                              [](CCableObj& o) { o.m_patchPanel.Separator = CCablePatchpanelData::LINE; });
    const QImage lines = DrawCable(*line, 96, QSize(220, 60), kCableWhite, true);
    EXPECT_EQ(MarkedRuns(lines, 25, false), (std::vector<int>{50, 100, 150}));
    EXPECT_TRUE(MarkedRuns(lines, 25, true).empty()) << "no long sides";

    // Ticks: a tenth of the block's height from each long side.
    CablePtr tic = MakeCable(CCableObj::PATCHPANEL, RECT(0, 0, 1501, 751));
    const QImage ticks = DrawCable(*tic, 96, QSize(220, 110), kCableWhite, true);
    EXPECT_EQ(MarkedRuns(ticks, 50, false), (std::vector<int>{}));
    EXPECT_EQ(MarkedRuns(ticks, 50, true), (std::vector<int>{0, 90}));
    EXPECT_EQ(PixelAt(ticks, 50, 9), COLORREF(0));
    EXPECT_EQ(PixelAt(ticks, 50, 11), kCableWhite);
    EXPECT_TRUE(MarkedRuns(ticks, 0, true).empty()) << "no tick at the label's start";

    // Turned a quarter, the boundaries run across the height.
    CablePtr turned = MakeCable(CCableObj::PATCHPANEL, RECT(0, 0, 376, 1501), 90,
                                [](CCableObj& o) { o.m_patchPanel.Separator = CCablePatchpanelData::LINE; });
    const QImage across = DrawCable(*turned, 96, QSize(60, 220), kCableWhite, true);
    EXPECT_EQ(MarkedRuns(across, 25, true), (std::vector<int>{51, 101, 150}));
}

TEST_F(CableDraw, PunchDownBlocks)
{
    struct Case {
        const char* name;
        int blockType, sequence, angle;
        std::vector<int> runs;  // across the columns, in the first row's middle
    };
    // 2400 units: 320 pixels; a backbone of 24 columns has lines at both ends and after every
    // fourth column; a plain label of 6 columns boxes each column.
    const Case cases[] = {
        {"backbone 4", 4, 2, 0, {1, 54, 107, 161, 214, 267, 319}},
        {"plain 4", 4, 0, 0, {1, 54, 107, 160, 213, 266, 319}},
        {"backbone 4 at 180", 4, 2, 180, {1, 53, 106, 159, 213, 266, 319}},
        {"plain 0", 0, 0, 0, {}},
        {"backbone 0", 0, 2, 0, {1, 319}},
    };
    for (const Case& c : cases) {
        CablePtr punch = MakeCable(CCableObj::PUNCHDOWN, RECT(0, 0, 2401, 601), c.angle, [&c](CCableObj& o) {
            o.m_punchDown.BlockType = c.blockType;
            o.m_punchDown.SequenceType = c.sequence;
        });
        const QImage image = DrawCable(*punch, 96, QSize(340, 100), kCableWhite, true);
        EXPECT_EQ(MarkedRuns(image, c.angle == 180 ? 60 : 20, false), c.runs) << c.name;
        // The line between the rows.
        EXPECT_EQ(MarkedRuns(image, 30, true).size(), c.runs.empty() ? 1u : 1u) << c.name;
    }
}

TEST_F(CableDraw, SolidPenPrintsItsWidth)
{
    CablePtr general = MakeCable(CCableObj::GENERAL, RECT(0, 0, 1441, 721));
    general->m_pen = LOGPEN{PS_SOLID, {10, 10}, 0};
    const QImage image = DrawCable(*general, 300, QSize(640, 340), kCableWhite, true);
    // 10/720 inch at 300 dpi: 4 pixels, on each edge.
    int width = 0;
    for (int x = 0; x < 20; ++x)
        width += PixelAt(image, x, 150) == 0 ? 1 : 0;
    EXPECT_EQ(width, 4);
    int height = 0;
    for (int y = 0; y < 20; ++y)
        height += PixelAt(image, 300, y) == 0 ? 1 : 0;
    EXPECT_EQ(height, 4);
    EXPECT_EQ(PixelAt(image, 300, 150), kCableWhite);
}

TEST_F(CableDraw, EveryKindKeepsItsGoldenPictures)
{
    struct Case {
        const char* golden;
        int dpi;
        COLORREF page;
        bool printing;
    };
    const Case cases[] = {
        {"cable_96dpi_screen", 96, kCableWhite, false},
        {"cable_96dpi_print", 96, kCableWhite, true},
        {"cable_300dpi_screen", 300, 0xC0C0C0, false},
        {"cable_300dpi_print", 300, kCableWhite, true},
    };
    for (const Case& c : cases) {
        const QImage image = DrawCablePageImage(c.dpi, c.page, c.printing);
        EXPECT_TRUE(
            GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QString::fromLatin1(c.golden), {8, 0.002}))
            << c.golden;
    }
    // The printed page through a PDF matches the printed picture.
    const QImage printed = DrawCablePageImage(300, kCableWhite, true);
    const QImage pdf = RenderPdf(printed.size(), 300, 300, [](LxDC& dc) {
        PrepareCableDC(dc, 300, kCableWhite, true);
        DrawCablePage(dc, true);
    });
    EXPECT_LE(StrayFraction(printed, pdf, 8), 0.002);
    EXPECT_LE(StrayFraction(pdf, printed, 8), 0.002);
}
