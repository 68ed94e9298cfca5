#include "printing/LxViewPrint.h"
#include "printer/LxPdfPrintTarget.h"

#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/files/LxSymbolBudget.h"
#include "layout/files/SummaryInfo.h"
#include "platform/LxDC.h"
#include "platform/LxFileTime.h"
#include "platform/LxMath.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/WinApp.h"
#include "printing/LxJobWatch.h"
#include "printing/LxMediaCheck.h"
#include "printing/LxPrintingDialog.h"
#include "printing/PrintDlg.h"
#include "printing/PrintDlgLabel.h"
#include "printing/PrintDlgStamp.h"
#include "printing/PrintInfo.h"
#include "printing/PrintJob.h"
#include "printer/LXPrinter.h"
#include "printer/PrintState.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {
constexpr DWORD kModelNoInterface = 0x8000;
constexpr WORD kViewPrintStampMedia = 10;
constexpr UINT kMsgNoInterface = 1319;
constexpr UINT kMsgStartFailed = 61702;
constexpr UINT kStrRecords = 12152, kStrNumbering = 12154, kStrCopies = 12155, kStrOnPort = 61504;
constexpr DWORD kDrawDirect = 0x200;
// On paper the sheet gives only what prints (its background); outlines, guides and cut lines
// are the screen's.
constexpr DWORD kPrintSheetFlags = 0;
constexpr int kJobNameLength = 31;

CLxViewPrint::DialogHook g_dialogHook;
bool g_progressWindow = true;
bool g_jobWatch = true;

// A progress line's text split at its first two "%7u" fields.
struct CounterFormat {
    QString source;
    QString pieces[3];
    int widths[2] = {};  // QString::arg's field widths: negative for left-aligned
    int fields = 0;
};

// The progress lines' "%7u" fields filled in order. A line is formatted for every record:
// its text is split once, and again only when the interface's text changes.
QString FormatCounter(UINT id, unsigned a, unsigned b)
{
    static std::map<UINT, CounterFormat> formats;
    const QString text = LxResourceStrings::LoadString(id);
    CounterFormat& f = formats[id];
    if (f.fields == 0 || f.source != text) {
        static const QRegularExpression field(QStringLiteral("%(-?)(\\d*)u"));
        f = CounterFormat();
        f.source = text;
        qsizetype at = 0;
        while (f.fields < 2) {
            const QRegularExpressionMatch m = field.match(text, at);
            if (!m.hasMatch())
                break;
            f.pieces[f.fields] = text.mid(at, m.capturedStart() - at);
            const int width = m.captured(2).toInt();
            f.widths[f.fields++] = m.captured(1).isEmpty() ? width : -width;
            at = m.capturedEnd();
        }
        f.pieces[f.fields] = text.mid(at);
    }
    const unsigned values[2] = {a, b};
    QString out = f.pieces[0];
    for (int i = 0; i < f.fields; ++i)
        out += QStringLiteral("%1").arg(values[i], f.widths[i]) + f.pieces[i + 1];
    return out;
}

CLXPrinter* PrinterOf(CLxDoc* doc)
{
    return doc ? doc->GetCurrentSheet()->printer : nullptr;
}

// Steps every numbering object of the current page.
void StepNumbering(CLxDoc* doc, int direction)
{
    if (direction == 0)
        return;
    const CLxDoc::LinkUpdateBatch links(doc);
    for (CLxObj* obj : *doc->GetCurrentPageObjList())
        obj->StepNumbering(direction);
}

// Puts the record's values into the page's objects: false, which stops the job, when its
// barcodes make more work than a layout may (`overBudget` set to what was too much) or a
// value is longer than a merged value may be (`valueRefusal` set to the message).
bool ApplyRecord(CLxDoc* doc, LxSymbolBudget::Refused& overBudget, QString& valueRefusal)
{
    doc->ApplyMergeToObjects(TRUE, TRUE);
    if (!overBudget)
        overBudget = doc->m_recordOverBudget;
    if (valueRefusal.isEmpty())
        valueRefusal = doc->m_strRecordRefusal;
    return !doc->m_recordOverBudget && doc->m_strRecordRefusal.isEmpty();
}

