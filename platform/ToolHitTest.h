// The tooltip hit test of dialogs: which control lies under a point of the dialog.
#pragma once

#include "platform/LxTypes.h"

class QWidget;
struct LxToolInfo;

// The topmost visible child of `window` that has a control id and whose rectangle holds
// the point (in the window's coordinates); null when none.
QWidget* FindVisibleChildAt(QWidget* window, const LxPoint& point);

// The id of the control under the point, -1 when there is none. A tool record that is given
// and large enough is filled: the control itself is the tool, the window its owner, and the
// text comes by callback; controls other than buttons get a centred tip.
int DialogToolHitTest(QWidget* window, LxToolInfo* info, const LxPoint& point);
