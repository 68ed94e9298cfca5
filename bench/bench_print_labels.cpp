// Times the print path as a user runs it: lxprint as a whole process, from its start to the
// closed file, printing N and 10 x N address labels (62 x 29 mm die-cut, one per page, five
// merged text lines, the first bold) from a CSV file to a PDF file, and N labels to the queue
// of the virtual label printer. Beside them, the floor: a process that only writes N pages of
// the same five lines through QPdfWriter and QPainter::drawText. Each line gives wall, user
// and system time, peak resident size and the size of what was written.
//
//   bench_print_labels [--records N]          N defaults to 1,000
//   bench_print_labels --floor N OUT.pdf      the floor's own process
//   bench_print_labels --keep DIR             writes the layout, the sources and the outputs
//                                             into DIR and keeps them (for profiling lxprint)

#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/DBMergeList.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "platform/LxResourceLibrary.h"
#include "printing/model/LXPrinter.h"
#include "printing/model/LxPrinterDescription.h"
#include "text/TextObj.h"

#include "common/VirtualPrinter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <vector>

extern char** environ;

namespace {

const char* const kColumns[5] = {"Name", "Company", "Street", "City", "Country"};
const QString kQueueName = QStringLiteral("LX620");

// A line of the address in a fixed frame, its text typed as the user types it.
CTextObj* AddressLine(const RECT& frame, const QString& text, bool bold)
{
    auto* t = new CTextObj(frame);
    t->fontInfo.SetFaceName(u"DejaVu Sans");
    t->fontInfo.logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    t->fontInfo.logFont.lfCharSet = ANSI_CHARSET;
    t->fontInfo.SetSize(90);
    t->fontInfo.Resolve();
    t->SetTextMode(3);
    t->layoutPending = 0;
    t->m_pen.lopnStyle = PS_NULL;
    WCHAR previous = 0xFFFF;
    for (QChar c : text) {
        t->InsertChar(c.unicode(), nullptr, previous);
        previous = c.unicode();
    }
    t->RecalcLayout(TRUE, TRUE, 0);
    return t;
}

QString Line(int field, int record)
{
    switch (field) {
    case 0: return QStringLiteral("Contact %1").arg(record);
    case 1: return QStringLiteral("Firm %1").arg(record % 97);
    case 2: return QStringLiteral("%1 Long Street").arg(record * 7);
    case 3: return QStringLiteral("Town %1").arg(record % 31);
    default: return QStringLiteral("Land");
    }
}

bool WriteCsv(const QString& path, int records)
{
    QFile csv(path);
    if (!csv.open(QIODevice::WriteOnly))
        return false;
    csv.write("Name,Company,Street,City,Country\r\n");
    for (int i = 1; i <= records; ++i) {
        QStringList fields;
        for (int f = 0; f < 5; ++f)
            fields << Line(f, i);
        csv.write((fields.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());
    }
    return true;
}

// The address label with its five lines bound to the CSV file's columns, saved as a layout.
bool SaveLayout(const QString& path, const QString& csvPath)
{
    CLXPrinter printer;
    if (!printer.Open(QStringLiteral("Quenral LX-620")))
        return false;
    _MEDIA_SETTING s = printer.m_mediaSetting;
    s.mediaId = 274;  // 62 x 29 mm die-cut labels
    printer.SetMediaSetting(LxMediaChange::MediaId, &s);
    CLxDoc doc;
    doc.InitNewDocument(FALSE);
    CLayoutPage* page = doc.GetCurrentPage();
    page->sheet.printer = &printer;
    page->sheet.media = printer.GetModelInfo()->defaultMediaKind;
    page->sheet.SyncWithPrinter(0);
    doc.SetMergeLink(std::make_unique<CDBMerge>());
    auto* link = static_cast<CDBMerge*>(doc.GetMergeLink());
    CDBMergeList list;
    list.databasePath = csvPath;
    list.mergeTable = QFileInfo(csvPath).fileName();
    list.document = std::make_unique<CDBDoc>().release();
    link->SetMergeList(list);
    if (!link->OpenDatabase(&csvPath, TRUE))
        return false;
    const std::unique_ptr<CDBDoc> database(link->GetDocument());
    bool bound = true;
    for (int line = 0; line < 5; ++line) {
        CTextObj* t = AddressLine(RECT(60, 40 + line * 140, 1500, 150 + line * 140), Line(line, 500), line == 0);
        page->objects.AddTail(t);
        t->SetDocument(&doc);
        CDBMergeField field;
        field.fieldName = QString::fromLatin1(kColumns[line]);
        bound = link->SetObjectField(t, &field) && bound;
    }
    const bool saved = bound && doc.SaveLbx(path, FALSE);
    page->sheet.printer = nullptr;
    return saved;
}

struct ProcessRun {
    bool ok = false;
    double wall = 0, user = 0, sys = 0, peakMiB = 0;
};

// Runs a program to its end and measures it as /usr/bin/time does.
ProcessRun Run(const QStringList& args)
{
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    argv.reserve(bytes.size() + 1);
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    ProcessRun r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tool's "N pages" line is not part of the report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return r;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return r;
    r.wall = double(timer.nsecsElapsed()) / 1e9;
    r.user = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
    r.sys = double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    r.peakMiB = double(usage.ru_maxrss) / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

void Report(const char* what, const ProcessRun& r, qint64 bytes)
{
    if (!r.ok) {
        std::printf("%-28s failed\n", what);
        return;
    }
    std::printf("%-28s %7.3f s wall %7.3f s user %7.3f s sys %7.1f MiB peak %9.1f KiB\n", what, r.wall, r.user, r.sys,
                r.peakMiB, double(bytes) / 1024.0);
}

// The floor: pages of the label's size, five lines of text each, nothing else. The heap keeps
// what it frees, as it does while the print targets write.
int WriteFloor(int pages, const QString& out)
{
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    QPdfWriter writer(out);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QSizeF(62, 29), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    QFont regular(QStringLiteral("DejaVu Sans"));
    regular.setPixelSize(37);  // 9 points at 300 dpi
    QFont bold = regular;
    bold.setBold(true);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        for (int line = 0; line < 5; ++line) {
            painter.setFont(line == 0 ? bold : regular);
            painter.drawText(QPointF(25, 50 + line * 58), Line(line, page));
        }
    }
    return painter.end() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("FONTCONFIG_FILE", CARDENO_TEST_FONTS_CONF, 0);
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--floor")); i > 0 && i + 2 < args.size())
        return WriteFloor(args[i + 1].toInt(), args[i + 2]);

    LxResourceLibrary resources;
    if (resources.LoadFromProgramFolder())
        resources.Install();
    const QString bin = QCoreApplication::applicationDirPath();
    const QString lxprint = bin + QStringLiteral("/lxprint");
    LxPrinterDescription::SetFolders({bin + QStringLiteral("/printers")});
    int records = 1000;
    if (const qsizetype i = args.indexOf(QStringLiteral("--records")); i > 0 && i + 1 < args.size())
        records = args[i + 1].toInt();

    QTemporaryDir dir;
    QString kept;
    if (const qsizetype i = args.indexOf(QStringLiteral("--keep")); i > 0 && i + 1 < args.size())
        kept = QDir(args[i + 1]).absolutePath();
    if (!kept.isEmpty() && !QDir().mkpath(kept)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(kept));
        return 1;
    }
    const auto path = [&dir, &kept](const QString& name) {
        return kept.isEmpty() ? dir.filePath(name) : QDir(kept).filePath(name);
    };
    const QString layout = path(QStringLiteral("address62.lbx"));
    if (!WriteCsv(path(QStringLiteral("small.csv")), records) ||
        !WriteCsv(path(QStringLiteral("large.csv")), records * 10) ||
        !SaveLayout(layout, path(QStringLiteral("small.csv")))) {
        std::fprintf(stderr, "cannot write the layout and its sources\n");
        return 1;
    }
    const QString n = QString::number(records), n10 = QString::number(records * 10);
    const QString model = QStringLiteral("Quenral LX-620");

    const QString floor = path(QStringLiteral("floor.pdf"));
    const ProcessRun floorRun = Run({QCoreApplication::applicationFilePath(), QStringLiteral("--floor"), n, floor});
    Report(qPrintable(QStringLiteral("floor, %1 pages").arg(n)), floorRun, QFileInfo(floor).size());
    bool ok = true;
    for (const auto& [csv, count] :
         {std::pair(QStringLiteral("small.csv"), n), std::pair(QStringLiteral("large.csv"), n10)}) {
        const QString out = path(QStringLiteral("labels-%1.pdf").arg(count));
        const ProcessRun r = Run({lxprint, layout, QStringLiteral("--source"), path(csv), QStringLiteral("--printer"),
                                  model, QStringLiteral("--out"), out});
        Report(qPrintable(QStringLiteral("lxprint, %1 labels, PDF").arg(count)), r, QFileInfo(out).size());
        ok = ok && r.ok;
    }

    // The queue's job: lxprint ends when the scheduler has the whole document.
    if (const QString why = VirtualPrinter::MissingReason(); !why.isEmpty()) {
        std::printf("%-28s skipped: %s\n", "lxprint, queue", qPrintable(why));
        return ok ? 0 : 1;
    }
    VirtualPrinter printer;
    if (!printer.Start(QStringLiteral("Labels"),
                       VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")) ||
        !printer.StartScheduler(kQueueName, model)) {
        std::printf("%-28s skipped: %s\n", "lxprint, queue", qPrintable(printer.Error()));
        return ok ? 0 : 1;
    }
    const ProcessRun queued = Run({lxprint, layout, QStringLiteral("--source"), path(QStringLiteral("small.csv")),
                                   QStringLiteral("--printer"), kQueueName});
    const bool spooled = queued.ok && printer.WaitForSpooled(1, 120000);
    const QStringList jobs = printer.SpooledFiles();
    Report(qPrintable(QStringLiteral("lxprint, %1 labels, queue").arg(n)), queued,
           spooled && !jobs.isEmpty() ? QFileInfo(jobs.front()).size() : 0);
    return ok && spooled ? 0 : 1;
}
