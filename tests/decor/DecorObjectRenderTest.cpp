// Date/time and calendar objects drawn whole (frame, text, badge, month grid) at screen and
// printer resolution, compared with goldens; the printer pages also go through a PDF.
#include "decor/CalendarObj.h"
#include "decor/DateTimeObj.h"

#include "DecorTestSupport.h"
#include "common/GoldenImage.h"
#include "common/LayoutImage.h"
#include "common/PdfRaster.h"
#include "layout/ObjectTestSupport.h"
#include "platform/LxLocale.h"
#include "text/LxString.h"
#include "text/TextObj.h"

#include <algorithm>
#include <functional>

namespace {

// The first number is the difference allowed in a colour channel, the second the share of pixels
// that may exceed it, here 0.4 percent.
const ImageTolerance kRenderTolerance{8, 0.004};
// Hairline strokes of narrow month-sheet glyphs land a little differently in the PDF rasteriser.
const ImageTolerance kPrintTolerance{8, 0.006};

CLxFontInfo RenderFont(const char16_t* face, int size, BYTE charset = ANSI_CHARSET, int effect = 0)
{
    CLxFontInfo f = DecorTestFont(size, face, charset);
    f.effect = effect;
    return f;
}

struct Scene {
    const char* name;
    QSize inches100;  // the page in 1/100 inch
    // The object is built by a function because the scene list is created before SetUp runs.
    // Making the object inside the test ensures that the clock and the locale are already fixed.
    std::function<LxObjPtr()> make;
    DWORD flags = 0;
};

// A stored date in a 1.6 x 0.5 inch frame (turned frames stand upright).
LxObjPtr RenderDate(int angle, int vertical = 0, int format = 18717,
                    CLxFontInfo font = RenderFont(u"Liberation Sans", 200))
{
    // A quarter turn and vertical text each swap the long and the short side, so both together
    // cancel out: angle 90 with vertical text uses the wide frame again.
    const bool upright = (angle % 180 != 0) != (vertical != 0);
    // At 720 units to the inch, 36 is a margin of 0.05 inch, and 1188 - 36 = 1152 units are the
    // 1.6 inches.
    auto obj = MakeLxObj<CDateTimeObj>(upright ? RECT(36, 36, 396, 1188) : RECT(36, 36, 1188, 396), 0);
    auto* d = static_cast<CDateTimeObj*>(obj.get());
    d->fontInfo = font;
    d->m_nAngle = angle;
    d->engine.atPrint = 0;
    d->engine.year = 2008, d->engine.month = 3, d->engine.day = 5;
    d->engine.format = format;
    d->engine.vertical = vertical;
    // Layout comes last because the font, angle, format and direction set above all affect how the
    // text fits.
    d->RecalcLayout();
    return obj;
}

LxObjPtr RenderCalendar(int year, int month, int period, int row, int angle, const RECT& frame)
{
    auto obj = MakeLxObj<CCalendarObj>(frame);
    auto* c = static_cast<CCalendarObj*>(obj.get());
    c->fontInfo = RenderFont(u"Liberation Sans", 200);
    c->m_nAngle = angle;
    // A single month and a series of months use different format ids, so the format has to follow
    // the period.
    c->engine.format = period > 1 ? 18305 : 18304;
    c->engine.year = year, c->engine.month = month;
    c->engine.calendarPeriod = period;
    // This is not simply a number of rows: the scenes named 3x4 pass 3, but those named 6x2 pass
    // 5.
    c->engine.calendarRow = row;
    c->engine.calendarAlign = 1;
    // The first and the last weekday are marked, so the holiday colour shows at both ends of the
    // week.
    c->engine.weekHolyday[0] = c->engine.weekHolyday[6] = 1;
    c->engine.holiColor = 0x0000FF;
    return obj;
}

class DecorObjectRenderTest : public ObjectTest, public testing::WithParamInterface<Scene> {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        LxLocale::SetUserLocaleName(QStringLiteral("en_US"));
        CDateTimeDraw::SetClock([] { return QDateTime(QDate(2008, 1, 31), QTime(10, 20, 30), Qt::UTC); });
    }
    void TearDown() override
    {
        // The overrides are removed before the base fixture is torn down, the reverse of the order
        // in SetUp.
        CDateTimeDraw::SetClock({});
        LxLocale::SetUserLocaleName(QString());
        ObjectTest::TearDown();
    }
};

