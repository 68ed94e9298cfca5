/*
 * Runs a private message bus, an IPP printer and, when asked, a CUPS scheduler as separate
 * processes, and queries the printer over IPP. Start must succeed before LoadMedia or
 * StartScheduler, which refuse to go on without a printer pid. Processes are launched through
 * Spawn, which gives them a log file and the private bus address, and are ended through StopPid. A
 * stored pid of -1 means not running; it is reset once a process is reaped or stopped, so that a
 * reused pid is not signalled later. Failures in these three steps go through Fail, which keeps
 * the reason and stops everything.
 */
#include "common/VirtualPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <cstdlib>
#include <pwd.h>
#include <grp.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* const kPrinterProgram = "/usr/sbin/ippeveprinter";
const char* const kSchedulerProgram = "/usr/sbin/cupsd";

using Clock = std::chrono::steady_clock;

// An existing file is truncated, and a short write counts as failure. Empty bytes succeed, since 0
// written equals size 0; HoldJobs creates its marker file that way.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so callers cannot tell it from an empty file.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether the child has ended (reaped then).
bool HasEnded(pid_t pid)
{
    int status = 0;
    // waitpid returns the pid once, when it reaps the child; it gives 0 while the child runs and
    // -1 afterwards. True therefore comes a single time per child, and callers must then set their
    // stored pid to -1.
    return waitpid(pid, &status, WNOHANG) == pid;
}

// Whether a process that is not our child has ended: no longer there, or a zombie.
bool HasExited(pid_t pid)
{
    // Signal 0 delivers nothing and just checks that the pid can be signalled. A zombie still
    // passes, hence the look at its state below.
    if (kill(pid, 0) != 0)
        return true;
    const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name stands in parentheses and may contain a ')' itself, so the last one counts.
    // In "123 (a) b) Z 1" it is at index 9 and the state letter two further on, at 11. An empty
    // read gives -1 and counts as still running; the next poll settles it.
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && stat.mid(close + 2, 1) == "Z";
}

// A Get-Printer-Attributes to the printer on the port answers.
bool PrinterAnswers(int port)
{
    // Connecting is limited to 500 ms, so that one try does not use up the caller's polling time.
    http_t* http = httpConnect2("localhost", port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 500, nullptr);
    if (!http)
        return false;
    const QByteArray uri = QByteArrayLiteral("ipp://localhost:") + QByteArray::number(port) + "/ipp/print";
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    ipp_t* response = cupsDoRequest(http, request, "/ipp/print");
    // The success codes run from 0 up to IPP_STATUS_OK_CONFLICTING, so a reply that ignored some
    // attributes still counts as an answer. cupsDoRequest has already freed the request, so only
    // the response is deleted.
    const bool ok = response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
    ippDelete(response);
    httpClose(http);
    return ok;
}

}  // namespace

// Under /tmp, readable by all: the scheduler runs its filters as another user, and socket
// paths must stay short.
VirtualPrinter::VirtualPrinter() : m_dir(QStringLiteral("/tmp/cardeno-vp-XXXXXX"))
{
    // QTemporaryDir makes the folder for its owner alone. The hex digits stand for owner, current
    // user, group and others, so 0x7755 is rwxr-xr-x: other users may enter and read but not
    // write.
    QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7755));
}

// The body runs before the members are destroyed, so the processes are stopped before m_dir
// removes the folder with their socket, logs and spool.
VirtualPrinter::~VirtualPrinter() { Stop(); }

QString VirtualPrinter::MissingReason()
{
    if (!QFileInfo(QString::fromLatin1(kPrinterProgram)).isExecutable())
        return QStringLiteral("ippeveprinter (cups-ipp-utils) is not installed");
    return QString();
}

