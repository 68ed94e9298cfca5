// Message numbers, parameter types and the message record that windows, command targets and
// the application exchange. Private messages travel as one custom QEvent (LxMessageEvent);
// keys and clicks are described by MSG while they pass the pre-translation chain.
#pragma once

#include "resources/LxResourceAbi.h"
#include "platform/LxTypes.h"

#include <cstdint>

class QEvent;
class QWidget;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;

// A window handle: a number that names a live window of ours and is never used twice, so
// that a message posted to a window that is gone finds nothing. Never dereferenced.
struct HWND__;
using HWND = HWND__*;

constexpr UINT WM_NULL = 0x0000, WM_SETTEXT = 0x000C, WM_CLOSE = 0x0010, WM_KEYDOWN = 0x0100,
               WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105,
               WM_COMMAND = 0x0111, WM_TIMER = 0x0113, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
               WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204,
               WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207,
               WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209, WM_SETMESSAGESTRING = 0x0362,
               WM_IDLEUPDATECMDUI = 0x0363, WM_INITIALUPDATE = 0x0364, WM_USER = 0x0400, WM_APP = 0x8000;

constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return WORD(lo | (WORD(hi) << 8)); }

// Notification codes of command routing: a command, or the question whether (and how) it is
// available. Control notifications use their own codes.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// Virtual key codes beyond the accelerator table's (LxResourceAbi.h).
constexpr WORD VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_SPACE = 0x20, VK_END = 0x23,
               VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
               VK_INSERT = 0x2D, VK_F2 = 0x71, VK_F4 = 0x73, VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77,
               VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A;

// Modifier bits of mouse messages' wParam.
constexpr WPARAM MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10;

// A key or click on its way to its widget. `wParam` holds the virtual key (keys) or the MK_
// bits (clicks); `lParam` the client position of clicks as MAKELONG(x, y).
struct MSG {
    HWND hwnd = nullptr;        // the nearest window of ours at or above the widget
    QWidget* widget = nullptr;  // the widget the event is for
    UINT message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    QEvent* event = nullptr;    // the Qt event itself
};
