/*
 * Rejects a request whose program is blank, then hands it to the replacement handler if one is
 * set, otherwise to QProcess as a detached start. The blank check also guards the handler.
 */
#include "platform/framework/LxProcessStart.h"

#include "platform/LxReplaceable.h"

#include <QProcess>

bool LxProcessStart::Start(const LxProcessRequest& request)
{
    if (request.program.trimmed().isEmpty())
        return false;
    if (const Handler& handler = LxReplaceable<Handler, LxProcessStart>::Get())
        return handler(request);
    return QProcess::startDetached(request.program, request.arguments, request.workingDirectory);
}

LxProcessStart::Handler LxProcessStart::SetHandler(Handler h)
{
    return LxReplaceable<Handler, LxProcessStart>::Replace(std::move(h));
}
