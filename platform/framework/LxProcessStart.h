// Starts another program, detached from ours. Every start goes through here, so that tests
// can see what would have run.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

struct LxProcessRequest {
    QString program;          // a path, or a name looked up in PATH
    QStringList arguments;    // passed as they are, never through a shell
    QString workingDirectory; // empty: ours
};

class LxProcessStart {
public:
    using Handler = std::function<bool(const LxProcessRequest&)>;

    // True when the program was started. A request without a program starts nothing: false.
    static bool Start(const LxProcessRequest& request);

    // Replaces how programs are started (tests); returns the previous handler. An empty
    // handler restores real starts.
    static Handler SetHandler(Handler handler);
};