TEST_P(DecorObjectRenderTest, MatchesGoldensAndPrintsTheSame)
{
    const Scene& scene = GetParam();
    // One object is drawn up to four times, at two resolutions, as a print and into a PDF, so
    // drawing must not leave changes that affect the next pass.
    LxObjPtr obj = scene.make();
    for (int dpi : {96, 300}) {
        // Hundredths of an inch times dpi, divided by 100, give pixels: a 175 x 75 page is 168 x
        // 72 at 96 dpi and 525 x 225 at 300.
        const QSize size(scene.inches100.width() * dpi / 100, scene.inches100.height() * dpi / 100);
        const auto paint = [&](LxDC& dc) { obj->Draw(&dc, scene.flags); };
        const QImage image = PaintLayoutImage(size, dpi, paint);
        const QString name = QString::fromLatin1(scene.name) + QStringLiteral("_%1").arg(dpi);
        EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), name, kRenderTolerance));
        if (dpi != 300)
            continue;
        // Printing draws without the screen's decorations and smoothing.
        const auto print = [&](LxDC& dc) {
            // The printing mode has to be set before Draw, which depends on it for how the object
            // is rendered.
            dc.SetPrinting(true);
            obj->Draw(&dc, scene.flags | LxDraw::NoDecorations);
        };
        // The PDF is compared with this printed image and not with the golden, since the screen
        // image may contain decorations that a print leaves out.
        const QImage printed = PaintLayoutImage(size, dpi, print);
        const QImage pdf = RenderPdf(size, dpi, dpi, [&](LxDC& dc) {
            // As in GDI, the extents count only in this mapping mode, so it is set first. They map
            // 720 units to dpi pixels, so at 300 dpi x = 1188 lands on pixel 495.
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowExt(720, 720);
            dc.SetViewportExt(dpi, dpi);
            print(dc);
        });
        // The fraction is taken in both directions and the larger one counts, so strokes present
        // in only one of the two images are caught whichever image has them.
        const double differ = std::max(StrayFraction(pdf, printed, kPrintTolerance.channel),
                                       StrayFraction(printed, pdf, kPrintTolerance.channel));
        EXPECT_LE(differ, kPrintTolerance.fraction) << name.toStdString();
        // The failure is already recorded above. This extra comparison runs only then, and its
        // result is deliberately not used.
        if (differ > kPrintTolerance.fraction)
            GoldenImage::Similar(pdf, printed, name + QStringLiteral("_pdf"), kPrintTolerance);
    }
}

// Builds the text by hand in a fixed order: the font first, then the date with its parent, then a
// run holding one placeholder character that carries the date. Ownership of the date leaves this
// function through release(), and the text keeps the run. The final RecalcLayout needs the run,
// the string and the length to agree.
LxObjPtr DateInText()
{
    auto text = MakeLxObj<CTextObj>(RECT(36, 36, 1836, 396));
    auto* t = static_cast<CTextObj*>(text.get());
    t->fontInfo = RenderFont(u"Liberation Sans", 200);
    auto date = MakeLxObj<CDateTimeObj>(RECT(0, 0, 10, 10), 0);
    auto* d = static_cast<CDateTimeObj*>(date.get());
    d->fontInfo = t->fontInfo;
    d->engine.atPrint = 0;
    // Without a fixed frame the 10 x 10 rectangle does not limit the text, which keeps the size of
    // the surrounding type.
    d->engine.fixedFrame = 0;
    d->engine.year = 2008, d->engine.month = 3, d->engine.day = 5;
    d->engine.format = 18717;
    d->m_pParent = t;
    auto run = std::make_unique<CLxString>(*t);
    run->SetString(QString(QChar(CLxString::kObjectChar)));
    run->SetEmbeddedObject(date.release());
    run->Shape(nullptr, TRUE);
    t->runs.push_back(std::move(run));
    t->text = QString(QChar(CLxString::kObjectChar));
    t->length = 1;
    t->RecalcLayout(TRUE, TRUE, 0);
    return text;
}

