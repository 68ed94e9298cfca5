#include "printer/LxCupsDestinations.h"

#include "printer/LxQueueModels.h"

#include <QTemporaryFile>
#include <QUrl>

#include <cups/cups.h>

#include <algorithm>
#include <memory>

namespace {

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
// The scheduler is on this machine or near it.
constexpr int kSchedulerTimeoutMs = 5000;

// The header of the queue's PPD, which the scheduler hands out beside the queue; empty for a
// queue without one.
QByteArray QueuePpdHeader(const QString& queue)
{
    QTemporaryFile file;
    if (!file.open())
        return QByteArray();
    const QByteArray resource = "/printers/" + QUrl::toPercentEncoding(queue) + ".ppd";
    if (cupsGetFd(CUPS_HTTP_DEFAULT, resource.constData(), file.handle()) != HTTP_STATUS_OK)
        return QByteArray();
    file.seek(0);
    // The names are in the PPD's header.
    return file.read(64 * 1024);
}

LxCupsDestination FromDest(const cups_dest_t* dest)
{
    LxCupsDestination d;
    d.name = QString::fromUtf8(dest->name).left(259);
    d.deviceUri = QString::fromUtf8(cupsGetOption("device-uri", dest->num_options, dest->options)).left(1023);
    d.isDefault = dest->is_default != 0;
    d.makeAndModel = QString::fromUtf8(cupsGetOption("printer-make-and-model", dest->num_options, dest->options))
                         .left(259)
                         .trimmed();
    const QByteArray ppd = QueuePpdHeader(d.name);
    if (d.makeAndModel.isEmpty())
        d.makeAndModel = LxCupsDestinations::PpdText(ppd, "NickName");
    d.manufacturer = LxCupsDestinations::PpdText(ppd, "Manufacturer");
    d.modelName = LxCupsDestinations::PpdText(ppd, "ModelName");
    return d;
}

int AddDest(void* data, unsigned flags, cups_dest_t* dest)
{
    auto* list = static_cast<QList<LxCupsDestination>*>(data);
    // Instances are the same queue with other options.
    if (!(flags & CUPS_DEST_FLAGS_REMOVED) && dest && dest->name && !dest->instance)
        list->append(FromDest(dest));
    return list->size() < kMaxDestinations ? 1 : 0;
}

struct DestDeleter {
    void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
struct InfoDeleter {
    void operator()(cups_dinfo_t* i) const { cupsFreeDestInfo(i); }
};
struct HttpDeleter {
    void operator()(http_t* h) const { httpClose(h); }
};

QString Tenths(int hundredths) { return QString::number((hundredths + 5) / 10); }

// The names the queue itself goes by, in the order they count: its make and model, its PPD's
// maker and model, and its make and model after the maker (a NickName made without it).
QStringList QueueModelNames(const LxCupsDestination& queue)
{
    QStringList names{queue.makeAndModel};
    if (!queue.manufacturer.isEmpty()) {
        if (!queue.modelName.isEmpty())
            names.append(queue.manufacturer + QLatin1Char(' ') + queue.modelName);
        if (!queue.makeAndModel.isEmpty() && !queue.makeAndModel.startsWith(queue.manufacturer, Qt::CaseInsensitive))
            names.append(queue.manufacturer + QLatin1Char(' ') + queue.makeAndModel);
    }
    return names;
}

}  // namespace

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
    QList<LxCupsDestination> list;
    // Only the scheduler's own queues: printers found on the network would need a browse
    // that takes its time on every call.
    cupsEnumDests(CUPS_DEST_FLAGS_NONE, 1000, nullptr, 0, CUPS_PRINTER_DISCOVERED, AddDest, &list);
    return list;
}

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
    // for, which took the scheduler three requests and a search of every destination.
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.isSpace() || c == u'#'; }))
        return std::nullopt;
    const QByteArray utf8 = name.toUtf8();
    std::unique_ptr<cups_dest_t, DestDeleter> dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, utf8.constData(), nullptr));
    if (!dest)
        return std::nullopt;
    return FromDest(dest.get());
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
    std::unique_ptr<cups_dest_t, DestDeleter> dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (!dest || !dest->name)
        return std::nullopt;
    return FromDest(dest.get());
}

