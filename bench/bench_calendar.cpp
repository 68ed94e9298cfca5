// Date/time and calendar objects: a year calendar drawn at printer resolution, again and for
// the first time, against Qt drawing the same strings, a vertical kanji date fitted and drawn
// against HarfBuzz shaping its text, and the slowest fit of a date into its frame.
#include "BenchFontInfo.h"
#include "RawHarfBuzz.h"
#include "decor/CalendarObj.h"
#include "decor/DateTimeObj.h"

#include "platform/LxDC.h"
#include "platform/LxLocale.h"
#include "platform/LxWorkProbe.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

constexpr int kCalendarDpi = 300;
// 3 x 4 inches: three columns of four months.
const RECT kCalendarFrame(0, 0, 2160, 2880);
const char* const kMinchoFile = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

QImage CalendarPage(int dpi = kCalendarDpi)
{
    QImage image(kCalendarFrame.Width() * dpi / 720, kCalendarFrame.Height() * dpi / 720, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void YearCalendarSettings(CCalendarObj& calendar)
{
    calendar.fontInfo = BenchFontInfo(u"Liberation Sans", 200, ANSI_CHARSET);
    calendar.engine.format = 18305;
    calendar.engine.year = 2009, calendar.engine.month = 1;
    calendar.engine.calendarPeriod = 12;
    calendar.engine.calendarRow = 3;
    calendar.engine.calendarAlign = 1;
    calendar.engine.weekHolyday[0] = calendar.engine.weekHolyday[6] = 1;
}

void BM_YearCalendar(benchmark::State& state)
{
    LxLocale::SetUserLocaleName(QStringLiteral("en_US"));
    CCalendarObj calendar(kCalendarFrame);
    YearCalendarSettings(calendar);
    // At printer resolution, or on the screen at 100 %.
    const int dpi = int(state.range(0));
    QImage image = CalendarPage(dpi);
    for (auto _ : state) {
        LxDC dc = LxDC::ForImage(image, dpi, dpi);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(dpi, dpi);
        calendar.Draw(&dc, dpi == kCalendarDpi ? DWORD(LxDraw::NoDecorations) : DWORD(0));
    }
    benchmark::DoNotOptimize(image.constBits());
    LxLocale::SetUserLocaleName(QString());
}

// The calendar as a sheet never drawn before: each drawing moves it by a new fraction of a
// pixel, so that no text finds the pixels of an earlier fill of the same outlines.
void BM_YearCalendarFirstDraw(benchmark::State& state)
{
    LxLocale::SetUserLocaleName(QStringLiteral("en_US"));
    CCalendarObj calendar(kCalendarFrame);
    YearCalendarSettings(calendar);
    QImage image = CalendarPage();
    // Counted over every run of the benchmark: 64 x 64 places, a twelfth of an inch each way.
    static int drawn = 0;
    for (auto _ : state) {
        ++drawn;
        LxDC dc = LxDC::ForImage(image, kCalendarDpi, kCalendarDpi);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(kCalendarDpi, kCalendarDpi);
        dc.SetWindowOrg(-(drawn % 64), -(drawn / 64 % 64));
        calendar.Draw(&dc, LxDraw::NoDecorations);
    }
    benchmark::DoNotOptimize(image.constBits());
    LxLocale::SetUserLocaleName(QString());
}

// The same strings of the twelve sheets where a sheet puts them, drawn by Qt alone.
void BM_YearCalendarQtText(benchmark::State& state)
{
    QImage image = CalendarPage();
    const int cellW = image.width() / 3, cellH = image.height() / 4;
    static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QFont big(QStringLiteral("Liberation Sans"));
    QFont small(QStringLiteral("Liberation Sans"));
    big.setPixelSize(cellH / 3);
    small.setPixelSize(cellH / 12);
    for (auto _ : state) {
        QPainter painter(&image);
        for (int m = 0; m < 12; ++m) {
            const int x0 = (m % 3) * cellW, y0 = (m / 3) * cellH;
            painter.setFont(big);
            painter.drawText(x0 + cellW / 20, y0 + cellH / 2, QString::number(m + 1));
            painter.setFont(small);
            painter.drawText(x0 + cellW / 20, y0 + cellH * 9 / 10, QStringLiteral("2009"));
            const int rowH = cellH / 8;
            for (int d = 0; d < 7; ++d)
                painter.drawText(x0 + cellW / 3 + d * cellW / 10, y0 + rowH, QString::fromLatin1(kWeekdays[d]));
            for (int day = 1; day <= 31; ++day) {
                const int slot = day + 3;
                painter.drawText(x0 + cellW / 3 + (slot % 7) * cellW / 10, y0 + rowH * (2 + slot / 7),
                                 QString::number(day));
            }
        }
    }
    benchmark::DoNotOptimize(image.constBits());
}

CDateTimeObj& KanjiDate(CDateTimeObj& d, const RECT& frame, int size)
{
    d.fontInfo = BenchFontInfo(u"IPAMincho", size, SHIFTJIS_CHARSET);
    d.m_rect = frame;
    d.engine.atPrint = 0;
    d.engine.year = 2009, d.engine.month = 2, d.engine.day = 14;
    d.engine.format = 18712;
    d.engine.vertical = 1;
    d.engine.fixedFrame = 1;
    return d;
}

void BM_VerticalKanjiDate(benchmark::State& state)
{
    CDateTimeObj date;
    KanjiDate(date, RECT(0, 0, 360, 1800), 300);
    QImage image(150, 750, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (auto _ : state) {
        date.FitTextToFrame();
        LxDC dc = LxDC::ForImage(image, kCalendarDpi, kCalendarDpi);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(kCalendarDpi, kCalendarDpi);
        date.Draw(&dc, LxDraw::NoDecorations);
    }
    state.counters["shapings_per_fit"] = double(LxWorkProbe::Read("CDateTimeObj.LastFitShapings"));
    state.counters["size"] = date.fontInfo.size;
}

void BM_RawHarfBuzzVerticalKanji(benchmark::State& state)
{
    CDateTimeObj date;
    const QString text = KanjiDate(date, RECT(0, 0, 360, 1800), 300).GetDisplayText();
    ShapeWithHarfBuzz(state, kMinchoFile, text, 125, HB_DIRECTION_TTB);
}

// The largest design size in a small frame: the most steps down.
void BM_WorstFitTextToFrame(benchmark::State& state)
{
    CDateTimeObj date;
    date.fontInfo = BenchFontInfo(u"Liberation Sans", 9999, ANSI_CHARSET);
    date.m_rect = RECT(0, 0, 300, 60);
    date.engine.atPrint = 0;
    date.engine.year = 2009, date.engine.month = 2, date.engine.day = 14;
    date.engine.format = 18722;  // a long month name
    for (auto _ : state) {
        date.fontInfo.orgSize = 9999;
        date.FitTextToFrame();
    }
    state.counters["shapings_per_fit"] = double(LxWorkProbe::Read("CDateTimeObj.LastFitShapings"));
    state.counters["size"] = date.fontInfo.size;
}

}  // namespace

BENCHMARK(BM_YearCalendar)->Arg(kCalendarDpi)->Arg(96)->ArgName("dpi")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearCalendarFirstDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearCalendarQtText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerticalKanjiDate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawHarfBuzzVerticalKanji)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorstFitTextToFrame)->Unit(benchmark::kMicrosecond);
