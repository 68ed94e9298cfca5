/*
 * Turns a merged, drawn document into a PDF, after a setup that FuzzDocument::InitNew triggers
 * before the layout is read.
 */
#include "FuzzPrint.h"

#include "FuzzEnvironment.h"

#include "common/PrintToPdf.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "printer/LXPrinter.h"
#include "printing/LxFamilyHooks.h"
#include "printing/LxViewPrint.h"

#include <QString>

void FuzzPrint::Prepare()
{
    // The static's initializer runs on the first call only, though InitNew calls this for every
    // input.
    static const bool prepared = [] {
        LxFamilyHooks::Install();
        // Nobody watches a window here: the job runs without its progress window or follower.
        CLxViewPrint::SetProgressWindow(false);
        CLxViewPrint::SetJobWatch(false);
        return true;
    }();
    (void)prepared;
}

void FuzzPrint::Print(CLxDoc& doc)
{
    CLayoutSheet* sheet = doc.GetCurrentSheet();
    // A null sheet counts as no printer.
    if (CLXPrinter* printer = sheet ? sheet->printer : nullptr)
        PrintLayoutToPdf(doc, *printer, FuzzEnvironment::Path(QStringLiteral("out.pdf")));
}
