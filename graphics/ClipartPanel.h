// The defaults of new clip-art objects: only the common ones of "Objects"; the panel has no
// fields of its own to store.
#pragma once

#include "layout/LxPanel.h"

class CClipartPanel : public CLxPanel {
    DECLARE_SERIAL(CClipartPanel)
public:
    CClipartPanel() = default;

    void Serialize(CArchive& ar) override;
    void SaveProfile() override;
};
