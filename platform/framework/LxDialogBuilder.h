// Turns a dialog template into widgets: each control becomes the Qt widget for its kind,
// placed by the template's dialog units and carrying its number (LxControlId and the
// objectName). Dialogs and property pages build their controls through here.
#pragma once

#include "platform/LxDialogTemplate.h"

#include <QFont>
#include <QRect>

class QWidget;

class LxDialogBuilder {
public:
    explicit LxDialogBuilder(const LxDialogTemplate& dialogTemplate);

    // The template's font; the application's when the template names none.
    QFont Font() const { return m_font; }
    // The average character width and the height of the font: four and eight dialog units.
    LxSize BaseUnits() const { return m_base; }
    QRect ToPixels(const LxRect& dialogUnits) const;

    // Gives `host` the template's font and size and creates the controls as its children in
    // template order (the first lowest). Radio buttons between two controls that start a
    // group are exclusive among themselves; a label's mnemonic moves to the next control.
    void Build(QWidget* host) const;

private:
    // The control's rectangle in pixels: the template's, but where the template height means
    // something other than the closed control's height, the height the control takes.
    QRect PlaceControl(const LxDialogTemplate::Control& control, const QWidget* widget) const;
    QWidget* CreateControl(const LxDialogTemplate::Control& control, QWidget* host) const;

    const LxDialogTemplate& m_template;
    QFont m_font;
    LxSize m_base;
};