// The stamp dialog for stamp sheets, else the label dialog, run modally over the job.
intptr_t RunPrintDialog(CLxView* view, CLxDoc* doc, CPrintInfo* info)
{
    QWidget* parent = view ? view->GetWidget() : nullptr;
    std::unique_ptr<CPrintDlg> dialog;
    if (doc->GetCurrentSheet()->media == kViewPrintStampMedia)
        dialog = std::make_unique<CPrintDlgStamp>(parent);
    else
        dialog = std::make_unique<CPrintDlgLabel>(parent);
    dialog->m_pDoc = doc;
    dialog->m_pInfo = info;
    return dialog->DoModal();
}

// A print that failed, told with its reason when one is known.
void TellFailure(const QString& reason)
{
    QString text = LxResourceStrings::LoadString(kMsgStartFailed);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    LxMessageBox::Show(text, MB_OK, kMsgStartFailed);
}

// A document that did not start: a cancel by the user needs no word, a failure is told with
// its reason.
void TellStartFailure(const LxPrintTarget& target)
{
    if (!target.StartCancelled())
        TellFailure(target.StartFailure());
}

// The parts of a white-filled RGB32 band that hold what was drawn on it: runs of rows with
// ink (short white gaps inside a run kept), each cut to its ink's left and right ends.
std::vector<QRect> InkStrips(const QImage& band)
{
    constexpr int kGap = 4;  // white rows that still belong to the run around them
    std::vector<QRect> strips;
    const int w = band.width(), h = band.height();
    QRect run;
    int whiteRows = 0;
    for (int y = 0; y < h; ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(band.constScanLine(y));
        int left = 0;
        while (left < w && (p[left] & 0xFFFFFF) == 0xFFFFFF)
            ++left;
        if (left == w) {
            if (!run.isNull() && ++whiteRows > kGap) {
                strips.push_back(run);
                run = QRect();
            }
            continue;
        }
        int right = w - 1;
        while ((p[right] & 0xFFFFFF) == 0xFFFFFF)
            --right;
        const QRect line(QPoint(left, y), QPoint(right, y));
        run = run.isNull() ? line : run.united(line);
        whiteRows = 0;
    }
    if (!run.isNull())
        strips.push_back(run);
    // A white border of two pixels keeps the image edges, which a renderer may smooth, off the
    // ink.
    for (QRect& strip : strips)
        strip = strip.adjusted(-2, -2, 2, 2).intersected(band.rect());
    return strips;
}

// The progress bar during a band: the share of the job that its finished bands stand for,
// in 64 bits so that long jobs still move it.
int BandPosition(int64_t bandsDone, int64_t totalPages, int64_t bandsPerPage)
{
    const int64_t steps = totalPages * bandsPerPage;
    return steps > 0 ? int(bandsDone * 100 / steps) : 0;
}
}  // namespace

BOOL PrintAbortProc(LxDC*, int)
{
    // The window is kept alive (and Cancel heard) by handling its events at most every 20 ms:
    // a round of the event loop on every page of a long job cost more than the page itself.
    static QElapsedTimer lastPump;
    if (!CLxPrintingDialog::UserAbort() && QCoreApplication::instance()
        && (!lastPump.isValid() || lastPump.elapsed() >= 20)) {
        QCoreApplication::processEvents();
        lastPump.start();
    }
    return !CLxPrintingDialog::UserAbort();
}

BOOL BandProgressCallback(_PRINT_PROGRESS* p)
{
    if (p->objectCount <= 0)
        return TRUE;
    if (p->dialog && p->totalSteps > 0) {
        const int64_t done = int64_t(p->objectsDone) * 100 / (int64_t(p->objectCount) * p->totalSteps);
        p->dialog->SetProgress(int(done + int64_t(p->stepIndex) * 100 / p->totalSteps));
    }
    return PrintAbortProc(p->printerDC, p->errorCode);
}

