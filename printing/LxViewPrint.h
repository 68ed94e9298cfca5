// The layout view's printing: the Print commands, the dialog step, the print loop over the
// records, numbering steps, copies and label segments of the current sheet, the printer
// mapping and the page drawing (directly, or in bands copied 1:1 onto the printer).
#pragma once

#include "layout/LxView.h"
#include "platform/LxTypes.h"
#include "printing/LxMediaCheck.h"

#include <QString>

#include <functional>

class CLxDoc;
class CLxPrintingDialog;
struct _PRINT_JOB;

// The progress of one band, handed to the object-drawing loop.
struct _PRINT_PROGRESS {
    CLxPrintingDialog* dialog = nullptr;
    int32_t totalSteps = 0;    // total pages times bands per page
    int32_t stepIndex = 0;     // the band counter before this band
    int32_t objectCount = 0;
    int32_t objectsDone = 0;
    LxDC* printerDC = nullptr;
    int32_t errorCode = 0;
    int32_t reserved = 0;
    BOOL (*callback)(_PRINT_PROGRESS*) = nullptr;
};

// Pumps waiting events while the user has not cancelled; FALSE when the job must end.
BOOL PrintAbortProc(LxDC* dc, int errorCode);
BOOL BandProgressCallback(_PRINT_PROGRESS* progress);

class CLxViewPrint : public LxViewPrinting {
public:
    void OnFilePrint(CLxView* view) override;
    void OnFilePrintDirect(CLxView* view) override;
    void OnUpdateFilePrint(CLxView* view, CCmdUI* cmdUI) override;
    BOOL OnPreparePrinting(CLxView* view, CPrintInfo* info) override;
    BOOL ShowPrintDialog(CLxView* view, CPrintInfo* info) override;
    void PrintLayout(CLxView* view, CPrintInfo* info) override;
    void PreparePrinterDC(CLxView* view, LxDC* dc, CPrintInfo* info) override;
    void OnPrint(CLxView* view, LxDC* dc, CPrintInfo* info) override;

    // The interactive dialog step; without one installed the printer's own target is taken
    // as the direct jobs take it. The hook answers TRUE on OK with a target in the info.
    using DialogHook = std::function<BOOL(CLxDoc* doc, CPrintInfo* info)>;
    static DialogHook SetDialogHook(DialogHook hook);
    // Whether a job shows its progress window (it does unless told otherwise); answers the
    // previous choice. A print from the command line has nobody to show it to, and painting
    // it cost more than a label's page.
    static bool SetProgressWindow(bool shown);
    // Whether a print follows the jobs it sent and tells the user of one the printer refused
    // (it does unless told otherwise); answers the previous choice. A print from the command
    // line waits for its jobs itself.
    static bool SetJobWatch(bool followed);

    // A label `length` layout units long along the feed announced to the printer in dots:
    // length x dpi / 720 stretched by the adjustment in per mille, less twice the extra offset.
    static int FeedLengthDots(int length, int dpi, int adjust, int extraOffset);
    // The job name: the title's first 31 characters.
    static QString JobName(const QString& title);

private:
    static CLxDoc* DocOf(CLxView* view);
    // The label's length along the feed in device dots and the page position code the
    // printer is told; false when the page keeps the printer's length.
    static bool LabelLength(CLxDoc* doc, const _PRINT_JOB* job, int dpiX, int dpiY, int adjust, int extraOffset,
                            int& dots, int& code, RECT& label);
    // Tells the printer the coming page's length before the page starts, as targets size a
    // page when it starts.
    void AnnouncePageLength(CLxView* view, CPrintInfo* info);
    void DrawDirect(CLxDoc* doc, LxDC* dc, DWORD flags);
    // FALSE when no band printed.
    bool DrawBands(CLxDoc* doc, LxDC* dc, CPrintInfo* info, DWORD flags, bool& aborted);

    // The media the printer held when the print began.
    LxMediaCheck::Media m_loadedMedia;
};
