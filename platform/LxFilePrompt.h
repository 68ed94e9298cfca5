// Asks the user for a file name to open or save. Every such prompt goes through here, so
// that tests can see what was asked and answer it.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

struct LxFileRequest {
    QString title;           // the dialog's caption
    QString fileName;        // proposed; the chosen path after OK
    QStringList filters;     // "Name (*.ext)" entries, in order
    int filterIndex = 0;     // the entry selected at first
    QString defaultSuffix;   // without the dot; added to a name typed without one
    bool open = false;       // an open dialog (the file must exist), else a save dialog
    QString directory;       // where the dialog starts when the proposed name has no folder
    QStringList places;      // folders shown first among the dialog's places
};

class LxFilePrompt {
public:
    using Handler = std::function<bool(LxFileRequest&)>;

    // True when the user chose a file; `request.fileName` holds it then. Without a
    // graphical application nobody can answer: false.
    static bool Ask(LxFileRequest& request, QWidget* parent = nullptr);

    // Replaces how the prompt is shown (tests); returns the previous handler. An empty
    // handler restores the dialog.
    static Handler SetHandler(Handler handler);
};
