// The CUPS destinations (print queues) of the machine: listing them, finding one by name,
// binding a queue to the model description its make and model, its PPD or its printer names,
// and the description of a queue of another maker made from what its destination reports.
// Tests and machines without a scheduler can put a list of their own in place of CUPS.
#pragma once

#include "printer/LxPrinterDescription.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

typedef struct cups_dest_s cups_dest_t;

struct LxCupsDestination {
    QString name;
    QString deviceUri;   // where the queue sends its jobs
    bool isDefault = false;
    // What the queue says it drives: its printer-make-and-model, else its PPD's NickName.
    QString makeAndModel;
    // Its PPD's Manufacturer and ModelName; empty without a PPD.
    QString manufacturer{};
    QString modelName{};
    // The scheduler's own URI of the queue (printer-uri-supported).
    QString printerUri{};

    // Where the queue prints as far as the scheduler tells: its device, else its URI on the
    // scheduler, else its name.
    QString Port() const
    {
        if (!deviceUri.isEmpty())
            return deviceUri;
        return printerUri.isEmpty() ? name : printerUri;
    }
};

class LxCupsDestinations {
public:
    // Every destination, in the scheduler's order; empty when there is no scheduler or it is
    // away (LxCupsScheduler).
    static QList<LxCupsDestination> List();
    // The destination of that name (as CUPS compares it).
    static std::optional<LxCupsDestination> Find(const QString& name);
    // The default destination.
    static std::optional<LxCupsDestination> Default();

    // A description of a destination of another maker: its media sizes as papers, its
    // resolutions, copies and colour, bound to the queue. Nothing when the destination is
    // gone. An injected destination reads as one A4 paper at 300 dpi.
    static std::optional<LxPrinterDescription> Describe(const QString& name);

    // The description of an installed printer: its model description (with the device of the
    // queue it names as its port), else the model description the queue of that name is bound
    // to by its make and model, else the description of the queue of that name that no model
    // description binds. Nothing for a model description bound to a queue that is gone.
    static std::optional<LxPrinterDescription> PrinterDescription(const QString& printerName);

    // The model description that binds the queue by its make and model: the first installed
    // description that names no queue or IPP printer of its own and whose printer or driver
    // name is the queue's make and model, else its PPD's Manufacturer and ModelName, else its
    // make and model after the Manufacturer (a NickName without the maker), else what the
    // queue's printer answers (LxQueueModels; nothing until it has answered). Nothing when a
    // description names the queue itself.
    static std::optional<LxPrinterDescription> BoundDescription(const LxCupsDestination& queue,
                                                                const QList<LxPrinterDescription>& installed);

    // The quoted value of a main keyword ("NickName", "Manufacturer") of a PPD file's text;
    // empty without one.
    static QString PpdText(const QByteArray& ppd, const QByteArray& keyword);

    // The list answered: the scheduler answered when it was last asked, or a list stands in
    // for it. Without an answer an empty list or a missing queue tells nothing.
    static bool Answered();

    // The scheduler's queue of that name, asked whatever list stands in, as libcups'
    // destination calls take it (its URIs among its options); null when the scheduler has no
    // such queue or does not answer. Freed with cupsFreeDests(1, ...).
    static cups_dest_t* SchedulerDest(const QString& name);

    // Puts a list in place of the scheduler's (none: the scheduler again); returns the
    // previous one.
    using Lister = std::function<QList<LxCupsDestination>()>;
    static Lister SetLister(Lister lister);
};
