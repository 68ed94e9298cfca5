// lxprint: prints every record of a CSV source through a layout's fields as the Print command
// does, to a PDF file or to the printer's queue.
//
//   lxprint LAYOUT --source FILE.csv [--out OUT.pdf] [--banded] [--printer NAME] [--force]
//
// The layout's merge fields and its address-book fields (those of the shipped address
// layouts) take the values of the CSV columns of the same names; a layout none of whose fields
// is a column of the source is not printed. The layout's own printer prints unless NAME is
// given. A printer that holds other media than the layout's label prints only with --force.
// A job sent to a printer is waited for until it ends (a minute at most): one the printer
// refuses fails with its reason, one still waiting then is reported as queued. A printer bound to
// no queue prints to a file, which nobody is asked for here: without --out it fails. On failure
// the message goes to stderr, the exit code is 1 and no output file is left.
#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/DBMergeList.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxMergeField.h"
#include "layout/LxMergeLink.h"
#include "layout/LxObjCells.h"
#include "layout/LxObjCodes.h"
#include "layout/LxDoc.h"
#include "layout/LxView.h"
#include "layout/MediaDetect.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceLibrary.h"
#include "platform/LxResourceStrings.h"
#include "platform/text/LxFontCatalog.h"
#include "printing/LxFamilyHooks.h"
#include "printing/LxIppMediaQuery.h"
#include "printing/LxMediaCheck.h"
#include "printing/LxViewPrint.h"
#include "printing/PrintInfo.h"
#include "printing/PrintJob.h"
#include "printer/LXPrinter.h"
#include "printer/LxCupsScheduler.h"
#include "printer/LxJobFollower.h"
#include "printer/LxQueueModels.h"
#include "printer/LxPdfPrintTarget.h"
#include "resources/CnStringIds.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QStringList g_messages;
// How long a named queue's printer may take to say which model it is.
constexpr int kQueueModelWaitMs = 10000;
// How long a sent job is waited for.
constexpr int kJobWaitMs = 60000;

// The address book's fields that a layout's field markers name and that the program's CSV
// export writes as columns: those a source's columns can fill.
QStringList AddressBookColumns()
{
    const QStringList markers = LxResourceStrings::SplitList(
        LxResourceStrings::LoadString(CnStr::AddressFields1) + LxResourceStrings::LoadString(CnStr::AddressFields2),
        QLatin1Char('|'));
    QStringList columns;
    for (const QString& c : LxResourceStrings::LoadStringList(CnStr::ContactColumns, QLatin1Char(','))) {
        if (markers.contains(c))
            columns << c;
    }
    return columns;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: lxprint LAYOUT --source FILE.csv [--out OUT.pdf] [--banded] [--printer NAME] [--force]\n"
                 "The layout's merge fields, and its address-book fields (%s), take the values\n"
                 "of the CSV columns of the same names, as the program's CSV export names them.\n",
                 qPrintable(AddressBookColumns().join(QStringLiteral(", "))));
    return 2;
}

// Passes everything on and notes whether the document ended and the jobs it sent.
class WatchedTarget : public LxPrintTarget {
public:
    WatchedTarget(std::unique_ptr<LxPrintTarget> inner, bool& ended, std::vector<SentJob>& sent)
        : m_inner(std::move(inner)), m_ended(ended), m_sent(sent)
    {
    }
    bool ResetPage(const LxDevMode& devMode, DWORD length, int cut) override
    {
        return m_inner->ResetPage(devMode, length, cut);
    }
    bool StartDoc(const QString& title) override { return m_inner->StartDoc(title); }
    bool StartPage() override { return m_inner->StartPage(); }
    bool EndPage() override { return m_inner->EndPage(); }
    bool EndDoc() override
    {
        m_ended = m_inner->EndDoc();
        if (m_ended)
            m_sent = m_inner->SentJobs();
        return m_ended;
    }
    void AbortDoc() override { m_inner->AbortDoc(); }
    LxDC* DC() override { return m_inner->DC(); }
    std::vector<SentJob> SentJobs() const override { return m_inner->SentJobs(); }
    bool Refused() const override { return m_inner->Refused(); }
    bool StartCancelled() const override { return m_inner->StartCancelled(); }
    QString StartFailure() const override { return m_inner->StartFailure(); }
    QString Failure() const override { return m_inner->Failure(); }

private:
    std::unique_ptr<LxPrintTarget> m_inner;
    bool& m_ended;
    std::vector<SentJob>& m_sent;
};

