/*
 * Hands out the window object of a control, reusing an attached one and otherwise making it.
 */
#include "platform/framework/LxControlWnd.h"

#include <QWidget>

LxControlWnd::LxControlWnd(QWidget* control) : QObject(control)
{
    Attach(control);
}

CWnd* LxControlWnd::For(QWidget* control)
{
    if (!control)
        return nullptr;
    if (CWnd* wnd = CWnd::FromWidget(control))
        return wnd;
    // The control is its QObject parent and deletes it, so callers must not.
    return new LxControlWnd(control);
}
