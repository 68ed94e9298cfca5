// The program's entry point: the application object starts the program, runs the event loop
// and ends it.
#include "Camera/CapDS.h"
#include "app/LxApp.h"
#include "app/LxInstanceGuard.h"
#include "layout/MediaDetect.h"
#include "platform/framework/LxAppStyle.h"
#include "platform/text/LxFontCatalog.h"
#include "printing/LxIppMediaQuery.h"

#include <QApplication>
#include <QFile>

#include <dlfcn.h>
#include <memory>

namespace {

// The camera library beside the program, and GStreamer under it, are loaded when a camera is
// first asked for rather than at every start. Without the library there is no camera.
CCapDS::Maker CameraLibraryMaker()
{
    return []() -> std::unique_ptr<CCapDS> {
        using Create = CCapDS* (*)();
        static const Create create = [] {
            const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/liblxcamera.so");
            void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
            return library ? reinterpret_cast<Create>(dlsym(library, "LxCameraCreateCapture")) : nullptr;
        }();
        return std::unique_ptr<CCapDS>(create ? create() : nullptr);
    };
}

}  // namespace

int main(int argc, char** argv)
{
    // fontconfig reads its configuration, and the single-instance lock is tried, while Qt
    // connects to the display.
    LxFontCatalog::ReadConfigAhead();
    LxInstanceGuard::TryLockAhead();
    QApplication app(argc, argv);
    LxFontCatalog::AwaitConfig();
    // The style the user chose, or the platform's, with the tool bars' arrows read cheaply; the
    // application takes it over.
    auto style = std::make_unique<LxAppStyle>(QApplication::style()->name());
    QApplication::setStyle(style.release());
    QApplication::setApplicationName(QStringLiteral("Cardeno"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    // From here on the contact form and the options see the computer's cameras.
    CCapDS::SetMaker(CameraLibraryMaker());
    // Media detection asks the printers' queues and IPP printers for their loaded media.
    CMediaDetect::SetMediaQuery(&LxIppMediaQuery::Instance());

    CLxApp theApp(arguments);
    // The installed fonts are listed while the program starts, after the application added
    // the fonts of its own that the list shows.
    LxFontCatalog::ReadListAhead();
    int code = 0;
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        // A start that handed its command line to the running program has done its work.
        code = theApp.m_bHandedOver ? 0 : 1;
    } else {
        code = theApp.Run();
    }
    // The last detection's thread, and the font list's when the program ended before it
    // looked at the fonts, are collected before the program's objects go.
    CMediaDetect::Wait();
    LxFontCatalog::AwaitList();
    CMediaDetect::SetMediaQuery(nullptr);
    return code;
}
