/*
 * Trims an address, then gives it to the replacement handler if one is set, otherwise to the
 * desktop. The handler sees the trimmed text before QUrl has interpreted it.
 */
#include "platform/framework/LxUrlOpener.h"

#include "platform/LxReplaceable.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

bool LxUrlOpener::Open(const QString& url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (const Handler& handler = LxReplaceable<Handler, LxUrlOpener>::Get())
        return handler(trimmed);
    // QDesktopServices belongs to the GUI module, so a console application, or none at all, gets
    // false.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Addresses come as users and string tables write them: "www.x.example", "/home/a/b.pdf".
    const QUrl target = QUrl::fromUserInput(trimmed);
    return target.isValid() && QDesktopServices::openUrl(target);
}

LxUrlOpener::Handler LxUrlOpener::SetHandler(Handler h)
{
    return LxReplaceable<Handler, LxUrlOpener>::Replace(std::move(h));
}