// Sizes are in hundredths of a millimetre: 6200 by 2900 is 62 x 29 mm, and the range 1000-100000
// allows lengths from 10 mm to 1000 mm. Both arguments are pasted in as they stand, so `formats`
// must already be a list of quoted names and `mediaColReady` a whole braced collection.
QByteArray VirtualPrinter::LabelConf(const QByteArray& mediaColReady, const QByteArray& formats)
{
    QByteArray conf =
        "ATTR text printer-make-and-model \"Quenral LX-620\"\n"
        "ATTR text printer-device-id \"MFG:Quenral;MDL:LX-620;\"\n"
        "ATTR keyword media-supported \"oe_62x29mm_62x29mm\",\"roll_current_62x1000mm\"\n"
        "ATTR keyword media-default \"oe_62x29mm_62x29mm\"\n"
        "ATTR collection media-col-default {\n"
        "  MEMBER collection media-size {\n"
        "    MEMBER integer x-dimension 6200\n"
        "    MEMBER integer y-dimension 2900\n"
        "  }\n"
        "}\n"
        "ATTR collection media-size-supported {\n"
        "  MEMBER integer x-dimension 6200\n"
        "  MEMBER integer y-dimension 2900\n"
        "},{\n"
        "  MEMBER integer x-dimension 6200\n"
        "  MEMBER rangeOfInteger y-dimension 1000-100000\n"
        "}\n"
        "ATTR integer media-bottom-margin-supported 0\n"
        "ATTR integer media-left-margin-supported 0\n"
        "ATTR integer media-right-margin-supported 0\n"
        "ATTR integer media-top-margin-supported 0\n"
        "ATTR resolution printer-resolution-supported 300dpi\n"
        "ATTR resolution printer-resolution-default 300dpi\n"
        "ATTR rangeOfInteger copies-supported 1-99\n"
        "ATTR name marker-colors \"#000000\"\n"
        "ATTR mimeMediaType document-format-supported " +
        formats + "\n";
    if (!mediaColReady.isEmpty())
        conf += "ATTR keyword media-ready \"oe_62x29mm_62x29mm\"\nATTR collection media-col-ready " + mediaColReady +
                "\n";
    return conf;
}

QByteArray VirtualPrinter::DieCut62x29()
{
    return "{\n"
           "  MEMBER collection media-size {\n"
           "    MEMBER integer x-dimension 6200\n"
           "    MEMBER integer y-dimension 2900\n"
           "  }\n"
           "  MEMBER keyword media-type \"labels\"\n"
           "  MEMBER keyword media-color \"white\"\n"
           "}";
}

// The length is a rangeOfInteger instead of an integer; with the media type, that sets a roll
// apart from a die-cut label.
QByteArray VirtualPrinter::Continuous62()
{
    return "{\n"
           "  MEMBER collection media-size {\n"
           "    MEMBER integer x-dimension 6200\n"
           "    MEMBER rangeOfInteger y-dimension 1000-100000\n"
           "  }\n"
           "  MEMBER keyword media-type \"continuous\"\n"
           "  MEMBER keyword media-color \"white\"\n"
           "}";
}

// The text replacement changes every x-dimension in the file: the default size, both supported
// sizes and the loaded media. It depends on the exact spelling "x-dimension 6200" in LabelConf and
// DieCut62x29.
QByteArray VirtualPrinter::Narrow29Conf()
{
    return LabelConf(DieCut62x29(), "\"application/pdf\"").replace("x-dimension 6200", "x-dimension 2900");
}

// Binding to port 0 makes the kernel choose an unused port, which getsockname then reads back. The
// socket is closed again, so the number is a hint and not a reservation. 0 means that a socket
// call failed.
int VirtualPrinter::FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

// Stop leaves m_error alone, so the reason survives the clean-up. A failure in LoadMedia or
// StartScheduler also takes down the printer and the bus that were running before. The constant
// false lets callers write `return Fail(...)`.
bool VirtualPrinter::Fail(const QString& why)
{
    m_error = why;
    Stop();
    return false;
}

QString VirtualPrinter::Uri() const { return QStringLiteral("ipp://localhost:%1/ipp/print").arg(m_port); }

QString VirtualPrinter::SpoolFolder() const { return m_dir.filePath(QStringLiteral("spool")); }

