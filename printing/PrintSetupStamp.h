// The media page of stamps: one list of the model's stamp media (its forms for tapes and
// labels), then orientation and margins as the margins page has them.
#pragma once

#include "printing/PrintSetupSheet.h"

class CPrintSetupStamp : public CPrintSetupSheet {
    DECLARE_DYNCREATE(CPrintSetupStamp)
public:
    explicit CPrintSetupStamp(CLayoutSheet* sheet = nullptr, CLxDoc* doc = nullptr);

    void InitFromSheet() override;
    void UpdateControls() override;
    BOOL OnInitDialog() override;

private:
    bool ListsForms() const;
};