// The layout's fields against the source's columns.
struct FieldBinding {
    QStringList fields;  // every field's name, in page order
    int bound = 0;       // those that read a column of the source
};

// Binds the page's address-book field markers to the source's columns of the names they show
// ("First Name"), as the program binds them to the address book's, and counts which of the
// page's fields, merge fields and markers, read a column. Table cells count as objects.
FieldBinding BindFields(CLxDoc& doc, LxMergeLink& link)
{
    QStringList columns;
    for (int i = 0; i < link.GetFieldCount(); ++i)
        columns << link.GetFieldName(i);
    const auto readsColumn = [&columns](const QString& source) {
        for (const QString& c : columns) {
            if (source == c || source.contains(QLatin1Char('[') + c + QLatin1Char(']')))
                return true;
        }
        return false;
    };
    FieldBinding result;
    const auto visit = [&](CLxObj* obj) {
        if (obj->m_pMergeField) {
            const QString source = obj->m_pMergeField->GetSourceText();
            result.fields << source;
            result.bound += readsColumn(source) ? 1 : 0;
            return;
        }
        if (LxTemplateMerge::TargetOf(obj->m_nTemplateMerge) != LxTemplateMerge::AddressBook ||
            LxTemplateMerge::TypeOf(obj->m_nTemplateMerge) != LxTemplateMerge::Field)
            return;
        const QString name = obj->GetTemplateMergeName();
        if (name.isEmpty())
            return;
        result.fields << name;
        if (!columns.contains(name))
            return;
        const int type = link.GetFieldType(name);
        if (AcceptsFieldType(UINT(obj->Query(LxQuery::MergeKinds, 0, nullptr)), type) &&
            link.BindObjectField(obj, name, type, FALSE))
            ++result.bound;
    };
    ForEachObjectOrCell(*doc.GetCurrentPageObjList(), visit);
    return result;
}

// The output file is the target's: a print that did not end well leaves the user's file as it was.
int Fail()
{
    for (const QString& m : g_messages)
        std::fprintf(stderr, "lxprint: %s\n", qPrintable(m));
    if (g_messages.isEmpty())
        std::fputs("lxprint: nothing was printed\n", stderr);
    return 1;
}

