/*
 * Stores a control's numeric id as a dynamic property of its widget and finds direct children by
 * it.
 */
#include "platform/LxControlId.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kProperty = "ctrlId";
}

int LxControlId::Get(const QWidget* control)
{
    if (!control)
        return None;
    bool ok = false;
    const int id = control->property(kProperty).toInt(&ok);
    // Only the low 16 bits decide here, so a stored -1 and 0x1FFFF both read as None.
    if (!ok || (id & 0xFFFF) == 0xFFFF)
        return None;
    return id;
}

void LxControlId::Set(QWidget* control, int id)
{
    if (control)
        control->setProperty(kProperty, id);
}

QWidget* LxControlId::Find(const QWidget* parent, int id)
{
    if (!parent || (id & 0xFFFF) == 0xFFFF)
        return nullptr;
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && Get(w) == id)
            return w;
    }
    return nullptr;
}
