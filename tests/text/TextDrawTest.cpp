#include "text/TextObj.h"
#include "common/InkPixels.h"

#include "common/GoldenImage.h"
#include "common/LayoutImage.h"
#include "common/PdfRaster.h"
#include "text/TextTestSupport.h"

#include "graphics/RectObj.h"
#include "layout/LxDoc.h"
#include "layout/LxObjList.h"
#include "layout/ObjectTestSupport.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxWorkProbe.h"
#include "text/TextPanel.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

constexpr int kDpi = 300;

// An image drawn at 300 dpi, one layout unit a twentieth of a point, origin at its corner.
QImage Paint(const QSize& size, const std::function<void(LxDC&)>& paint)
{
    return PaintLayoutImage(size, kDpi, paint);
}

// A long-text object in the face, without a pen, its text not typed yet.
CTextObj* NewText(const CLxFontInfo& font, const RECT& frame, int hAlign)
{
    auto* t = new CTextObj(frame);
    t->fontInfo = font;
    t->SetTextMode(3);
    t->horizontalAlignment = hAlign;
    t->verticalAlignment = 0;
    t->layoutPending = 0;
    t->m_pen.lopnStyle = PS_NULL;
    return t;
}

// A text object typed in the face and laid out in a fixed frame.
CTextObj* MakeFramedText(const CLxFontInfo& font, const QString& s, const RECT& frame, int hAlign)
{
    CTextObj* t = NewText(font, frame, hAlign);
    TypeText(*t, s);
    t->RecalcLayout(TRUE, TRUE, 0);
    return t;
}

// A vertical column in a double-byte face; Latin letters lie sideways. A "[12]" in `s`
// stands for a combined-characters block of "12". A clipped column keeps its frame.
CTextObj* MakeVertical(const CLxFontInfo& font, const QString& s, const RECT& frame, bool clip = false)
{
    CTextObj* column = NewText(font, frame, CTextObj::LEFT);
    if (clip) {
        column->clipFrame = 1;
        column->SetTextMode(3);
    }
    column->vertical = 1;
    for (const QString& part : s.split(QLatin1Char('['))) {
        const int close = int(part.indexOf(QLatin1Char(']')));
        if (close >= 0)
            column->InsertChar(CLxString::kObjectChar, MakeCombinedBlock(font, part.left(close)), 0xFFFF);
        TypeText(*column, part.mid(close + 1));
    }
    for (CLxString* run : column->RunPointers())
        run->SetVertical(TRUE);
    column->RecalcLayout(TRUE, TRUE, 0);
    return column;
}

// A dark rectangle to draw reversed glyphs over: they are light, and white on the page.
LxObjPtr DarkRectangle(const RECT& rect)
{
    auto r = MakeLxObj<CRectObj>(rect);
    r->m_brush.lbStyle = BS_SOLID;
    r->m_brush.lbColor = RGB(0, 0, 0);
    return r;
}

// The double-byte face at `size` with the effect and colour of `font`.
CLxFontInfo JapaneseLike(const CLxFontInfo& font, int size)
{
    CLxFontInfo japanese = TestFont(u"IPAGothic", size);
    japanese.logFont.lfCharSet = SHIFTJIS_CHARSET;
    japanese.effect = font.effect;
    japanese.textColor = font.textColor;
    japanese.Resolve();
    return japanese;
}

class TextDrawTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        CTextPanel::ResetProhibitions();
    }

    // The page's objects drawn at 300 dpi, window origin at the page's top-left, as the
    // layout view (screen) or the print loop (printing) draws them.
    QImage Render(const QSize& size, bool printing)
    {
        return Paint(size, [&](LxDC& dc) {
            dc.SetPrinting(printing);
            m_doc.SetPageColours(&dc);
            m_doc.DrawObjects(&dc, nullptr, nullptr, DWORD(-1));
        });
    }

    // The page drawn for printing into an image and into a PDF page rasterised at 300 dpi:
    // both must show the same picture.
    void ExpectPdfMatchesImage(const QSize& size, const QString& name)
    {
        const QImage image = Render(size, true);
        const QImage pdf = RenderPdf(size, kDpi, kDpi, [&](LxDC& dc) {
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowExt(720, 720);
            dc.SetViewportExt(kDpi, kDpi);
            m_doc.SetPageColours(&dc);
            m_doc.DrawObjects(&dc, nullptr, nullptr, DWORD(-1));
        });
        // The two rasterisers may put an edge pixel either way: a pixel counts as different
        // only when no pixel next to it in the other picture has its colour.
        const double differ = std::max(StrayFraction(pdf, image, kGoldenTolerance.channel),
                                       StrayFraction(image, pdf, kGoldenTolerance.channel));
        EXPECT_LE(differ, kGoldenTolerance.fraction) << name.toStdString();
        if (differ > kGoldenTolerance.fraction)
            GoldenImage::Similar(pdf, image, name + QStringLiteral("_pdf"), kGoldenTolerance);
    }

    // The page on screen against its golden image, and in print against its PDF.
    void ExpectGolden(const QSize& size, const QString& name)
    {
        EXPECT_TRUE(GoldenImage::Matches(Render(size, false), QStringLiteral(CARDENO_TEST_DATA), name, kGoldenTolerance))
            << name.toStdString();
        ExpectPdfMatchesImage(size, name);
    }

    static constexpr ImageTolerance kGoldenTolerance{8, 0.002};
};

TEST_F(TextDrawTest, JustifiedLatinAndVerticalJapaneseMatchTheirGoldenImage)
{
    CLxFontInfo latin = TestFont(u"Liberation Sans", 80);
    latin.underline = 1;
    m_doc.AddObject(
        MakeFramedText(latin, QStringLiteral("Justified text fills every line of the frame but the last one."),
                       RECT(60, 100, 900, 440), CTextObj::JUSTIFY),
        FALSE);
    CLxFontInfo strike = TestFont(u"Liberation Sans", 100);
    strike.strikeout = 2;
    m_doc.AddObject(MakeFramedText(strike, QStringLiteral("Struck"), RECT(60, 450, 900, 570), CTextObj::LEFT), FALSE);

    CLxFontInfo japanese = TestFont(u"IPAGothic", 160);
    japanese.logFont.lfCharSet = SHIFTJIS_CHARSET;
    japanese.Resolve();
    m_doc.AddObject(MakeVertical(japanese, QStringLiteral("縦書きAB"), RECT(1200, 100, 1500, 570)), FALSE);

    const QImage screen = Render(QSize(660, 250), false);
    EXPECT_TRUE(GoldenImage::Matches(screen, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("text_draw_300dpi"), {8, 0.002}));

    // Printing draws the same glyphs, only without smoothing.
    const QImage printed = Render(QSize(660, 250), true);
    EXPECT_TRUE(GoldenImage::Matches(printed, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("text_draw_300dpi_print"), {8, 0.002}));
    for (int y = 0; y < printed.height(); ++y)
        for (int x = 0; x < printed.width(); ++x) {
            const int g = qGray(printed.pixel(x, y));
            ASSERT_TRUE(g == 0 || g == 255) << x << "," << y;
        }
    EXPECT_LT(std::abs(InkPixels(printed) - InkPixels(screen)), InkPixels(screen) / 50);
    EXPECT_GT(InkPixels(screen), 5000);
}

