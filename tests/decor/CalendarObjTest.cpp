#include "decor/CalendarObj.h"

#include "common/CountingPageDevice.h"
#include "common/LayoutImage.h"
#include "common/PageWorkBound.h"
#include "decor/CalendarPanel.h"
#include "decor/CalendarRuns.h"
#include "decor/DateTimeObj.h"
#include "layout/EveryClassLayout.h"
#include "layout/LayoutPage.h"
#include "layout/ObjectTestSupport.h"
#include "layout/files/LxTextBudget.h"
#include "layout/files/TextBudgetRead.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxLocale.h"
#include "platform/LxWorkProbe.h"
#include "table/TableCell.h"
#include "table/TableObj.h"
#include "text/LxFontInfo.h"

#include <vector>

namespace {

class CalendarObjTest : public ObjectTest {
protected:
    static std::unique_ptr<CCalendarObj, LxObjDelete> Calendar(int format, int period, int row, int align = 1)
    {
        auto c = MakeLxObj<CCalendarObj>(RECT(0, 0, 3600, 4800));
        c->engine.format = format;
        c->engine.year = 2008, c->engine.month = 8;
        c->engine.calendarPeriod = period;
        c->engine.calendarRow = row;
        c->engine.calendarAlign = align;
        return c;
    }
};

TEST_F(CalendarObjTest, Grids)
{
    struct Case {
        int format, period, row, columns, rows;
    };
    for (const Case& c : {Case{18305, 12, 3, 3, 4}, Case{18305, 12, 5, 6, 2}, Case{18304, 12, 3, 1, 1},
                          Case{18302, 5, 2, 2, 3}, Case{18305, 3, 9, 1, 1}}) {
        auto cal = Calendar(c.format, c.period, c.row);
        int columns = 0, rows = 0;
        cal->GetGrid(columns, rows);
        EXPECT_EQ(columns, c.columns) << c.format << " " << c.period << " " << c.row;
        EXPECT_EQ(rows, c.rows) << c.format << " " << c.period << " " << c.row;
    }
    // Five months in 2 x 3 down the first column first with align 0; the last cell is empty.
    auto down = Calendar(18305, 5, 2, 0);
    EXPECT_EQ(down->MonthIndexOfCell(2, 3, 0, 0), 0);
    EXPECT_EQ(down->MonthIndexOfCell(2, 3, 1, 0), 1);
    EXPECT_EQ(down->MonthIndexOfCell(2, 3, 0, 1), 3);
    EXPECT_EQ(down->MonthIndexOfCell(2, 3, 2, 1), 5);
    auto across = Calendar(18305, 5, 2, 1);
    EXPECT_EQ(across->MonthIndexOfCell(2, 3, 0, 1), 1);
}

TEST_F(CalendarObjTest, TurnedGridStartsAtTheTurnedCorner)
{
    auto cal = Calendar(18305, 12, 3);
    const RECT area(0, 0, 3600, 4800);
    EXPECT_EQ(cal->GetCell(area, 3, 4, 0, 0), RECT(0, 0, 1200, 1200));
    cal->m_nAngle = 180;
    EXPECT_EQ(cal->GetCell(area, 3, 4, 0, 0), RECT(2400, 3600, 3600, 4800));
    cal->m_nAngle = 90;
    EXPECT_EQ(cal->GetCell(area, 3, 4, 0, 0), RECT(2700, 0, 3600, 1600));
}

TEST_F(CalendarObjTest, AMonthBefore1900LeavesOnlyItsCellEmpty)
{
    auto cal = Calendar(18305, 3, 3);
    cal->m_rect = RECT(0, 0, 2160, 720);
    cal->engine.year = 1899, cal->engine.month = 12;  // 1899/12, then 1900/01 and 1900/02
    const QImage image = PaintLayoutImage(QSize(300, 100), 100, [&](LxDC& dc) { cal->Draw(&dc, 0); });
    const auto inkIn = [&image](int x0, int x1) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = x0; x < x1; ++x)
                dark += qGray(image.pixel(x, y)) < 160;
        return dark;
    };
    EXPECT_EQ(inkIn(2, 98), 0);
    EXPECT_GT(inkIn(102, 198), 20);
    EXPECT_GT(inkIn(202, 298), 20);
}

