// The floor of the start-up benchmark: a Qt main window with the program's title, shown at once.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Lumarix Address Book - [Bare]"));
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
