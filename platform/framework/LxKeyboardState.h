// Whether Shift, Ctrl or Alt is held, read as the program's input last saw it (not the
// hardware's state this instant). Every such question goes through here, so that tests can
// hold keys down.
#pragma once

#include <Qt>
#include <cstdint>
#include <functional>

// Virtual key codes of the modifier keys (VK_MENU is Alt).
constexpr int VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12;

class LxKeyboardState {
public:
    using Handler = std::function<Qt::KeyboardModifiers()>;

    // Negative (the high bit set) while the key is held, 0 otherwise; keys other than the
    // three modifiers always answer 0.
    static int16_t GetKeyState(int virtualKey);
    static bool IsDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

    // Replaces where the modifiers are read (tests); returns the previous handler. An empty
    // handler restores the application's state.
    static Handler SetHandler(Handler handler);
};
