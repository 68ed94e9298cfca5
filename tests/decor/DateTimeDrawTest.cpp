#include "DecorTestSupport.h"

#include "common/GoldenImage.h"
#include "common/LayoutImage.h"
#include "platform/LxDC.h"
#include "text/LxFontInfo.h"

#include <functional>

namespace {

constexpr int kDpi = 300;
const ImageTolerance kTolerance{8, 0.002};

QImage Paint(const QSize& size, const std::function<void(LxDC&)>& paint) { return PaintLayoutImage(size, kDpi, paint); }

CLxFontInfo Font(int size, const char16_t* face = u"Liberation Sans", BYTE charset = ANSI_CHARSET)
{
    return DecorTestFont(size, face, charset);
}

// The bounding box of the pixels that are not white, in pixels.
QRect Ink(const QImage& image, QRgb* colour = nullptr)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                box |= QRect(x, y, 1, 1);
                if (colour && qGray(image.pixel(x, y)) < 128)
                    *colour = image.pixel(x, y);
            }
    return box;
}

class DateTimeDrawTest : public DateTimeTest {
protected:
    // A stored date in a 2 x 0.5 inch frame (600 x 150 pixels).
    static CDateTimeDraw Date()
    {
        CDateTimeDraw draw;
        draw.year = 2008, draw.month = 3, draw.day = 5;
        draw.format = 18717;
        return draw;
    }
    static QImage DrawDate(const CDateTimeDraw& draw, const RECT& frame, int size = 400, const QSize& image = {600, 150},
                           DWORD flags = 0, CLxFontInfo font = Font(400))
    {
        if (size != font.size) {
            font.SetSize(size);
            font.orgSize = size;
        }
        return Paint(image, [&](LxDC& dc) { draw.DrawDate(&dc, font, flags, frame); });
    }
};

TEST_F(DateTimeDrawTest, DateFitsItsFrame)
{
    const QImage image = DrawDate(Date(), RECT(0, 0, 1440, 360));
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("date_centred"), kTolerance));
    const QRect ink = Ink(image);
    // Centred both ways, and scaled down to the frame's width.
    EXPECT_NEAR(ink.center().x(), 300, 6);
    EXPECT_NEAR(ink.center().y(), 75, 8);
    EXPECT_GT(ink.width(), 500);
}

TEST_F(DateTimeDrawTest, HorizontalAlignment)
{
    CDateTimeDraw draw = Date();
    draw.fixedFrame = 0;  // keeps the font's own size
    draw.horizontalAlignment = 0;
    const QRect left = Ink(DrawDate(draw, RECT(0, 0, 1440, 360), 160));
    draw.horizontalAlignment = 2;
    const QRect right = Ink(DrawDate(draw, RECT(0, 0, 1440, 360), 160));
    EXPECT_LE(left.left(), 4);
    EXPECT_GE(right.right(), 594);
    EXPECT_NEAR(left.width(), right.width(), 2);
    EXPECT_LT(left.width(), 400);
}

// A frame turned by a quarter turn shows the text turned with it.
TEST_F(DateTimeDrawTest, TurnedDate)
{
    CDateTimeDraw draw = Date();
    draw.angle = 90;
    const QImage image = DrawDate(draw, RECT(0, 0, 360, 1440), 400, {150, 600});
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("date_turned"), kTolerance));
    const QRect ink = Ink(image);
    EXPECT_GT(ink.height(), 500);
    EXPECT_LT(ink.width(), 150);
    EXPECT_NEAR(ink.center().y(), 300, 8);
}

// A vertical column: the characters stand one under the other, centred across the frame.
TEST_F(DateTimeDrawTest, VerticalDate)
{
    CDateTimeDraw draw = Date();
    draw.vertical = 1;
    const QImage image = DrawDate(draw, RECT(0, 0, 360, 1440), 400, {150, 600});
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("date_vertical"), kTolerance));
    const QRect ink = Ink(image);
    EXPECT_GT(ink.height(), 4 * ink.width());
    EXPECT_NEAR(ink.center().x(), 75, 8);
    // Fitted to the frame's length and centred along it: nothing of the first digit is
    // clipped away at the top.
    EXPECT_NEAR(ink.center().y(), 300, 12);
    EXPECT_GT(ink.top(), 4);
    EXPECT_GT(ink.height(), 480);
}

