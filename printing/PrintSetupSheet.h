// The margins part of the print-setup pages: orientation and the four margins of a page
// sheet, in the user's unit. The label and stamp pages derive from it and add their media.
// Every control ends in ApplyAttribute: the sheet changes one setting, is brought in step
// with its printer and the controls show the result.
#pragma once

#include "layout/MeasureUnit.h"
#include "platform/framework/IconButtonSet.h"
#include "platform/framework/PropertyPageHelp.h"

#include <QString>

#include <vector>

class CLayoutSheet;
class CLxDoc;
class QAbstractButton;
class QLineEdit;
class QSpinBox;

class CPrintSetupSheet : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CPrintSetupSheet)
public:
    // Edits `sheet`, else the current sheet of `doc`.
    CPrintSetupSheet(UINT nIDTemplate, CLayoutSheet* sheet = nullptr, CLxDoc* doc = nullptr);
    ~CPrintSetupSheet() override;

    // ---- Own virtual operations, in order ---------------------------------------------
    // Takes the unit and the sheet the page edits.
    virtual void InitFromSheet();
    // Shows the sheet: orientation, margin ranges and values.
    virtual void UpdateControls();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    // The page's own values are applied as they change; nothing to read back.
    BOOL OnKillActive() override { return TRUE; }

    // The sheet the page edits now; null without one.
    CLayoutSheet* GetEditedSheet() const;
    // One sheet attribute through SetAttribute, SyncWithPrinter and the controls; the change
    // mask, 0 when nothing changed.
    DWORD ApplyAttribute(int type, intptr_t value, const RECT* rect = nullptr);

    CLayoutSheet* m_pSheet = nullptr;
    CLxDoc* m_pDoc = nullptr;
    CMeasureUnit m_unit{0};
    int m_nUnitsPerInch = 720;
    CIconButtonSet m_orientationButtons;

protected:
    BOOL LoadTemplate(LxDialogTemplate& dialogTemplate) override;
    // Ranges of the margin spins (and the subclass's own).
    virtual void UpdateSpinRanges();
    // A spin moved by `delta` from `previous`; the margin page snaps and applies it.
    virtual void OnSpinStep(int spinId, int previous, int delta);
    // An edit lost the focus.
    virtual void OnEditDone(int editId);

    QSpinBox* Spin(int id) const;
    QLineEdit* Edit(int id) const;
    QAbstractButton* Button(int id) const;
    // Sets a spin's range or value without it reporting a step.
    static void SetSpinQuietly(QSpinBox* spin, int low, int high, int value);
    static void SetSpinQuietly(QSpinBox* spin, int value);
    static void SetTextQuietly(QLineEdit* edit, const QString& text);

    // The entries of the media lists: text and item data.
    struct MediaEntry {
        QString text;
        DWORD id;
    };
    // The model's tapes that may be chosen (metric or inch names by the unit, "* " before
    // them in a right-to-left list), item data the media id.
    std::vector<MediaEntry> TapeEntries(bool rightToLeft) const;
    // The model's forms, item data the form id.
    std::vector<MediaEntry> FormEntries() const;

    // Buttons of ours keep their own check state when they are icon buttons.
    static bool IsChecked(QWidget* button);
    static void SetChecked(QWidget* button, bool on);

    bool m_bUpdating = false;

private:
    // The sheet's margin of margin position 0 to 3.
    int MarginOfPosition(int position) const;
    int SideOfPosition(int position) const;
    void ConnectSpins();

    std::vector<int> m_spinPositions;  // each spin's last position, by spin id - 3134
};
