// The jobs a print sent, followed after the document has gone out, without holding up the
// window: each print's jobs are asked after on a worker thread of its own (its own connection,
// every wait short) and the outcome reaches the window's thread as an event posted to the
// watch, which the window keeps. When the printer or its queue ends a job canceled or aborted
// for another reason than the user's own cancel, the user is told which printer and why. A job
// still pending when the window goes is left as it is: the workers stop following.
#pragma once

#include "printer/LxJobFollower.h"
#include "printer/LxPrintTarget.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <list>
#include <thread>
#include <vector>

class QWidget;

class LxJobWatch : public QObject {
public:
    ~LxJobWatch() override;
    LxJobWatch(const LxJobWatch&) = delete;
    LxJobWatch& operator=(const LxJobWatch&) = delete;

    // Follows the jobs sent to the printer named `printer` for `window`, whose watch is made
    // on its first print.
    static void Follow(QWidget* window, const QString& printer, std::vector<LxPrintTarget::SentJob> jobs);
    // The window's watch; null before its first print.
    static LxJobWatch* Of(const QWidget* window);
    // Whether a print's jobs are still being followed.
    bool IsBusy() const;

    // How long a print's jobs are followed, milliseconds.
    static constexpr int kFollowMs = 60000;

private:
    explicit LxJobWatch(QWidget* window);
    void Tell(const QString& printer, const LxJobFollower::Outcome& outcome);

    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    std::list<Worker> m_workers;  // the window's thread only
    std::atomic<bool> m_stop{false};
};
