// Start-up of the program. The application shell grows here; for now it brings up the
// platform layer and an empty main window.
#include "platform/LxResourceLibrary.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    // Every user-visible resource comes from the resource library beside the program; without
    // it the program cannot show anything, so it ends without a message. Declared first, it is
    // freed last.
    LxResourceLibrary resources;
    if (!resources.LoadFromProgramFolder())
        return 1;
    resources.Install();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cardeno"));
    QMainWindow w;
    w.setWindowTitle(LxResources::LoadString(57344));
    w.resize(1024, 768);
    w.show();
    return app.exec();
}
