/*
 * Keeps the calendar defaults in a profile section and in engine between loading and saving.
 * LoadProfile and SaveProfile share the key names, so a key renamed in one must be renamed in the
 * other. The weekday marks are packed into one integer on saving and unpacked on loading.
 */
#include "decor/CalendarPanel.h"

#include "platform/Archive.h"
#include "platform/LxLocale.h"
#include "platform/LxProfile.h"
#include "platform/LxProfileUtil.h"

IMPLEMENT_SERIAL(CCalendarPanel, CFontPanel, 1)

namespace {

const QString& CalendarSection()
{
    static const QString section = QStringLiteral("Objects\\DateTime");
    return section;
}

constexpr int kDefaultHoliFlag = 65;  // Sunday and Saturday

}  // namespace

CCalendarPanel::CCalendarPanel() = default;

CCalendarPanel::~CCalendarPanel() = default;

int CCalendarPanel::LocaleTopWeek()
{
    // Monday 0 to Sunday 6, as the platform counts; a week starting on Sunday is 0 here.
    const int fromMonday = int(LxLocale::User().firstDayOfWeek()) - 1;
    // Saturday, 5, becomes 6; Sunday, 6, would become 7 and so wraps to 0.
    return fromMonday > 5 ? 0 : fromMonday + 1;
}

void CCalendarPanel::LoadProfile()
{
    const LxProfile& profile = LxProfile::Instance();
    const QString& section = CalendarSection();
    engine.format = profile.GetProfileInt(section, QStringLiteral("CalendarFormat"), 0);
    engine.firstWeekday = profile.GetProfileInt(section, QStringLiteral("TopWeek"), LocaleTopWeek());
    engine.festColor = ReadProfileColor(section, QStringLiteral("FestColor"), 0x00FF00);
    engine.holiColor = ReadProfileColor(section, QStringLiteral("HoliColor"), 0x0000FF);
    // Only the low byte is kept, here and in SaveProfile, so a value above 255 would not survive a
    // save and load.
    engine.holyCircle = int(ReadProfileColor(section, QStringLiteral("HoliCircle"), 0) & 0xFF);
    const int flags = profile.GetProfileInt(section, QStringLiteral("HoliFlag"), kDefaultHoliFlag);
    // Day 0 sits in bit 6 and day 6 in bit 0: the default 65 is 1000001 in binary, which marks
    // days 0 and 6. SaveProfile packs in the same order.
    for (int day = 0; day < 7; ++day)
        engine.weekHolyday[day] = (flags >> (6 - day)) & 1;
    // Copied first, so that whatever the base load sets stands over it.
    CLxPanel::CopyFrom(GetFontPanel());
    // Only the base style: the font records stay those of the shared fonts panel.
    CLxPanel::LoadProfile();  // NOLINT(bugprone-parent-virtual-call)
}

void CCalendarPanel::SaveProfile()
{
    LxProfile& profile = LxProfile::Instance();
    const QString& section = CalendarSection();
    profile.WriteProfileInt(section, QStringLiteral("CalendarFormat"), engine.format);
    profile.WriteProfileInt(section, QStringLiteral("TopWeek"), engine.firstWeekday);
    WriteProfileColor(section, QStringLiteral("FestColor"), engine.festColor);
    WriteProfileColor(section, QStringLiteral("HoliColor"), engine.holiColor);
    WriteProfileColor(section, QStringLiteral("HoliCircle"), COLORREF(engine.holyCircle & 0xFF));
    int flags = 0;
    for (int day = 0; day < 7; ++day) {
        if (engine.weekHolyday[day])
            flags |= 1 << (6 - day);
    }
    profile.WriteProfileInt(section, QStringLiteral("HoliFlag"), flags);
}
