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
    if (!ok || (id & 0xFFFF) == 0xFFFF)
        return None;
    return id;
}

void LxControlId::Set(QWidget* control, int id)
{
    if (control)
        control->setProperty(kProperty, id);
}
