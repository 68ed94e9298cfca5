#include "platform/framework/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace {

// Before any window is on screen there is nothing to show the cursor over, and making it
// would read the cursor theme while the program starts.
bool AnyWindowShown()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](const QWindow* w) { return w->isVisible(); });
}

}  // namespace

CWaitCursor::CWaitCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && AnyWindowShown()) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_set = true;
    }
}

CWaitCursor::~CWaitCursor()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}
