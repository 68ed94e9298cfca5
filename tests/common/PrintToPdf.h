// Prints every record of a layout as lxprint does: the print dialog gives the PDF file that the
// printer's driver describes, at the printer's resolution. The tests that read printed pages
// back and the layout fuzz targets print so.
#pragma once

#include "layout/LxDoc.h"
#include "layout/LxView.h"
#include "printer/LXPrinter.h"
#include "printer/LxPdfPrintTarget.h"
#include "printing/LxViewPrint.h"
#include "printing/PrintInfo.h"
#include "printing/PrintJob.h"

#include <QString>

#include <memory>

// The job's page count; range choice 1 prints the current record only.
inline int PrintLayoutToPdf(CLxDoc& doc, CLXPrinter& printer, const QString& out, int rangeChoice = 0)
{
    const LxPrintTarget::Factory previous = LxPrintTarget::SetFactory([&](const QString&, const LxDevMode* devMode) {
        return std::unique_ptr<LxPrintTarget>(std::make_unique<LxPdfPrintTarget>(
            out, printer.m_driver, devMode ? *devMode : printer.m_devMode, printer.m_resolution));
    });
    const auto previousHook = CLxViewPrint::SetDialogHook([&](CLxDoc*, CPrintInfo* pi) {
        pi->dialog.target = printer.CreatePrintDialogDC();
        return pi->dialog.target ? TRUE : FALSE;
    });
    CLxView view;
    doc.AddView(&view);
    CLxViewPrint printing;
    _PRINT_JOB job;
    job.InitFromDocument(&doc);
    job.InitFromContent(&doc);
    job.rangeChoice = rangeChoice;
    job.directOutput = 1;
    CPrintInfo pi;
    pi.job = &job;
    printing.PrintLayout(&view, &pi);
    doc.RemoveView(&view);
    CLxViewPrint::SetDialogHook(previousHook);
    LxPrintTarget::SetFactory(previous);
    return job.totalPages;
}
