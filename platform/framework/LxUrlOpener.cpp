#include "platform/framework/LxUrlOpener.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace {

LxUrlOpener::Handler& handler()
{
    static LxUrlOpener::Handler h;
    return h;
}

}  // namespace

bool LxUrlOpener::Open(const QString& url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (handler())
        return handler()(trimmed);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Addresses come as users and string tables write them: "www.x.example", "/home/a/b.pdf".
    const QUrl target = QUrl::fromUserInput(trimmed);
    return target.isValid() && QDesktopServices::openUrl(target);
}

LxUrlOpener::Handler LxUrlOpener::SetHandler(Handler h)
{
    Handler old = std::move(handler());
    handler() = std::move(h);
    return old;
}
