// The window side of a plain dialog control: a handle, which the control's notifications
// carry to its dialog in WM_COMMAND (one without a handle is a menu command). It lives as
// long as the control.
#pragma once

#include "platform/framework/Wnd.h"

#include <QObject>

class LxControlWnd : public QObject, public CWnd {
public:
    // The control's window; one is made for a control that has none.
    static CWnd* For(QWidget* control);

private:
    explicit LxControlWnd(QWidget* control);
};
