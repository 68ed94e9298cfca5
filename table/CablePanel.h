// The defaults of new cable labels: the kind, the font name and one parameter record of each
// kind ("Objects\CableLabeling" and its sub-keys in the profile).
#pragma once

#include "layout/LxPanel.h"
#include "table/CableFacePlateData.h"
#include "table/CableFlagData.h"
#include "table/CableGeneralData.h"
#include "table/CableHeatShrinkData.h"
#include "table/CablePatchpanelData.h"
#include "table/CablePunchDownData.h"
#include "table/CableSelfLamiData.h"
#include "table/CableWrapData.h"

#include <QString>

#include <cstdint>

class CCablePanel : public CLxPanel {
    DECLARE_SERIAL(CCablePanel)
public:
    CCablePanel() = default;

    void Serialize(CArchive& ar) override;
    void SaveProfile() override;
    void LoadProfile() override;

    // The record of a kind (0-7); null outside.
    ICableData* GetRecord(int kind);

    int32_t CableType = 0;
    QString FontName;
    CCableGeneralData m_general;
    CCableFacePlateData m_facePlate;
    CCableSelfLamiData m_selfLami;
    CCableHeatShrinkData m_heatShrink;
    CCableWrapData m_wrap;
    CCableFlagData m_flag;
    CCablePatchpanelData m_patchPanel;
    CCablePunchDownData m_punchDown;
};
