/*
 * Finds the print queues of the CUPS scheduler and turns a queue into a printer description the
 * program can open. List, Find and Default ask the scheduler over IPP, or a lister set with
 * SetLister, which is the state these functions share. FromAnswer builds the destinations from an
 * IPP answer and completes them from each queue's PPD. PrinterDescription brings both worlds
 * together: it prefers an installed model description, binds it to a matching queue through
 * BoundDescription, and falls back on Describe, which makes a generic description from what
 * libcups reports.
 */
#include "printer/LxCupsDestinations.h"

#include "printer/LxCupsScheduler.h"
#include "printer/LxQueueModels.h"

#include <QTemporaryFile>
#include <QUrl>

#include <cups/cups.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// An empty lister means that the scheduler is asked.
LxCupsDestinations::Lister& CurrentLister()
{
    static LxCupsDestinations::Lister lister;
    return lister;
}

// The scheduler's answers are outside data.
constexpr int kMaxDestinations = 1000;
constexpr int kMaxPapers = 64;
// A paper's name as the tape table keeps it.
constexpr int kMaxPaperName = 49;

// What a destination is made of.
const char* const kQueueAttributes[] = {"printer-name", "device-uri", "printer-make-and-model",
                                        "printer-uri-supported"};

// The header of the queue's PPD, which the scheduler hands out beside the queue; empty for a
// queue without one.
QByteArray QueuePpdHeader(LxCupsScheduler::Connection& scheduler, const QString& queue)
{
    // libcups writes the PPD to a file descriptor, hence the temporary file. Each failure gives an
    // empty array, in which PpdText finds no keyword, so the caller needs no check of its own.
    QTemporaryFile file;
    if (!scheduler || !file.open())
        return QByteArray();
    // The name becomes part of a URL path: "Büro" is asked for as "/printers/B%C3%BCro.ppd".
    const QByteArray resource = "/printers/" + QUrl::toPercentEncoding(queue) + ".ppd";
    // Starts as an error, so a call that never sets it does not pass for a success.
    http_status_t status = HTTP_STATUS_ERROR;
    if (!scheduler.Call([&](http_t* http) { status = cupsGetFd(http, resource.constData(), file.handle()); }) ||
        status != HTTP_STATUS_OK)
        return QByteArray();
    // The download left the file position at the end of the data.
    file.seek(0);
    // The names are in the PPD's header.
    return file.read(64 * 1024);
}

// The first value only, cut to maxLength characters; an attribute without a text value gives an
// empty string.
QString TextOf(ipp_attribute_t* a, int maxLength)
{
    const char* text = ippGetCount(a) > 0 ? ippGetString(a, 0, nullptr) : nullptr;
    return text ? QString::fromUtf8(text).left(maxLength) : QString();
}

// The destination of a printer group of the scheduler's answer, from `a` on; `a` is then the
// attribute after the group.
LxCupsDestination FromGroup(ipp_t* answer, ipp_attribute_t*& a)
{
    LxCupsDestination d;
    // libcups puts a nameless attribute of another group tag between two neighbouring printer
    // groups. That ends the loop, so two queues never run together into one destination.
    // ippNextAttribute moves a cursor inside the answer, which must stay in step with `a`.
    for (; a && ippGetGroupTag(a) == IPP_TAG_PRINTER; a = ippNextAttribute(answer)) {
        const char* name = ippGetName(a);
        if (!name)
            continue;
        if (strcmp(name, "printer-name") == 0)
            d.name = TextOf(a, 259);
        else if (strcmp(name, "device-uri") == 0)
            d.deviceUri = TextOf(a, 1023);
        else if (strcmp(name, "printer-make-and-model") == 0)
            d.makeAndModel = TextOf(a, 259).trimmed();
        else if (strcmp(name, "printer-uri-supported") == 0)
            d.printerUri = TextOf(a, 1023);
    }
    return d;
}

// The destinations of the scheduler's answer, with what their PPDs say.
QList<LxCupsDestination> FromAnswer(ipp_t* answer, LxCupsScheduler::Connection& scheduler)
{
    QList<LxCupsDestination> list;
    ipp_attribute_t* a = ippFirstAttribute(answer);
    while (a && list.size() < kMaxDestinations) {
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER) {
            a = ippNextAttribute(answer);
            continue;
        }
        // At least one attribute is consumed here, so skipping a nameless group below cannot stall
        // the loop.
        LxCupsDestination d = FromGroup(answer, a);
        if (d.name.isEmpty())
            continue;
        // Costs one more request for each queue, over the connection the caller already has.
        const QByteArray ppd = QueuePpdHeader(scheduler, d.name);
        if (d.makeAndModel.isEmpty())
            d.makeAndModel = LxCupsDestinations::PpdText(ppd, "NickName");
        d.manufacturer = LxCupsDestinations::PpdText(ppd, "Manufacturer");
        d.modelName = LxCupsDestinations::PpdText(ppd, "ModelName");
        list.append(d);
    }
    return list;
}