// The frame-out effect: a fixed frame borders the run, a free frame is outlined whole.
TEST_F(DateTimeDrawTest, FrameOut)
{
    CDateTimeDraw draw = Date();
    CLxFontInfo font = Font(200);
    font.effect = LxFontEffect::FrameOut;
    draw.fixedFrame = 0;
    const QRect free = Ink(DrawDate(draw, RECT(0, 0, 1440, 360), 200, {600, 150}, 0, font));
    EXPECT_EQ(free, QRect(0, 0, 600, 150));
    draw.fixedFrame = 1;
    const QImage fixed = DrawDate(draw, RECT(0, 0, 1440, 360), 200, {600, 150}, 0, font);
    const QRect bordered = Ink(fixed);
    EXPECT_GT(bordered.top(), 0);
    EXPECT_LT(bordered.bottom(), 149);
    // The border runs along the text above and below it.
    int dark = 0;
    for (int x = bordered.left(); x <= bordered.right(); ++x)
        dark += qGray(fixed.pixel(x, bordered.top())) < 128;
    EXPECT_GT(dark, bordered.width() * 9 / 10);
}

// Inside a text run the frame is upright already and the ink is centred in it.
TEST_F(DateTimeDrawTest, InRunFrameCentresTheInk)
{
    CDateTimeDraw draw = Date();
    draw.horizontalAlignment = 0;  // not used in a run
    const QRect ink = Ink(DrawDate(draw, RECT(0, 0, 1440, 360), 200, {600, 150}, CDateTimeDraw::kFrameInTextOrientation));
    EXPECT_NEAR(ink.center().x(), 300, 6);
    EXPECT_NEAR(ink.center().y(), 75, 6);
}

TEST_F(DateTimeDrawTest, EmptyTextDrawsNothing)
{
    CDateTimeDraw draw = Date();
    draw.day = 32;
    EXPECT_TRUE(Ink(DrawDate(draw, RECT(0, 0, 1440, 360))).isEmpty());
}

// February 2009 in both sheet layouts, Sundays marked: the strip of format 1 and the grid of
// format 2.
TEST_F(DateTimeDrawTest, MonthSheets)
{
    struct Sheet {
        int format;
        RECT cell;
        QSize pixels;
    };
    for (const auto& [format, cell, pixels] : {Sheet{18304, RECT(0, 0, 2880, 540), {1200, 225}},
                                               Sheet{18305, RECT(0, 0, 1440, 1080), {600, 450}}}) {
        CDateTimeDraw draw;
        draw.mode = 2;
        draw.format = format;
        draw.year = 2009, draw.month = 2;
        draw.weekHolyday[0] = 1;
        CLxFontInfo font = Font(200);
        const RECT sheetCell = cell;  // some compilers let no lambda capture a structured binding
        const QImage image = Paint(pixels, [&](LxDC& dc) { draw.DrawMonth(&dc, font, 0, 0, sheetCell); });
        EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA),
                                         QStringLiteral("calendar_sheet_%1").arg(format), kTolerance));
        // The marked days print red; the caller's colour comes back.
        bool red = false;
        for (int y = 0; y < image.height() && !red; ++y)
            for (int x = 0; x < image.width() && !red; ++x)
                red = qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80;
        EXPECT_TRUE(red) << format;
        EXPECT_EQ(font.textColor, 0u);

        // Under monochrome mask rendering nothing takes the holiday colour.
        const QImage mono = Paint(pixels, [&](LxDC& dc) {
            dc.SetTextColor(0);
            draw.DrawMonth(&dc, font, 0x40, 0, sheetCell);
        });
        bool anyRed = false;
        for (int y = 0; y < mono.height() && !anyRed; ++y)
            for (int x = 0; x < mono.width() && !anyRed; ++x)
                anyRed = qRed(mono.pixel(x, y)) > 200 && qGreen(mono.pixel(x, y)) < 80;
        EXPECT_FALSE(anyRed) << format;
    }
}

// A month sheet in a cell turned by a quarter turn turns with it.
TEST_F(DateTimeDrawTest, TurnedMonthSheet)
{
    CDateTimeDraw draw;
    draw.mode = 2;
    draw.format = 18305;
    draw.year = 2009, draw.month = 2;
    draw.angle = 90;
    CLxFontInfo font = Font(200);
    const QImage image = Paint({450, 600}, [&](LxDC& dc) { draw.DrawMonth(&dc, font, 0, 0, RECT(0, 0, 1080, 1440)); });
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("calendar_sheet_turned"), kTolerance));
    const QRect ink = Ink(image);
    EXPECT_GT(ink.height(), ink.width());
}

}  // namespace
