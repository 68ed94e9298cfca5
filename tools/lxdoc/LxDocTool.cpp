// lxdoc: the developers' and reviewers' window into layout files.
//   lxdoc dump FILE                 the document as a text tree
//   lxdoc convert IN OUT            opens IN (any format) and saves OUT in the format its
//                                   extension names (".lbl" older layout, else a package);
//                                   what the older format cannot keep is told on stderr
//   lxdoc render FILE OUT.png [--page N] [--dpi D] [--print]
// A file that cannot be opened or saved, and a page whose drawing stopped past its bound (its
// picture is still written), end the tool with the program's message on stderr and a non-zero
// exit code.
#include "LayoutDump.h"
#include "LayoutRender.h"

#include "database/DBMerge.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"

#include "platform/LxMessageBox.h"
#include "platform/LxResourceLibrary.h"
#include "printing/LxFamilyHooks.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

int Usage()
{
    std::fputs("usage: lxdoc dump FILE\n"
               "       lxdoc convert IN OUT\n"
               "       lxdoc render FILE OUT.png [--page N] [--dpi D] [--print]\n",
               stderr);
    return 2;
}

// Messages go to stderr instead of a dialog; the tool has nobody to ask.
QStringList g_messages;

bool Open(CLxDoc& doc, const QString& path)
{
    g_messages.clear();
    if (!doc.OnOpenDocument(path))
        return false;
    doc.SetPathName(QFileInfo(path).absoluteFilePath());
    return true;
}

int Fail()
{
    for (const QString& m : g_messages)
        std::fprintf(stderr, "%s\n", qPrintable(m));
    if (g_messages.isEmpty())
        std::fputs("lxdoc: failed\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    LxResourceLibrary resources;
    if (!resources.LoadFromProgramFolder()) {
        std::fprintf(stderr, "lxdoc: %s\n", qPrintable(resources.ErrorString()));
        return 1;
    }
    resources.Install();
    // A command-line tool draws into images only: it needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // As the program does at exit: the defaults panels go before the static objects they use.
    struct PanelsGoFirst {
        ~PanelsGoFirst() { CLxPanelList::Instance().DeleteAll(); }
    } panels;
    LxMessageBox::SetHandler([](const LxMessage& m) {
        g_messages.append(m.text);
        return IDOK;
    });
    // As the program does: what the layout reaches in the families and printing, and the
    // face-part fonts (without them a face montage draws nothing).
    LxFamilyHooks::Install();

    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() < 2)
        return Usage();
    const QString command = args[0];
    auto doc = std::make_unique<CLxDoc>();
    doc->InitNewDocument(FALSE);
    // The layout's merge link travels through both formats, without a data source.
    doc->SetMergeLink(std::make_unique<CDBMerge>());

    if (command == u"dump" && args.size() == 2) {
        if (!Open(*doc, args[1]))
            return Fail();
        QTextStream out(stdout);
        LayoutDump::Dump(*doc, out);
        return 0;
    }
    if (command == u"convert" && args.size() == 3) {
        if (!Open(*doc, args[1]))
            return Fail();
        g_messages.clear();
        if (!doc->OnSaveDocument(args[2]))
            return Fail();
        // The save went ahead past its questions (objects left out, characters lost): they are
        // warnings here.
        for (const QString& m : g_messages)
            std::fprintf(stderr, "lxdoc: warning: %s\n", qPrintable(m));
        return 0;
    }
    if (command == u"render" && args.size() >= 3) {
        LayoutRender::Options options;
        for (int i = 3; i < args.size(); ++i) {
            if (args[i] == u"--print")
                options.print = true;
            else if (args[i] == u"--page" && i + 1 < args.size())
                options.page = args[++i].toInt();
            else if (args[i] == u"--dpi" && i + 1 < args.size())
                options.dpi = args[++i].toInt();
            else
                return Usage();
        }
        if (options.page < 1 || options.dpi < 1 || options.dpi > 2400)
            return Usage();
        if (!Open(*doc, args[1]))
            return Fail();
        QString error;
        if (!LayoutRender::Render(*doc, options, args[2], &error)) {
            std::fprintf(stderr, "lxdoc: %s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    return Usage();
}