ipp_t* NewRequest(ipp_op_t operation)
{
    // Limits the answer to the attributes FromGroup reads; the caller adds what its operation
    // needs besides.
    ipp_t* request = ippNewRequest(operation);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(kQueueAttributes)),
                  nullptr, kQueueAttributes);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// The scheduler's queue of that name (as the scheduler compares names).
std::optional<LxCupsDestination> AskQueue(LxCupsScheduler::Connection& scheduler, const QString& name)
{
    char uri[1024];
    if (!scheduler || httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                                       "/printers/%s", name.toUtf8().constData()) < HTTP_URI_STATUS_OK)
        return std::nullopt;
    ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    const std::unique_ptr<ipp_t, decltype(&ippDelete)> answer(scheduler.Ask(request), ippDelete);
    // The success codes up to this one include answers in which the scheduler ignored or replaced
    // some attributes; an unknown queue gives a higher code.
    if (!answer || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_CONFLICTING)
        return std::nullopt;
    const QList<LxCupsDestination> found = FromAnswer(answer.get(), scheduler);
    if (found.isEmpty())
        return std::nullopt;
    return found.front();
}

// The default destination's name as libcups gives it ("queue" or "queue/instance"); empty
// without one or an answer.
QString DefaultName(LxCupsScheduler::Connection& scheduler)
{
    QString name;
    // The string belongs to libcups, so it is copied while still inside the call.
    scheduler.Call([&](http_t* http) {
        if (const char* n = cupsGetDefault2(http))
            name = QString::fromUtf8(n);
    });
    // A name is not trusted to be complete once the connection is lost: it is dropped then.
    return scheduler ? name : QString();
}

// A destination made by NewDest is a libcups array of one, so it is freed as such, together with
// its options.
struct DestDeleter {
    void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
struct InfoDeleter {
    void operator()(cups_dinfo_t* i) const { cupsFreeDestInfo(i); }
};

// A destination for libcups' destination calls: the queue's name, and its URIs and make and
// model among its options.
cups_dest_t* NewDest(const LxCupsDestination& queue)
{
    // cupsAddDest returns the new number of destinations, 1 for a list that starts empty. The
    // caller owns the result and frees it with cupsFreeDests(1, dest).
    cups_dest_t* dest = nullptr;
    if (cupsAddDest(queue.name.toUtf8().constData(), nullptr, 0, &dest) != 1 || !dest)
        return nullptr;
    const std::pair<const char*, const QString&> options[] = {{"printer-uri-supported", queue.printerUri},
                                                              {"device-uri", queue.deviceUri},
                                                              {"printer-make-and-model", queue.makeAndModel}};
    for (const auto& [option, value] : options) {
        // libcups copies the option's name and value, so the temporary UTF-8 text may go at once.
        // The list may move as it grows; both its count and its pointer are kept up to date.
        if (!value.isEmpty())
            dest->num_options = cupsAddOption(option, value.toUtf8().constData(), dest->num_options, &dest->options);
    }
    return dest;
}

// From libcups' hundredths of a millimetre to the description's tenths, rounded to the nearest:
// 6200 gives "620", 2896 gives (2896 + 5) / 10 = "290". Meant for values that are not negative.
QString Tenths(int hundredths) { return QString::number((hundredths + 5) / 10); }

// The names the queue itself goes by, in the order they count: its make and model, its PPD's
// maker and model, and its make and model after the maker (a NickName made without it).
QStringList QueueModelNames(const LxCupsDestination& queue)
{
    // Make and model "LX-620", maker "Maker" and model name "LX620" give "LX-620", "Maker LX620"
    // and "Maker LX-620". BoundDescription tries them in this order.
    QStringList names{queue.makeAndModel};
    if (!queue.manufacturer.isEmpty()) {
        if (!queue.modelName.isEmpty())
            names.append(queue.manufacturer + QLatin1Char(' ') + queue.modelName);
        // Without the prefix test "Maker LX-620" would also be tried as "Maker Maker LX-620".
        if (!queue.makeAndModel.isEmpty() && !queue.makeAndModel.startsWith(queue.manufacturer, Qt::CaseInsensitive))
            names.append(queue.manufacturer + QLatin1Char(' ') + queue.makeAndModel);
    }
    return names;
}

}  // namespace