TEST_F(CalendarObjTest, EachTextIsShapedOnceForEveryCalendarInItsFont)
{
    // One sheet of August 2008 draws 64 texts: its month, a weekday name over each of its 31
    // days, the 31 day numbers and its year; 40 of them differ.
    CCalendarRuns::ForThread().Clear();
    auto cal = Calendar(18304, 1, 1);
    cal->m_rect = RECT(0, 0, 2160, 720);
    const auto paint = [](CCalendarObj& calendar, qint64& shaped) {
        const qint64 before = LxWorkProbe::Read("CCalendarRuns.ShapedCount");
        QImage image = PaintLayoutImage(QSize(300, 100), 100, [&](LxDC& dc) { calendar.Draw(&dc, 0); });
        shaped = LxWorkProbe::Read("CCalendarRuns.ShapedCount") - before;
        return image;
    };
    qint64 shaped = 0;
    const QImage first = paint(*cal, shaped);
    EXPECT_EQ(shaped, 40);
    EXPECT_EQ(paint(*cal, shaped), first);
    EXPECT_EQ(shaped, 0);
    // Another calendar of the same sheet takes the same texts.
    auto other = Calendar(18304, 1, 1);
    other->m_rect = cal->m_rect;
    EXPECT_EQ(paint(*other, shaped), first);
    EXPECT_EQ(shaped, 0);

    // Sundays in the holiday colour: the same texts, drawn in another colour.
    cal->engine.weekHolyday[0] = 1;
    cal->engine.holiColor = RGB(0, 0, 255);
    EXPECT_NE(paint(*cal, shaped), first);
    EXPECT_EQ(shaped, 0);

    // Another font: every text is shaped anew, once.
    cal->fontInfo.logFont.lfWeight = 700;
    paint(*cal, shaped);
    EXPECT_EQ(shaped, 40);
    paint(*cal, shaped);
    EXPECT_EQ(shaped, 0);
}

namespace {

// A layout of `count` calendars of `months` sheets, each in a cell of one table of tiny cells
// (5 x 4 units), or on the page at 48 points each.
void SaveCalendars(const QString& path, int count, int months, bool inCells, int effect = LxFontEffect::NoEffect)
{
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    std::vector<LxObjPtr> calendars;
    for (int i = 0; i < count; ++i) {
        auto c = MakeLxObj<CCalendarObj>(RECT(60 + 3 * i, 60 + 3 * i, 540 + 3 * i, 540 + 3 * i));
        c->engine.format = 18305;
        c->engine.year = 2026, c->engine.month = 12;
        c->engine.calendarPeriod = months;
        c->engine.calendarRow = 1;
        c->fontInfo.effect = effect;
        calendars.push_back(std::move(c));
    }
    if (!inCells) {
        for (LxObjPtr& c : calendars) {
            c->SetDocument(&doc);
            doc.GetCurrentPage()->objects.AddTail(c.release());
        }
        WriteLayoutFile(doc, path);
        return;
    }
    auto table = MakeLxObj<CTableObj>(RECT(20, 20, 20 + 5 * count, 24));
    table->m_nColumns = count;
    table->m_nRows = 1;
    table->InitGrid(0, 0, 0);
    table->BuildCells();
    for (int i = 0; i < count; ++i)
        table->GetCellAt(i + 1, 1)->SetContent(std::move(calendars[size_t(i)]));
    table->SetDocument(&doc);
    doc.GetCurrentPage()->objects.AddTail(table.release());
    WriteLayoutFile(doc, path);
}

}  // namespace

