// A private message (number, wParam, lParam) in transit to a window or to the application.
#pragma once

#include "platform/framework/LxWindowMessages.h"

#include <QEvent>

class LxMessageEvent : public QEvent {
public:
    LxMessageEvent(UINT message, WPARAM wParam, LPARAM lParam);

    // The one event type every private message uses.
    static QEvent::Type EventType();

    UINT message() const { return m_message; }
    WPARAM wParam() const { return m_wParam; }
    LPARAM lParam() const { return m_lParam; }

private:
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
};