int Run(int argc, char** argv)
{
    // fontconfig reads its configuration while the resources load and the application starts.
    LxFontCatalog::ReadConfigAhead();
    LxResourceLibrary resources;
    if (!resources.LoadFromProgramFolder()) {
        LxFontCatalog::AwaitConfig();
        std::fprintf(stderr, "lxprint: %s\n", qPrintable(resources.ErrorString()));
        return 1;
    }
    resources.Install();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    LxFontCatalog::AwaitConfig();
    LxMessageBox::SetHandler([](const LxMessage& m) {
        g_messages.append(m.text);
        return IDOK;
    });
    // A file prompt would wait for a window nobody sees.
    LxFilePrompt::SetHandler([](LxFileRequest&) {
        g_messages.append(QStringLiteral("the printer prints to a file; name it with --out"));
        return false;
    });
    // As the program does: what the layout reaches in the families and printing, and the
    // face-part fonts (without them a face montage prints nothing).
    LxFamilyHooks::Install();

    const QStringList args = QApplication::arguments().mid(1);
    QString layout, source, out, printerName;
    bool banded = false, force = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--banded")
            banded = true;
        else if (a == u"--force")
            force = true;
        else if ((a == u"--source" || a == u"--out" || a == u"--printer") && i + 1 < args.size())
            (a == u"--source" ? source : a == u"--out" ? out : printerName) = args[++i];
        else if (!a.startsWith(u"--") && layout.isEmpty())
            layout = a;
        else
            return Usage();
    }
    if (layout.isEmpty() || source.isEmpty())
        return Usage();
    if (!out.isEmpty())
        out = QFileInfo(out).absoluteFilePath();

    auto doc = std::make_unique<CLxDoc>();
    doc->InitNewDocument(FALSE);
    doc->SetMergeLink(std::make_unique<CDBMerge>());
    // The layout keeps the printer it was made for: bound to the current printer instead, its
    // label would be refitted to whatever paper that printer holds.
    if (!doc->OpenLayoutFile(layout, LxOpenMode::BindStoredPrinter))
        return Fail();
    auto* link = static_cast<CDBMerge*>(doc->GetMergeLink());

    // The layout's merge fields read the CSV file's columns of the same names.
    const QFileInfo info(source);
    const QString path = info.absoluteFilePath();
    CDBMergeList list;
    link->GetMergeList(list);
    list.databasePath = path;
    list.mergeTable = info.fileName();
    list.document = new CDBDoc;
    link->SetMergeList(list);
    if (!link->OpenDatabase(&path, TRUE)) {
        if (g_messages.isEmpty())
            g_messages.append(LxResourceStrings::LoadString(CnStr::FileNotOpened));
        return Fail();
    }
    const std::unique_ptr<CDBDoc> database(link->GetDocument());
    // A layout whose fields read nothing of the source would print their names on every label.
    if (FieldBinding binding = BindFields(*doc, *link); !binding.fields.isEmpty() && binding.bound == 0) {
        binding.fields.removeDuplicates();
        g_messages.append(QStringLiteral("none of the layout's fields (%1) is a column of %2")
                              .arg(binding.fields.join(QStringLiteral(", ")), info.fileName()));
        return Fail();
    }
    doc->ApplyMergeToObjects(TRUE, TRUE);

    CLayoutSheet* sheet = doc->GetCurrentSheet();
    CLXPrinter named;
    if (!printerName.isEmpty()) {
        // A queue made with a generic model is bound to its maker's model once its printer has
        // said what it is; the program learns that while it runs, this run waits for it.
        if (CLXPrinter asking; asking.Open(printerName))
            LxQueueModels::Wait(kQueueModelWaitMs);
    }
    if (!printerName.isEmpty() && !named.Open(printerName)) {
        // A scheduler that did not answer says nothing of its queues: the queue may well be there.
        g_messages.append(LxCupsScheduler::Away() ? LxPrintTarget::ServiceNotAnswering()
                                                  : QStringLiteral("no printer \"%1\"").arg(printerName));
        return Fail();
    }
    CLXPrinter* printer = printerName.isEmpty() ? sheet->printer : &named;
    // A named printer's loaded media is asked of the printer itself, as the program asks it:
    // without the answer, any media its model lists would pass for what it holds.
    struct MediaQueryScope {
        explicit MediaQueryScope(bool on)
        {
            if (on)
                CMediaDetect::SetMediaQuery(&LxIppMediaQuery::Instance());
        }
        ~MediaQueryScope() { CMediaDetect::SetMediaQuery(nullptr); }
        MediaQueryScope(const MediaQueryScope&) = delete;
        MediaQueryScope& operator=(const MediaQueryScope&) = delete;
    } mediaQuery(printer == &named);
    if (!printer) {
        g_messages.append(QStringLiteral("the layout's printer is not installed; name one with --printer"));
        return Fail();
    }
    // The label the layout was made for, as it was read.
    const LxMediaCheck::Media layoutMedia = LxMediaCheck::OfSheet(*doc);
    if (printer == &named) {
        sheet->printer = &named;
        // The layout's label goes to the named printer as opening a layout sends it to its own;
        // taking the printer's current paper instead would print on whatever it last held.
        doc->ApplySheetChange(LxSheetChange::AfterLoad);
    }
    // Against what the printer holds once the layout is on it, as the program compares them
    // before a print: printed on other media the labels would come out refitted or cut.
    const LxMediaCheck::Media loaded = LxMediaCheck::OfPrinter(*printer, layoutMedia);
    // What the printer's description says stands in for an answer that named no media.
    const QString holds = loaded.described
                              ? QStringLiteral("the printer's answer named no loaded media and its description has %1")
                              : QStringLiteral("the printer has %1");
    if (!force && LxMediaCheck::Differ(layoutMedia, loaded)) {
        g_messages.append(QStringLiteral("the layout is for %1, but %2; --force prints it anyway")
                              .arg(LxMediaCheck::Describe(layoutMedia), holds.arg(LxMediaCheck::Describe(loaded))));
        return Fail();
    }
    if (loaded.described)
        std::fprintf(stderr, "lxprint: %s\n",
                     qPrintable(QStringLiteral("the media check used the printer's description: ") +
                                holds.arg(LxMediaCheck::Describe(loaded))));

    // A PDF file takes the pages the printer's driver describes; without one they go to the
    // printer's queue.
    LxPrintTarget::Factory previous;
    if (!out.isEmpty()) {
        previous = LxPrintTarget::SetFactory([&](const QString&, const LxDevMode* devMode) {
            return std::unique_ptr<LxPrintTarget>(std::make_unique<LxPdfPrintTarget>(
                out, printer->m_driver, devMode ? *devMode : printer->m_devMode, printer->m_resolution));
        });
    }
    bool ended = false;
    std::vector<LxPrintTarget::SentJob> sent;
    CLxView view;
    doc->AddView(&view);
    CLxViewPrint printing;
    // Nobody watches a window here: the job runs without its progress window, and its end is
    // waited for below.
    CLxViewPrint::SetProgressWindow(false);
    CLxViewPrint::SetJobWatch(false);
    // The command line stands for the dialog: every record, each label once.
    CLxViewPrint::SetDialogHook([&](CLxDoc*, CPrintInfo* pi) {
        std::unique_ptr<LxPrintTarget> target = printer->CreatePrintDialogDC();
        if (!target)
            return FALSE;
        pi->dialog.target = std::make_unique<WatchedTarget>(std::move(target), ended, sent);
        return TRUE;
    });
    _PRINT_JOB job;
    job.InitFromDocument(doc.get());
    job.InitFromContent(doc.get());
    job.rangeChoice = 0;
    job.directOutput = banded ? 0 : 1;
    CPrintInfo pi;
    pi.job = &job;
    printing.PrintLayout(&view, &pi);
    doc->RemoveView(&view);
    if (!out.isEmpty())
        LxPrintTarget::SetFactory(previous);
    if (!ended)
        return Fail();
    // What the printer makes of the jobs: a refused one printed nothing.
    bool queued = false;
    for (const LxPrintTarget::SentJob& j : sent) {
        const LxJobFollower::Outcome outcome = LxJobFollower::Follow(j, kJobWaitMs);
        if (outcome.Refused()) {
            LxMessageBox::ShowFormat(CnStr::JobRefused, {printer->GetPrinterName(), outcome.Reason()});
            return Fail();
        }
        if (!outcome.Ended()) {
            queued = true;
            break;
        }
    }
    std::printf("%d pages\n", job.totalPages);
    if (queued)
        std::printf("the job is queued on %s\n", qPrintable(printer->GetPrinterName()));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int code = Run(argc, argv);
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker runs at exit: the process ends as any other.
    return code;
#else
    // What stays for the whole run (the face-part fonts, the font catalogue, the font caches)
    // goes with the process: taking it apart cost as much as a hundred labels.
    std::fflush(nullptr);
    std::_Exit(code);
#endif
}