TEST_F(CalendarObjTest, ManyCalendarsInTinyTableCellsLayOutNoneOfTheirEmptySheets)
{
    // Each calendar takes its cell's size, too small for a month of 120 to have a cell of its
    // own: none of the sheets can show, and none is laid out at any draw.
    const QString path = m_dir.filePath(QStringLiteral("cells.lbx"));
    SaveCalendars(path, 16, 120, true);
    CLxDoc doc;
    ASSERT_TRUE(ReadChargingText(doc, path).opened);
    const qint64 before = LxWorkProbe::Read("CDateTimeDraw.SheetsLaidOut");
    PaintLayoutImage(QSize(200, 100), 300, [&](LxDC& dc) { doc.DrawObjects(&dc, nullptr, nullptr, DWORD(-1)); });
    EXPECT_EQ(LxWorkProbe::Read("CDateTimeDraw.SheetsLaidOut") - before, 0);

    // On the page each calendar shows all of its sheets; a clip across one of them shows
    // the few it crosses.
    const QString page = m_dir.filePath(QStringLiteral("page.lbx"));
    SaveCalendars(page, 4, 120, false);
    ASSERT_TRUE(ReadChargingText(doc, page).opened);
    const auto laidOut = [&doc](const RECT* clip) {
        const qint64 start = LxWorkProbe::Read("CDateTimeDraw.SheetsLaidOut");
        PaintLayoutImage(QSize(300, 300), 300, [&](LxDC& dc) {
            if (clip)
                dc.IntersectClipRect(*clip);
            doc.DrawObjects(&dc, nullptr, nullptr, DWORD(-1));
        });
        return LxWorkProbe::Read("CDateTimeDraw.SheetsLaidOut") - start;
    };
    EXPECT_EQ(laidOut(nullptr), 4 * 120);
    // Sheets of 4 units: a band of 10 and the few units of rounding either side cross at most
    // 7 of each calendar.
    const RECT band(0, 300, 720, 310);
    const qint64 inBand = laidOut(&band);
    EXPECT_GE(inBand, 4 * 2);
    EXPECT_LE(inBand, 4 * 7);
}

TEST_F(CalendarObjTest, ThePageCountsEverySheetAndStopsTakingThemPastItsBound)
{
    // Sheets of one unit's height draw no text at all, and still each counts its texts as
    // calls: past the bound the page stops and no further sheet is laid out.
    auto cal = Calendar(18305, 120, 1);
    cal->m_rect = RECT(0, 0, 720, 120);
    constexpr qint64 kBound = 100'000;
    PageWorkBound bound(kBound);
    const qint64 before = LxWorkProbe::Read("CDateTimeDraw.SheetsLaidOut");
    bool stopped = false;
    PaintLayoutImage(QSize(100, 100), 100, [&](LxDC& dc) {
        for (int i = 0; i < 100 && !dc.Stopped(); ++i)
            cal->Draw(&dc, 0);
        stopped = dc.Stopped();
    });
    EXPECT_TRUE(stopped);
    // A sheet of a 31-day month counts 40 texts of a call each.
    EXPECT_LE(LxWorkProbe::Read("CDateTimeDraw.SheetsLaidOut") - before, kBound / (38 * 32) + 1);
    EXPECT_GE(LxWorkProbe::Read("CDateTimeDraw.SheetsLaidOut") - before, kBound / (40 * 32) - 1);
}

TEST_F(CalendarObjTest, AReadChargesEachSheetAndRefusesCalendarsPastTheTextBudget)
{
    // In the worst container, table cells: the read charges every sheet the same, and a
    // layout of more sheets than the budget admits is refused with the text's message before
    // it is drawn.
    // A file for each layout: the document keeps the one it read open.
    const auto layout = [this](int count, int months, const char* suffix, int effect = LxFontEffect::NoEffect) {
        QString path =
            m_dir.filePath(QStringLiteral("%1x%2-%3.%4").arg(count).arg(months).arg(effect).arg(QLatin1String(suffix)));
        SaveCalendars(path, count, months, true, effect);
        return path;
    };
    CLxDoc doc;
    const qint64 one = ReadChargingText(doc, layout(10, 1, "lbx")).charged;
    const TextBudgetRead admitted = ReadChargingText(doc, layout(10, 120, "lbx"));
    EXPECT_TRUE(admitted.opened);
    EXPECT_EQ(admitted.charged - one, 10 * 119 * CCalendarObj::kSheetCost);

    const int most = int(LxTextBudget::kMaxCost / (120 * CCalendarObj::kSheetCost));
    const TextBudgetRead refused = ReadChargingText(doc, layout(most + 1, 120, "lbx"));
    EXPECT_FALSE(refused.opened);
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_EQ(refused.messages[0].text, LxTextBudget::Message());

    // The older format reads a calendar as a date/time object and turns it into a calendar:
    // the same charge.
    const qint64 olderOne = ReadChargingText(doc, layout(10, 1, "lbl")).charged;
    EXPECT_EQ(ReadChargingText(doc, layout(10, 120, "lbl")).charged - olderOne, 10 * 119 * CCalendarObj::kSheetCost);
    EXPECT_FALSE(ReadChargingText(doc, layout(most + 1, 120, "lbl")).opened);

    // Sheets drawn with an outline or a shadow cost more each; a frame drawn round the texts
    // does not.
    for (const int effect : {LxFontEffect::Outline, LxFontEffect::ShadowLight, LxFontEffect::FrameOut}) {
        SCOPED_TRACE(effect);
        const qint64 each =
            effect == LxFontEffect::FrameOut ? CCalendarObj::kSheetCost : CCalendarObj::kEffectSheetCost;
        const qint64 oneEach = ReadChargingText(doc, layout(2, 1, "lbx", effect)).charged;
        EXPECT_EQ(ReadChargingText(doc, layout(2, 3, "lbx", effect)).charged - oneEach, 2 * 2 * each);
    }
    const int mostWithEffect = int(LxTextBudget::kMaxCost / (120 * CCalendarObj::kEffectSheetCost));
    EXPECT_FALSE(ReadChargingText(doc, layout(mostWithEffect + 1, 120, "lbx", LxFontEffect::Outline)).opened);
}

