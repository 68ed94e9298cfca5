// The stamp print dialog: a stamp or an ID label, or a test print on the default printer,
// and the document type that the stamp printer renders for.
#pragma once

#include "printing/PrintDlg.h"

class CPrintDlgStamp : public CPrintDlg {
    DECLARE_DYNCREATE(CPrintDlgStamp)
public:
    static constexpr UINT kTemplate = 12004;

    explicit CPrintDlgStamp(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    DWORD GetOptionFlags() override;
    void ShowPrinter(CLayoutSheet* sheet) override;
    BOOL StoreResults(_PRINT_JOB& job) override;

    // 0 ID label, 1 stamp, 2 test print.
    int m_output = 1;
    // The chosen document type goes to the profile.
    BOOL m_rememberDocType = FALSE;

private:
    int CheckedOutput() const;
};