QStringList VirtualPrinter::SpooledFiles() const
{
    const QDir dir(SpoolFolder());
    QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // What the print command wrote (nothing) is kept beside each document.
    files.removeIf([](const QString& f) { return f.endsWith(QLatin1String(".prn")); });
    // Name order puts "10-a" before "2-a", so the number before the first '-' decides: 2, then 10.
    // The sort is stable, so files with equal numbers keep their name order.
    std::stable_sort(files.begin(), files.end(),
                     [](const QString& a, const QString& b) { return a.section('-', 0, 0).toInt() < b.section('-', 0, 0).toInt(); });
    for (QString& f : files)
        f = dir.filePath(f);
    return files;
}

bool VirtualPrinter::WaitForSpooled(int count, int ms) const
{
    // A document is complete once its size has stopped changing.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    // Success needs two passes in a row, 100 ms apart, with enough files and the same non-zero
    // total. Totals of 0, 4096 and 4096 succeed on the third pass. The start value -1 matches no
    // total, so the first pass cannot succeed.
    qint64 last = -1;
    do {
        const QStringList files = SpooledFiles();
        qint64 total = 0;
        for (const QString& f : files)
            total += QFileInfo(f).size();
        if (files.size() >= count && total > 0 && total == last)
            return true;
        last = files.size() >= count ? total : -1;
        QThread::msleep(100);
    } while (Clock::now() < end);
    return false;
}

// Takes ownership of the request on both paths: it is deleted here when the connection fails, and
// by cupsDoRequest otherwise. The caller owns the answer and must pass it to ippDelete.
ipp_t* VirtualPrinter::Ask(ipp_t* request) const
{
    char scheme[32], user[64], host[256], resource[256];
    int port = 0;
    const QByteArray u = Uri().toUtf8();
    httpSeparateURI(HTTP_URI_CODING_ALL, u.constData(), scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                    &port, resource, sizeof resource);
    http_t* http = httpConnect2(host, port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
    if (!http) {
        ippDelete(request);
        return nullptr;
    }
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, u.constData());
    ipp_t* answer = cupsDoRequest(http, request, resource);
    httpClose(http);
    return answer;
}

std::vector<int> VirtualPrinter::JobIds() const
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    // Without this keyword, Get-Jobs reports only jobs that have not finished yet.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ipp_t* answer = Ask(request);
    std::vector<int> ids;
    // Each job has its own attribute group, so the search steps from one job-id to the next. A
    // null answer finds nothing and gives an empty list.
    for (ipp_attribute_t* a = ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER); a;
         a = ippFindNextAttribute(answer, "job-id", IPP_TAG_INTEGER))
        ids.push_back(ippGetInteger(a, 0));
    ippDelete(answer);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Each value is stored only if the answer has it, so the zeros of JobAttributes stand for "not
// reported" as well as for a printer that did not answer.
VirtualPrinter::JobAttributes VirtualPrinter::GetJob(int jobId) const
{
    JobAttributes j;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ipp_t* answer = Ask(request);
    if (ipp_attribute_t* a = ippFindAttribute(answer, "job-state", IPP_TAG_ENUM))
        j.state = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(answer, "copies", IPP_TAG_INTEGER))
        j.copies = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(answer, "document-format-supplied", IPP_TAG_ZERO))
        j.format = QString::fromUtf8(ippGetString(a, 0, nullptr));
    if (ipp_attribute_t* col = ippFindAttribute(answer, "media-col", IPP_TAG_BEGIN_COLLECTION)) {
        // The size is a collection nested in media-col. The libcups getters accept null and return
        // 0, so a missing size gives 0 by 0. Dimensions are hundredths of a millimetre, such as
        // 6200 for 62 mm.
        ipp_t* size =
            ippGetCollection(ippFindAttribute(ippGetCollection(col, 0), "media-size", IPP_TAG_BEGIN_COLLECTION), 0);
        j.width = ippGetInteger(ippFindAttribute(size, "x-dimension", IPP_TAG_INTEGER), 0);
        j.length = ippGetInteger(ippFindAttribute(size, "y-dimension", IPP_TAG_INTEGER), 0);
    }
    ippDelete(answer);
    return j;
}