TEST_F(TextDrawTest, EmptyBlocksShowOnScreenOnlyAndLineEndsDrawNothing)
{
    auto* empty = new CTextObj(RECT(60, 60, 600, 300));
    empty->fontInfo = TestFont(u"Liberation Sans", 200);
    empty->nullBlock = 1;
    empty->m_pen.lopnStyle = PS_NULL;
    m_doc.AddObject(empty, FALSE);
    EXPECT_GT(InkPixels(Render(QSize(300, 150), false)), 0);
    EXPECT_EQ(InkPixels(Render(QSize(300, 150), true)), 0);
    empty->editing = 1;
    EXPECT_EQ(InkPixels(Render(QSize(300, 150), false)), 0);

    // A run that is only a line end draws neither glyphs nor its underline.
    m_doc.GetCurrentPageObjList()->DeleteAll();
    CLxFontInfo font = TestFont(u"Liberation Sans", 200);
    font.underline = 2;
    font.strikeout = 1;
    CTextObj* t = MakeFramedText(font, QString(QChar(13)), RECT(60, 60, 600, 300), CTextObj::LEFT);
    m_doc.AddObject(t, FALSE);
    ASSERT_FALSE(t->lineRuns.empty());
    EXPECT_EQ(InkPixels(Render(QSize(300, 150), true)), 0);
}

TEST_F(TextDrawTest, UnderlinesEndFlatWhereTheRunEnds)
{
    CLxFontInfo font = TestFont(u"Liberation Sans", 200);
    font.underline = 1;
    CTextObj* t = MakeFramedText(font, QStringLiteral("  "), RECT(100, 100, 1300, 400), CTextObj::LEFT);
    m_doc.AddObject(t, FALSE);
    ASSERT_EQ(t->lineRuns.size(), 1u);
    const CLxString& run = *t->lineRuns[0];
    ASSERT_GT(run.width, 0);
    const QImage image = Render(QSize(600, 200), true);
    // The spaces draw no glyphs: all ink is the underline, from the pen to the run's end.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_NEAR(left, run.penX * kDpi / 720.0, 1.5);
    EXPECT_NEAR(right + 1, (run.penX + run.width) * kDpi / 720.0, 1.5);
}

// Upright Latin letters in a vertical column stand in the run's cells at every turn: the pen
// starts the first cell (nothing is drawn before it) and the column fills its length.
TEST_F(TextDrawTest, VerticalLatinLettersStandInTheRunsCells)
{
    for (const int angle : {0, 900, 1800, 2700}) {
        CLxString run(TestFont(u"Liberation Sans", 200));
        run.SetString(QStringLiteral("Hg8"));
        run.SetVertical(TRUE);
        run.angle = angle;
        run.Shape(nullptr);
        run.penX = 720;
        run.penY = 720;
        const QImage image = Paint(QSize(600, 600), [&](LxDC& dc) { run.Draw(&dc, 0); });
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 160)
                    ink |= QRect(x, y, 1, 1);
        const RECT r = run.GetCharRect(0, 3);
        const QRectF cells = QRectF(QPointF(r.left, r.top) * kDpi / 720.0, QPointF(r.right, r.bottom) * kDpi / 720.0);
        EXPECT_TRUE(cells.adjusted(-1, -1, 1, 1).contains(QRectF(ink)))
            << "angle " << angle << ": ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height()
            << ", cells " << cells.x() << "," << cells.y() << " " << cells.width() << "x" << cells.height();
        const bool upright = angle % 1800 == 0;
        EXPECT_GT(upright ? ink.height() : ink.width(), 0.75 * (upright ? cells.height() : cells.width())) << angle;
    }
}

TEST_F(TextDrawTest, EffectsStrokeShadowStripeAndInvertTheGlyphs)
{
    // A stroke of "I" drawn on its own at 300 dpi with each effect.
    auto draw = [&](int effect, COLORREF color) {
        CLxFontInfo font = TestFont(u"Liberation Sans", 400);
        font.effect = effect;
        font.textColor = color;
        std::unique_ptr<CTextObj> t(
            MakeFramedText(font, QStringLiteral("I"), RECT(100, 100, 700, 600), CTextObj::LEFT));
        return Paint(QSize(300, 260), [&](LxDC& dc) { t->Draw(&dc, 0); });
    };
    const QImage plain = draw(LxFontEffect::NoEffect, RGB(0, 0, 0));
    const int plainInk = InkPixels(plain);
    ASSERT_GT(plainInk, 500);
    // The middle of the stroke: the darkest column of the middle row.
    int stemX = -1, stemY = -1;
    {
        int top = plain.height(), bottom = -1, left = plain.width(), right = -1;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (qGray(plain.pixel(x, y)) < 128) {
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
        stemX = (left + right) / 2, stemY = (top + bottom) / 2;
    }
    const struct {
        int effect;
        bool stemInked;
        bool moreInk;
    } rows[] = {
        {LxFontEffect::ShadowLight, false, false},
        {LxFontEffect::Shadow, false, false},
        {LxFontEffect::Outline, false, false},
        {LxFontEffect::Surround, true, true},
    };
    for (const auto& row : rows) {
        const QImage image = draw(row.effect, RGB(0, 0, 0));
        EXPECT_EQ(qGray(image.pixel(stemX, stemY)) < 128, row.stemInked) << row.effect;
        EXPECT_GT(InkPixels(image), row.moreInk ? plainInk : plainInk / 10) << row.effect;
    }
    // An outline reaches out on both sides of the stroke (the effect's room moves the glyph).
    auto rowSpan = [&](const QImage& image) {
        int left = image.width(), right = -1;
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, stemY)) < 128)
                left = std::min(left, x), right = std::max(right, x);
        return right - left;
    };
    EXPECT_GE(rowSpan(draw(LxFontEffect::Outline, RGB(0, 0, 0))), rowSpan(plain) + 2);

    // Stripes cut gaps across the letters.
    const QImage striped = draw(LxFontEffect::Horizontal, RGB(0, 0, 0));
    EXPECT_LT(InkPixels(striped), plainInk * 9 / 10);
    EXPECT_GT(InkPixels(striped), plainInk / 2);

    // A framed run: a frame above and below the glyph; open ends leave the short sides out.
    const QImage framed = draw(LxFontEffect::FrameOut, RGB(0, 0, 0));
    auto inkRows = [](const QImage& image) {
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    top = std::min(top, y), bottom = std::max(bottom, y);
        return std::pair(top, bottom);
    };
    EXPECT_LT(inkRows(framed).first, inkRows(plain).first);
    EXPECT_GT(inkRows(framed).second, inkRows(plain).second);
    {
        CLxFontInfo font = TestFont(u"Liberation Sans", 400);
        font.effect = LxFontEffect::FrameOut;
        std::unique_ptr<CTextObj> t(
            MakeFramedText(font, QStringLiteral("I"), RECT(100, 100, 700, 600), CTextObj::LEFT));
        ASSERT_EQ(t->lineRuns.size(), 1u);
        auto frameOnly = [&](BOOL openStart, BOOL openEnd) {
            return Paint(QSize(300, 260), [&](LxDC& dc) { EXPECT_TRUE(t->lineRuns[0]->DrawFrameOut(&dc, 0, openStart, openEnd)); });
        };
        const QImage closed = frameOnly(FALSE, FALSE), open = frameOnly(TRUE, TRUE), half = frameOnly(TRUE, FALSE);
        EXPECT_EQ(inkRows(open), inkRows(closed));
        EXPECT_LT(InkPixels(open), InkPixels(half));
        EXPECT_LT(InkPixels(half), InkPixels(closed));
        // The long sides alone: the middle row has no ink.
        const int middle = (inkRows(open).first + inkRows(open).second) / 2;
        for (int x = 0; x < open.width(); ++x)
            ASSERT_GE(qGray(open.pixel(x, middle)), 128) << x;
        EXPECT_FALSE(t->lineRuns[0]->DrawFrameOut(nullptr, 0, FALSE, FALSE));
    }

    // Reversal: blue text draws yellow.
    const QImage reversed = draw(LxFontEffect::Reversal, RGB(0, 0, 255));
    EXPECT_EQ(reversed.pixel(stemX, stemY), qRgb(255, 255, 0));
}

