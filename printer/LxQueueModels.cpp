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

namespace {

using Clock = std::chrono::steady_clock;

struct Entry {
    bool done = false;
    bool answered = false;
    Clock::time_point askedAt;
    QStringList names;
};

// Shared with the asking threads, which may outlive the program's static objects.
struct State {
    std::mutex mutex;
    std::condition_variable changed;
    QHash<QString, Entry> entries;
    int pending = 0;
};

std::shared_ptr<State> TheState()
{
    static const std::shared_ptr<State> state = std::make_shared<State>();
    return state;
}

// What the printer says it is; nothing when it did not answer.
std::optional<QStringList> AskPrinter(const QString& uri)
{
    LxIppPrinter printer(uri);
    if (!printer.Query({QStringLiteral("printer-make-and-model"), QStringLiteral("printer-device-id")}))
        return std::nullopt;
    QStringList names;
    for (const QString& name : {printer.MakeAndModel(), printer.DeviceIdModel()}) {
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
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
    const bool asking = entry.askedAt != Clock::time_point() &&
                        (!entry.done || Clock::now() - entry.askedAt < std::chrono::milliseconds(kRetryAfterMs));
    if (asking)
        return std::nullopt;
    entry = Entry{false, false, Clock::now(), {}};
    ++state->pending;
    std::thread([state, key, deviceUri] {
        const std::optional<QStringList> names = AskPrinter(deviceUri);
        {
            std::lock_guard<std::mutex> done(state->mutex);
            Entry& e = state->entries[key];
            e.done = true;
            e.answered = names.has_value();
            e.names = names.value_or(QStringList());
            --state->pending;
            state->changed.notify_all();
        }
        // The queue may bind now: the application's thread looks again. Outside the lock, as
        // the message queue has a lock of its own.
        if (names && !names->isEmpty())
            CWinApp::PostThreadMessage(CnMsg::QueueAnswered, 0, 0);
    }).detach();
    return std::nullopt;
}

bool LxQueueModels::Wait(int ms)
{
    const std::shared_ptr<State> state = TheState();
    std::unique_lock<std::mutex> lock(state->mutex);
    return state->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return state->pending == 0; });
}
