// The defaults panel of background patterns: the common object style and the seamless choice,
// kept in the profile section "Objects\UserPattern".
#pragma once

#include "layout/LxPanel.h"

class CUserPatternPanel : public CLxPanel {
    DECLARE_SERIAL(CUserPatternPanel)
public:
    CUserPatternPanel();
    ~CUserPatternPanel() override;

    // Writes only "Seamless"; the common style values stay as the base panel saved them.
    void SaveProfile() override;
    // "Seamless" (default -1), then the common style values as the base panel reads them.
    void LoadProfile() override;

    // 1 on, 0 off, -1 decided from the printer of the current sheet.
    int32_t Seamless = -1;
};