// Hands back the lister in force before, so that a caller can put it back later; setting an empty
// one returns to asking the scheduler.
LxCupsDestinations::Lister LxCupsDestinations::SetLister(Lister lister)
{
    Lister previous = std::move(CurrentLister());
    CurrentLister() = std::move(lister);
    return previous;
}

QList<LxCupsDestination> LxCupsDestinations::List()
{
    if (CurrentLister())
        return CurrentLister()();
    LxCupsScheduler::Connection scheduler;
    // Only the scheduler's own queues: printers found on the network would need a browse
    // that takes its time on every call.
    ipp_t* request = NewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_ENUM, "printer-type", 0);
    // The mask picks the bits to compare and the type above gives their wanted values: the
    // discovered bit must be 0.
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_ENUM, "printer-type-mask", CUPS_PRINTER_DISCOVERED);
    const std::unique_ptr<ipp_t, decltype(&ippDelete)> answer(scheduler.Ask(request), ippDelete);
    // No answer looks the same as a scheduler without queues; Answered is the separate question.
    if (!answer)
        return {};
    QList<LxCupsDestination> list = FromAnswer(answer.get(), scheduler);
    // The user's own default (lpoptions, PRINTER), else the scheduler's.
    const QString defaultName = DefaultName(scheduler);
    // The default may name an instance: "office/draft" marks the queue "office".
    for (LxCupsDestination& d : list)
        d.isDefault = !defaultName.isEmpty() &&
                      d.name.compare(defaultName.section(QLatin1Char('/'), 0, 0), Qt::CaseInsensitive) == 0;
    return list;
}

// Names compare without regard to case, and the result carries the queue's own spelling, which
// Describe goes on to use. An empty name finds nothing.
std::optional<LxCupsDestination> LxCupsDestinations::Find(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    if (CurrentLister()) {
        for (const LxCupsDestination& d : CurrentLister()()) {
            if (d.name.compare(name, Qt::CaseInsensitive) == 0)
                return d;
        }
        return std::nullopt;
    }
    // No queue's name holds a blank or a '#': a model's name ("Maker LX-620") is not asked
    // for.
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.isSpace() || c == u'#'; }))
        return std::nullopt;
    LxCupsScheduler::Connection scheduler;
    return AskQueue(scheduler, name);
}

std::optional<LxCupsDestination> LxCupsDestinations::Default()
{
    if (CurrentLister()) {
        for (const LxCupsDestination& d : CurrentLister()()) {
            if (d.isDefault)
                return d;
        }
        return std::nullopt;
    }
    LxCupsScheduler::Connection scheduler;
    const QString name = DefaultName(scheduler);
    if (name.isEmpty())
        return std::nullopt;
    // The instance is cut off, since the scheduler knows queues by their bare name.
    auto found = AskQueue(scheduler, name.section(QLatin1Char('/'), 0, 0));
    // AskQueue does not look at defaults, so the mark is set here.
    if (found)
        found->isDefault = true;
    return found;
}

bool LxCupsDestinations::Answered()
{
    return CurrentLister() || LxCupsScheduler::Answered();
}

// Asks the scheduler even while a lister is set. The caller owns the destination and frees it with
// cupsFreeDests(1, dest); null when the scheduler has no such queue.
cups_dest_t* LxCupsDestinations::SchedulerDest(const QString& name)
{
    LxCupsScheduler::Connection scheduler;
    const auto found = AskQueue(scheduler, name);
    return found ? NewDest(*found) : nullptr;
}