// The box of the pixels that differ from the background colour.
QRect InkBox(const QImage& image, QRgb background)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(TextDrawTest, SmallShadowsReversalAndLoneLineEnds)
{
    std::unique_ptr<CTextObj> t(MakeFramedText(TestFont(u"Liberation Sans", 200), QStringLiteral("H"),
                                               RECT(100, 100, 700, 600), CTextObj::LEFT));
    ASSERT_EQ(t->lineRuns.size(), 1u);
    CLxString& run = *t->lineRuns[0];
    // The same placed glyph drawn at 96 dpi with another effect.
    auto drawAs = [&](int effect, COLORREF color, QRgb background) {
        QImage image(120, 100, QImage::Format_RGB32);
        image.fill(background);
        LxDC dc = LxDC::ForImage(image, 96, 96);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(96, 96);
        EXPECT_EQ(dc.LPtoDPX(run.effectUnit), 1);
        run.fontInfo.effect = effect;
        run.fontInfo.textColor = color;
        run.backColor = RGB(255, 255, 255);
        run.Draw(&dc, 0);
        return image;
    };
    // Reversal of white text fills the bare polygons in black: the reference.
    const QRect glyph = InkBox(drawAs(LxFontEffect::Reversal, RGB(255, 255, 255), qRgb(255, 255, 255)), qRgb(255, 255, 255));
    ASSERT_GT(glyph.width(), 2);
    // Two copies, at 0 and 1 pixel, each outlined by a pen of 2 pixels: one pixel beyond the
    // glyph up and left, two down and right, under a white glyph.
    const QImage shadow = drawAs(LxFontEffect::Shadow, RGB(0, 0, 0), qRgb(128, 128, 128));
    EXPECT_EQ(InkBox(shadow, qRgb(128, 128, 128)), glyph.adjusted(-1, -1, 2, 2));
    EXPECT_EQ(shadow.pixel(glyph.center()), qRgb(255, 255, 255));
    // Reversal of black text draws white glyphs.
    const QImage reversed = drawAs(LxFontEffect::Reversal, RGB(0, 0, 0), qRgb(128, 128, 128));
    EXPECT_EQ(reversed.pixel(glyph.center()), qRgb(255, 255, 255));
    EXPECT_EQ(InkBox(reversed, qRgb(128, 128, 128)), glyph);

    // A run that is only a line end draws nothing, whatever its effect and lines.
    CLxFontInfo font = TestFont(u"Liberation Sans", 200);
    font.underline = 2;
    font.strikeout = 2;
    for (const int effect : {LxFontEffect::NoEffect, LxFontEffect::Shadow, LxFontEffect::Surround, LxFontEffect::FrameOut}) {
        font.effect = effect;
        std::unique_ptr<CTextObj> cr(MakeFramedText(font, QString(QChar(13)), RECT(60, 60, 600, 300), CTextObj::LEFT));
        ASSERT_FALSE(cr->lineRuns.empty());
        EXPECT_EQ(InkPixels(Paint(QSize(300, 150), [&](LxDC& dc) { cr->lineRuns[0]->Draw(&dc, 0); })), 0) << effect;
    }
}

TEST_F(TextDrawTest, RotatedGlyphStripesAgreeOnImagesAndVectorTargets)
{
    CLxFontInfo font = TestFont(u"Liberation Sans", 600);
    std::unique_ptr<CTextObj> t(MakeFramedText(font, QStringLiteral("H"), RECT(100, 100, 1100, 1100), CTextObj::LEFT));
    CLxString& run = *t->lineRuns[0];
    run.penX = 600, run.penY = 600;
    run.angle = 450;
    run.textAlign = 6;
    auto draw = [&](int effect, bool rasterOps) {
        run.fontInfo.effect = effect;
        return Paint(QSize(500, 500), [&](LxDC& dc) {
            dc.SetRasterOpsAllowed(rasterOps);
            run.DrawRotatedGlyph(&dc, 0);
        });
    };
    const QImage whole = draw(LxFontEffect::NoEffect, true);
    const QImage restored = draw(LxFontEffect::Horizontal, true), clipped = draw(LxFontEffect::Horizontal, false);
    EXPECT_EQ(GoldenImage::DifferingFraction(restored, clipped, 0), 0.0);
    // Stripes of 6 units every 18 show a third of the glyph.
    EXPECT_NEAR(double(InkPixels(restored)) / InkPixels(whole), 1.0 / 3, 0.08);
    // Centred on the run's position.
    const QRect box = InkBox(whole, qRgb(255, 255, 255));
    EXPECT_NEAR(box.center().x(), 600 * kDpi / 720.0, 3);
    EXPECT_NEAR(box.center().y(), 600 * kDpi / 720.0, 3);
    // Outlined: the glyph's inside stays white.
    EXPECT_EQ(draw(LxFontEffect::Outline, true).pixel(box.center()), qRgb(255, 255, 255));
}

