// How a job that was sent ends, as its queue or printer tells: Get-Job-Attributes for its
// state, the reasons and the messages, asked on a connection of its own until the job ends
// or a bound passes. Every wait on the destination is short, so that a thread following a job
// can be told to stop and ends soon after.
#pragma once

#include "printer/LxPrintTarget.h"

#include <QString>
#include <QStringList>

#include <atomic>

class LxJobFollower {
public:
    struct Outcome {
        int state = 0;           // the IPP job state; 0 while the destination has not answered
        QStringList reasons;     // job-state-reasons
        QString message;         // job-state-message
        QString printerMessage;  // job-printer-state-message

        // Completed, canceled or aborted: the state stays.
        bool Ended() const;
        // Canceled or aborted for another reason than the user's own cancel.
        bool Refused() const;
        // The reason the job carries, in words: what the printer said of it, else the job's
        // message, else its reason keywords, else its state.
        QString Reason() const;
    };

    // Asks every `pauseMs` until the job ends, `ms` have passed or `stop` is set; the last
    // answer (a state of 0 when none came).
    static Outcome Follow(const LxPrintTarget::SentJob& job, int ms, const std::atomic<bool>* stop = nullptr,
                          int pauseMs = 500);
    // One question; a state of 0 when the destination does not answer.
    static Outcome Ask(const LxPrintTarget::SentJob& job);

    // How long a connection, a wait for a piece of an answer and a question in all may take,
    // milliseconds.
    static constexpr int kTimeoutMs = 2000;
};
