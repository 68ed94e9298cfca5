// The label print dialog: records, numbering, copies, label segments, the output colour or
// resolution, the printer options with a picture of how the tape is cut.
#pragma once

#include "printing/PrintDlg.h"

#include <QImage>

class QListWidget;

class CPrintDlgLabel : public CPrintDlg {
    DECLARE_DYNCREATE(CPrintDlgLabel)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT kTemplate = 12003;

    explicit CPrintDlgLabel(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    DWORD GetOptionFlags() override;
    void ShowPrinter(CLayoutSheet* sheet) override;
    BOOL StoreResults(_PRINT_JOB& job) override;

    // The cut-picture cell for the ticked options on this printer and sheet; 0 for none.
    static int CutPictureNumber(DWORD ticked, DWORD modelCode, WORD media, DWORD sheetFlags);
    // The cell shown, null when the picture is hidden.
    const QImage& GetShownCell() const { return m_cell; }

    // The values of the controls.
    UINT m_rangeFrom = 1;
    UINT m_rangeTo = 1;
    int m_recordStep = 1;
    int m_rangeChoice = 0;
    int m_numberingCount = 1;
    int m_copies = 1;
    int m_resetNumbering = 0;
    int m_restartNumbering = 0;
    int m_firstPage = 1;
    int m_lastPage = 1;
    int m_numbering = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnRangeChoice();
    void OnNumbering();
    void OnOptionChanged();

private:
    void UpdateEnabling();
    void SpecialTapeRule();
    void ShowCutPicture();
    DWORD TickedOptions() const;
    int CopiesLimit() const;
    QListWidget* Options() const;

    QImage m_strip;
    QImage m_mirroredStrip;
    QImage m_cell;
};
