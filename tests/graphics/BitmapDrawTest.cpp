// Image objects on screen, in print and in PDF: trimming to clip shapes, the colour key,
// flips, grey tinting to the sheet's colours, the monochrome paths, the banded fallback,
// metafiles, placeholders and field names.
#include "layout/ObjectTestSupport.h"

#include "common/GoldenImage.h"
#include "common/MetafileWriter.h"
#include "common/PageWorkBound.h"
#include "common/PdfRaster.h"
#include "graphics/BitmapObj.h"
#include "platform/DibHelpers.h"
#include "layout/LayoutSheet.h"
#include "layout/UserProfile.h"
#include "platform/LxDC.h"
#include "platform/LxWorkProbe.h"
#include "printer/PrintState.h"

namespace {

// Both bits go in together: the grey test is not made with only part of them or with none, so a
// draw with flags 0 gives the untinted picture to compare with.
constexpr DWORD kTint = 0x40 | 0x400000;
// A cell is also the grid step of the golden image: four columns by three rows at 96 pixels each
// make its 384 x 288.
constexpr int kCell = 720;  // one inch, 96 pixels on screen

// A 24-bit picture: four coloured quarters with a dark diagonal band, so that flips and
// trimming show.
QByteArray Picture(int w = 60, int h = 40)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QRgb c = x < w / 2 ? (y < h / 2 ? qRgb(230, 40, 40) : qRgb(40, 160, 40))
                               : (y < h / 2 ? qRgb(40, 60, 220) : qRgb(250, 250, 250));
            // The band is five pixels high in each column, since the integer distance must be
            // below 3. At 60 x 40, column 30 gives 30 * 40 / 60 = 20, so rows 18 to 22 are dark.
            if (std::abs(x * h / w - y) < 3)
                c = qRgb(20, 20, 20);
            image.setPixel(x, y, c);
        }
    return CreateDibFromBitmap(image).Bytes();
}

// The ramp depends on x alone and ends at 39 * 6 = 234, so no channel overflows. The single
// coloured pixel at (5, 5) is enough to make the picture count as not all grey.
QByteArray GreyRampPicture(bool oneColouredPixel)
{
    QImage image(40, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgb(x * 6, x * 6, x * 6));
    if (oneColouredPixel)
        image.setPixel(5, 5, qRgb(200, 10, 10));
    return CreateDibFromBitmap(image).Bytes();
}

// Squares of eight pixels alternate, starting with black at the top left. Colour 0 is black and
// colour 1 white, which matters where the context's colours take the place of these two.
QByteArray OneBitPicture()
{
    QImage image(32, 32, QImage::Format_Mono);
    image.setColor(0, qRgb(0, 0, 0));
    image.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, ((x / 8 + y / 8) % 2) ? 1 : 0);
    return CreateDibFromBitmap(image).Bytes();
}

// A grey metafile: a dark and a light rectangle on its 100 x 100 window.
QByteArray GreyMetafile()
{
    metafile::WmfWriter wmf(QRect(0, 0, 99, 99), 100);
    wmf.Record(0x020B, {0, 0});
    wmf.Record(0x020C, {100, 100});
    // A colour is stored as two words, the low one first: 0x4040 and 0x40 make 0x404040, with
    // equal red, green and blue. Both brushes must stay grey for the tint to apply to this
    // metafile.
    wmf.Record(0x02FC, {0, 0x4040, 0x40, 0});
    wmf.Record(0x012D, {0});
    // Metafile records hold their parameters in reverse, so this reads bottom, right, top, left: a
    // square from (10, 10) to (60, 60).
    wmf.Record(0x041B, {60, 60, 10, 10});
    wmf.Record(0x02FC, {0, 0xC0C0, 0xC0, 0});
    // The first brush is never deleted and keeps object slot 0, so the second one is selected as
    // 1.
    wmf.Record(0x012D, {1});
    wmf.Record(0x041B, {90, 90, 40, 40});
    return wmf.Finish();
}

// Sets 720 logical units to one inch of the device, so that the same scene can be drawn at any
// resolution. At 192 dpi a cell is 192 pixels wide. The extents are positive, so y runs downwards.
void Map(LxDC& dc, int dpi)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(dpi, dpi);
}