CLxViewPrint::DialogHook CLxViewPrint::SetDialogHook(DialogHook hook)
{
    return std::exchange(g_dialogHook, std::move(hook));
}

bool CLxViewPrint::SetProgressWindow(bool shown)
{
    return std::exchange(g_progressWindow, shown);
}

bool CLxViewPrint::SetJobWatch(bool followed)
{
    return std::exchange(g_jobWatch, followed);
}

int CLxViewPrint::FeedLengthDots(int length, int dpi, int adjust, int extraOffset)
{
    const int dots = MulDiv(length, dpi, 720);
    return std::max(1, int(int64_t(dots) * (1000 + adjust) / 1000) - 2 * extraOffset);
}

QString CLxViewPrint::JobName(const QString& title)
{
    return title.left(kJobNameLength);
}

CLxDoc* CLxViewPrint::DocOf(CLxView* view)
{
    return view ? dynamic_cast<CLxDoc*>(view->GetDocument()) : nullptr;
}

void CLxViewPrint::OnFilePrint(CLxView* view)
{
    _PRINT_JOB job;
    job.InitFromDocument(DocOf(view));
    CPrintInfo info;
    info.job = &job;
    PrintLayout(view, &info);
}

void CLxViewPrint::OnFilePrintDirect(CLxView* view)
{
    CLxDoc* doc = DocOf(view);
    if (doc && doc->GetCurrentSheet()->media == kViewPrintStampMedia) {
        OnFilePrint(view);
        return;
    }
    _PRINT_JOB job;
    job.InitFromDocument(doc);
    job.InitFromContent(doc);
    CPrintInfo info;
    info.job = &job;
    info.direct = TRUE;
    PrintLayout(view, &info);
}

void CLxViewPrint::OnUpdateFilePrint(CLxView* view, CCmdUI* cmdUI)
{
    const CLXPrinter* printer = PrinterOf(DocOf(view));
    const _MODEL_INFO* model = printer ? printer->GetModelInfo() : nullptr;
    cmdUI->Enable(!(model && (model->modelFlags & kModelNoInterface)));
}

BOOL CLxViewPrint::OnPreparePrinting(CLxView* view, CPrintInfo* info)
{
    CLxDoc* doc = DocOf(view);
    SetPrintPreviewBand(doc && info && info->preview && doc->GetCurrentSheet()->monochromeDisplay);
    if (doc) {
        CLayoutSheet* sheet = doc->GetCurrentSheet();
        // What the printer holds, before the sheet's settings reach it.
        m_loadedMedia = sheet->printer ? LxMediaCheck::OfPrinter(*sheet->printer, LxMediaCheck::OfSheet(*doc))
                                       : LxMediaCheck::Media();
        sheet->SyncWithPrinter(doc->GetCurrentCutline()->cuts.empty() ? 0x80000E1E : 0xA0000E1E);
    }
    info->previewPages = 1;
    info->dialog.maxPage = 1;
    return ShowPrintDialog(view, info);
}