std::optional<LxPrinterDescription> LxCupsDestinations::Describe(const QString& name)
{
    const auto found = Find(name);
    if (!found)
        return std::nullopt;
    QStringList printer{QStringLiteral("Name=") + found->name, QStringLiteral("Queue=") + found->name,
                        QStringLiteral("Port=") + found->deviceUri, QStringLiteral("Class=1")};
    QStringList driver;
    QList<std::pair<QString, QStringList>> sections;
    int paperCount = 0;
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
        // A connection of our own to the scheduler: libcups names papers for people only on one.
        const std::unique_ptr<http_t, HttpDeleter> server(httpConnect2(
            cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kSchedulerTimeoutMs, nullptr));
        http_t* const http = server ? server.get() : CUPS_HTTP_DEFAULT;
        const QByteArray utf8 = found->name.toUtf8();
        std::unique_ptr<cups_dest_t, DestDeleter> dest(cupsGetNamedDest(http, utf8.constData(), nullptr));
        if (!dest)
            return std::nullopt;
        std::unique_ptr<cups_dinfo_t, InfoDeleter> info(cupsCopyDestInfo(http, dest.get()));
        if (info) {
            const int n = std::min(cupsGetDestMediaCount(http, dest.get(), info.get(), 0), kMaxPapers);
            for (int i = 0; i < n; ++i) {
                cups_size_t size{};
                if (!cupsGetDestMediaByIndex(http, dest.get(), info.get(), i, 0, &size))
                    continue;
                if (size.width <= 0 || size.length <= 0 || size.width > 300000 || size.length > 300000)
                    continue;
                // "62 x 29 mm (Borderless)" rather than the keyword, which names no paper for people.
                const char* shown = server ? cupsLocalizeDestMedia(http, dest.get(), info.get(), 0, &size) : nullptr;
                addPaper(QString::fromUtf8(shown ? shown : size.media).left(kMaxPaperName), size.width, size.length,
                         size.left, size.top, size.right, size.bottom);
            }
            QStringList resolutions;
            if (ipp_attribute_t* r = cupsFindDestSupported(http, dest.get(), info.get(), "printer-resolution")) {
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
                driver.append(QStringLiteral("Copies=%1").arg(std::clamp(upper, 1, 9999)));
            }
            if (cupsCheckDestSupported(http, dest.get(), info.get(), "print-color-mode", "color"))
                driver.append(QStringLiteral("Color=1"));
        }
    }
    // What a queue that tells nothing prints on.
    if (paperCount == 0)
        addPaper(QStringLiteral("A4"), 21000, 29700, 0, 0, 0, 0);
    if (driver.filter(QStringLiteral("Resolutions=")).isEmpty())
        driver.append(QStringLiteral("Resolutions=300x300"));
    sections.prepend({QStringLiteral("Media"), {QStringLiteral("Id=1"), QStringLiteral("Orientation=portrait")}});
    sections.prepend({QStringLiteral("Driver"), driver});
    sections.prepend({QStringLiteral("Printer"), printer});
    return LxPrinterDescription::FromSections(sections);
}

std::optional<LxPrinterDescription> LxCupsDestinations::PrinterDescription(const QString& printerName)
{
    if (auto d = LxPrinterDescription::Find(printerName)) {
        if (!d->Queue().isEmpty()) {
            const auto queue = Find(d->Queue());
            if (!queue)
                return std::nullopt;
            return d->AtQueueDevice(queue->deviceUri);
        }
        // A queue of the printer's own name that drives the model.
        if (!d->NamesItsDestination()) {
            if (const auto queue = Find(printerName)) {
                if (auto bound = BoundDescription(*queue, {*d}))
                    return bound;
            }
        }
        return d;
    }
    // A queue that a description binds under another name is that description's printer.
    const QList<LxPrinterDescription> installed = LxPrinterDescription::Installed();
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
    const auto named = [&](const QStringList& names) -> std::optional<LxPrinterDescription> {
        for (const QString& name : names) {
            for (const LxPrinterDescription& d : models) {
                if (d.IsModelOf(name))
                    return d.BoundToQueue(queue.name, queue.deviceUri);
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

QString LxCupsDestinations::PpdText(const QByteArray& ppd, const QByteArray& keyword)
{
    // *NickName: "Maker Model, 1.0"
    const QByteArray key = '*' + keyword + ':';
    for (const QByteArray& line : ppd.split('\n')) {
        if (!line.startsWith(key))
            continue;
        const QByteArray value = line.mid(key.size()).trimmed();
        if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"'))
            return QString();
        return QString::fromUtf8(value.mid(1, value.size() - 2)).left(259).trimmed();
    }
    return QString();
}
