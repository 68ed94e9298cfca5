// The tooltip window of the layout view: a tooltip control of its own class, so that the
// view can tell it from others.
#pragma once

#include "platform/framework/Wnd.h"

#include <QLabel>

class CLxToolTip : public QLabel, public CWnd {
    DECLARE_DYNAMIC(CLxToolTip)
public:
    explicit CLxToolTip(QWidget* parent = nullptr);
};
