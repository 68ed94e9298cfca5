// Start-up of the program, out of process: from starting it to its first idle time, with 200
// layout styles in the user's style folder (10 categories of 20), the opening dialog switched
// off. Each iteration starts the program and ends it once it reports its first idle time.
//
// On an X display (DISPLAY set, no window manager, so that top-level windows are mapped on the
// root window): from starting the program to its main window being mapped, in an empty home and
// in a home whose contact books hold 100,000 contacts each, against a bare Qt main window
// (bare_main_window beside this program) started and mapped the same way. Also the first start
// of all, in a home holding nothing (the contact database, the profile and the opening dialog
// are made then), and repeat starts with a CUPS queue on an IPP printer that takes connections
// and never answers (a scheduler of the benchmark's own), made with a generic model or with the
// label printer's.
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sqlite3.h>
#include <xcb/xcb.h>

#include <QDirIterator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const QString kAppKey = QStringLiteral("Software\\Quenral Industries, Ltd.\\Lumarix Address Book\\1.2");

// A home that no start has seen: nothing but its folders.
struct FreshHome {
    FreshHome()
    {
        const QString root = dir.path();
        for (const char* sub : {"config", "data", "run", "tmp"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(root + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), root + QStringLiteral("/etc"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    }
    QTemporaryDir dir;
    QProcessEnvironment env;
};

// A home of its own: settings naming the style folder and switching the opening dialog off,
// 200 copies of a shipped style.
struct Home : FreshHome {
    Home()
    {
        const QString root = dir.path();
        QDir(root).mkpath(QStringLiteral("styles"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + QStringLiteral("/etc")));
        LxRegistry::ResetInstance();
        LxProfile::ResetInstance();
        LxRegistry::Instance().WriteString(HKEY_CURRENT_USER, kAppKey + QStringLiteral("\\Path\\LayoutStyle"),
                                           QStringLiteral("Default"), root + QStringLiteral("/styles"));
        LxRegistry::Instance().WriteDword(HKEY_CURRENT_USER, kAppKey + QStringLiteral("\\Layout Settings"),
                                          QStringLiteral("StartAction"), 1);

        const QString program = QCoreApplication::applicationDirPath();
        QString style;
        for (const QString& category :
             QDir(program + QStringLiteral("/LayoutStyle")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QDir media(program + QStringLiteral("/LayoutStyle/") + category);
            for (const QString& sub : media.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QStringList files = QDir(media.filePath(sub)).entryList({QStringLiteral("*.lbx")});
                if (!files.isEmpty() && style.isEmpty())
                    style = media.filePath(sub) + QLatin1Char('/') + files.front();
            }
        }
        for (int c = 0; c < 10; ++c) {
            const QString folder = root + QStringLiteral("/styles/Category %1").arg(c);
            QDir().mkpath(folder);
            for (int f = 0; f < 20; ++f)
                QFile::copy(style, folder + QStringLiteral("/Style %1.lbx").arg(f));
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("cardeno.startup.info=true"));
    }
};

void BM_StartToFirstIdle(benchmark::State& state)
{
    static Home home;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/cardeno");
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(home.env);
        QElapsedTimer timer;
        timer.start();
        process.start(program, {});
        QByteArray log;
        while (!log.contains("first idle") && process.state() != QProcess::NotRunning && timer.elapsed() < 60000) {
            process.waitForReadyRead(5);
            log += process.readAllStandardError();
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        process.kill();
        process.waitForFinished(5000);
        if (!log.contains("first idle")) {
            state.SkipWithError("the program did not reach its idle time");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartToFirstIdle)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The title every main window of the program starts with; the bare window takes it too.
const QByteArray kTitlePrefix = "Lumarix Address Book - [";

// Watches the X display for a top-level window being mapped whose title starts as the main
// window's does.
class MapWatch {
public:
    MapWatch()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_ok = true;
    }
    ~MapWatch() { xcb_disconnect(m_connection); }
    bool Ok() const { return m_ok; }

    // Events of windows before this point are dropped.
    void Drain()
    {
        while (NextEvent()) {
        }
    }
    // Waits up to `ms` for the main window's map; false if the time ran out or `process` ended.
    bool WaitForMainWindow(const QProcess& process, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (timer.elapsed() < ms && process.state() != QProcess::NotRunning) {
            while (const Event e = NextEvent()) {
                if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                    IsMainWindow(reinterpret_cast<const xcb_map_notify_event_t*>(e.get())->window))
                    return true;
            }
            poll(&fd, 1, 5);
        }
        return false;
    }

private:
    using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;
    Event NextEvent() { return Event(xcb_poll_for_event(m_connection), &std::free); }

    bool IsMainWindow(xcb_window_t window)
    {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply)
            return false;
        const QByteArray title(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
        return title.startsWith(kTitlePrefix);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    bool m_ok = false;
};

// Starts the program in `env` and ends it once it reports its first idle time.
void RunToFirstIdle(const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/cardeno"), {});
    QByteArray log;
    QElapsedTimer timer;
    timer.start();
    while (!log.contains("first idle") && process.state() != QProcess::NotRunning && timer.elapsed() < 60000) {
        process.waitForReadyRead(5);
        log += process.readAllStandardError();
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A home as Home makes it, run once so that the program makes its contact database, whose
// books then get `contacts` rows each straight through SQLite. The timed starts are repeat
// starts, as a user's are: the file was written well before them (its modification time is
// set a minute back) and one start has checked it since.
struct ContactHome : Home {
    // `cupsServer`: the scheduler the program lists its queues from, whose queue "Silent" the
    // user chose (none: the machine's).
    explicit ContactHome(int contacts, const QString& cupsServer = QString())
    {
        if (!cupsServer.isEmpty()) {
            env.insert(QStringLiteral("CUPS_SERVER"), cupsServer);
            // The scheduler's queue is the user's label printer.
            LxRegistry::Instance().WriteString(HKEY_CURRENT_USER, kAppKey + QStringLiteral("\\Settings"),
                                               QStringLiteral("DefPrn"), QStringLiteral("Silent"));
        }
        RunToFirstIdle(env);
        QDirIterator files(dir.path() + QStringLiteral("/data"), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.read(16).startsWith("SQLite format 3")) {
                file.close();
                ok = contacts == 0 || Fill(file.fileName(), contacts);
                ok = ok && file.open(QIODevice::ReadWrite) &&
                     file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
            }
        }
        if (ok)
            RunToFirstIdle(env);
    }
    static bool Fill(const QString& path, int contacts)
    {
        sqlite3* db = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        bool filled = false;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const char* book : {"Personal", "Business"}) {
            const QByteArray sql = QByteArray("INSERT INTO ") + book +
                                   " (\"First Name\", \"Last Name\", Company, City, Phone) VALUES (?, ?, ?, ?, ?)";
            sqlite3_stmt* insert = nullptr;
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr) != SQLITE_OK)
                continue;
            for (int r = 0; r < contacts; ++r) {
                const int n = r * 7919 % contacts;
                const QByteArray texts[] = {"First " + QByteArray::number(r % 977),
                                            QByteArray(1, char('A' + n % 26)) + "name " + QByteArray::number(n),
                                            "Company " + QByteArray::number(r % 313),
                                            "City " + QByteArray::number(r % 500),
                                            "0" + QByteArray::number(100000 + r)};
                for (int i = 0; i < 5; ++i)
                    sqlite3_bind_text(insert, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            filled = sqlite3_finalize(insert) == SQLITE_OK || filled;
        }
        filled = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && filled;
        sqlite3_close(db);
        return filled;
    }
    bool ok = false;
};

// The watch on the display's windows; null (with the reason) without a display.
MapWatch* Watch(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X display (DISPLAY)");
        return nullptr;
    }
    static MapWatch watch;
    if (!watch.Ok()) {
        state.SkipWithError("cannot connect to the X display");
        return nullptr;
    }
    return &watch;
}

// Starts `program` in `env` on the display once: the seconds to the main window's map, or a
// negative number when it was not mapped.
double TimeOneStart(MapWatch& watch, const QString& program, const QProcessEnvironment& env)
{
    QProcessEnvironment display = env;
    display.remove(QStringLiteral("QT_QPA_PLATFORM"));
    display.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    watch.Drain();
    QProcess process;
    process.setProcessEnvironment(display);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    const bool mapped = watch.WaitForMainWindow(process, 60000);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return mapped ? seconds : -1;
}

// Starts `program` in `env` on the display and times it to the main window's map.
void TimeToMainWindow(benchmark::State& state, const QString& program, const QProcessEnvironment& env)
{
    MapWatch* watch = Watch(state);
    if (!watch)
        return;
    for (auto _ : state) {
        const double seconds = TimeOneStart(*watch, program, env);
        if (seconds < 0) {
            state.SkipWithError("the main window was not mapped");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_StartToMainWindow(benchmark::State& state)
{
    static ContactHome empty(0);
    static std::unique_ptr<ContactHome> full;
    const int contacts = int(state.range(0));
    if (contacts > 0 && !full)
        full = std::make_unique<ContactHome>(contacts);
    const ContactHome& home = contacts > 0 ? *full : empty;
    if (!home.ok) {
        state.SkipWithError("cannot make the home's contact books");
        return;
    }
    TimeToMainWindow(state, QCoreApplication::applicationDirPath() + QStringLiteral("/cardeno"), home.env);
}
BENCHMARK(BM_StartToMainWindow)
    ->Arg(0)
    ->Arg(100000)
    ->ArgName("contacts")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Every iteration starts the program in a new home: the first start of all, the opening
// dialog as a new user gets it.
void BM_FirstStartToMainWindow(benchmark::State& state)
{
    MapWatch* watch = Watch(state);
    if (!watch)
        return;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/cardeno");
    for (auto _ : state) {
        const FreshHome home;
        const double seconds = TimeOneStart(*watch, program, home.env);
        if (seconds < 0) {
            state.SkipWithError("the main window was not mapped");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_FirstStartToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A socket listening on a free port of the loopback interface; -1 when none could be made.
int LoopbackListener(int* port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 16) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        *port = ntohs(addr.sin_port);
        return fd;
    }
    if (fd >= 0)
        close(fd);
    return -1;
}

// An IPP printer that is switched on but silent: it takes every connection and keeps it, and
// answers nothing.
class SilentPrinter {
public:
    SilentPrinter()
    {
        m_listener = LoopbackListener(&port);
        if (m_listener < 0)
            return;
        m_thread = std::thread([this] {
            pollfd fd{m_listener, POLLIN, 0};
            while (!m_stop) {
                if (poll(&fd, 1, 50) == 1) {
                    const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                    if (connection >= 0)
                        m_held.push_back(connection);
                }
            }
        });
    }
    ~SilentPrinter()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_held)
            close(fd);
        if (m_listener >= 0)
            close(m_listener);
    }
    int port = 0;

private:
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::vector<int> m_held;
    std::thread m_thread;
};

// A PPD of the maker's: its model and nick name; "Printer" and "Printer - IPP Everywhere" name
// no label printer, as a queue made with a generic model has.
QByteArray Ppd(const QByteArray& model, const QByteArray& nickName)
{
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n*PCFileName: \"GENERIC.PPD\"\n*Manufacturer: \"Quenral\"\n"
           "*Product: \"(" +
           model + ")\"\n*ModelName: \"" + model + "\"\n*ShortNickName: \"" + nickName + "\"\n*NickName: \"" +
           nickName +
           "\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
           "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
           "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
           "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
           "*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: A4\n"
           "*PageRegion A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
           "*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n"
           "*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n";
}

// A CUPS scheduler of the benchmark's own whose default queue "Silent" is on the silent
// printer, made with the PPD given: what the program is pointed at by CUPS_SERVER.
class SilentQueueScheduler {
public:
    explicit SilentQueueScheduler(const QByteArray& ppd)
    {
        const QString root = m_dir.path();
        for (const char* sub : {"cache", "log", "spool", "state", "tmp", "ppd", "ssl"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        for (const char* sub : {"spool", "tmp"})
            QFile::setPermissions(root + QLatin1Char('/') + QLatin1String(sub), QFileDevice::Permissions(0x7777));
        const int port = FreePort();
        if (port == 0 || m_printer.port == 0)
            return;
        const QByteArray r = QFile::encodeName(root);
        QByteArray files = "CacheDir " + r + "/cache\nDataDir /usr/share/cups\nErrorLog " + r +
                           "/log/error_log\nAccessLog " + r + "/log/access_log\nPageLog " + r +
                           "/log/page_log\nRequestRoot " + r + "/spool\nServerBin /usr/lib/cups\nServerRoot " + r +
                           "\nStateDir " + r + "/state\nTempDir " + r + "/tmp\nFileDevice No\nSandboxing Relaxed\n";
        // The scheduler refuses to run its filters as root.
        if (getuid() == 0 && getpwnam("lp"))
            files += "User lp\nGroup lp\n";
        const QByteArray conf = "Listen 127.0.0.1:" + QByteArray::number(port) +
                                "\nLogLevel warn\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n"
                                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        if (!Write(root + QStringLiteral("/cupsd.conf"), conf) ||
            !Write(root + QStringLiteral("/cups-files.conf"), files) ||
            !Write(root + QStringLiteral("/queue.ppd"), ppd))
            return;
        m_scheduler.start(QStringLiteral("/usr/sbin/cupsd"),
                          {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                           QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
        if (!m_scheduler.waitForStarted(5000))
            return;
        server = QStringLiteral("127.0.0.1:%1").arg(port);
        const QString uri = QStringLiteral("ipp://127.0.0.1:%1/ipp/print").arg(m_printer.port);
        // lpadmin is tried until the scheduler listens.
        for (int attempt = 0; attempt < 50 && !ok; ++attempt) {
            ok = Admin({QStringLiteral("-p"), QStringLiteral("Silent"), QStringLiteral("-E"), QStringLiteral("-v"), uri,
                        QStringLiteral("-P"), root + QStringLiteral("/queue.ppd")}) &&
                 Admin({QStringLiteral("-d"), QStringLiteral("Silent")});
            if (!ok)
                QThread::msleep(100);
        }
    }
    ~SilentQueueScheduler()
    {
        m_scheduler.terminate();
        if (!m_scheduler.waitForFinished(5000))
            m_scheduler.kill();
        m_scheduler.waitForFinished(5000);
    }
    QString server;
    bool ok = false;

private:
    static bool Write(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
    static int FreePort()
    {
        int port = 0;
        const int fd = LoopbackListener(&port);
        if (fd >= 0)
            close(fd);
        return port;
    }
    bool Admin(const QStringList& args) const
    {
        QProcess admin;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), server);
        admin.setProcessEnvironment(env);
        admin.start(QStringLiteral("/usr/sbin/lpadmin"), args);
        return admin.waitForFinished(10000) && admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    SilentPrinter m_printer;
    QProcess m_scheduler;
};

// A repeat start, as the empty home's, with the silent printer's queue as the default one:
// made with a generic model (its printer is asked what it is) or with the label printer's
// (its printer is asked for its media).
void BM_StartToMainWindowSilentPrinter(benchmark::State& state)
{
    static SilentQueueScheduler generic(Ppd("Printer", "Printer - IPP Everywhere"));
    static SilentQueueScheduler named(Ppd("LX-620", "Quenral LX-620"));
    const SilentQueueScheduler& scheduler = state.range(0) ? named : generic;
    if (!scheduler.ok) {
        state.SkipWithError("cannot run a CUPS scheduler with the silent printer's queue");
        return;
    }
    static const ContactHome genericHome(0, generic.server), namedHome(0, named.server);
    const ContactHome& home = state.range(0) ? namedHome : genericHome;
    if (!home.ok) {
        state.SkipWithError("cannot make the home's contact books");
        return;
    }
    TimeToMainWindow(state, QCoreApplication::applicationDirPath() + QStringLiteral("/cardeno"), home.env);
}
BENCHMARK(BM_StartToMainWindowSilentPrinter)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("named")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_BareMainWindow(benchmark::State& state)
{
    static Home home;
    TimeToMainWindow(state, QCoreApplication::applicationDirPath() + QStringLiteral("/bare_main_window"), home.env);
}
BENCHMARK(BM_BareMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