TEST_F(TextDrawTest, PrintAspectCorrectionOnlyWhereItDiffersFromTheDevice)
{
    std::unique_ptr<CTextObj> t(
        MakeFramedText(TestFont(u"Liberation Sans", 200), QStringLiteral("A"), RECT(0, 0, 600, 300), CTextObj::LEFT));
    CLxString& run = *t->lineRuns[0];
    QImage image(10, 10, QImage::Format_RGB32);
    const struct {
        bool printing;
        int cx, cy;
        DWORD flags;
        int angle, correction, direction;
        QSizeF expected;
    } rows[] = {
        {false, 300, 600, LxDraw::DirectPrint, 900, 250, 0, {1, 1}},
        {true, 300, 300, LxDraw::DirectPrint, 900, 250, 0, {1, 1}},
        {true, 300, 600, 0, 900, 250, 0, {1, 1}},                  // the device's own aspect
        {true, 300, 600, LxDraw::DirectPrint, 0, 250, 0, {1, 1}},  // not turned
        {true, 300, 600, LxDraw::DirectPrint, 900, 0, 0, {1, 1}},  // no factor asked for
        {true, 600, 300, LxDraw::DirectPrint, 2700, 0, 1, {1, 1}},
        {true, 600, 300, LxDraw::DirectPrint, 2700, 1000, 0, {1, 1}},  // the factor is the aspect
        {true, 300, 600, LxDraw::DirectPrint, 900, 250, 0, {0.8, 1.25}},
        {true, 600, 300, LxDraw::DirectPrint, 2700, 250, 1, {1.25, 0.8}},
    };
    for (const auto& row : rows) {
        LxDC dc = LxDC::ForImage(image, 300, 300);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(row.cx, row.cy);
        run.printCorrection = row.correction;
        run.aspectDirection = row.direction;
        const DWORD flags = row.flags | (row.printing ? DWORD(LxDraw::NoDecorations) : DWORD(0));
        const QSizeF got = run.CorrectPrintAspect(dc, flags, row.angle);
        EXPECT_NEAR(got.width(), row.expected.width(), 1e-9) << row.cx << "x" << row.cy << " " << row.angle;
        EXPECT_NEAR(got.height(), row.expected.height(), 1e-9) << row.cx << "x" << row.cy << " " << row.angle;
    }
}

// A text object made of runs in their own fonts, laid out as long text.
CTextObj* MakeRuns(const std::vector<std::pair<CLxFontInfo, QString>>& parts, const RECT& frame, int hAlign)
{
    CTextObj* t = NewText(parts.front().first, frame, hAlign);
    for (const auto& [font, chars] : parts) {
        auto run = std::make_unique<CLxString>(font);
        run->SetString(chars);
        t->runs.push_back(std::move(run));
        t->text += chars;
    }
    t->length = int(t->text.size());
    t->RecalcLayout(TRUE, TRUE, 0);
    return t;
}

TEST_F(TextDrawTest, LinesScriptsAndFacesMatchTheirGoldenImages)
{
    auto font = [](const char16_t* face, int size, BYTE charset = ANSI_CHARSET) {
        CLxFontInfo f = TestFont(face, size);
        f.logFont.lfCharSet = charset;
        f.Resolve();
        return f;
    };
    auto page = [&](const QString& name, const QSize& size, const std::function<void()>& build) {
        m_doc.GetCurrentPageObjList()->DeleteAll();
        build();
        ExpectGolden(size, name);
    };

    // Underline and strike-out once and twice; framed runs of two sizes share one frame open
    // between them; justified and equal-length lines.
    page(QStringLiteral("text_lines"), QSize(700, 325), [&] {
        const int rows[][2] = {{1, 0}, {2, 0}, {0, 1}, {0, 2}};
        for (int k = 0; k < 4; ++k) {
            CLxFontInfo f = font(u"Liberation Sans", 110);
            f.underline = rows[k][0];
            f.strikeout = rows[k][1];
            m_doc.AddObject(MakeFramedText(f, QStringLiteral("Lines %1 %2").arg(rows[k][0]).arg(rows[k][1]),
                                           RECT(40, 40 + k * 150, 700, 180 + k * 150), CTextObj::LEFT),
                            FALSE);
        }
        CLxFontInfo framed = font(u"Liberation Sans", 110), larger = font(u"Liberation Sans", 150);
        framed.effect = larger.effect = LxFontEffect::FrameOut;
        larger.textColor = RGB(0, 0, 200);
        m_doc.AddObject(MakeRuns({{framed, QStringLiteral("Frame ")}, {larger, QStringLiteral("runs")},
                                  {font(u"Liberation Sans", 110), QStringLiteral(" end")}},
                                 RECT(760, 40, 1660, 220), CTextObj::LEFT),
                        FALSE);
        m_doc.AddObject(MakeFramedText(font(u"Liberation Sans", 90),
                                       QStringLiteral("Justified lines reach both edges but the last."),
                                       RECT(760, 250, 1660, 520), CTextObj::JUSTIFY),
                        FALSE);
        m_doc.AddObject(MakeFramedText(font(u"Liberation Sans", 100), QStringLiteral("Equal length"),
                                       RECT(760, 600, 1660, 740), CTextObj::EQUALLEN),
                        FALSE);
    });

    // Vertical Japanese: upright kana and kanji, sideways Latin, upright blocks of two digits.
    page(QStringLiteral("text_vertical_japanese"), QSize(700, 325), [&] {
        m_doc.AddObject(MakeVertical(font(u"IPAGothic", 160, SHIFTJIS_CHARSET), QStringLiteral("令和[12]年かなAb"),
                                     RECT(1300, 40, 1660, 760)),
                        FALSE);
        m_doc.AddObject(MakeVertical(font(u"IPAMincho", 160, SHIFTJIS_CHARSET), QStringLiteral("明朝体のカナ[24]漢字とLatin文字"),
                                     RECT(500, 40, 1200, 760)),
                        FALSE);
    });

    // Hebrew and Arabic among Latin words, in a left-to-right and a right-to-left document.
    for (const int rtl : {0, 1}) {
        page(rtl ? QStringLiteral("text_bidi_rtl") : QStringLiteral("text_bidi_ltr"), QSize(700, 325), [&] {
            m_doc.m_bRightToLeft = rtl;
            const QString lines[] = {QStringLiteral("Hebrew שלום עולם here"),
                                     QStringLiteral("Arabic مرحبا بالعالم 123 here")};
            for (int k = 0; k < 2; ++k) {
                CTextObj* t =
                    MakeFramedText(font(u"DejaVu Sans", 140, k ? ARABIC_CHARSET : HEBREW_CHARSET), lines[k],
                                   RECT(40, 60 + k * 300, 1640, 320 + k * 300), rtl ? CTextObj::RIGHT : CTextObj::LEFT);
                m_doc.AddObject(t, FALSE);
                t->RecalcLayout(TRUE, TRUE, 0);
            }
        });
    }
    m_doc.m_bRightToLeft = 0;

    // Thai wrapped at word boundaries in Garuda.
    page(QStringLiteral("text_thai"), QSize(700, 325), [&] {
        m_doc.AddObject(MakeFramedText(font(u"Garuda", 140, THAI_CHARSET),
                                       QStringLiteral("ภาษาไทยเป็นภาษาที่มีระดับเสียงของคำแน่นอนหรือวรรณยุกต์เช่นเดียวกับภาษาจีน"),
                                       RECT(40, 40, 1000, 760), CTextObj::LEFT),
                        FALSE);
    });

    // An outline effect on the cubic curves of a CFF face.
    page(QStringLiteral("text_outline_cff"), QSize(700, 225), [&] {
        CLxFontInfo f = font(u"Nimbus Sans", 240);
        ASSERT_EQ(f.FaceName(), QStringLiteral("Nimbus Sans"));
        f.effect = LxFontEffect::Outline;
        m_doc.AddObject(MakeFramedText(f, QStringLiteral("Curves OSQ"), RECT(40, 40, 1660, 500), CTextObj::LEFT),
                        FALSE);
    });
}