BOOL CLxViewPrint::ShowPrintDialog(CLxView* view, CPrintInfo* info)
{
    CLxDoc* doc = DocOf(view);
    if (!info || !doc)
        return FALSE;
    CPrintInfo::Dialog& d = info->dialog;
    d.maxPage = std::max(d.maxPage, d.minPage);
    CLXPrinter* printer = PrinterOf(doc);
    if (!info->preview && !info->direct) {
        d.fromPage = d.minPage;
        d.toPage = d.maxPage;
        if (g_dialogHook) {
            if (!g_dialogHook(doc, info))
                return FALSE;
        } else if (RunPrintDialog(view, doc, info) != IDOK) {
            return FALSE;
        }
        // The dialog's printer properties may have put the layout on another printer.
        if (CLXPrinter* chosen = PrinterOf(doc); chosen && chosen != printer)
            m_loadedMedia = LxMediaCheck::OfPrinter(*chosen, LxMediaCheck::OfSheet(*doc));
        // A layout printed on other media than it was made for comes out refitted or cut.
        if (!LxMediaCheck::Confirm(*doc, m_loadedMedia)) {
            d.target.reset();
            return FALSE;
        }
    } else if (info->direct && !LxMediaCheck::Confirm(*doc, m_loadedMedia)) {
        // Printing without the dialog asks the same question.
        return FALSE;
    } else if (info->direct && printer) {
        printer->SetOptions(GetDocumentPrintOptions(printer, doc));
        if (info->job) {
            info->job->InitFromDocument(doc);
            info->job->InitFromContent(doc);
        }
    }
    if (!d.target) {
        if (info->direct && info->job && doc->ApplyCutCount(info->job->Copies()))
            info->job->copies = 1;
        if (printer)
            d.target = printer->CreatePrintDialogDC();
        if (!d.target)
            return FALSE;
        d.fromPage = d.minPage;
        d.toPage = d.maxPage;
    }
    return d.target != nullptr;
}

