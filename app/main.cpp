// The program's entry point: the application object starts the program, runs the event loop
// and ends it.
#include "Camera/CapDSGst.h"
#include "app/LxApp.h"
#include "layout/MediaDetect.h"
#include "printing/LxIppMediaQuery.h"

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
    // Media detection asks the printers' queues and IPP printers for their loaded media.
    CMediaDetect::SetMediaQuery(&LxIppMediaQuery::Instance());

    CLxApp theApp(arguments);
    int code = 0;
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        // A start that handed its command line to the running program has done its work.
        code = theApp.m_bHandedOver ? 0 : 1;
    } else {
        code = theApp.Run();
    }
    // The last detection's thread is collected before the program's objects go.
    CMediaDetect::Wait();
    CMediaDetect::SetMediaQuery(nullptr);
    return code;
}
