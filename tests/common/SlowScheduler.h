// A CUPS scheduler on the loopback interface that answers slowly or only in part
// (tests/common/slow-scheduler.py, which also serves to try the program by hand), and the
// client library pointed at a scheduler while a test needs it. What the scheduler was asked
// and what it sent is read from its log.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <cups/cups.h>

#include <algorithm>
#include <vector>

class SlowScheduler {
public:
    enum class Kind {
        // Answers every request, one byte every `byteMs`.
        Trickle,
        // Answers CUPS-Get-Default at once and holds every other request unanswered.
        DefaultOnly,
        // Answers the first connection's request at once and closes it silently when idle;
        // later connections as Trickle.
        CloseIdle,
        // A printer answering every request with 100,000 media-supported values (15 MB).
        Huge,
        // A printer taking PDF that reads a job's document and then refuses it, or answers
        // nothing.
        RefuseDocument,
        SilentDocument,
    };

    explicit SlowScheduler(Kind kind, int byteMs = 800)
    {
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments({QStringLiteral(CARDENO_SOURCE_DIR "/tests/common/slow-scheduler.py"), KindName(kind),
                                QStringLiteral("--byte-seconds"), QString::number(byteMs / 1000.0),
                                QStringLiteral("--log"), LogPath(), QStringLiteral("--seconds"),
                                QStringLiteral("300")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        // The interpreter can take a few seconds to start on a busy machine.
        if (m_process.waitForStarted(10000) && m_process.waitForReadyRead(20000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~SlowScheduler()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    SlowScheduler(const SlowScheduler&) = delete;
    SlowScheduler& operator=(const SlowScheduler&) = delete;

    bool Ok() const { return m_port > 0; }
    QByteArray Server() const { return "127.0.0.1:" + QByteArray::number(m_port); }

    // The requests of operation `op` ("0x4002"; empty: any, also a GET) it was sent, with
    // `naming` those that ask for that attribute.
    int Requests(const QByteArray& op = QByteArray(), const QByteArray& naming = QByteArray()) const
    {
        const QList<QByteArray> lines = Log();
        return int(std::count_if(lines.begin(), lines.end(), [&](const QByteArray& line) {
            if (line.startsWith("closed"))
                return false;
            return (op.isEmpty() || line.startsWith("op " + op)) && (naming.isEmpty() || line.contains(naming));
        }));
    }
    // The most of an answer it sent on one connection before the asker closed it.
    int MostSent() const
    {
        const std::vector<int> sent = SentPerConnection();
        return sent.empty() ? 0 : *std::max_element(sent.begin(), sent.end());
    }
    // What it sent on the connection the asker closed last.
    int LastSent() const
    {
        const std::vector<int> sent = SentPerConnection();
        return sent.empty() ? 0 : sent.back();
    }
    // Connections the askers have closed.
    int Closed() const
    {
        const QList<QByteArray> lines = Log();
        return int(
            std::count_if(lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith("closed"); }));
    }

private:
    // What it sent on each connection the asker closed, in the order they closed.
    std::vector<int> SentPerConnection() const
    {
        std::vector<int> sent;
        static const QRegularExpression closed(QStringLiteral("^closed sent=(\\d+)$"));
        for (const QByteArray& line : Log()) {
            const QRegularExpressionMatch m = closed.match(QString::fromLatin1(line));
            if (m.hasMatch())
                sent.push_back(m.captured(1).toInt());
        }
        return sent;
    }
    static QString KindName(Kind kind)
    {
        switch (kind) {
        case Kind::Trickle: return QStringLiteral("trickle");
        case Kind::DefaultOnly: return QStringLiteral("default-only");
        case Kind::CloseIdle: return QStringLiteral("close-idle");
        case Kind::Huge: return QStringLiteral("huge");
        case Kind::RefuseDocument: return QStringLiteral("refuse-document");
        case Kind::SilentDocument: return QStringLiteral("silent-document");
        }
        return QString();
    }
    QString LogPath() const { return m_dir.filePath(QStringLiteral("requests.log")); }
    QList<QByteArray> Log() const
    {
        QFile file(LogPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// Points the client library at another scheduler while it lives.
class SchedulerAt {
public:
    explicit SchedulerAt(const QByteArray& server)
        : m_previous(qgetenv("CUPS_SERVER")), m_wasSet(qEnvironmentVariableIsSet("CUPS_SERVER"))
    {
        qputenv("CUPS_SERVER", server);
        cupsSetServer(server.constData());
    }
    ~SchedulerAt()
    {
        if (m_wasSet)
            qputenv("CUPS_SERVER", m_previous);
        else
            qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
    SchedulerAt(const SchedulerAt&) = delete;
    SchedulerAt& operator=(const SchedulerAt&) = delete;

private:
    QByteArray m_previous;
    bool m_wasSet;
};
