// Whether Shift, Ctrl or Alt is held, read as the program's input last saw it (not the
// hardware's state this instant). Every such question goes through here, so that tests can
// hold keys down.
#pragma once

#include "platform/framework/LxWindowMessages.h"

#include <Qt>
#include <cstdint>
#include <functional>

class LxKeyboardState {
public:
    using Handler = std::function<Qt::KeyboardModifiers()>;

    // Negative (the high bit set) while the key is held, 0 otherwise; keys other than
    // VK_SHIFT, VK_CONTROL and VK_MENU (Alt) always answer 0.
    static int16_t GetKeyState(int virtualKey);
    static bool IsDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

    // Replaces where the modifiers are read (tests); returns the previous handler. An empty
    // handler restores the application's state.
    static Handler SetHandler(Handler handler);
};
