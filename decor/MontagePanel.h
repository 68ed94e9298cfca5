// The defaults of new face montages: the base style and one face, kept in the profile
// section "Objects\Montage".
#pragma once

#include "decor/MontageFace.h"
#include "layout/LxPanel.h"

class CMontagePanel : public CLxPanel {
    DECLARE_SERIAL(CMontagePanel)
public:
    CMontagePanel();

    // The face record alone.
    void Serialize(CArchive& ar) override;
    // The face alone: the base style of montages is not kept apart from the others'.
    void SaveProfile() override;
    void LoadProfile() override;

    CMontageFace face;
};
