// The tooltip record a window fills when asked which tool lies under the mouse.
#pragma once

#include "platform/LxTypes.h"

class QWidget;

constexpr UINT TTF_IDISHWND = 0x0001;    // uId is the control itself
constexpr UINT TTF_CENTERTIP = 0x0002;   // the tip is centred below the tool
constexpr UINT TTF_NOTBUTTON = 0x80000000; // the tool is not a button (no button-style tracking)

struct LxToolInfo {
    // Records of the first version's size (40 bytes) or more are filled by hit tests.
    static constexpr UINT MinFilledSize = 40;

    UINT cbSize = sizeof(LxToolInfo);
    UINT uFlags = 0;
    QWidget* hwnd = nullptr;  // the window that owns the tool
    QWidget* uId = nullptr;   // the tool's control (with TTF_IDISHWND)
    LxRect rect;
    bool textCallback = false; // the owner supplies the text when the tip is shown
};
