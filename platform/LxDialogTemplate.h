// A dialog template as the resource library describes it: the dialog's title, size and font
// and its controls with their numbers, kinds, texts and styles (LxControlStyle bits; the
// dialog's own style is LxDialogStyle bits). Geometry is in dialog units: a quarter of the
// font's average character width across, an eighth of its height down.
#pragma once

#include "resources/LxResourceAbi.h"
#include "platform/LxTypes.h"

#include <QString>
#include <vector>

struct LxDialogTemplate {
    using Kind = LxControlKind;
    using enum LxControlKind;

    struct Control {
        UINT id = 0;
        Kind kind = Kind::Static;
        UINT style = 0;
        LxRect rect; // dialog units
        QString text;
        QString className;
        UINT imageId = 0;

        bool Has(UINT s) const { return (style & s) == s; }
    };

    UINT id = 0;
    UINT style = 0;
    LxRect rect; // dialog units
    QString title;
    QString fontName;
    int fontSize = 0;
    std::vector<Control> controls;

    // The control with this number, null when there is none.
    const Control* Find(UINT controlId) const;
};
