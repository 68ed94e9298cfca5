/*
 * Turns an accelerator entry into a Qt key sequence. Without FVIRTKEY the key is a character and
 * the modifier flags are ignored; with it, QtKey maps the virtual key and the flags become
 * modifiers.
 */
#include "platform/LxAcceleratorTable.h"

namespace {
// Returns 0 for a key without a mapping. Keypad operators also add KeypadModifier to the caller's
// modifiers, so these must be combined with the key only after this call.
int QtKey(WORD vk, Qt::KeyboardModifiers& modifiers)
{
    // Digits and capital letters have the same values in both numberings.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return vk;
    if (vk >= VK_F1 && vk <= VK_F12)
        return Qt::Key_F1 + (vk - VK_F1);
    switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_MULTIPLY: modifiers |= Qt::KeypadModifier; return Qt::Key_Asterisk;
    case VK_ADD: modifiers |= Qt::KeypadModifier; return Qt::Key_Plus;
    case VK_SUBTRACT: modifiers |= Qt::KeypadModifier; return Qt::Key_Minus;
    default: return 0;
    }
}
} // namespace

QKeySequence LxAcceleratorTable::KeySequence(const Entry& entry)
{
    if (!(entry.flags & FVIRTKEY)) {
        // Control characters have no printable form to show.
        if (entry.key < 0x20 || entry.key == 0x7F)
            return {};
        return QKeySequence(QString(QChar(entry.key)));
    }
    Qt::KeyboardModifiers modifiers;
    if (entry.flags & FSHIFT)
        modifiers |= Qt::ShiftModifier;
    if (entry.flags & FCONTROL)
        modifiers |= Qt::ControlModifier;
    if (entry.flags & FALT)
        modifiers |= Qt::AltModifier;
    const int key = QtKey(entry.key, modifiers);
    if (!key)
        return {};
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}
