// Lengths (1/720 inch) as the user sees and types them: millimetres, inches or points in the
// user's number format, and spin steps on the unit's grid.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

class QSpinBox;

class CMeasureUnit {
public:
    // Locale information types the unit texts use.
    static constexpr UINT LOCALE_IMEASURE = 0x0D;    // "0" metric, "1" U.S.
    static constexpr UINT LOCALE_SDECIMAL = 0x0E;
    static constexpr UINT LOCALE_STHOUSAND = 0x0F;
    static constexpr UINT LOCALE_SGROUPING = 0x10;   // "3;0", "3;2;0", ...
    static constexpr UINT LOCALE_ILZERO = 0x12;      // "1" when 0.5 keeps its leading zero
    static constexpr UINT LOCALE_INEGNUMBER = 0x1010; // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -"

    // The position-change notification of a spin control.
    struct SpinNotify {
        int iPos = 0;
        int iDelta = 0;
    };

    // 0 millimetres, 1 inches, 2 points; other values count modulo 3.
    explicit CMeasureUnit(int unit) : m_unit(unit) {}
    // The process-wide unit: inches where the locale measures in U.S. units, else
    // millimetres, unless the settings chose another.
    CMeasureUnit();

    int GetUnit() const { return m_unit; }
    void SetUnit(int unit) { m_unit = unit; }

    // The length in the unit with the unit text ("25.4 mm"); `fine` gives millimetres a decimal.
    QString Format(int length, bool fine = false) const;
    // The length the text gives; `current` when the text holds no number or the number that
    // `current` shows (so that values shown rounded do not drift).
    int Parse(const QString& text, int current) const;
    // Puts the spin's new position on the unit's grid inside the range [low, high] (either
    // order); sets the notification's delta and returns the new position.
    int SnapSpinDelta(SpinNotify& notify, int low, int high) const;
    int SnapSpinDelta(SpinNotify& notify, const QSpinBox& spin) const;

    // The user locale's value for the information type, `fallback` when it has none.
    static QString GetUserLocaleInfo(UINT type, const QString& fallback);

private:
    int Index() const { return ((m_unit % 3) + 3) % 3; }

    int m_unit = 0;
};
