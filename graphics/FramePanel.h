// The defaults of new decorative frames: category, design and whether outline designs keep
// their ends' proportions ("Objects\Frame" in the profile).
#pragma once

#include "layout/LxPanel.h"

class CFramePanel : public CLxPanel {
    DECLARE_SERIAL(CFramePanel)
public:
    CFramePanel() = default;

    void Serialize(CArchive& ar) override;
    void SaveProfile() override;
    void LoadProfile() override;

    int32_t m_nCategory = 0;
    int32_t m_nStyle = 0;
    int32_t m_bStretchCenter = 1;
};