// The fixture lays its pictures out on a grid of one-inch cells. The drawing switches it touches
// are static in CBitmapObj or global, so they outlive a test and are put back in TearDown.
class BitmapDrawTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        CBitmapObj::SetScreenResolution(LxSize(96, 96));
        GetUserProfile().DrawObject = 0;
        CLayoutSheet* sheet = m_doc.GetCurrentSheet();
        // The tint runs between these two colours. Ink is strongly blue and paper is yellowish, so
        // a mid grey tinted halfway has more blue than red, which the tint test relies on.
        sheet->paperInk = RGB(0, 0, 160);
        sheet->paperColor = RGB(255, 255, 170);
    }
    void TearDown() override
    {
        // These settings are shared by all image objects. A test that stops early at a failed
        // assertion still leaves them reset for the next one.
        CBitmapObj::SetScreenResolution(LxSize());
        CBitmapObj::SetForceBandedDraw(false);
        SetPrintPreviewBand(FALSE);
        ObjectTest::TearDown();
    }

    // Makes an object showing the whole picture in one grid cell, 40 units in from each edge:
    // column 1 spans 760 to 1400. Callers change trimming, flip or colour key afterwards, before
    // drawing.
    std::unique_ptr<CBitmapObj> Object(int column, int row, const QByteArray& data)
    {
        auto obj = std::make_unique<CBitmapObj>(RECT(0, 0, 10, 10));
        obj->SetDocument(&m_doc);
        obj->SetImageData(data);
        obj->UpdateOriginalData(FALSE);
        const RECT cell(column * kCell + 40, row * kCell + 40, (column + 1) * kCell - 40, (row + 1) * kCell - 40);
        obj->SetFrame(cell.TopLeft(), cell.BottomRight(), 1);
        // The source rectangle is in picture pixels and needs the image size, so it can be set
        // only once the data is in.
        obj->m_rcSource = RECT(0, 0, obj->GetImageSize().cx, obj->GetImageSize().cy);
        return obj;
    }

    // Pictures that look the same on screen and in print.
    void DrawPrintable(LxDC& dc)
    {
        for (int shape : {CBitmapObj::Rectangle, CBitmapObj::Ellipse, CBitmapObj::Star}) {
            // The rectangle and the ellipse use their own shape value as the column; the star is
            // put in column 2 explicitly.
            auto obj = Object(shape == CBitmapObj::Star ? 2 : shape, 0, Picture());
            obj->m_bTrimming = 1;
            obj->m_nClipShape = shape;
            obj->m_rcSource = RECT(10, 5, 55, 38);
            // Object() set the frame before trimming was switched on, so the same corners are set
            // once more with the trimming fields in place.
            obj->SetFrame(obj->m_rect.TopLeft(), obj->m_rect.BottomRight(), 1);
            obj->Draw(&dc, 0);
        }
        // An orange ground fills the whole cell first, so that the places left out by the colour
        // key show it instead of the white page.
        dc.FillSolidRect(RECT(3 * kCell, 0, 4 * kCell, kCell), RGB(255, 200, 0));
        dc.SetBkColor(RGB(255, 255, 255));
        auto keyed = Object(3, 0, Picture());
        keyed->m_bTransparent = 1;
        // The key is exactly the colour of the picture's lower right quarter. The other quarters
        // and the dark band do not match it and stay.
        keyed->m_clrTransparent = RGB(250, 250, 250);
        keyed->Draw(&dc, 0);
        auto flipped = Object(0, 1, Picture());
        flipped->m_nFlip = 3;
        flipped->Draw(&dc, 0);
        auto device = Object(1, 1, Picture());
        device->Draw(&dc, 0x10000);
    }

    // The screen-only scenes: tint, 1-bit in the context's colours, placeholder, field name.
    void DrawScreenOnly(LxDC& dc)
    {
        // These cells, from column 2 of the second row onwards, are free of DrawPrintable's
        // pictures, so both scenes can share one image.
        auto grey = Object(2, 1, GreyRampPicture(false));
        grey->Draw(&dc, kTint);
        auto mono = Object(3, 1, OneBitPicture());
        // The 1-bit picture takes its two colours from the context. The old ones are kept and put
        // back, or the objects drawn after it would inherit red and yellow.
        const COLORREF text = dc.SetTextColor(RGB(200, 0, 0)), bk = dc.SetBkColor(RGB(255, 255, 0));
        mono->Draw(&dc, 0x100);
        dc.SetTextColor(text);
        dc.SetBkColor(bk);
        // An object without data stands for a picture that is not there, and draws a placeholder
        // on screen.
        auto empty = Object(0, 2, QByteArray());
        empty->Draw(&dc, 0);
        auto merged = Object(1, 2, Picture());
        merged->m_pMergeField = m_link.GetMergeField(0);
        merged->Draw(&dc, 0);
        auto metafile = Object(2, 2, GreyMetafile());
        metafile->Draw(&dc, kTint);
    }
};

TEST_F(BitmapDrawTest, ScreenMatchesTheGoldenImage)
{
    QImage image(QSize(384, 288), QImage::Format_RGB32);
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    Map(dc, 96);
    DrawPrintable(dc);
    DrawScreenOnly(dc);
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("image-drawing"), {2, 0.002}));
}

