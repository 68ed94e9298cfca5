// A label printer on the loopback interface for tests that talk IPP: a private D-Bus system
// bus (the IPP server wants one even with advertising off), ippeveprinter with an attribute
// file of the test's choosing, and on request a private CUPS scheduler with a queue on that
// printer. Everything lives in a temporary folder of its own; every wait is bounded and every
// process is stopped by its pid when the fixture goes, also after a failed start.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <vector>

typedef struct _ipp_s ipp_t;

class VirtualPrinter {
public:
    VirtualPrinter();
    ~VirtualPrinter();
    VirtualPrinter(const VirtualPrinter&) = delete;
    VirtualPrinter& operator=(const VirtualPrinter&) = delete;

    // Empty when the IPP server can be run here; otherwise why not (the one reason a test
    // may skip: the server is not installed).
    static QString MissingReason();

    // The attribute file of a 62 mm label printer at 300 dpi with 62 x 29 mm labels loaded,
    // whose make and model ("Quenral LX-620") and device id ("MFG:Quenral;MDL:LX-620;") are
    // the label printer's.
    // `mediaColReady` replaces the loaded media's collection (empty: none is reported);
    // `formats` lists the document formats it takes.
    static QByteArray LabelConf(const QByteArray& mediaColReady, const QByteArray& formats);
    static QByteArray DieCut62x29();
    static QByteArray Continuous62();
    // The same printer with 29 mm labels, taking only media 29 mm wide: it refuses a job for
    // 62 mm media.
    static QByteArray Narrow29Conf();

    // Starts the bus and the printer `name` with the attribute file; waits at most 10 s for
    // it to answer Get-Printer-Attributes. False with Error() set when anything fails.
    bool Start(const QString& name, const QByteArray& conf);
    // Starts a CUPS scheduler of its own and adds the queue `queue` on the printer as a user
    // does (`lpadmin -p QUEUE -E -v URI -m everywhere`), made the default destination;
    // CUPS_SERVER points the client library at it until the fixture goes. False with Error()
    // set when the scheduler cannot run here.
    bool StartScheduler(const QString& queue);

    // Stops the scheduler where it is, so that it takes connections and answers nothing, or
    // lets it go on. False without a scheduler.
    bool FreezeScheduler(bool frozen) const;
    // Ends the scheduler, as a stopped service is: its port refuses connections. False without
    // one.
    bool StopScheduler();

    // Another media loaded: the printer starts again on its port with the attribute file, so
    // that its queue and its URI stay. False with Error() set when it does not answer.
    bool LoadMedia(const QByteArray& conf);

    const QString& Error() const { return m_error; }
    // ipp://localhost:PORT/ipp/print
    QString Uri() const;
    int Port() const { return m_port; }
    QString Folder() const { return m_dir.path(); }
    // The folder the printer keeps every job's document in.
    QString SpoolFolder() const;
    // The documents in the spool folder, oldest job first.
    QStringList SpooledFiles() const;
    // Waits at most `ms` for `count` complete documents in the spool folder.
    bool WaitForSpooled(int count, int ms) const;

    // A job's attributes on the printer (zeros when it does not answer); `state` is the IPP
    // job state.
    struct JobAttributes {
        int state = 0;
        int width = 0, length = 0, copies = 0;
        QString format;
    };
    JobAttributes GetJob(int jobId) const;
    // The ids of every job the printer has had, oldest first (a queue's jobs have ids of their
    // own on the printer).
    std::vector<int> JobIds() const;
    // Held, a job that has arrived stays processing until the jobs are let go; otherwise it is
    // printed as soon as it has arrived.
    bool HoldJobs(bool held) const;
    // Waits at most `ms` for the job to reach a state it stays in (completed, cancelled or
    // aborted); its state then.
    int WaitForJobEnd(int jobId, int ms) const;

    // Stops every process it started (SIGTERM, SIGKILL after 2 s).
    void Stop();

    // A TCP port on the loopback interface that nothing listens on now.
    static int FreePort();

private:
    // Sends the request (taken) to the printer with its URI added; the answer or null.
    ipp_t* Ask(ipp_t* request) const;
    bool Fail(const QString& why);
    pid_t Spawn(const QStringList& args, const QString& log);
    static void StopPid(pid_t pid);
    bool WaitForPrinter(int ms);
    pid_t SpawnPrinter();
    bool WritePrintCommand();
    QString HoldFile() const;

    QTemporaryDir m_dir;
    QString m_error;
    QByteArray m_oldCupsServer;
    bool m_cupsServerSet = false;
    pid_t m_busPid = -1;
    pid_t m_printerPid = -1;
    pid_t m_schedulerPid = -1;
    int m_port = 0;
    QString m_name;
};

// Skips the test where the IPP server cannot be run here, saying why.
#define SKIP_WITHOUT_PRINTER()                                               \
    if (const QString why = VirtualPrinter::MissingReason(); !why.isEmpty()) \
    GTEST_SKIP() << why.toStdString()
