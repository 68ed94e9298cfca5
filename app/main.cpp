// Start-up of the program. The application shell grows here; for now it brings up the
// platform layer and an empty main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cardeno"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Cardeno"));
    w.resize(1024, 768);
    w.show();
    return app.exec();
}
