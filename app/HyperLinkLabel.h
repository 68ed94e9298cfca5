// Turns a dialog's static text into a web link: underlined text in link colours, a hand
// cursor, a hover look, and on a click the link's address opened by the desktop.
#pragma once

#include "platform/LxTypes.h"
#include "platform/framework/SubclassWnd.h"

#include <QCursor>
#include <QFont>
#include <QString>

class QLabel;

class CHyperLinkLabel : public CSubclassWnd {
    DECLARE_DYNAMIC(CHyperLinkLabel)
public:
    CHyperLinkLabel() = default;

    // Hooks the dialog's static control with this id. FALSE when the dialog has none.
    BOOL SubclassDlgItem(UINT id, QWidget* dialog);
    // Hooks this label: underlined font, hand cursor, mouse tracking for the hover look.
    BOOL SubclassLabel(QLabel* label);

    BOOL WindowProc(QEvent* event) override;

    // Visited wins over hovering, hovering over normal.
    COLORREF TextColour() const;

    QCursor m_hCursor;
    BOOL m_bHover = FALSE;
    BOOL m_bVisited = FALSE;
    QFont m_font;
    QString m_strUrl; // set by the owner after hooking
    COLORREF m_clrHover = 0x0000FF;   // red
    COLORREF m_clrNormal = 0xFF0000;  // blue
    COLORREF m_clrVisited = 0x8F2205; // dark blue

protected:
    void OnMouseMove(const QPoint& point);
    void OnClicked();

private:
    void SetHover(BOOL hover);
    void ApplyColour();

    QLabel* m_label = nullptr;
};
