// The properties dialog of our label-printer driver: tape, orientation, resolution, options,
// special tape and print length over a copy of the device mode. Tests answer it through the
// hook instead of showing it.
#pragma once

#include "printer/Printer.h"

#include <QDialog>

#include <functional>
#include <vector>

class LxLabelDriver;
class QCheckBox;
class QComboBox;
class QSpinBox;

class LxDriverPropertiesDialog : public QDialog {
public:
    // `options` are the option bits the printer offers.
    LxDriverPropertiesDialog(const LxLabelDriver& driver, const LxDevMode& devMode, DWORD options,
                             QWidget* parent = nullptr);

    // Shows the dialog (or asks the hook); IDOK or IDCANCEL.
    int Run();
    // The device mode with the dialog's choices.
    LxDevMode DevMode() const;

    // What a hook uses to answer.
    bool SelectTape(WORD id);
    bool SelectResolution(SIZE resolution);
    void SetOrientation(int16_t orientation);
    bool SetOption(DWORD bit, bool on);
    bool SetSpecialTape(bool on);

    using Hook = std::function<int(LxDriverPropertiesDialog&)>;
    // Returns the previous hook; an empty hook shows the dialog again.
    static Hook SetHook(Hook hook);

private:
    LxDevMode m_devMode;
    bool m_qualityInByte = true;  // "Priority to print quality" lives in the block's byte
    QComboBox* m_tape = nullptr;
    QComboBox* m_orientation = nullptr;
    QComboBox* m_resolution = nullptr;
    std::vector<std::pair<DWORD, QCheckBox*>> m_options;
    QCheckBox* m_specialTape = nullptr;
    QSpinBox* m_printLength = nullptr;
};