// Writes the queue as the sections of a description file and lets FromSections read them, so a
// generic queue takes the same form as an installed model. Only an unknown queue ends it early:
// whatever libcups does not tell is left out or replaced by a default paper and resolution. With a
// lister set the scheduler is not asked, so those defaults apply.
std::optional<LxPrinterDescription> LxCupsDestinations::Describe(const QString& name)
{
    const auto found = Find(name);
    if (!found)
        return std::nullopt;
    QStringList printer{QStringLiteral("Name=") + found->name, QStringLiteral("Queue=") + found->name,
                        QStringLiteral("Port=") + found->Port(), QStringLiteral("Class=1")};
    QStringList driver;
    QList<std::pair<QString, QStringList>> sections;
    int paperCount = 0;
    // Numbers the papers from 1 as they are accepted, so skipped ones leave no gap in the ids. A
    // paper of 62 x 29 mm arrives as 6200 and 2900 and is written as "Width=620" and "Length=290".
    const auto addPaper = [&](const QString& paperName, int width, int length, int left, int top, int right,
                              int bottom) {
        ++paperCount;
        sections.append({QStringLiteral("Tape %1").arg(paperCount),
                         {QStringLiteral("Id=%1").arg(paperCount), QStringLiteral("Name=") + paperName,
                          QStringLiteral("Width=") + Tenths(width), QStringLiteral("Length=") + Tenths(length),
                          QStringLiteral("Margins=%1,%2,%3,%4")
                              .arg(Tenths(left), Tenths(top), Tenths(right), Tenths(bottom))}});
    };

    if (!CurrentLister()) {
        // libcups names papers for people only on a connection of the caller's.
        LxCupsScheduler::Connection scheduler;
        http_t* const http = scheduler.Http();
        // Declared after the connection and before the info: destruction runs backwards, so the
        // info goes first, then the destination, and the connection last.
        const std::unique_ptr<cups_dest_t, DestDeleter> dest(NewDest(*found));
        std::unique_ptr<cups_dinfo_t, InfoDeleter> info;
        if (dest)
            scheduler.Call([&](http_t* h) { info.reset(cupsCopyDestInfo(h, dest.get())); });
        // The connection is tested again because it may have been lost while the info was fetched;
        // the calls below use its handle directly.
        if (info && scheduler) {
            // The limit counts the papers looked at, including those skipped below.
            const int n = std::min(cupsGetDestMediaCount(http, dest.get(), info.get(), 0), kMaxPapers);
            for (int i = 0; i < n; ++i) {
                cups_size_t size{};
                if (!cupsGetDestMediaByIndex(http, dest.get(), info.get(), i, 0, &size))
                    continue;
                // Sizes are hundredths of a millimetre, so 300000 is 3 m. A paper without a width
                // or a length is of no use as a tape.
                if (size.width <= 0 || size.length <= 0 || size.width > 300000 || size.length > 300000)
                    continue;
                // "62 x 29 mm (Borderless)" rather than the keyword, which names no paper for
                // people. The names come from the scheduler once; a scheduler that stops
                // answering is not asked for them again.
                const char* shown = nullptr;
                // When the call fails, the pointer is cleared again and the paper goes by its
                // media keyword.
                if (!scheduler.Call(
                        [&](http_t* h) { shown = cupsLocalizeDestMedia(h, dest.get(), info.get(), 0, &size); }))
                    shown = nullptr;
                addPaper(QString::fromUtf8(shown ? shown : size.media).left(kMaxPaperName), size.width, size.length,
                         size.left, size.top, size.right, size.bottom);
            }
            QStringList resolutions;
            if (ipp_attribute_t* r = cupsFindDestSupported(http, dest.get(), info.get(), "printer-resolution")) {
                // Looks at 16 values at most. Resolutions in dots per centimetre are passed over,
                // since the description's list carries no unit.
                for (int i = 0; i < std::min(ippGetCount(r), 16); ++i) {
                    int y = 0;
                    ipp_res_t units = IPP_RES_PER_INCH;
                    const int x = ippGetResolution(r, i, &y, &units);
                    if (units == IPP_RES_PER_INCH && x > 0 && x <= 9600 && y > 0 && y <= 9600)
                        resolutions.append(QStringLiteral("%1x%2").arg(x).arg(y));
                }
            }
            if (!resolutions.isEmpty())
                driver.append(QStringLiteral("Resolutions=") + resolutions.join(QLatin1Char(',')));
            if (ipp_attribute_t* c = cupsFindDestSupported(http, dest.get(), info.get(), "copies")) {
                int upper = 1;
                ippGetRange(c, 0, &upper);
                // Keeps the limit usable whatever the queue reports: 0 becomes 1, and 100000
                // becomes 9999.
                driver.append(QStringLiteral("Copies=%1").arg(std::clamp(upper, 1, 9999)));
            }
            if (cupsCheckDestSupported(http, dest.get(), info.get(), "print-color-mode", "color"))
                driver.append(QStringLiteral("Color=1"));
        }
    }
    // What a queue that tells nothing prints on.
    if (paperCount == 0)
        addPaper(QStringLiteral("A4"), 21000, 29700, 0, 0, 0, 0);
    // Also reached when the queue did report resolutions but none was accepted above.
    if (driver.filter(QStringLiteral("Resolutions=")).isEmpty())
        driver.append(QStringLiteral("Resolutions=300x300"));
    // Prepending in reverse gives the final order Printer, Driver, Media and then the tapes.
    sections.prepend({QStringLiteral("Media"), {QStringLiteral("Id=1"), QStringLiteral("Orientation=portrait")}});
    sections.prepend({QStringLiteral("Driver"), driver});
    sections.prepend({QStringLiteral("Printer"), printer});
    return LxPrinterDescription::FromSections(sections);
}

