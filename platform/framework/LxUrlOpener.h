// Opens an address (a web page, a mail address, a local file) with the desktop's program for
// it. Every such request goes through here, so that tests can see what was opened.
#pragma once

#include <QString>
#include <functional>

class LxUrlOpener {
public:
    using Handler = std::function<bool(const QString& url)>;

    // True when the desktop took the address. An empty address opens nothing: false.
    static bool Open(const QString& url);

    // Replaces how addresses are opened (tests); returns the previous handler. An empty
    // handler restores the desktop.
    static Handler SetHandler(Handler handler);
};