void CLxViewPrint::PrintLayout(CLxView* view, CPrintInfo* info)
{
    if (!info)
        return;
    CLxDoc* doc = DocOf(view);
    CLXPrinter* printer = PrinterOf(doc);
    if (const _MODEL_INFO* model = printer ? printer->GetModelInfo() : nullptr;
        model && (model->modelFlags & kModelNoInterface)) {
        LxMessageBox::ShowId(kMsgNoInterface);
        return;
    }
    if (!OnPreparePrinting(view, info) || !info->dialog.target)
        return;
    LxPrintTarget* target = info->dialog.target.get();
    _PRINT_JOB fallback;
    _PRINT_JOB& job = info->job ? *info->job : fallback;
    const QString title = JobName(doc ? doc->GetTitle() : QString());
    // The longest port name the spooler gives.
    constexpr int kPortCapacity = 260;
    QString port;
    if (printer)
        printer->GetPortName(port, kPortCapacity);

    // The progress window stays usable while the rest of the program waits. Without one the
    // job still hears an abort, but none is left over from an earlier job.
    CWnd* mainWnd = AfxGetApp() ? AfxGetApp()->GetMainWnd() : nullptr;
    if (mainWnd)
        mainWnd->EnableWindow(FALSE);
    std::unique_ptr<CLxPrintingDialog> progress;
    if (g_progressWindow) {
        progress = std::make_unique<CLxPrintingDialog>(view ? view->GetWidget() : nullptr);
        CLxPrintingDialog::SetCurrent(progress.get());
        progress->SetItemText(LxPrintingItem::Title, title);
        progress->SetItemText(LxPrintingItem::Printer, printer ? printer->GetPrinterName() : QString());
        progress->SetItemText(LxPrintingItem::Port,
                              LxResourceStrings::LoadString(kStrOnPort).replace(QStringLiteral("%1"), port));
        progress->repaint();
    } else {
        CLxPrintingDialog::SetUserAbort(false);
    }

    if (!target->StartDoc(title)) {
        info->jobNumber = -1;
        if (mainWnd)
            mainWnd->EnableWindow(TRUE);
        progress.reset();
        TellStartFailure(*target);
        info->dialog.target.reset();
        return;
    }
    info->jobNumber = 1;
    const uint64_t lastPrinted = doc && doc->m_pSummaryInfo ? doc->m_pSummaryInfo->GetLastPrintedTime() : 0;
    if (job.directOutput > 0 && printer && printer->m_devMode.dmPrintQuality != printer->m_devMode.dmYResolution)
        job.directOutput = -1;

    bool stop = false;
    LxSymbolBudget::Refused overBudget;
    QString valueRefusal;
    // A page that asked for more drawing than a page may take: the job is dropped whole.
    bool drawingStopped = false;
    CLayoutPage* page = doc ? doc->GetCurrentPage() : nullptr;
    if (page) {
        int records = 1, numbering = 1, pages = 1;
        const bool ranged = job.GetCounts(page, records, numbering, pages);
        const int copies = job.Copies();
        LxMergeLink* link = job.recordSource;
        // A range of no record prints nothing and ends the job normally; one with records
        // that cannot begin ends the whole job.
        if (ranged && link && records > 0) {
            stop = true;
            if (link->BeginPrintRange(job.GetRecordRange()) && link->MoveToRangeStart())
                stop = !ApplyRecord(doc, overBudget, valueRefusal);
        }
        job.totalPages = copies * records * numbering * pages;
        job.bandCounter = 0;
        int stepped = 0;
        int shownCopy = -1;
        for (unsigned r = 0; r < unsigned(records) && !stop; ++r) {
            for (int n = 0; n < numbering && !stop; ++n) {
                for (int c = 0; c < copies && !stop; ++c) {
                    if (!PrintAbortProc(nullptr, 0))
                        stop = true;
                    if (!info->continuePrinting)
                        break;
                    // The copies line changes only with the copy: records of one copy each keep it.
                    if (progress && c != shownCopy) {
                        progress->SetItemText(LxPrintingItem::Copies, FormatCounter(kStrCopies, c + 1, copies));
                        shownCopy = c;
                    }
                    if (progress && job.numberingSteps)
                        progress->SetItemText(LxPrintingItem::Numbering, FormatCounter(kStrNumbering, n + 1, numbering));
                    if (progress && link)
                        progress->SetItemText(LxPrintingItem::Records, FormatCounter(kStrRecords, r + 1, records));
                    for (int p = 0; p < pages && !stop; ++p) {
                        job.segmentRect = page->cutline.GetSegmentPaperRect(job.firstPage + p);
                        job.pageFlags = (pages > 1 ? LxPageFlag::Segmented : 0) | (p == 0 ? LxPageFlag::First : 0) |
                                        (p == pages - 1 ? LxPageFlag::Last : 0);
                        // A page takes its size when it starts: its length goes to the
                        // printer first.
                        AnnouncePageLength(view, info);
                        if (!target->StartPage() || !target->DC()) {
                            stop = true;
                            break;
                        }
                        LxDC* dc = target->DC();
                        PreparePrinterDC(view, dc, info);
                        dc = target->DC();
                        LxRect draw(0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
                        dc->DPtoLP(draw);
                        info->drawRect = draw;
                        OnPrint(view, dc, info);
                        if (dc->Stopped()) {
                            // Never a page drawn in part: it is not ended, and the job is aborted.
                            stop = drawingStopped = true;
                            break;
                        }
                        if (progress) {
                            const int64_t done = ((int64_t(r) * numbering + n) * copies + c) * pages + p + 1;
                            progress->SetProgress(int(done * 100 / std::max(job.totalPages, 1)));
                        }
                        if (!target->EndPage() || !PrintAbortProc(dc, 0))
                            stop = true;
                    }
                }
                if (job.numberingSteps) {
                    StepNumbering(doc, 1);
                    ++stepped;
                }
            }
            if (job.restartNumbering && job.numberingSteps) {
                StepNumbering(doc, -stepped);
                stepped = 0;
            }
            if (ranged && link && !stop) {
                if (!link->MoveNextInRange())
                    info->continuePrinting = FALSE;
                else
                    stop = !ApplyRecord(doc, overBudget, valueRefusal);
            }
        }
        if (!job.restartNumbering && job.numberingSteps)
            StepNumbering(doc, -stepped);
        if (job.numberingSteps && !job.resetNumbering) {
            StepNumbering(doc, numbering);
            doc->SetModifiedFlag(TRUE);
        }
        if (link)
            link->EndPrintRange();
    }
    if (job.recordSource)
        doc->ApplyMergeToObjects(doc->ShowsMergeValues(), TRUE);
    // The destination may refuse the job only when the first page starts, or when its document
    // arrives: then nothing was printed.
    bool refused = false;
    std::vector<LxPrintTarget::SentJob> sent;
    if (stop) {
        refused = target->Refused();
        target->AbortDoc();
    } else {
        refused = !target->EndDoc();
        sent = target->SentJobs();
    }
    const QString failure = target->Failure();
    if (mainWnd)
        mainWnd->EnableWindow(TRUE);
    progress.reset();
    info->dialog.target.reset();
    // What becomes of the jobs is heard while the user goes on.
    if (!refused && g_jobWatch && view && printer)
        LxJobWatch::Follow(view->GetWidget()->window(), printer->GetPrinterName(), std::move(sent));
    if (overBudget)
        LxMessageBox::Show(LxSymbolBudget::Message(overBudget), MB_OK | MB_ICONEXCLAMATION);
    if (!valueRefusal.isEmpty())
        LxMessageBox::Show(valueRefusal, MB_OK | MB_ICONEXCLAMATION);
    if (drawingStopped)
        LxMessageBox::ShowId(CnStr::DrawingStopped, MB_OK | MB_ICONEXCLAMATION);
    if (refused) {
        info->jobNumber = -1;
        if (doc && doc->m_pSummaryInfo)
            doc->m_pSummaryInfo->SetLastPrinted(lastPrinted);
        TellFailure(failure);
    }
    if (doc)
        doc->UpdateAllViews(nullptr);
}

void CLxViewPrint::PreparePrinterDC(CLxView* view, LxDC* dc, CPrintInfo* info)
{
    CLxDoc* doc = DocOf(view);
    if (!dc || !doc)
        return;
    const int dpiX = dc->GetDeviceCaps(LOGPIXELSX), dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(720, 720);
    CLayoutSheet* sheet = doc->GetCurrentSheet();
    CLXPrinter* printer = sheet->printer;
    const auto [lead, feed] = printer ? printer->GetPrintOffsets() : std::pair<DWORD, DWORD>(0, 0);
    const int adjust = (printer && dc->IsPrinting() && !dc->IsPreview() && !dc->IsImage()) ? int(printer->m_dwLengthAdjust) : 0;
    const int d = int(int64_t(feed) * (1000 + adjust) / 1000) - int(feed);
    const bool feedY = sheet->orientation != 0;
    if (feedY) {
        dc->SetViewportExt(dpiX, int(int64_t(dpiY) * (1000 + adjust) / 1000));
        dc->SetViewportOrg(-int(lead), -int(feed) - d);
    } else {
        dc->SetViewportExt(int(int64_t(dpiX) * (1000 + adjust) / 1000), dpiY);
        dc->SetViewportOrg(-int(feed) - d, -int(lead));
    }
    dc->SetWindowOrg(0, 0);
    _PRINT_JOB* job = info ? info->job : nullptr;
    int dots = 0, code = 0;
    RECT label;
    if (!LabelLength(doc, job, dpiX, dpiY, adjust, d, dots, code, label))
        return;
    if (job && (job->pageFlags & LxPageFlag::Segmented))
        dc->SetWindowOrg(label.left, label.top);
    if (!printer || !info->dialog.target)
        return;
    const int mode = dc->GetMapMode();
    const LxSize vExt = dc->GetViewportExt(), wExt = dc->GetWindowExt();
    const LxPoint vOrg = dc->GetViewportOrg(), wOrg = dc->GetWindowOrg();
    printer->ResetPageDC(info->dialog.target.get(), DWORD(dots), code);
    if (LxDC* now = info->dialog.target->DC()) {
        now->SetMapMode(mode);
        now->SetWindowExt(wExt.cx, wExt.cy);
        now->SetViewportExt(vExt.cx, vExt.cy);
        now->SetViewportOrg(vOrg.x, vOrg.y);
        now->SetWindowOrg(wOrg.x, wOrg.y);
    }
}

bool CLxViewPrint::LabelLength(CLxDoc* doc, const _PRINT_JOB* job, int dpiX, int dpiY, int adjust, int extraOffset,
                               int& dots, int& code, RECT& label)
{
    const CLayoutSheet* sheet = doc->GetCurrentSheet();
    const bool segmented = job && (job->pageFlags & LxPageFlag::Segmented);
    if (!sheet->autoLength && adjust == 0 && !segmented)
        return false;
    doc->EmptyInvalidRect();
    if (segmented)
        label = job->segmentRect;
    else
        doc->GetSheetRects(&label, nullptr, TRUE);
    const bool feedY = sheet->orientation != 0;
    const int length = feedY ? label.bottom - label.top : label.right - label.left;
    dots = FeedLengthDots(length, feedY ? dpiY : dpiX, adjust, extraOffset);
    code = 0;
    if (segmented) {
        const DWORD f = job->pageFlags & 3;
        code = f == 3 ? 0 : f == 1 ? 1 : f == 2 ? 3 : 2;
    }
    return true;
}

void CLxViewPrint::AnnouncePageLength(CLxView* view, CPrintInfo* info)
{
    CLxDoc* doc = DocOf(view);
    CLXPrinter* printer = PrinterOf(doc);
    if (!printer || !info || !info->dialog.target)
        return;
    const int adjust = int(printer->m_dwLengthAdjust);
    const DWORD feed = printer->GetPrintOffsets().second;
    const int d = int(int64_t(feed) * (1000 + adjust) / 1000) - int(feed);
    int dots = 0, code = 0;
    RECT label;
    // The page's own resolutions, as the context PreparePrinterDC reads them from.
    const SIZE dpi = LxPdfPrintTarget::PageResolution(printer->m_devMode, printer->m_resolution);
    if (LabelLength(doc, info->job, int(dpi.cx), int(dpi.cy), adjust, d, dots, code, label))
        printer->ResetPageDC(info->dialog.target.get(), DWORD(dots), code);
}

void CLxViewPrint::DrawDirect(CLxDoc* doc, LxDC* dc, DWORD flags)
{
    doc->DrawSheet(dc, nullptr, kPrintSheetFlags);
    doc->DrawObjects(dc, nullptr, nullptr, flags | kDrawDirect);
}

void CLxViewPrint::OnPrint(CLxView* view, LxDC* dc, CPrintInfo* info)
{
    CLxDoc* doc = DocOf(view);
    if (!doc || !dc)
        return;
    if (!(info && info->preview) && doc->m_pSummaryInfo)
        doc->m_pSummaryInfo->SetLastPrinted(LxFileTime::Now());
    const DWORD flags = CLxDoc::GetProfileDrawFlags() & ~DWORD(1);
    const _PRINT_JOB* job = info ? info->job : nullptr;
    const CLayoutSheet::Settings& s = CLayoutSheet::GetSettings();
    const int mode = (job && job->directOutput >= 0) ? job->directOutput : s.directPrint;
    const CLXPrinter* printer = doc->GetCurrentSheet()->printer;
    const _MODEL_INFO* model = printer ? printer->GetModelInfo() : nullptr;
    // Bands are pictures of the page: a vector page (a PDF file or a queue's PDF job) takes the
    // drawing itself, so that its text stays text.
    if ((info && info->preview) || mode != 0 || (job && job->testPrint) || !model || model->modelCode == 0 ||
        !dc->IsImage()) {
        DrawDirect(doc, dc, flags);
        return;
    }
    bool aborted = false;
    if (!DrawBands(doc, dc, info, flags, aborted) && !aborted && !dc->Stopped())
        DrawDirect(doc, dc, flags);
}

bool CLxViewPrint::DrawBands(CLxDoc* doc, LxDC* dc, CPrintInfo* info, DWORD flags, bool& aborted)
{
    _PRINT_JOB* job = info ? info->job : nullptr;
    const int W = dc->GetDeviceCaps(HORZRES), H = dc->GetDeviceCaps(VERTRES);
    const int dpiX = dc->GetDeviceCaps(LOGPIXELSX), dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    SIZE band = doc->GetCurrentSheet()->GetPrintBandSize();
    int bw = std::max(1, int(band.cx)), bh = std::max(1, int(band.cy));
    const int64_t bandsPerPage = int64_t((H + bh - 1) / bh) * ((W + bw - 1) / bw);

    // Band edges fall on device pixels that map to exact layout units and back, so that
    // neighbouring bands meet without a gap or an overlap.
    auto snap = [dc](int nominal, bool xAxis) {
        for (int v = nominal; v < nominal + 100; ++v) {
            bool exact = true;
            for (int k = 0; k < 2 && exact; ++k) {
                const LxPoint device = xAxis ? LxPoint(v + k, 0) : LxPoint(0, v + k);
                exact = dc->LPtoDP(dc->DPtoLP(device)) == device;
            }
            if (exact)
                return v;
        }
        return nominal;
    };
    bw = snap(bw, true);
    bh = snap(bh, false);

    SetPrintPreviewBand(FALSE);
    bool printed = false;
    // The bands of a page count their drawing on the page: past its bound the page stops.
    for (int x = 0; x < W && !aborted && !dc->Stopped(); x += bw) {
        for (int y = 0; y < H && !aborted && !dc->Stopped(); y += bh) {
            const int w = std::min(bw, W - x), h = std::min(bh, H - y);
            QImage image(w, h, QImage::Format_RGB32);
            if (image.isNull())
                continue;
            image.fill(Qt::white);
            _PRINT_PROGRESS progress;
            progress.dialog = CLxPrintingDialog::Current();
            progress.totalSteps = job ? int(std::min<int64_t>(int64_t(job->totalPages) * bandsPerPage, INT32_MAX)) : 0;
            progress.stepIndex = job ? job->bandCounter++ : 0;
            progress.printerDC = dc;
            progress.callback = BandProgressCallback;
            {
                LxDC mem = LxDC::ForImage(image, dpiX, dpiY);
                mem.CountWorkOn(*dc);
                mem.SetMapMode(dc->GetMapMode());
                mem.SetWindowExt(dc->GetWindowExt().cx, dc->GetWindowExt().cy);
                mem.SetWindowOrg(dc->GetWindowOrg().x, dc->GetWindowOrg().y);
                mem.SetViewportExt(dc->GetViewportExt().cx, dc->GetViewportExt().cy);
                mem.SetViewportOrg(dc->GetViewportOrg().x - x, dc->GetViewportOrg().y - y);
                mem.SetPrinting(dc->IsPrinting());
                LxRect clip(0, 0, w, h);
                mem.DPtoLP(clip);
                CLxDoc::DrawProgress objects;
                objects.callback = [&progress](CLxDoc::DrawProgress& p) {
                    progress.objectCount = p.total;
                    progress.objectsDone = p.count;
                    progress.callback(&progress);
                };
                doc->DrawSheet(&mem, &clip, kPrintSheetFlags);
                doc->DrawObjects(&mem, nullptr, &clip, flags, &objects);
            }
            // One band pixel to one printer pixel, placed in device space. White is the
            // paper's own: only the part that holds ink goes to the printer.
            if (const std::vector<QRect> strips = InkStrips(image); !strips.empty()) {
                const int saved = dc->SaveDC();
                dc->SetMapMode(MM_TEXT);
                dc->SetWindowOrg(0, 0);
                dc->SetViewportOrg(0, 0);
                for (const QRect& ink : strips)
                    dc->BitBlt(x + ink.x(), y + ink.y(), ink.width(), ink.height(), image, ink.x(), ink.y(), SRCCOPY);
                dc->RestoreDC(saved);
            }
            printed = true;
            if (CLxPrintingDialog* dialog = CLxPrintingDialog::Current(); dialog && job)
                dialog->SetProgress(BandPosition(job->bandCounter, job->totalPages, bandsPerPage));
            if (!PrintAbortProc(dc, 0))
                aborted = true;
        }
    }
    return printed;
}
