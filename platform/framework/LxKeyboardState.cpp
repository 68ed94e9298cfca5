#include "platform/framework/LxKeyboardState.h"

#include <QGuiApplication>

namespace {

LxKeyboardState::Handler& handler()
{
    static LxKeyboardState::Handler h;
    return h;
}

Qt::KeyboardModifiers modifiers()
{
    if (handler())
        return handler()();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return Qt::NoModifier;
    return QGuiApplication::keyboardModifiers();
}

}  // namespace

int16_t LxKeyboardState::GetKeyState(int virtualKey)
{
    Qt::KeyboardModifier key;
    switch (virtualKey) {
    case VK_SHIFT: key = Qt::ShiftModifier; break;
    case VK_CONTROL: key = Qt::ControlModifier; break;
    case VK_MENU: key = Qt::AltModifier; break;
    default: return 0;
    }
    return modifiers().testFlag(key) ? int16_t(0x8000) : int16_t(0);
}

LxKeyboardState::Handler LxKeyboardState::SetHandler(Handler h)
{
    Handler old = std::move(handler());
    handler() = std::move(h);
    return old;
}
