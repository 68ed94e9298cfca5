/*
 * Follows each print's jobs on a worker thread and reports a refusal in the window's thread.
 * Follow finds or makes the window's watch and starts the worker, which posts Tell to the watch;
 * m_stop and each done flag are the state the threads share.
 */
#include "printing/LxJobWatch.h"

#include "platform/LxMessageBox.h"
#include "resources/CnStringIds.h"

#include <QWidget>

#include <chrono>

namespace {

const char* const kWatchName = "LxJobWatch";

}  // namespace

LxJobWatch::LxJobWatch(QWidget* window) : QObject(window)
{
    setObjectName(QLatin1String(kWatchName));
}

LxJobWatch::~LxJobWatch()
{
    // The flag goes up before the joins so that followers can end early. Workers use this object,
    // so all must be joined before its members go.
    m_stop.store(true);
    for (Worker& w : m_workers) {
        if (w.thread.joinable())
            w.thread.join();
    }
}

LxJobWatch* LxJobWatch::Of(const QWidget* window)
{
    return window ? dynamic_cast<LxJobWatch*>(
                        window->findChild<QObject*>(QLatin1String(kWatchName), Qt::FindDirectChildrenOnly))
                  : nullptr;
}

bool LxJobWatch::IsBusy() const
{
    for (const Worker& w : m_workers) {
        if (!w.done.load())
            return true;
    }
    return false;
}

void LxJobWatch::Follow(QWidget* window, const QString& printer, std::vector<LxPrintTarget::SentJob> jobs)
{
    if (!window || jobs.empty())
        return;
    LxJobWatch* watch = Of(window);
    if (!watch)
        watch = new LxJobWatch(window);  // NOLINT(cppcoreguidelines-owning-memory): the window owns it
    // The workers that have ended are collected.
    watch->m_workers.remove_if([](Worker& w) {
        // A worker sets done as its last step, so this join hardly waits.
        if (!w.done.load())
            return false;
        w.thread.join();
        return true;
    });
    // The thread keeps a reference to its entry; a std::list leaves it valid while others are
    // added or removed.
    Worker& worker = watch->m_workers.emplace_back();
    worker.thread = std::thread([watch, &worker, printer, jobs = std::move(jobs)] {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::milliseconds(kFollowMs);
        for (const LxPrintTarget::SentJob& job : jobs) {
            // All jobs share one deadline: if the first takes 45000 of the 60000 ms, the second
            // gets 15000. Past the deadline the wait is 0, not negative.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            const LxJobFollower::Outcome outcome =
                LxJobFollower::Follow(job, int(std::max<int64_t>(left, 0)), &watch->m_stop);
            // One message for a print: the first job refused tells why the rest may be too.
            if (outcome.Refused()) {
                QMetaObject::invokeMethod(
                    watch, [watch, printer, outcome] { watch->Tell(printer, outcome); }, Qt::QueuedConnection);
                break;
            }
            if (!outcome.Ended())
                break;
        }
        worker.done.store(true);
    });
}

void LxJobWatch::Tell(const QString& printer, const LxJobFollower::Outcome& outcome)
{
    LxMessageBox::ShowFormat(CnStr::JobRefused, {printer, outcome.Reason()}, MB_OK | MB_ICONEXCLAMATION,
                             qobject_cast<QWidget*>(parent()));
}
