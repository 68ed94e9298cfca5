/*
 * Stamps message events with one custom Qt event type, registered on first use and kept for the
 * run.
 */
#include "platform/framework/LxMessageEvent.h"

LxMessageEvent::LxMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
    : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type LxMessageEvent::EventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}