// Decides what a printer name stands for. An installed description of that name comes first: with
// a queue of its own it needs that queue to exist, otherwise a queue of the same name may be bound
// to it, and failing that it is returned as it is. A name without a description is taken as a
// queue's: bound to a matching model if there is one, else described generically.
std::optional<LxPrinterDescription> LxCupsDestinations::PrinterDescription(const QString& printerName)
{
    if (auto d = LxPrinterDescription::Find(printerName)) {
        if (!d->Queue().isEmpty()) {
            const auto queue = Find(d->Queue());
            // A description tied to a queue cannot print without it, so the printer counts as
            // absent.
            if (!queue)
                return std::nullopt;
            return d->AtQueueDevice(queue->Port());
        }
        // A queue of the printer's own name that drives the model.
        if (!d->NamesItsDestination()) {
            if (const auto queue = Find(printerName)) {
                // Offers this one description alone, so the queue cannot be bound to some other
                // model under this printer's name.
                if (auto bound = BoundDescription(*queue, {*d}))
                    return bound;
            }
        }
        return d;
    }
    // A queue that a description binds under another name is that description's printer.
    const QList<LxPrinterDescription> installed = LxPrinterDescription::Installed();
    // Answering for the queue's name too would give one printer two names.
    for (const LxPrinterDescription& d : installed) {
        if (d.Queue().compare(printerName, Qt::CaseInsensitive) == 0)
            return std::nullopt;
    }
    const auto queue = Find(printerName);
    if (!queue)
        return std::nullopt;
    if (auto bound = BoundDescription(*queue, installed))
        return bound;
    return Describe(printerName);
}

// Binds the queue to the first installed model it goes by. Nothing is bound when a description
// already names this queue, or when each description has a destination of its own.
std::optional<LxPrinterDescription> LxCupsDestinations::BoundDescription(const LxCupsDestination& queue,
                                                                         const QList<LxPrinterDescription>& installed)
{
    QList<LxPrinterDescription> models;
    for (const LxPrinterDescription& d : installed) {
        if (d.Queue().compare(queue.name, Qt::CaseInsensitive) == 0)
            return std::nullopt;
        if (!d.NamesItsDestination())
            models.append(d);
    }
    if (models.isEmpty())
        return std::nullopt;
    // The names form the outer loop, so their order outranks that of the descriptions: the first
    // name matching the last model wins over the second name matching the first model.
    const auto named = [&](const QStringList& names) -> std::optional<LxPrinterDescription> {
        for (const QString& name : names) {
            for (const LxPrinterDescription& d : models) {
                if (d.IsModelOf(name))
                    return d.BoundToQueue(queue.name, queue.Port());
            }
        }
        return std::nullopt;
    };
    if (auto bound = named(QueueModelNames(queue)))
        return bound;
    // A queue made with a generic model ("Printer - IPP Everywhere"): its printer knows.
    if (const auto answer = LxQueueModels::Answer(queue.name, queue.deviceUri))
        return named(*answer);
    return std::nullopt;
}

// Takes the quoted value of a main keyword: the line *NickName: "Maker LX-620" gives Maker LX-620.
// The first line with the keyword decides, so a value without both quotes gives an empty string
// and later lines are not tried.
QString LxCupsDestinations::PpdText(const QByteArray& ppd, const QByteArray& keyword)
{
    // *NickName: "Maker Model, 1.0"
    const QByteArray key = '*' + keyword + ':';
    for (const QByteArray& line : ppd.split('\n')) {
        if (!line.startsWith(key))
            continue;
        // Trimming also removes the carriage return of a file with Windows line ends, which would
        // otherwise hide the closing quote.
        const QByteArray value = line.mid(key.size()).trimmed();
        // The length test keeps a lone quote from serving as both the opening and the closing one.
        if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"'))
            return QString();
        return QString::fromUtf8(value.mid(1, value.size() - 2)).left(259).trimmed();
    }
    return QString();
}
