#include "addressbook/PstContactReader.h"

#include "addressbook/ContactValueTable.h"
#include "addressbook/pstreader/PstRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <cstring>

namespace {

QString& ProgramOverride()
{
    static QString program;
    return program;
}

int& TimeoutOverride()
{
    static int ms = 0;
    return ms;
}

constexpr int kDefaultTimeoutMs = 120000;

// Runs in the child between fork and exec: only async-signal-safe calls.
void LimitChild()
{
    auto limit = [](int resource, rlim_t soft, rlim_t hard) {
        const struct rlimit r {
            soft, hard
        };
        setrlimit(resource, &r);
    };
    limit(RLIMIT_AS, rlim_t(1) << 30, rlim_t(1) << 30);
    limit(RLIMIT_CPU, 60, 65);
    limit(RLIMIT_CORE, 0, 0);
    // It writes to the pipe only, never to a file.
    limit(RLIMIT_FSIZE, 0, 0);
}

}  // namespace

QString CPstContactReader::DefaultProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("cardeno-pstreader"));
}

void CPstContactReader::SetProgram(const QString& program)
{
    ProgramOverride() = program;
}

void CPstContactReader::SetTimeoutMs(int ms)
{
    TimeoutOverride() = ms;
}

CPstContactReader::Result CPstContactReader::Read(const QString& path, CContactValueTable& out)
{
    Begin(out);
    QProcess process;
    process.setProgram(ProgramOverride().isEmpty() ? DefaultProgram() : ProgramOverride());
    process.setArguments({path});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier(LimitChild);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(30000))
        return Result::CannotOpen;

    const int timeout = TimeoutOverride() > 0 ? TimeoutOverride() : kDefaultTimeoutMs;
    QElapsedTimer clock;
    clock.start();
    bool good = true;
    while (good) {
        if (process.bytesAvailable() == 0) {
            if (process.state() == QProcess::NotRunning)
                break;
            const qint64 left = timeout - clock.elapsed();
            if (left <= 0) {
                good = Fail(Result::BadFormat);
                break;
            }
            process.waitForReadyRead(int(std::min<qint64>(left, 1000)));
            continue;
        }
        good = Feed(process.read(qint64(1) << 20));
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    } else if (good && (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)) {
        Fail(Result::BadFormat);
    }
    return Finish();
}

void CPstContactReader::Begin(CContactValueTable& out)
{
    m_out = &out;
    m_pending.clear();
    m_total = 0;
    m_magicSeen = false;
    m_inContact = false;
    m_finished = false;
    m_result = Result::BadFormat;
}

bool CPstContactReader::Fail(Result result)
{
    // Anything wrong after the end record still spoils the stream.
    if (!m_finished || m_result == Result::Ok) {
        m_finished = true;
        m_result = result;
    }
    return false;
}

bool CPstContactReader::Feed(QByteArrayView bytes)
{
    if (m_finished)
        return bytes.isEmpty() || Fail(Result::BadFormat);
    m_total += bytes.size();
    if (m_total > kMaxStreamBytes)
        return Fail(Result::TooLarge);
    m_pending += bytes;
    qsizetype at = 0;
    if (!m_magicSeen) {
        if (m_pending.size() < qsizetype(sizeof PstRecord::kMagic))
            return true;
        if (std::memcmp(m_pending.constData(), PstRecord::kMagic, sizeof PstRecord::kMagic) != 0)
            return Fail(Result::BadFormat);
        m_magicSeen = true;
        at = sizeof PstRecord::kMagic;
    }
    while (m_pending.size() - at >= PstRecord::kHeaderBytes) {
        const auto* h = reinterpret_cast<const uint8_t*>(m_pending.constData() + at);
        const uint8_t tag = h[0];
        const uint32_t length = uint32_t(h[1]) | uint32_t(h[2]) << 8 | uint32_t(h[3]) << 16 | uint32_t(h[4]) << 24;
        if (tag < CContactValueTable::kProperties) {
            if (!m_inContact)
                return Fail(Result::BadFormat);
            if (length > uint32_t(kMaxValueBytes))
                return Fail(Result::TooLarge);
        } else if (length != 0) {
            return Fail(Result::BadFormat);
        }
        if (m_pending.size() - at - PstRecord::kHeaderBytes < qsizetype(length))
            break;
        const char* payload = m_pending.constData() + at + PstRecord::kHeaderBytes;
        at += PstRecord::kHeaderBytes + qsizetype(length);
        switch (tag) {
        case PstRecord::kContact:
            if (m_out->Count() >= kMaxContacts)
                return Fail(Result::TooLarge);
            m_out->AddContact();
            m_inContact = true;
            break;
        case PstRecord::kEnd:
            m_finished = true;
            m_result = Result::Ok;
            break;
        case PstRecord::kCannotOpen: return Fail(Result::CannotOpen);
        case PstRecord::kBadFormat: return Fail(Result::BadFormat);
        default:
            if (tag >= CContactValueTable::kProperties)
                return Fail(Result::BadFormat);
            m_out->Set(tag, QString::fromUtf8(payload, qsizetype(length)));
            break;
        }
        if (m_finished)
            return at == m_pending.size() || Fail(Result::BadFormat);
    }
    m_pending.remove(0, at);
    return true;
}

CPstContactReader::Result CPstContactReader::Finish()
{
    // A stream that stops before its end record was cut short: the reader died or was killed.
    return m_finished ? m_result : Result::BadFormat;
}
