// The media page of tapes and labels: the tape, its length or automatic length, the
// background theme (tapes) or format (other media), media detection, then orientation and
// margins as the margins page has them.
#pragma once

#include "printing/PrintSetupSheet.h"

class CMediaMonitor;

class CPrintSetupLabel : public CPrintSetupSheet {
    DECLARE_DYNCREATE(CPrintSetupLabel)
public:
    explicit CPrintSetupLabel(CLayoutSheet* sheet = nullptr, CLxDoc* doc = nullptr);

    void InitFromSheet() override;
    void UpdateControls() override;
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    // The tape list, when it drops down, shows the chosen tape in its last visible row.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The monitor detection asks; the program's when none is given.
    CMediaMonitor* m_pMonitor = nullptr;
    UINT_PTR m_nTimer = 11;

    static constexpr UINT kLengthDelay = 1500;  // ms after the last key

protected:
    void UpdateSpinRanges() override;
    void OnSpinStep(int spinId, int previous, int delta) override;
    void OnEditDone(int editId) override;

private:
    bool TapesAndThemes() const;
    void OnFormatChosen(int index);
    void OnTapeChosen(int index);
    // A media id applied as type 128; a theme that belongs to one media goes first.
    void ApplyMedia(DWORD id);
    void CommitLength();
    void OnCheckMedia();
    CMediaMonitor& Monitor() const;
};