TEST_F(CalendarObjTest, AFramedSheetDrawsItsCellFrameOnce)
{
    // The frame-out effect frames the cell of each sheet: one frame (a band for each edge on a
    // PDF page), not one for each of its 40 texts.
    const auto framesOf = [](int months) {
        auto cal = Calendar(18305, months, 1);
        cal->m_rect = RECT(0, 0, 1440, 720 * months);
        const PaintCounts plain = PrintCounted(*cal, QSizeF(144, 72 * months), 300);
        cal->fontInfo.effect = LxFontEffect::FrameOut;
        const PaintCounts framed = PrintCounted(*cal, QSizeF(144, 72 * months), 300);
        EXPECT_EQ(framed.texts, plain.texts);
        return framed.inkCalls - plain.inkCalls;
    };
    const int64_t one = framesOf(1);
    EXPECT_GE(one, 1);
    EXPECT_LE(one, 4);
    EXPECT_EQ(framesOf(3), 3 * one);

    // And the frame shows along the cell's edges.
    auto cal = Calendar(18305, 1, 1);
    cal->m_rect = RECT(0, 0, 1440, 720);
    cal->fontInfo.effect = LxFontEffect::FrameOut;
    const QImage image = PaintLayoutImage(QSize(220, 120), 100, [&](LxDC& dc) { cal->Draw(&dc, 0); });
    int dark = 0;
    for (int y = 20; y < 80; ++y)
        dark += qGray(image.pixel(0, y)) < 160;
    EXPECT_GT(dark, 50);
}

TEST_F(CalendarObjTest, OlderArchiveRoundTripThroughTheStandIn)
{
    auto cal = Calendar(18304, 12, 5);
    cal->engine.atPrint = 1;
    cal->engine.holyCircle = 1;
    cal->engine.weekHolyday[0] = 1;
    cal->engine.monthHolyday[24] = 1;
    CLxObj* slot = cal.release();
    {
        LxFormatVersion::Scope older(66);
        ASSERT_EQ(CLxObj::QueryReplace(&slot, LxQuery::ReplaceAfterLoad), 1);
    }
    auto* standIn = dynamic_cast<CDateTimeObj*>(slot);
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->engine.mode, CDateTimeObj::kModeCalendar);
    EXPECT_EQ(standIn->engine.format, 13150);
    const QByteArray bytes = WriteBaseRecord(*standIn, 66);
    // The writer hands the calendar back.
    CLxObj* kept = standIn->keptCalendar;
    ASSERT_EQ(CLxObj::QueryReplace(&slot, LxQuery::ReplaceAfterSave), 1);
    EXPECT_EQ(slot, kept);
    LxObjPtr original(slot);

    CLxObj* read = new CDateTimeObj;
    ReadBaseRecord(*read, bytes, 66, &m_doc);
    ASSERT_EQ(CLxObj::QueryReplace(&read, LxQuery::ReplaceAfterLoad), 1);
    LxObjPtr owner(read);
    auto* back = dynamic_cast<CCalendarObj*>(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->engine.format, 18304);
    EXPECT_EQ(back->engine.year, 2008);
    EXPECT_EQ(back->engine.month, 8);
    EXPECT_EQ(back->engine.calendarPeriod, 12);
    EXPECT_EQ(back->engine.calendarRow, 5);
    EXPECT_EQ(back->engine.weekHolyday[0], 1);
    EXPECT_EQ(back->engine.monthHolyday[24], 1);
    EXPECT_EQ(back->engine.atPrint, CDateTimeDraw().atPrint);
    EXPECT_EQ(back->engine.holyCircle, 0);
}

