/*
 * Finds the control for a tooltip among a window's direct children and describes it in the
 * caller's tool record. The id is returned even when no record is given or the record is too small
 * to fill.
 */
#include "platform/ToolHitTest.h"

#include "platform/LxControlId.h"
#include "platform/LxToolInfo.h"

#include <QAbstractButton>
#include <QWidget>

QWidget* FindVisibleChildAt(QWidget* window, const LxPoint& point)
{
    if (!window)
        return nullptr;
    const QPoint p(point.x, point.y);
    const QObjectList& children = window->children();
    // Qt keeps children bottom to top: the last one is on top.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QWidget* child = qobject_cast<QWidget*>(*it);
        // A child that is a window of its own has its geometry in screen coordinates, so it cannot
        // be compared with the point.
        if (!child || child->isWindow())
            continue;
        // Skipping children without an id lets a control beneath them still be found.
        if (LxControlId::Get(child) == LxControlId::None || !child->isVisible())
            continue;
        if (child->geometry().contains(p))
            return child;
    }
    return nullptr;
}

int DialogToolHitTest(QWidget* window, LxToolInfo* info, const LxPoint& point)
{
    QWidget* child = FindVisibleChildAt(window, point);
    if (!child)
        return -1;
    const int id = LxControlId::Get(child);
    if (info && info->cbSize >= LxToolInfo::MinFilledSize) {
        info->hwnd = window;
        info->uId = child;
        // The flags are added to those the caller has already set.
        info->uFlags |= TTF_IDISHWND;
        info->textCallback = true;
        if (!qobject_cast<QAbstractButton*>(child))
            info->uFlags |= TTF_CENTERTIP | TTF_NOTBUTTON;
    }
    return id;
}
