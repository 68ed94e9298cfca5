// A top-level widget that is also a framework window: the parent of the controls under test.
#pragma once

#include "platform/framework/Wnd.h"

#include <QWidget>

class HostPane : public QWidget, public CWnd {
public:
    HostPane() : QWidget(nullptr), CWnd(this) { resize(640, 420); }
};