// In IPP the final states are numbered from IPP_JSTATE_CANCELED upwards, followed by aborted and
// completed. A state of 0, from a printer that did not answer, therefore keeps the loop polling.
// On timeout the last state seen is returned, so the caller has to compare it with the one it
// expects.
int VirtualPrinter::WaitForJobEnd(int jobId, int ms) const
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    int state = GetJob(jobId).state;
    while (state < IPP_JSTATE_CANCELED && Clock::now() < end) {
        QThread::msleep(100);
        state = GetJob(jobId).state;
    }
    return state;
}

// Starts args[0], which must be a full path because posix_spawn does not search PATH. Returns -1
// when the process cannot be started; otherwise the caller has to reap the pid.
pid_t VirtualPrinter::Spawn(const QStringList& args, const QString& log)
{
    std::vector<QByteArray> argBytes;
    for (const QString& a : args)
        argBytes.push_back(QFile::encodeName(a));
    // The pointers lead into argBytes, which must stay alive and unchanged until posix_spawn
    // returns. The null entry ends the list; envp below works the same way.
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child talks to our bus, never to the machine's.
    std::vector<QByteArray> envBytes;
    for (char** e = environ; *e; ++e) {
        // An inherited address is left out, because with two entries of the same name the child
        // could pick the machine's bus. 24 is the length of the name with its '='.
        if (strncmp(*e, "DBUS_SYSTEM_BUS_ADDRESS=", 24) != 0)
            envBytes.emplace_back(*e);
    }
    envBytes.push_back("DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + QFile::encodeName(m_dir.filePath(QStringLiteral("bus"))));
    std::vector<char*> envp;
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray logPath = QFile::encodeName(log);
    // Descriptor 1 must be opened on the log before 2 is duplicated from it, so that both streams
    // land there. O_APPEND keeps the earlier text when a program is started again with the same
    // log.
    posix_spawn_file_actions_addopen(&actions, 1, logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void VirtualPrinter::StopPid(pid_t pid)
{
    // This guard is essential: kill with -1 would signal every process the user may signal, and
    // with 0 the test's own process group.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // A frozen process takes the signal once it goes on.
    kill(pid, SIGCONT);
    const auto end = Clock::now() + std::chrono::seconds(2);
    int status = 0;
    while (Clock::now() < end) {
        // 0 means a child that still runs, so the loop sleeps and asks again. ECHILD means a
        // process that is not, or no longer, our child; HasExited then decides from /proc.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            // Not our child (the forked bus): it is gone once it has ended, whenever its new
            // parent gets round to reaping it.
            if (r == pid || HasExited(pid))
                return;
        }
        QThread::msleep(20);
    }
    // Reached only when the process has outlasted the two seconds; SIGKILL cannot be caught or
    // ignored.
    kill(pid, SIGKILL);
    waitpid(pid, &status, WNOHANG);
}

// Polls m_port until the printer answers, the child ends or the time is up. When the child has
// ended it is already reaped, so m_printerPid becomes -1 and a later StopPid does nothing. On a
// timeout the process still runs, and the caller has to stop it.
bool VirtualPrinter::WaitForPrinter(int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    do {
        if (PrinterAnswers(m_port))
            return true;
        if (HasEnded(m_printerPid)) {
            m_printerPid = -1;
            return false;
        }
        QThread::msleep(100);
    } while (Clock::now() < end);
    return false;
}

bool VirtualPrinter::Start(const QString& name, const QByteArray& conf)
{
    if (!MissingReason().isEmpty())
        return Fail(MissingReason());
    if (!m_dir.isValid())
        return Fail(QStringLiteral("no temporary folder"));

    // The bus: forks, prints the daemon's pid and ends.
    const QString busConf = m_dir.filePath(QStringLiteral("bus.conf"));
    // The socket path must be the one Spawn puts into DBUS_SYSTEM_BUS_ADDRESS. A bus of type
    // system denies by default, so the policy opens sending, receiving and owning names to all its
    // clients.
    const QByteArray busXml =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>system</type><listen>unix:path=" +
        QFile::encodeName(m_dir.filePath(QStringLiteral("bus"))) +
        "</listen><auth>EXTERNAL</auth>"
        "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
        "<allow own=\"*\"/></policy></busconfig>\n";
    if (!WriteFile(busConf, busXml))
        return Fail(QStringLiteral("cannot write the bus configuration"));
    const QString busLog = m_dir.filePath(QStringLiteral("bus.log"));
    const pid_t launcher = Spawn({QStringLiteral("/usr/bin/dbus-daemon"), QStringLiteral("--config-file=") + busConf,
                                  QStringLiteral("--fork"), QStringLiteral("--print-pid")},
                                 busLog);
    if (launcher < 0)
        return Fail(QStringLiteral("cannot run dbus-daemon"));
    const auto busEnd = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    // With --fork the launched process ends once the daemon is running in the background. Waiting
    // for that end reaps the launcher and makes sure that the pid has been written to the log.
    while (waitpid(launcher, &status, WNOHANG) != launcher) {
        if (Clock::now() > busEnd) {
            StopPid(launcher);
            return Fail(QStringLiteral("dbus-daemon did not start"));
        }
        QThread::msleep(20);
    }
    bool pidOk = false;
    // The whole log has to be one number, such as "4711" after trimming. If the daemon wrote a
    // warning as well, the conversion fails and the text goes into the error.
    m_busPid = pid_t(ReadFile(busLog).trimmed().toInt(&pidOk));
    if (!pidOk || m_busPid <= 0) {
        m_busPid = -1;
        return Fail(QStringLiteral("dbus-daemon: ") + QString::fromLocal8Bit(ReadFile(busLog)));
    }

    const QString attrs = m_dir.filePath(QStringLiteral("label.conf"));
    if (!WriteFile(attrs, conf) || !QDir().mkpath(SpoolFolder()) || !WritePrintCommand())
        return Fail(QStringLiteral("cannot write the printer's files"));
    const QString log = m_dir.filePath(QStringLiteral("printer.log"));
    // A port another process takes between the choice and the start makes the start fail:
    // try a few.
    m_name = name;
    // Each attempt takes a new port and has 10 s of its own. A printer that exits early ends its
    // attempt at once, so a taken port costs little time.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = FreePort();
        m_printerPid = SpawnPrinter();
        if (m_printerPid < 0)
            return Fail(QStringLiteral("cannot run ippeveprinter"));
        if (WaitForPrinter(10000))
            return true;
        StopPid(m_printerPid);
        m_printerPid = -1;
    }
    return Fail(QStringLiteral("ippeveprinter did not answer: ") + QString::fromLocal8Bit(ReadFile(log).right(2000)));
}

// Without a command the printer "prints" each job by sleeping 5 to 15 s at random; the
// command ends a job as soon as it has arrived, unless the test holds the printer's jobs.
bool VirtualPrinter::WritePrintCommand()
{
    const QString command = m_dir.filePath(QStringLiteral("print-job"));
    // The script polls for the hold file every 0.05 s and exits with 0 once it is gone, which ends
    // the job. The path sits in single quotes, so it must not contain one itself.
    const QByteArray script =
        "#!/bin/sh\nwhile [ -e '" + QFile::encodeName(HoldFile()) + "' ]; do sleep 0.05; done\nexit 0\n";
    return WriteFile(command, script) &&
           QFile::setPermissions(command, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther);
}

QString VirtualPrinter::HoldFile() const
{
    return m_dir.filePath(QStringLiteral("hold-jobs"));
}

// Letting go also succeeds when no hold file exists, so it may be called twice or without a hold
// before it.
bool VirtualPrinter::HoldJobs(bool held) const
{
    return held ? WriteFile(HoldFile(), QByteArray()) : (QFile::remove(HoldFile()) || !QFile::exists(HoldFile()));
}

// Start and LoadMedia share this command line, so m_port and m_name must be set first. `-r off`
// turns advertising off, `-c` names the print command, and `-k` keeps the documents in the `-d`
// folder, where SpooledFiles looks for them.
pid_t VirtualPrinter::SpawnPrinter()
{
    return Spawn(
        {QString::fromLatin1(kPrinterProgram), QStringLiteral("-r"), QStringLiteral("off"), QStringLiteral("-a"),
         m_dir.filePath(QStringLiteral("label.conf")), QStringLiteral("-c"),
         m_dir.filePath(QStringLiteral("print-job")), QStringLiteral("-d"), SpoolFolder(), QStringLiteral("-k"),
         QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-n"), QStringLiteral("localhost"), m_name},
        m_dir.filePath(QStringLiteral("printer.log")));
}

bool VirtualPrinter::LoadMedia(const QByteArray& conf)
{
    if (m_printerPid < 0)
        return Fail(QStringLiteral("the printer is not running"));
    // The attribute file is given to the printer at its start, so new media need a restart.
    // StopPid comes first because the new process listens on the same port.
    StopPid(m_printerPid);
    m_printerPid = -1;
    if (!WriteFile(m_dir.filePath(QStringLiteral("label.conf")), conf))
        return Fail(QStringLiteral("cannot write the printer's files"));
    // The port was just given up; another process seldom takes it in between.
    m_printerPid = SpawnPrinter();
    if (m_printerPid < 0 || !WaitForPrinter(10000))
        return Fail(QStringLiteral("ippeveprinter did not answer again: ") +
                    QString::fromLocal8Bit(ReadFile(m_dir.filePath(QStringLiteral("printer.log"))).right(2000)));
    return true;
}

// The order matters: folders and configuration, then the scheduler, then CUPS_SERVER, then
// lpadmin. lpadmin finds the private scheduler through that variable and needs both the scheduler
// and the printer to be answering.
bool VirtualPrinter::StartScheduler(const QString& queue)
{
    if (m_printerPid < 0)
        return Fail(QStringLiteral("the printer is not running"));
    if (!QFileInfo(QString::fromLatin1(kSchedulerProgram)).isExecutable())
        return Fail(QStringLiteral("cupsd (cups-daemon) is not installed"));
    const QString root = m_dir.filePath(QStringLiteral("cups"));
    for (const char* sub : {"cache", "log", "spool", "state", "tmp", "ppd", "ssl"}) {
        if (!QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub)))
            return Fail(QStringLiteral("cannot make the scheduler's folders"));
    }
    // The filters run as an unprivileged user; they read and write the spool and temporary
    // folders.
    for (const char* sub : {"spool", "tmp"})
        QFile::setPermissions(root + QLatin1Char('/') + QLatin1String(sub), QFileDevice::Permissions(0x7777));

    const int port = FreePort();
    // It listens on the loopback address alone. No authentication is asked for, neither by default
    // nor in the policy, so that lpadmin can add the queue without a password.
    const QByteArray cupsdConf = "Listen 127.0.0.1:" + QByteArray::number(port) +
                                 "\nLogLevel warn\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    const QByteArray r = QFile::encodeName(root);
    QByteArray filesConf = "CacheDir " + r + "/cache\nDataDir /usr/share/cups\nDocumentRoot /usr/share/cups/doc-root\n"
                           "ErrorLog " + r + "/log/error_log\nAccessLog " + r + "/log/access_log\nPageLog " + r +
                           "/log/page_log\nRequestRoot " + r + "/spool\nServerBin /usr/lib/cups\nServerRoot " + r +
                           "\nStateDir " + r + "/state\nTempDir " + r + "/tmp\nFileDevice No\nSandboxing Relaxed\n";
    // The scheduler refuses to run its filters as root.
    if (getuid() == 0 && getpwnam("lp") && getgrnam("lp"))
        filesConf += "User lp\nGroup lp\n";
    if (!WriteFile(root + QStringLiteral("/cupsd.conf"), cupsdConf) ||
        !WriteFile(root + QStringLiteral("/cups-files.conf"), filesConf))
        return Fail(QStringLiteral("cannot write the scheduler's configuration"));

    const QString log = root + QStringLiteral("/cupsd.log");
    m_schedulerPid = Spawn({QString::fromLatin1(kSchedulerProgram), QStringLiteral("-f"), QStringLiteral("-c"),
                            root + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                            root + QStringLiteral("/cups-files.conf")},
                           log);
    if (m_schedulerPid < 0)
        return Fail(QStringLiteral("cannot run cupsd"));

    const QByteArray server = "127.0.0.1:" + QByteArray::number(port);
    // The old value is saved and the flag set before anything below can fail, so that Stop puts it
    // back. The variable reaches the lpadmin processes, since Spawn copies the environment;
    // cupsSetServer is for the client library in this process.
    m_oldCupsServer = qgetenv("CUPS_SERVER");
    m_cupsServerSet = true;
    qputenv("CUPS_SERVER", server);
    cupsSetServer(server.constData());

    const auto end = Clock::now() + std::chrono::seconds(10);
    bool up = false;
    while (!up && Clock::now() < end) {
        if (HasEnded(m_schedulerPid)) {
            m_schedulerPid = -1;
            break;
        }
        http_t* http = httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 300, nullptr);
        if (http) {
            ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
            // Any response will do, even an error status: a new scheduler has no default
            // destination to report yet, but replying shows that it is serving requests.
            up = response != nullptr;
            ippDelete(response);
            httpClose(http);
        }
        if (!up)
            QThread::msleep(100);
    }
    if (!up)
        return Fail(QStringLiteral("cupsd did not start: ") + QString::fromLocal8Bit(ReadFile(log).right(2000)) +
                    QString::fromLocal8Bit(ReadFile(root + QStringLiteral("/log/error_log")).right(2000)));

    // lpadmin asks the printer for its attributes to make the queue.
    const auto runTool = [&](const QStringList& args) {
        // Both lpadmin calls append to the same log, which becomes the error text when either
        // fails.
        const pid_t pid = Spawn(args, m_dir.filePath(QStringLiteral("lpadmin.log")));
        if (pid < 0)
            return false;
        const auto toolEnd = Clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) != pid) {
            if (Clock::now() > toolEnd) {
                StopPid(pid);
                return false;
            }
            QThread::msleep(50);
        }
        // A tool ended by a signal has no exit status, so WIFEXITED is asked first; just a normal
        // end with code 0 counts as success.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    if (!runTool({QStringLiteral("/usr/sbin/lpadmin"), QStringLiteral("-p"), queue, QStringLiteral("-E"),
                  QStringLiteral("-v"), Uri(), QStringLiteral("-m"), QStringLiteral("everywhere")}) ||
        !runTool({QStringLiteral("/usr/sbin/lpadmin"), QStringLiteral("-d"), queue}))
        return Fail(QStringLiteral("lpadmin failed: ") +
                    QString::fromLocal8Bit(ReadFile(m_dir.filePath(QStringLiteral("lpadmin.log")))));
    return true;
}