TEST_F(BitmapDrawTest, PrintedPageAgreesWithItsPdf)
{
    // At 192 dpi the 768 x 384 image holds four columns and two rows, which is all that
    // DrawPrintable uses.
    const int dpi = 192;
    QImage image(QSize(768, 384), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        LxDC dc = LxDC::ForImage(image, dpi, dpi);
        dc.SetPrinting(true);
        Map(dc, dpi);
        DrawPrintable(dc);
    }
    // The PDF gets the same mapping and the same drawing calls as the printed image, so a
    // difference comes from the output path and not from the scene.
    const QImage pdf = RenderPdf(image.size(), dpi, dpi, [this](LxDC& dc) {
        Map(dc, dpi);
        DrawPrintable(dc);
    });
    // Pixel edges and dither dots fall a pixel apart in the rasteriser: compared at a quarter
    // of the size, the pictures must agree.
    const auto small = [](const QImage& i) { return i.scaled(i.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); };
    EXPECT_TRUE(GoldenImage::Similar(small(pdf), small(image), QStringLiteral("image-drawing-pdf"), {40, 0.04}));
}

TEST_F(BitmapDrawTest, TintNeedsAnAllGreyPictureAndTheScreen)
{
    // Draws one picture in the first cell and returns its centre pixel, with the object's grey
    // test result through greyTest. Each call makes a new object, so a result kept by an earlier
    // draw cannot leak in.
    auto render = [this](const QByteArray& data, DWORD flags, bool printing, int* greyTest) {
        QImage image(96, 96, QImage::Format_RGB32);
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, 96, 96);
        dc.SetPrinting(printing);
        Map(dc, 96);
        auto obj = Object(0, 0, data);
        obj->Draw(&dc, flags);
        *greyTest = obj->m_nGreyTest;
        return image.pixel(48, 48);
    };
    int test = 0;
    // Black becomes ink and white paper; mid grey lies between.
    const QRgb tinted = render(GreyRampPicture(false), kTint, false, &test);
    // The result is 2 for an all-grey picture, 1 for one with colour in it, and 0 while the test
    // has not been made.
    EXPECT_EQ(test, 2);
    EXPECT_GT(qBlue(tinted), qRed(tinted));
    const QRgb plain = render(GreyRampPicture(true), 0, false, &test);
    EXPECT_EQ(test, 0);  // not asked without both flags
    // The coloured pixel lies at (5, 5), far from the sampled centre. An equal centre therefore
    // shows that one such pixel keeps the whole picture from being tinted.
    EXPECT_EQ(render(GreyRampPicture(true), kTint, false, &test), plain);
    EXPECT_EQ(test, 1);
    const QRgb printed = render(GreyRampPicture(false), 0, true, &test);
    // The picture is all grey and both flags are set, so printing alone is what keeps the tint
    // off.
    EXPECT_EQ(render(GreyRampPicture(false), kTint, true, &test), printed);
}

TEST_F(BitmapDrawTest, MonochromeCacheIsMadeOnlyWhenShown)
{
    auto obj = Object(0, 0, Picture());
    QImage image(96, 96, QImage::Format_RGB32);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    Map(dc, 96);
    obj->Draw(&dc, 0);
    // A colour picture on screen needs no 1-bit version, so drawing it must leave the cache empty.
    EXPECT_TRUE(obj->m_monoCache.isEmpty());
    // A 1-bit picture's cache is a copy of it, its colours taken from the context.
    auto mono = Object(0, 0, OneBitPicture());
    dc.SetTextColor(RGB(1, 2, 3));
    dc.SetBkColor(RGB(4, 5, 6));
    // GetDrawDib hands over the block that would be drawn, so its colour table can be read without
    // going through pixels.
    const LxPackedDib drawn(mono->GetDrawDib(&dc, 0x100));
    const auto layout = drawn.Check();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->bitCount, 1);
    // The text colour becomes entry 0 and the background colour entry 1. RGBQUAD stores blue
    // first, so RGB(1, 2, 3) reads as {3, 2, 1, 0}.
    EXPECT_EQ(drawn.ColorAt(*layout, 0), (RGBQUAD{3, 2, 1, 0}));
    EXPECT_EQ(drawn.ColorAt(*layout, 1), (RGBQUAD{6, 5, 4, 0}));
    // Printing with the monochrome switch shows the converted colour picture.
    dc.SetPrinting(true);
    // This is the same object whose cache was empty after the screen draw; with the switch on and
    // the context printing, it is converted and the result is kept.
    SetPrintPreviewBand(TRUE);
    const auto printed = GetDibInfoHeader(LxPackedDib(obj->GetDrawDib(&dc, 0)));
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->biBitCount, 1);
    EXPECT_FALSE(obj->m_monoCache.isEmpty());
}