// "Ag" at 0, 90, 180 and 270 degrees and a vertical column, all with one effect.
TEST_F(TextDrawTest, EveryEffectInEveryDirectionMatchesItsGoldenImage)
{
    const struct {
        int effect;
        const char* name;
    } effects[] = {
        {LxFontEffect::NoEffect, "noeffect"},   {LxFontEffect::ShadowLight, "shadowlight"},
        {LxFontEffect::Shadow, "shadow"},       {LxFontEffect::Horizontal, "horizontal"},
        {LxFontEffect::Outline, "outline"},     {LxFontEffect::Surround, "surround"},
        {LxFontEffect::FrameOut, "frameout"},   {LxFontEffect::Reversal, "reversal"},
    };
    for (const auto& e : effects) {
        m_doc.GetCurrentPageObjList()->DeleteAll();
        CLxFontInfo font = TestFont(u"Liberation Sans", 160);
        font.effect = e.effect;
        font.textColor = e.effect == LxFontEffect::Reversal ? RGB(0, 0, 160) : RGB(0, 0, 0);
        if (e.effect == LxFontEffect::Reversal)
            m_doc.AddObject(DarkRectangle(RECT(20, 20, 1140, 660)).release(), FALSE);
        // Frames 400 x 180 turned about their centres.
        const struct {
            int angle, cx, cy;
        } turns[] = {{0, 230, 120}, {180, 230, 380}, {90, 560, 250}, {270, 780, 250}};
        for (const auto& turn : turns) {
            CTextObj* t =
                MakeFramedText(font, QStringLiteral("Ag"),
                               RECT(turn.cx - 200, turn.cy - 90, turn.cx + 200, turn.cy + 90), CTextObj::CENTER);
            if (turn.angle != 0) {
                ASSERT_TRUE(t->Rotate(turn.angle)) << turn.angle;
            }
            m_doc.AddObject(t, FALSE);
        }
        m_doc.AddObject(MakeVertical(JapaneseLike(font, 160), QStringLiteral("縦Ag"), RECT(920, 60, 1120, 640)), FALSE);
        ExpectGolden(QSize(475, 275), QStringLiteral("text_effect_") + QLatin1String(e.name));
    }
}

// A text whose fixed frame clips it: lines wrapped or, with `wrap` false, one line that runs
// on past the frame.
CTextObj* MakeClippedText(const CLxFontInfo& font, const QString& s, const RECT& frame, bool wrap)
{
    CTextObj* t = NewText(font, frame, CTextObj::LEFT);
    t->clipFrame = 1;
    t->SetTextMode(wrap ? 3 : 1);
    TypeText(*t, s);
    t->RecalcLayout(TRUE, TRUE, 0);
    return t;
}

// Texts cut by their frames in every effect, turned and in vertical writing: the strokes and
// shadows of letters just outside a frame still reach into it, on screen and in print.
TEST_F(TextDrawTest, TextsCutByTheirFramesMatchTheirGoldenImagesInEveryEffect)
{
    const int effects[] = {LxFontEffect::NoEffect,   LxFontEffect::ShadowLight, LxFontEffect::Shadow,
                           LxFontEffect::Horizontal, LxFontEffect::Outline,     LxFontEffect::Surround,
                           LxFontEffect::FrameOut,   LxFontEffect::Reversal};
    for (int k = 0; k < 8; ++k) {
        const int left = (k % 2) * 1000, top = (k / 2) * 300;
        CLxFontInfo font = TestFont(u"Liberation Sans", 120);
        font.effect = effects[k];
        font.textColor = effects[k] == LxFontEffect::Reversal ? RGB(0, 0, 160) : RGB(0, 0, 0);
        if (effects[k] == LxFontEffect::Reversal)
            m_doc.AddObject(DarkRectangle(RECT(left + 20, top + 10, left + 990, top + 295)).release(), FALSE);
        // A line cut at both ends, one whose frame cuts its letters' tops, and wrapped lines
        // cut by the frame's bottom.
        CTextObj* across = MakeClippedText(font, QStringLiteral("Wavy glyphs run out of the frame"),
                                           RECT(left + 40, top + 20, left + 520, top + 140), false);
        across->lineRuns[0]->penX -= 55;
        m_doc.AddObject(across, FALSE);
        CTextObj* low =
            MakeClippedText(font, QStringLiteral("Wy Ag"), RECT(left + 40, top + 160, left + 240, top + 280), false);
        low->lineRuns[0]->penY -= 60;
        m_doc.AddObject(low, FALSE);
        m_doc.AddObject(
            MakeClippedText(font, QStringLiteral("Ag Wy gA"), RECT(left + 280, top + 160, left + 520, top + 290), true),
            FALSE);

        CTextObj* turned = MakeClippedText(font, QStringLiteral("Turned Wy Ag"),
                                           RECT(left + 560, top + 100, left + 820, top + 200), false);
        ASSERT_TRUE(turned->Rotate(90));
        turned->lineRuns[0]->penY -= 40;
        m_doc.AddObject(turned, FALSE);

        CTextObj* column = MakeVertical(JapaneseLike(font, 100), QStringLiteral("縦書きAgの列"),
                                        RECT(left + 800, top + 20, left + 980, top + 280), true);
        for (CLxString* run : column->lineRuns)
            run->penY -= 60;
        m_doc.AddObject(column, FALSE);
    }
    ExpectGolden(QSize(900, 500), QStringLiteral("text_clipped_effects"));
    EXPECT_TRUE(GoldenImage::Matches(Render(QSize(900, 500), true), QStringLiteral(CARDENO_TEST_DATA),
                                     QStringLiteral("text_clipped_effects_print"), kGoldenTolerance));
}