// A process stopped by SIGSTOP keeps its listening socket, and the kernel goes on completing
// connections for it. That is why clients connect and then wait. The pid check comes first so that
// kill is not called with -1.
bool VirtualPrinter::FreezeScheduler(bool frozen) const
{
    return m_schedulerPid > 0 && kill(m_schedulerPid, frozen ? SIGSTOP : SIGCONT) == 0;
}

// CUPS_SERVER keeps pointing at the port until Stop, so clients still try the ended scheduler and
// not the machine's own.
bool VirtualPrinter::StopScheduler()
{
    if (m_schedulerPid <= 0)
        return false;
    StopPid(m_schedulerPid);
    m_schedulerPid = -1;
    return true;
}

// May be called repeatedly, also after a partial start: pids of -1 are skipped and the environment
// is restored once. The scheduler goes before the printer it sends jobs to, and the bus they were
// given goes last.
void VirtualPrinter::Stop()
{
    StopPid(m_schedulerPid);
    m_schedulerPid = -1;
    StopPid(m_printerPid);
    m_printerPid = -1;
    StopPid(m_busPid);
    m_busPid = -1;
    if (m_cupsServerSet) {
        // A null value means that the variable was not set before, so it is removed; an empty but
        // set one is put back as it was.
        if (m_oldCupsServer.isNull())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", m_oldCupsServer);
        // Null drops the address set by StartScheduler, so the client library goes back to its
        // default server.
        cupsSetServer(nullptr);
        m_cupsServerSet = false;
    }
}