// Starts from the stored date and then switches to printing time plus 10 days, so the fixed
// clock's 2008-01-31 is shown as 2008/02/10. Layout is not repeated; it was done for 2008/03/05,
// which has the same ten characters.
LxObjPtr Badge()
{
    LxObjPtr obj = RenderDate(0);
    auto* d = static_cast<CDateTimeObj*>(obj.get());
    d->engine.atPrint = 1;
    d->engine.addition = 1;
    d->engine.units = CDateTimeDraw::kDays;
    d->engine.addPeriod = 10;
    return obj;
}

// The scene name serves both as the test name and as the start of the golden's name, as in
// obj_date_0_96, so renaming a scene also changes the images it looks for. Names must be unique
// and limited to letters, digits and underscores. The two single months are the extremes for a
// week starting on weekday 0: February 2009 needs 0 + 28 cells, 4 rows, and August 2008 begins in
// column 5 and needs 5 + 31, 6 rows. Turned calendars swap the sides of both page and frame.
INSTANTIATE_TEST_SUITE_P(
    Objects, DecorObjectRenderTest,
    testing::Values(Scene{"obj_date_0", {175, 75}, [] { return RenderDate(0); }},
                    Scene{"obj_date_90", {75, 175}, [] { return RenderDate(90); }},
                    Scene{"obj_date_180", {175, 75}, [] { return RenderDate(180); }},
                    Scene{"obj_date_270", {75, 175}, [] { return RenderDate(270); }},
                    Scene{"obj_date_vertical", {75, 175}, [] { return RenderDate(0, 1); }},
                    Scene{"obj_kanji_vertical",
                          {75, 175},
                          [] { return RenderDate(0, 1, 18712, RenderFont(u"IPAMincho", 200, SHIFTJIS_CHARSET)); }},
                    Scene{"obj_fullwidth_vertical",
                          {75, 175},
                          [] { return RenderDate(0, 1, 18717, RenderFont(u"IPAMincho", 200, SHIFTJIS_CHARSET)); }},
                    Scene{"obj_frameout",
                          {175, 75},
                          [] {
                              return RenderDate(
                                  0, 0, 18717,
                                  RenderFont(u"Liberation Sans", 200, ANSI_CHARSET, LxFontEffect::FrameOut));
                          }},
                    Scene{"obj_badge", {175, 75}, Badge, 0x2},
                    Scene{"obj_calendar_3x4_0",
                          {300, 400},
                          [] { return RenderCalendar(2008, 1, 12, 3, 0, RECT(36, 36, 2124, 2844)); }},
                    Scene{"obj_calendar_3x4_90",
                          {400, 300},
                          [] { return RenderCalendar(2008, 1, 12, 3, 90, RECT(36, 36, 2844, 2124)); }},
                    Scene{"obj_calendar_6x2_0",
                          {400, 200},
                          [] { return RenderCalendar(2008, 1, 12, 5, 0, RECT(36, 36, 2844, 1404)); }},
                    Scene{"obj_calendar_6x2_90",
                          {200, 400},
                          [] { return RenderCalendar(2008, 1, 12, 5, 90, RECT(36, 36, 1404, 2844)); }},
                    Scene{"obj_calendar_2009_02",
                          {425, 150},
                          [] { return RenderCalendar(2009, 2, 1, 1, 0, RECT(36, 36, 2916, 900)); }},
                    Scene{"obj_calendar_2008_08",
                          {425, 150},
                          [] { return RenderCalendar(2008, 8, 1, 1, 0, RECT(36, 36, 2916, 900)); }},
                    Scene{"obj_date_in_text", {250, 75}, DateInText}),
    [](const testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

}  // namespace
