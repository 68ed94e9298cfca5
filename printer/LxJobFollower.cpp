/*
 * Asks a CUPS queue or an IPP printer what became of a job and turns the answer into a state,
 * reason words and two messages. Each question opens and closes its own connection, so calls share
 * nothing. State 0 marks a question that brought no usable state, and following a job keeps the
 * newest outcome with another one. The pause between questions watches the stop flag, while a
 * question under way ends only with its answer or its own time limit.
 */
#include "printer/LxJobFollower.h"

#include "printer/LxIppPrinter.h"
#include "printer/LxRequestDeadline.h"

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Bounds on what an answer may hold.
constexpr int kMaxJobReasons = 32;
constexpr int kMaxJobText = 1024;

// An absent attribute, or one with no value at `i`, gives an empty string, so callers pass lookups
// in unchecked. The bound counts bytes, before decoding and trimming.
QString JobText(ipp_attribute_t* a, int i)
{
    const char* s = a ? ippGetString(a, i, nullptr) : nullptr;
    if (!s)
        return QString();
    return QString::fromUtf8(s, qsizetype(strnlen(s, kMaxJobText))).trimmed();
}

}  // namespace

bool LxJobFollower::Outcome::Ended() const
{
    // Relies on the order of the IPP states: canceled 7, aborted 8 and completed 9 come after
    // pending 3 to stopped 6.
    return state >= IPP_JSTATE_CANCELED;
}

bool LxJobFollower::Outcome::Refused() const
{
    return (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) &&
           !reasons.contains(QStringLiteral("job-canceled-by-user"));
}

QString LxJobFollower::Outcome::Reason() const
{
    if (!printerMessage.isEmpty())
        return printerMessage;
    if (!message.isEmpty())
        return message;
    QStringList words = reasons;
    // "none" is the keyword for having no reason, so it must not hide the state's name below. With
    // state 0 and no words the result is empty.
    words.removeAll(QStringLiteral("none"));
    words.removeAll(QString());
    if (words.isEmpty() && state != 0)
        return QString::fromUtf8(ippEnumString("job-state", state));
    return words.join(QStringLiteral(", "));
}

LxJobFollower::Outcome LxJobFollower::Ask(const LxPrintTarget::SentJob& job)
{
    Outcome outcome;
    if (job.id <= 0)
        return outcome;
    http_t* http = nullptr;
    char printerUri[1024] = "";
    char resource[1024] = "/";
    if (!job.queue.isEmpty()) {
        // The queue on the scheduler the job went to.
        if (job.server.isEmpty())
            return outcome;
        http = httpConnect2(job.server.constData(), job.port, nullptr, AF_UNSPEC, cupsEncryption(), 1, kTimeoutMs,
                            nullptr);
        // This only names the queue inside the request; the connection goes to `job.server`. The
        // coding flag escapes what a URI cannot hold, such as a space in the queue name.
        httpAssembleURIf(HTTP_URI_CODING_ALL, printerUri, sizeof printerUri, "ipp", nullptr, "localhost", job.port,
                         "/printers/%s", job.queue.toUtf8().constData());
    } else {
        char scheme[32], user[256], host[256];
        int port = 0;
        const QByteArray uri = job.uri.toUtf8();
        // Statuses below OK are errors; those above it are warnings, such as a missing resource.
        if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.constData(), scheme, sizeof scheme, user, sizeof user, host,
                            sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
            return outcome;
        http = httpConnect2(host, port, nullptr, AF_UNSPEC,
                            strcmp(scheme, "ipps") == 0 ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED, 1,
                            kTimeoutMs, nullptr);
        strncpy(printerUri, uri.constData(), sizeof printerUri - 1);
    }
    if (!http)
        return outcome;
    // No callback: a read that waits longer than this fails instead of waiting on.
    httpSetTimeout(http, kTimeoutMs / 1000.0, nullptr, nullptr);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const kWanted[] = {"job-state", "job-state-reasons", "job-state-message",
                                          "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, kWanted);
    ipp_t* answer = nullptr;
    {
        // The braces end the deadline before httpClose frees the connection it was given.
        LxRequestDeadline deadline(http, kTimeoutMs);
        answer = deadline.Ask(request, resource, LxIppPrinter::kMaxAnswerBytes, kTimeoutMs);
    }
    ippDelete(request);
    if (answer && ippGetStatusCode(answer) <= IPP_STATUS_OK_CONFLICTING) {
        ipp_attribute_t* state = ippFindAttribute(answer, "job-state", IPP_TAG_ENUM);
        // Anything but one value from pending to completed leaves the state at 0, which Follow
        // takes as no answer.
        if (state && ippGetCount(state) == 1 && ippGetInteger(state, 0) >= IPP_JSTATE_PENDING &&
            ippGetInteger(state, 0) <= IPP_JSTATE_COMPLETED)
            outcome.state = ippGetInteger(state, 0);
        if (ipp_attribute_t* reasons = ippFindAttribute(answer, "job-state-reasons", IPP_TAG_KEYWORD)) {
            const int n = std::min(ippGetCount(reasons), kMaxJobReasons);
            for (int i = 0; i < n; ++i)
                outcome.reasons << JobText(reasons, i);
        }
        outcome.message = JobText(ippFindAttribute(answer, "job-state-message", IPP_TAG_TEXT), 0);
        outcome.printerMessage = JobText(ippFindAttribute(answer, "job-printer-state-message", IPP_TAG_TEXT), 0);
    }
    ippDelete(answer);
    httpClose(http);
    return outcome;
}

LxJobFollower::Outcome LxJobFollower::Follow(const LxPrintTarget::SentJob& job, int ms, const std::atomic<bool>* stop,
                                             int pauseMs)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    const auto stopped = [stop] { return stop && stop->load(); };
    Outcome outcome;
    // One question is asked even with `ms` at 0, unless `stop` is already set. The wake time is
    // cut to `end`, so a last question falls there: with `ms` 1200, `pauseMs` 500 and instant
    // answers, questions go out at about 0, 500, 1000 and 1200.
    while (!stopped()) {
        const Outcome now = Ask(job);
        // A question that found nobody keeps what the last answer said.
        if (now.state != 0)
            outcome = now;
        if (outcome.Ended() || Clock::now() >= end)
            break;
        // The pause in short steps, so that a stop is heard soon.
        const auto wake = std::min(end, Clock::now() + std::chrono::milliseconds(pauseMs));
        while (!stopped() && Clock::now() < wake)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return outcome;
}