TEST_F(BitmapDrawTest, BandedFallbackOverlapsItsBandsAndDrawsTheSamePicture)
{
    // A band is at most 100 rows and the next one starts 10 rows before its end: 0 to 100, 90 to
    // 190, then 180 to 250, cut at the picture's height. Exactly 100 rows need no second band.
    EXPECT_EQ(CBitmapObj::BandRows(250), (std::vector<std::pair<int, int>>{{0, 100}, {90, 190}, {180, 250}}));
    EXPECT_EQ(CBitmapObj::BandRows(100), (std::vector<std::pair<int, int>>{{0, 100}}));
    auto render = [this](bool banded) {
        QImage image(250, 250, QImage::Format_RGB32);
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, 72, 72);
        Map(dc, 72);
        CBitmapObj::SetForceBandedDraw(banded);
        auto obj = Object(0, 0, Picture(50, 250));
        // At 72 dpi, 500 x 2500 units are 50 x 250 pixels, one for each picture pixel. Scaling
        // thus adds no differences of its own between the two ways of drawing.
        obj->SetFrame(POINT(0, 0), POINT(500, 2500), 1);
        obj->Draw(&dc, 0);
        CBitmapObj::SetForceBandedDraw(false);
        return image;
    };
    const QImage whole = render(false);
    const QImage banded = render(true);
    // LastBands is static and tells of a finished draw, so it is read after the banded rendering,
    // before anything else draws.
    EXPECT_EQ(CBitmapObj::LastBands(), (std::vector<std::pair<int, int>>{{0, 100}, {90, 190}, {180, 250}}));
    EXPECT_TRUE(GoldenImage::Similar(banded, whole, QStringLiteral("image-bands"), {8, 0.01}));
}

TEST_F(BitmapDrawTest, PlaceholderAndFieldNameAreForTheScreenOnly)
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage blank = image;
    {
        LxDC dc = LxDC::ForImage(image, 96, 96);
        dc.SetPrinting(true);
        Map(dc, 96);
        Object(0, 0, QByteArray())->Draw(&dc, 0);
    }
    // An empty object leaves a printed page untouched, without even a placeholder.
    EXPECT_EQ(image, blank);
    // In print a merged picture shows itself, not its field's name.
    auto merged = Object(0, 0, Picture());
    merged->m_pMergeField = m_link.GetMergeField(0);
    QImage printed = blank, picture = blank;
    {
        LxDC dc = LxDC::ForImage(printed, 96, 96);
        dc.SetPrinting(true);
        Map(dc, 96);
        merged->Draw(&dc, 0);
        LxDC plain = LxDC::ForImage(picture, 96, 96);
        plain.SetPrinting(true);
        Map(plain, 96);
        Object(0, 0, Picture())->Draw(&plain, 0);
    }
    // Both images start blank and use the same cell, so they are equal only if the merge field
    // adds nothing in print.
    EXPECT_EQ(printed, picture);
}

// A trimmed picture 200,000 device pixels a side around a 96 x 64 page whose drawing may take
// a small page's work: the clip shape's rows are made where the page shows them (and an
// ellipse's frame line makes its own), and the picture is drawn.
TEST_F(BitmapDrawTest, AClipShapeFarLargerThanThePageScansTheRowsThatCanBeSeen)
{
    const PageWorkBound bound(20000);
    for (int shape : {CBitmapObj::Ellipse, CBitmapObj::Star}) {
        SCOPED_TRACE(shape);
        auto obj = Object(0, 0, Picture());
        obj->m_bTrimming = 1;
        obj->m_nClipShape = shape;
        // No mapping is set here, so the units are device pixels. The page lies inside the shape
        // near its centre.
        obj->SetFrame(POINT(-100000, -100000), POINT(100000, 100000), 1);
        QImage image(QSize(96, 64), QImage::Format_RGB32);
        image.fill(Qt::white);
        const QImage blank = image;
        LxDC dc = LxDC::ForImage(image, 96, 96);
        const qint64 before = LxWorkProbe::Read("LxRegion.RowsScanned");
        obj->Draw(&dc, 0);
        // The count runs on between draws, so only its growth is compared. Two passes over the
        // page's 64 rows are allowed, 128 in all, against 200,000 rows in the full shape.
        EXPECT_LE(LxWorkProbe::Read("LxRegion.RowsScanned") - before, 2 * 64);
        // The drawing must end within the work bound by itself; a context that had stopped would
        // leave the picture unfinished.
        EXPECT_FALSE(dc.Stopped());
        EXPECT_NE(image, blank);
    }
}

}  // namespace