TEST_F(CalendarObjTest, StaysACalendarAfterACurrentListIsRead)
{
    auto cal = Calendar(18305, 12, 3);
    const QByteArray bytes = WriteBaseRecord(*cal, 80);
    CLxObj* read = new CCalendarObj;
    ReadBaseRecord(*read, bytes, 80, &m_doc);
    LxFormatVersion::Scope current(80);
    EXPECT_EQ(CLxObj::QueryReplace(&read, LxQuery::ReplaceAfterLoad), 1);
    LxObjPtr owner(read);
    auto* back = dynamic_cast<CCalendarObj*>(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->engine.format, 18305);
    EXPECT_EQ(back->engine.calendarPeriod, 12);
}

TEST_F(CalendarObjTest, XmlWithoutMarksReadsRedAndUnmarked)
{
    auto cal = Calendar(18305, 12, 3);
    cal->engine.weekHolyday[6] = 1;
    cal->engine.holiColor = 0x00FF00;
    PackageWriter writer(&m_doc);
    LxXmlElement element = writer.package.CreateElement(QStringLiteral("text:calendar"), writer.body);
    cal->XmlSerialize(&writer.package, element, FALSE);
    QByteArray xml = writer.Bytes();
    {
        PackageReader reader(&m_doc, xml);
        CCalendarObj back;
        back.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
        EXPECT_EQ(back.engine.format, 18305);
        EXPECT_EQ(back.engine.weekHolyday[6], 1);
        EXPECT_EQ(back.engine.holiColor, 0x00FF00u);
    }
    const qsizetype at = xml.indexOf("<text:holyday");
    ASSERT_GE(at, 0);
    xml.remove(at, xml.indexOf("/>", at) + 2 - at);
    PackageReader reader(&m_doc, xml);
    CCalendarObj bare;
    bare.engine.weekHolyday[0] = 1;
    bare.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    EXPECT_EQ(bare.engine.festColor, 0xFFu);
    EXPECT_EQ(bare.engine.holiColor, 0xFFu);
    EXPECT_EQ(bare.engine.weekHolyday[0], 0);
}

TEST_F(CalendarObjTest, PanelKeys)
{
    for (const auto& [locale, topWeek] : {std::pair{"de_DE", 1}, std::pair{"en_US", 0}}) {
        LxLocale::SetUserLocaleName(QString::fromLatin1(locale));
        CCalendarPanel panel;
        panel.LoadProfile();
        EXPECT_EQ(panel.engine.firstWeekday, topWeek) << locale;
        EXPECT_EQ(panel.engine.weekHolyday[0], 1);
        EXPECT_EQ(panel.engine.weekHolyday[6], 1);
        EXPECT_EQ(panel.engine.weekHolyday[3], 0);
    }
    LxLocale::SetUserLocaleName(QString());
    CCalendarPanel panel;
    panel.LoadProfile();
    panel.SaveProfile();
    EXPECT_EQ(LxProfile::Instance().GetProfileInt(QStringLiteral("Objects\\DateTime"), QStringLiteral("HoliFlag"), 0),
              65);
    EXPECT_EQ(LxProfile::Instance().GetProfileString(QStringLiteral("Objects\\DateTime"), QStringLiteral("HoliColor"),
                                                     QString()),
              QStringLiteral("255,0,0"));
}

}  // namespace

namespace {

TEST(CalendarWeekdayLabel, InitialIsTheFirstCharacterAfterLeadingBlanks)
{
    // The long names begin with a blank (" Sunday").
    EXPECT_EQ(CDateTimeDraw::WeekdayLabel(18301, 0), QStringLiteral("S"));
    EXPECT_EQ(CDateTimeDraw::WeekdayLabel(18303, 1), QStringLiteral("M"));
    EXPECT_EQ(CDateTimeDraw::WeekdayLabel(18305, 0), QStringLiteral("Sun"));
}

}  // namespace
