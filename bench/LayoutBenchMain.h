// The main of benchmarks that draw layouts: an offscreen application (App: QGuiApplication, or
// QApplication for widgets) with the test fonts, the resource library beside the program, an
// empty profile of its own and the printer models of the source tree.
#pragma once

#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "platform/LxDC.h"
#include "platform/LxResourceLibrary.h"
#include "printing/LxFamilyHooks.h"
#include "printer/LxPrinterDescription.h"

#include <QCoreApplication>
#include <QImage>
#include <QPoint>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

// An A4 page in layout units (1/720 inch).
constexpr int PageWidth = 5953, PageHeight = 8419;

// The document's sheet as an A4 page in colour with 5 mm margins, portrait.
inline void UseA4Sheet(CLxDoc& doc)
{
    CLayoutSheet* sheet = doc.GetCurrentSheet();
    sheet->media = 1;
    sheet->orientation = 1;
    sheet->autoLength = 0;
    sheet->monochromeDisplay = 0;
    sheet->width = PageWidth;
    sheet->height = PageHeight;
    sheet->margins = RECT(142, 142, 142, 142);
}

// The document's objects drawn onto `image`, cleared to white, at `dpi` in layout units of
// 1/720 inch, for the screen or for printing; `shift` moves the page right and down (layout
// units).
inline void DrawLayoutPage(CLxDoc& doc, QImage& image, int dpi, bool printing, QPoint shift = {})
{
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, dpi, dpi);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(dpi, dpi);
    dc.SetWindowOrg(-shift.x(), -shift.y());
    dc.SetPrinting(printing);
    doc.SetPageColours(&dc);
    doc.DrawObjects(&dc, nullptr, nullptr, DWORD(-1));
}

template <typename App>
int RunLayoutBenchmarks(int argc, char** argv, const char* name)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("FONTCONFIG_FILE", CARDENO_TEST_FONTS_CONF, 0);
    App app(argc, argv);
    // The pattern cells, the merge mark and the frame sheet come from the resource library
    // beside the program; the defaults panels read an empty profile of their own.
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", qPrintable(home.path()), 1);
    LxResourceLibrary resources;
    if (!resources.Load(QCoreApplication::applicationDirPath())) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(resources.ErrorString()));
        return 1;
    }
    resources.Install();
    // What the layout reaches in the families and printing, as the program installs it.
    LxFamilyHooks::Install();
    // A document binds its sheet to a printer of the model descriptions in the source tree.
    LxPrinterDescription::SetFolders({QStringLiteral(CARDENO_SOURCE_DIR "/printer/models")});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CLxPanelList::Instance().DeleteAll();
    return 0;
}
