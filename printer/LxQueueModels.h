// What the printers behind CUPS queues say they are, for queues whose own names (make and
// model, PPD) bind no model description, as a queue made with a generic model does. The
// printer is asked over IPP (Get-Printer-Attributes) on a thread of its own, so no caller ever
// waits on a printer, and its answer is kept per queue and device for the run. An answer that
// names the printer is announced to the application by a posted message (CnMsg::QueueAnswered),
// whose thread then binds the queue. A printer that does not answer is asked again after a
// while, until it answers. Only printers at ipp and ipps device URIs can be asked.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class LxQueueModels {
public:
    // The names the queue's printer answered: its printer-make-and-model, then the maker and
    // model of its printer-device-id. Nothing while the answer is not in (the first call
    // starts the ask; a printer that did not answer is asked again after a while) or when the
    // printer cannot be asked; an empty list when it answered without a name.
    static std::optional<QStringList> Answer(const QString& queue, const QString& deviceUri);
    // The queue's printer is being asked, or will be asked again: it has not answered yet.
    static bool Awaited(const QString& queue, const QString& deviceUri);
    // Waits at most `ms` for the asks under way; true when none is left (a printer that did
    // not answer is not waited for between its asks).
    static bool Wait(int ms);

    // How long a printer that did not answer is left alone before it is asked again, until it
    // answers, milliseconds.
    static constexpr int kRetryAfterMs = 30000;
    // How long an ask and the pause after one without an answer take from now on (tests make
    // them short); the previous values.
    struct Timing {
        int queryMs;
        int retryAfterMs;
    };
    static Timing SetTiming(Timing timing);
};
