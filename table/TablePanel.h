// The defaults of new tables: column and row counts and the auto-size and keep-size flags
// ("Objects\Table" in the profile), after the common panel values.
#pragma once

#include "layout/LxPanel.h"

#include <cstdint>

class CTablePanel : public CLxPanel {
    DECLARE_SERIAL(CTablePanel)
public:
    CTablePanel() = default;

    void Serialize(CArchive& ar) override;
    void SaveProfile() override;
    void LoadProfile() override;

    int32_t m_nColumns = 0;
    int32_t m_nRows = 0;
    int32_t m_bAutoSize = 0;
    int32_t m_bKeepSize = 1;
};
