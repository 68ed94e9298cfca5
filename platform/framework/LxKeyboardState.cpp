/*
 * Answers key-state questions from Qt's modifier flags, taking them from a replacement handler if
 * one is set. Without a handler or a GUI application no key counts as held.
 */
#include "platform/framework/LxKeyboardState.h"

#include "platform/LxReplaceable.h"

#include <QGuiApplication>

namespace {

Qt::KeyboardModifiers modifiers()
{
    if (const LxKeyboardState::Handler& handler = LxReplaceable<LxKeyboardState::Handler, LxKeyboardState>::Get())
        return handler();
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
    // int16_t(0x8000) is -32768, so the sign alone says "held", which is what IsDown tests.
    return modifiers().testFlag(key) ? int16_t(0x8000) : int16_t(0);
}

LxKeyboardState::Handler LxKeyboardState::SetHandler(Handler h)
{
    return LxReplaceable<Handler, LxKeyboardState>::Replace(std::move(h));
}
