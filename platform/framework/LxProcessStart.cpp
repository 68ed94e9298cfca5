#include "platform/framework/LxProcessStart.h"

#include <QProcess>

namespace {

LxProcessStart::Handler& handler()
{
    static LxProcessStart::Handler h;
    return h;
}

}  // namespace

bool LxProcessStart::Start(const LxProcessRequest& request)
{
    if (request.program.trimmed().isEmpty())
        return false;
    if (handler())
        return handler()(request);
    return QProcess::startDetached(request.program, request.arguments, request.workingDirectory);
}

LxProcessStart::Handler LxProcessStart::SetHandler(Handler h)
{
    Handler old = std::move(handler());
    handler() = std::move(h);
    return old;
}