// A clip whose edge passes near the glyphs, where only an effect's strokes or shadow may
// reach: the clipped drawing is the whole drawing cut to the clip, at edges a pixel or less
// apart on every side. (Stripes count from the clip's edge, so they are left out.)
TEST_F(TextDrawTest, AClippedRunShowsAllThatItsEffectsReachIntoTheClip)
{
    const QSize size(200, 140);
    const QRgb white = qRgb(255, 255, 255);
    for (const int effect : {LxFontEffect::NoEffect, LxFontEffect::ShadowLight, LxFontEffect::Shadow,
                             LxFontEffect::Outline, LxFontEffect::Surround}) {
        CLxFontInfo font = TestFont(u"Liberation Sans", 160);
        font.effect = effect;
        std::unique_ptr<CTextObj> t(
            MakeFramedText(font, QStringLiteral("lIl"), RECT(60, 60, 400, 300), CTextObj::LEFT));
        CLxString& run = *t->lineRuns[0];
        const QImage whole = Paint(size, [&](LxDC& dc) { run.Draw(&dc, 0); });
        const QRect ink = InkBox(whole, white);
        ASSERT_FALSE(ink.isEmpty()) << effect;
        // Clips that keep one side of an edge, in layout units.
        std::vector<RECT> clips;
        const int l = ink.left() * 720 / kDpi - 4, r = (ink.right() + 2) * 720 / kDpi + 4;
        const int tp = ink.top() * 720 / kDpi - 4, b = (ink.bottom() + 2) * 720 / kDpi + 4;
        for (int x = l; x <= r; x += 2) {
            clips.push_back(RECT(x, 0, 1000, 1000));
            clips.push_back(RECT(0, 0, x, 1000));
        }
        for (int y = tp; y <= b; y += 2) {
            clips.push_back(RECT(0, y, 1000, 1000));
            clips.push_back(RECT(0, 0, 1000, y));
        }
        for (const RECT& clip : clips) {
            LxRect device;
            const QImage cut = Paint(size, [&](LxDC& dc) {
                dc.IntersectClipRect(clip);
                dc.GetClipBox(device);
                dc.LPtoDP(device);
                run.Draw(&dc, 0);
            });
            QImage expected(size, whole.format());
            expected.fill(white);
            const QRect kept = QRect(device.left, device.top, device.Width(), device.Height()) & expected.rect();
            QPainter(&expected).drawImage(kept.topLeft(), whole.copy(kept));
            ASSERT_EQ(GoldenImage::DifferingFraction(cut, expected, 0), 0.0)
                << effect << " clip " << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom;
        }
    }
}

// A line of 1,200 letters whose frame shows about ten of them, turned or not, in effects
// drawn as text and as outlines: on screen, in print and into a PDF page only the glyphs that
// can show are drawn.
TEST_F(TextDrawTest, ALineCutByItsFrameDrawsOnlyTheGlyphsItShows)
{
    QString letters;
    for (int k = 0; k < 1200; ++k)
        letters += QChar(u'a' + k % 26);
    const QSize size(600, 350);
    const struct {
        int effect, turn;
    } rows[] = {
        {LxFontEffect::NoEffect, 0},   {LxFontEffect::NoEffect, 90}, {LxFontEffect::FrameOut, 0},
        {LxFontEffect::Shadow, 0},     {LxFontEffect::Outline, 90},  {LxFontEffect::Surround, 0},
        {LxFontEffect::Horizontal, 0},
    };
    for (const auto& row : rows) {
        m_doc.GetCurrentPageObjList()->DeleteAll();
        CLxFontInfo font = TestFont(u"Liberation Sans", 120);
        font.effect = row.effect;
        CTextObj* t = NewText(font, RECT(300, 300, 900, 600), CTextObj::LEFT);
        t->clipFrame = 1;
        t->SetTextMode(1);
        auto run = std::make_unique<CLxString>(font);
        run->SetString(letters);
        t->runs.push_back(std::move(run));
        t->text = letters;
        t->length = int(letters.size());
        t->RecalcLayout(TRUE, TRUE, 0);
        if (row.turn != 0) {
            ASSERT_TRUE(t->Rotate(row.turn));
        }
        m_doc.AddObject(t, FALSE);
        ASSERT_EQ(t->lineRuns.size(), size_t(1));
        CLxString& line = *t->lineRuns[0];
        // The line starts well before its frame, so that the frame cuts it at both ends.
        const LxPoint first = line.GetCharRect(0, 1).CenterPoint(), second = line.GetCharRect(1, 1).CenterPoint();
        line.penX -= 5 * (second.x - first.x);
        line.penY -= 5 * (second.y - first.y);
        const RECT frame = t->m_rect.Normalized();
        int shown = 0;
        for (int i = 0; i < line.GetSize(); ++i) {
            const RECT r = line.GetCharRect(i, 1);
            shown += r.left < frame.right && frame.left < r.right && r.top < frame.bottom && frame.top < r.bottom;
        }
        ASSERT_GT(shown, 5);
        ASSERT_LT(shown, 20);

        const std::function<void()> targets[] = {
            [&] { Render(size, false); },
            [&] { Render(size, true); },
            [&] {
                RenderPdf(size, kDpi, kDpi, [&](LxDC& dc) {
                    dc.SetMapMode(MM_ANISOTROPIC);
                    dc.SetWindowExt(720, 720);
                    dc.SetViewportExt(kDpi, kDpi);
                    m_doc.DrawObjects(&dc, nullptr, nullptr, DWORD(-1));
                });
            },
        };
        int target = 0;
        for (const auto& draw : targets) {
            const qint64 before = LxWorkProbe::Read("CLxString.DrawnGlyphCount");
            draw();
            const qint64 drawn = LxWorkProbe::Read("CLxString.DrawnGlyphCount") - before;
            // A letter each side may be drawn for what its effect or smoothing reaches.
            EXPECT_GE(drawn, shown) << row.effect << " " << row.turn << " target " << target;
            EXPECT_LE(drawn, shown + 4) << row.effect << " " << row.turn << " target " << target;
            ++target;
        }
    }
}

