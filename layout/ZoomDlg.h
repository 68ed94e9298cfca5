// The zoom dialog (template 362): the view's zoom steps in a list; OK takes the chosen step,
// and a double click on a step acts as OK.
#pragma once

#include "platform/framework/DialogHelp.h"

class CZoomDlg : public CDialogHelp {
public:
    static constexpr UINT kTemplate = 362;
    static constexpr int kList = 2301;

    explicit CZoomDlg(int zoom = 1000, QWidget* parent = nullptr);

    // Per mille, as the view takes it; kept when nothing is chosen.
    int m_nZoom;

protected:
    // Lists the steps and selects the one of the zoom, none when no step has it.
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnDblClkList();
    DECLARE_MESSAGE_MAP()
};
