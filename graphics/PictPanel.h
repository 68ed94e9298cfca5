// The defaults of new picture-maker objects: the category and its four part values
// ("Objects\MakePicture" in the profile).
#pragma once

#include "layout/LxPanel.h"

class CPictPanel : public CLxPanel {
    DECLARE_SERIAL(CPictPanel)
public:
    CPictPanel() = default;

    void Serialize(CArchive& ar) override;
    void SaveProfile() override;
    void LoadProfile() override;

    int32_t m_nCategory = 0;
    int32_t m_nValues[4] = {1, 1, 1, 1};
};