// A line of 60,000 letters whose frame shows a few of them, with and without spacing of each
// character: drawing it steps the pen once for each glyph, however long the line, and finds
// each step's spacing without searching the line for it.
TEST_F(TextDrawTest, PlacingALongClippedLineStepsThePenOnceForEachGlyph)
{
    constexpr int kLetters = 60000;
    QString letters;
    for (int k = 0; k < kLetters; ++k)
        letters += QChar(u'a' + k % 26);
    for (const UINT spacing : {0u, 5u}) {
        m_doc.GetCurrentPageObjList()->DeleteAll();
        CTextObj* t = NewText(TestFont(u"Liberation Sans", 120), RECT(300, 300, 900, 600), CTextObj::LEFT);
        t->clipFrame = 1;
        t->SetTextMode(1);
        TypeText(*t, letters);
        t->RecalcLayout(TRUE, TRUE, 0);
        m_doc.AddObject(t, FALSE);
        ASSERT_EQ(t->lineRuns.size(), size_t(1));
        CLxString& line = *t->lineRuns[0];
        ASSERT_EQ(line.glyphs.size(), size_t(kLetters));
        const std::vector<UINT> extra(size_t(kLetters), spacing);
        line.SetCharSpacing(&extra, 0);
        for (const bool printing : {false, true}) {
            const qint64 before = LxWorkProbe::Read("CLxString.PlacementSteps");
            const QImage image = Render(QSize(400, 300), printing);
            const qint64 steps = LxWorkProbe::Read("CLxString.PlacementSteps") - before;
            EXPECT_GT(InkPixels(image), 0) << spacing << " " << printing;
            // A step for each glyph, and one for each character when the line has spacing.
            EXPECT_GE(steps, kLetters) << spacing << " " << printing;
            EXPECT_LE(steps, 2 * kLetters) << spacing << " " << printing;
        }
    }
}

// Spacing after a character moves every glyph after it, and a cluster's spacing is its first
// character's: a mark in the cluster adds none of its own.
TEST_F(TextDrawTest, CharacterSpacingMovesTheGlyphsAfterEachClusterStart)
{
    const QSize size(400, 120);
    // The left edge of each run of inked columns.
    const auto inkStarts = [&](const QImage& image) {
        std::vector<int> starts;
        bool inked = false;
        for (int x = 0; x < image.width(); ++x) {
            bool column = false;
            for (int y = 0; y < image.height() && !column; ++y)
                column = qGray(image.pixel(x, y)) < 128;
            if (column && !inked)
                starts.push_back(x);
            inked = column;
        }
        return starts;
    };
    const struct {
        const char16_t* text;
        std::vector<UINT> spacing;
        int lastShift;  // layout units the last glyph moves
    } rows[] = {
        {u"lll", {72, 144, 0}, 216},
        {u"l\u0301ll", {72, 720, 144, 0}, 216},
    };
    for (const auto& row : rows) {
        std::unique_ptr<CTextObj> t(MakeFramedText(TestFont(u"Liberation Sans", 160), QString::fromUtf16(row.text),
                                                   RECT(60, 60, 1400, 300), CTextObj::LEFT));
        CLxString& run = *t->lineRuns[0];
        const std::vector<int> plain = inkStarts(Paint(size, [&](LxDC& dc) { run.Draw(&dc, 0); }));
        run.SetCharSpacing(&row.spacing, 0);
        const std::vector<int> spaced = inkStarts(Paint(size, [&](LxDC& dc) { run.Draw(&dc, 0); }));
        ASSERT_EQ(plain.size(), size_t(3)) << QString::fromUtf16(row.text).toStdString();
        ASSERT_EQ(spaced.size(), size_t(3));
        EXPECT_EQ(spaced[0], plain[0]);
        EXPECT_NEAR(spaced[2] - plain[2], row.lastShift * kDpi / 720.0, 1)
            << QString::fromUtf16(row.text).toStdString();
    }
}

TEST_F(TextDrawTest, APdfPageClipsOnlyTheTextThatCrossesItsFrame)
{
    const CLxFontInfo font = TestFont(u"Liberation Sans", 200);
    m_doc.AddObject(MakeFramedText(font, QStringLiteral("Inside"), RECT(60, 60, 1400, 400), CTextObj::CENTER), FALSE);
    CTextObj* across = MakeFramedText(font, QStringLiteral("Across"), RECT(120, 500, 1400, 800), CTextObj::LEFT);
    across->clipFrame = 1;
    // The run starts left of its frame: the frame cuts its first letter.
    across->lineRuns[0]->penX -= 60;
    m_doc.AddObject(across, FALSE);

    const QSize size(600, 350);
    const QImage image = Render(size, true);
    const int frameLeft = 120 * kDpi / 720;
    const QRect lower = InkBox(image.copy(0, 500 * kDpi / 720, size.width(), 300 * kDpi / 720), qRgb(255, 255, 255));
    ASSERT_EQ(lower.left(), frameLeft);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    const QImage printed = RenderPdf(
        size, kDpi, kDpi,
        [&](LxDC& dc) {
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowExt(720, 720);
            dc.SetViewportExt(kDpi, kDpi);
            m_doc.SetPageColours(&dc);
            m_doc.DrawObjects(&dc, nullptr, nullptr, DWORD(-1));
        },
        pdf);
    EXPECT_LE(std::max(StrayFraction(printed, image, kGoldenTolerance.channel),
                       StrayFraction(image, printed, kGoldenTolerance.channel)),
              kGoldenTolerance.fraction);
    EXPECT_EQ(InkBox(printed.copy(0, 500 * kDpi / 720, size.width(), 300 * kDpi / 720), qRgb(255, 255, 255)).left(),
              frameLeft);
    // The text inside its frame sets no clip; the one across its frame sets its frame.
    EXPECT_EQ(PdfClipCount(pdf), 1);
}

