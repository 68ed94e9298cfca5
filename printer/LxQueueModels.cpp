/*
 * Learns the names printers give themselves on detached threads and serves them from one table
 * keyed by queue and device. Answer makes the entry and starts the thread; AskUntilAnswered
 * repeats AskPrinter until the printer replies, stores the names and posts a message if there are
 * any. Callers and threads share the table, the count of asks under way and the timings, all
 * guarded by one mutex that is not held while a printer is queried.
 */
#include "printer/LxQueueModels.h"

#include "platform/framework/WinApp.h"
#include "printer/LxIppPrinter.h"
#include "resources/CnMessageIds.h"

#include <QHash>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

struct Entry {
    bool asked = false;
    bool answered = false;
    QStringList names;
};

// Shared with the asking threads, which may outlive the program's static objects.
struct State {
    std::mutex mutex;
    std::condition_variable changed;
    QHash<QString, Entry> entries;
    // Counts asks under way, not threads: a thread pausing between asks is left out.
    int pending = 0;
    LxQueueModels::Timing timing{LxIppPrinter::kTimeoutMs, LxQueueModels::kRetryAfterMs};
};

std::shared_ptr<State> TheState()
{
    // Each asking thread holds its own copy of this pointer, so the state stays alive for it after
    // the static is destroyed.
    static const std::shared_ptr<State> state = std::make_shared<State>();
    return state;
}

// What the printer says it is; nothing when it did not answer.
std::optional<QStringList> AskPrinter(const QString& uri, int queryMs)
{
    LxIppPrinter printer(uri, queryMs);
    if (!printer.Query({QStringLiteral("printer-make-and-model"), QStringLiteral("printer-device-id")}))
        return std::nullopt;
    QStringList names;
    // A name that both attributes give is listed once, at its first place.
    for (const QString& name : {printer.MakeAndModel(), printer.DeviceIdModel()}) {
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

// Asks the printer until it answers, pausing between the asks; notes the answer under `key`.
void AskUntilAnswered(const std::shared_ptr<State>& state, const QString& key, const QString& uri)
{
    for (;;) {
        int queryMs = 0;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            queryMs = state->timing.queryMs;
        }
        const std::optional<QStringList> names = AskPrinter(uri, queryMs);
        int retryAfterMs = 0;
        {
            std::lock_guard<std::mutex> done(state->mutex);
            // Looked up anew each round, since inserts made while the lock was free can move the
            // entries.
            Entry& e = state->entries[key];
            e.answered = names.has_value();
            e.names = names.value_or(QStringList());
            // Lowered in the same locked step that stores the answer, so a Wait that returns true
            // finds it in place.
            --state->pending;
            state->changed.notify_all();
            retryAfterMs = state->timing.retryAfterMs;
        }
        if (names) {
            // The queue may bind now: the application's thread looks again. Outside the lock,
            // as the message queue has a lock of its own.
            if (!names->isEmpty())
                CWinApp::PostThreadMessage(CnMsg::QueueAnswered, 0, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(retryAfterMs));
        std::lock_guard<std::mutex> again(state->mutex);
        ++state->pending;
    }
}

}  // namespace

std::optional<QStringList> LxQueueModels::Answer(const QString& queue, const QString& deviceUri)
{
    if (!LxIppPrinter::IsIppUri(deviceUri))
        return std::nullopt;
    const std::shared_ptr<State> state = TheState();
    const QString key = queue + QLatin1Char('\n') + deviceUri;
    std::lock_guard<std::mutex> lock(state->mutex);
    Entry& entry = state->entries[key];
    if (entry.answered)
        return entry.names;
    if (entry.asked)
        return std::nullopt;
    // Set under the lock before the thread starts, so repeated calls start no second thread for
    // this key.
    entry.asked = true;
    ++state->pending;
    std::thread(AskUntilAnswered, state, key, deviceUri).detach();
    return std::nullopt;
}

bool LxQueueModels::Awaited(const QString& queue, const QString& deviceUri)
{
    const std::shared_ptr<State> state = TheState();
    std::lock_guard<std::mutex> lock(state->mutex);
    // constFind adds no entry for a queue nobody has asked about, as operator[] would.
    const auto entry = state->entries.constFind(queue + QLatin1Char('\n') + deviceUri);
    return entry != state->entries.constEnd() && entry->asked && !entry->answered;
}

LxQueueModels::Timing LxQueueModels::SetTiming(Timing timing)
{
    const std::shared_ptr<State> state = TheState();
    std::lock_guard<std::mutex> lock(state->mutex);
    return std::exchange(state->timing, timing);
}

bool LxQueueModels::Wait(int ms)
{
    const std::shared_ptr<State> state = TheState();
    std::unique_lock<std::mutex> lock(state->mutex);
    return state->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return state->pending == 0; });
}
