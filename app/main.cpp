// The program's entry point: the application object starts the program, runs the event loop
// and ends it.
#include "Camera/CapDSGst.h"
#include "app/LxApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cardeno"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    // The camera library is linked with the program; from here on the contact form and the
    // options see the computer's cameras.
    CCapDS::SetMaker(CCapDSGst::Maker());

    CLxApp theApp(arguments);
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        // A start that handed its command line to the running program has done its work.
        return theApp.m_bHandedOver ? 0 : 1;
    }
    return theApp.Run();
}
