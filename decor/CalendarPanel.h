// The calendar defaults panel: a fonts panel with its own calendar settings, kept in the
// profile section "Objects\DateTime". Created only by its run-time class.
#pragma once

#include "decor/DateTimeDraw.h"
#include "text/FontPanel.h"

class CCalendarPanel : public CFontPanel {
    DECLARE_SERIAL(CCalendarPanel)
public:
    CCalendarPanel();
    ~CCalendarPanel() override;

    void LoadProfile() override;
    void SaveProfile() override;

    // The weekday the user's locale starts a week with: 0 Sunday, 1 Monday, ...
    static int LocaleTopWeek();

    CDateTimeDraw engine;
};