TEST_F(TextDrawTest, NumberingAreasAreMarkedOnScreenOnly)
{
    std::unique_ptr<CTextObj> t(MakeFramedText(TestFont(u"Liberation Sans", 200), QStringLiteral("No.0098"),
                                               RECT(100, 100, 1300, 400), CTextObj::LEFT));
    t->numAreas.push_back({3, 7});
    auto draw = [&](DWORD flags) {
        return Paint(QSize(600, 200), [&](LxDC& dc) { t->Draw(&dc, flags); });
    };
    const QImage plain = draw(0), marked = draw(2);
    EXPECT_GT(GoldenImage::DifferingFraction(marked, plain, 0), 0.001);
    // Only over the digits: the box starts after "No.".
    const RECT digits = t->runs[0]->GetCharRect(3, 4);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < int(digits.left * kDpi / 720) - 2; ++x)
            ASSERT_EQ(marked.pixel(x, y), plain.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(draw(2 | LxDraw::NoDecorations), draw(LxDraw::NoDecorations));

    // Through the page drawing: marked on screen, and printed as if there were no areas.
    CTextObj* numbered = MakeFramedText(TestFont(u"Liberation Sans", 200), QStringLiteral("No.0098 or 12"),
                                        RECT(60, 60, 1560, 360), CTextObj::LEFT);
    numbered->numAreas = {{3, 7}, {11, 13}};
    m_doc.AddObject(numbered, FALSE);
    ExpectGolden(QSize(675, 175), QStringLiteral("text_numbering_marks"));
    const QImage screen = Render(QSize(675, 175), false), printed = Render(QSize(675, 175), true);
    numbered->numAreas.clear();
    EXPECT_GT(GoldenImage::DifferingFraction(Render(QSize(675, 175), false), screen, 0), 0.001);
    EXPECT_EQ(Render(QSize(675, 175), true), printed);
}

// `s` in the face, in a frame `inches` wide, turned by `turn` degrees.
std::unique_ptr<CTextObj> OneLine(const CLxFontInfo& font, const QString& s, int inches, int turn = 0)
{
    std::unique_ptr<CTextObj> t(NewText(font, RECT(40, 40, 40 + 720 * inches, 400), CTextObj::LEFT));
    t->SetTextMode(1);
    TypeText(*t, s);
    t->RecalcLayout(TRUE, TRUE, 0);
    if (turn != 0)
        t->Rotate(turn);
    return t;
}

// The object's frame and a margin, drawn by `paint` at `dpi`.
QImage PaintFramed(const CTextObj& t, int dpi, const std::function<void(LxDC&)>& paint)
{
    const RECT frame = t.m_rect.Normalized();
    const QSize size(MulDiv(frame.right - frame.left + 80, dpi, 720), MulDiv(frame.bottom - frame.top + 80, dpi, 720));
    return PaintLayoutImage(size, dpi, [&](LxDC& dc) {
        dc.SetWindowOrg(frame.left - 40, frame.top - 40);
        paint(dc);
    });
}

// A long line is filled in pieces, and the pieces paint the pixels the line filled as one path
// paints: in Latin, in joined Arabic and with combining marks, straight and turned, on the
// screen and in print.
TEST_F(TextDrawTest, ALongLineFilledInPiecesPaintsWhatItFilledWholePaints)
{
    const auto font = [](const char16_t* face, int size, BYTE charset) {
        CLxFontInfo f = TestFont(face, size);
        f.logFont.lfCharSet = charset;
        f.Resolve();
        return f;
    };
    const struct {
        const char* name;
        CLxFontInfo font;
        QString words;
    } rows[] = {
        {"latin", font(u"Liberation Sans", 50, ANSI_CHARSET), QStringLiteral("Quick brown foxes jump; ")},
        {"arabic", font(u"DejaVu Sans", 70, ARABIC_CHARSET), QStringLiteral("مرحبا بالعالم ")},
        {"marks", font(u"DejaVu Sans", 60, ANSI_CHARSET), QString::fromUtf16(u"e\u0301a\u0308o\u0302\u0323 n\u0303y ")},
    };
    for (const auto& row : rows) {
        QString s;
        while (s.size() < 240)
            s += row.words;
        for (const int turn : {0, 90}) {
            const std::unique_ptr<CTextObj> t = OneLine(row.font, s, 16, turn);
            size_t longest = 0;
            for (const auto& run : t->lineRuns)
                longest = std::max(longest, run->glyphs.size());
            ASSERT_GT(longest, size_t(100)) << row.name;
            for (const int dpi : {96, 300}) {
                size_t pieces = 0;
                const QImage whole = PaintFramed(*t, dpi, [&](LxDC& dc) {
                    for (const auto& run : t->lineRuns) {
                        QPainterPath path;
                        path.setFillRule(Qt::WindingFill);
                        for (const CLxString::GlyphPiece& piece : run->GlyphPieces(dc.DeviceTransform())) {
                            path.addPath(piece.path);
                            ++pieces;
                        }
                        dc.FillAlpha(path, row.font.textColor, 255, true);
                    }
                });
                const QImage drawn = PaintFramed(*t, dpi, [&](LxDC& dc) {
                    for (const auto& run : t->lineRuns)
                        run->Draw(&dc, 0);
                });
                EXPECT_GT(pieces, t->lineRuns.size() + 3) << row.name << " " << turn << " " << dpi;
                EXPECT_GT(InkPixels(drawn), 0) << row.name;
                EXPECT_TRUE(drawn == whole) << row.name << " " << turn << " " << dpi;
            }
        }
    }
}

// What filling a line costs the smoothing rasterizer grows with the line's length, not its
// square: a line of 1,100 letters four times as much as one of 275.
TEST_F(TextDrawTest, FillingALineGrowsWithItsLength)
{
    constexpr int kDpi384 = 384;
    int64_t work[2] = {};
    int k = 0;
    for (const int n : {275, 1100}) {
        QString letters;
        for (int i = 0; i < n; ++i)
            letters += QChar(u'a' + i % 26);
        const std::unique_ptr<CTextObj> t = OneLine(TestFont(u"Liberation Sans", 50), letters, 48);
        ASSERT_EQ(t->lineRuns.size(), size_t(1));
        CLxString& line = *t->lineRuns[0];
        LxWorkProbe::Find("CLxString.FilledRowEdgePairs").Reset();
        const QImage drawn = PaintFramed(*t, kDpi384, [&](LxDC& dc) { line.Draw(&dc, 0); });
        EXPECT_GT(InkPixels(drawn), 0);
        work[k++] = LxWorkProbe::Read("CLxString.FilledRowEdgePairs");
    }
    ASSERT_GT(work[0], 0);
    const double ratio = double(work[1]) / double(work[0]);
    EXPECT_GT(ratio, 3.0) << work[0] << " " << work[1];
    EXPECT_LT(ratio, 5.0) << work[0] << " " << work[1];
}

}  // namespace
