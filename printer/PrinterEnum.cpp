#include "printer/PrinterEnum.h"

#include "printer/LxCupsDestinations.h"
#include "printer/LxPrinterDescription.h"

#include "platform/LxRegistry.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <algorithm>

namespace {

// Names that only the maker's printers carry; a printer of that name without a model block
// is in no class.
const char* const kTapePrefixes[] = {"Quenral LX-", "Quenral L-", "Quenral KB-", "J-TOR", "VELMORA STATIONERY Lab",
                                     "Quenral STAMP"};

bool HasTapePrefix(const QString& name)
{
    for (const char* p : kTapePrefixes) {
        if (name.startsWith(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}  // namespace

namespace {

// Names of other makers' printers, compared over their first three characters: such a
// printer never has a model description.
const char* const kOtherVendorPrefixes[] = {"EPS", "Mic", "Can", "DECP", "HP Sports", "IBML", "NECS"};

bool IsOtherVendorName(const QString& name)
{
    for (const char* p : kOtherVendorPrefixes) {
        if (name.left(3).compare(QLatin1String(p).left(3), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The destination of the queue a description names; null for one that names none or a queue
// the scheduler does not have.
const LxCupsDestination* NamedQueue(const LxPrinterDescription& d, const QList<LxCupsDestination>& destinations)
{
    const QString queue = d.Queue();
    if (queue.isEmpty())
        return nullptr;
    const auto it = std::find_if(destinations.begin(), destinations.end(), [&](const LxCupsDestination& dest) {
        return dest.name.compare(queue, Qt::CaseInsensitive) == 0;
    });
    return it == destinations.end() ? nullptr : &*it;
}

// 0, 1 or 2 as GetInfoLibraryKind answers for the description's printer.
int LibraryKindOf(const LxPrinterDescription& d)
{
    if (!d.HasModel() || d.PrinterClass() != 2)
        return 0;
    const DWORD infoFlags =
        DWORD(d.Number(QStringLiteral("Model"), QStringLiteral("InfoFlags"), 0, 0xFFFFFFFF).value_or(0));
    return (infoFlags & 0x40000) ? 2 : 1;
}

}  // namespace

int GetInfoLibraryKind(const QString& printerName, QString* library)
{
    if (IsOtherVendorName(printerName))
        return 0;
    auto d = LxPrinterDescription::Find(printerName);
    // A queue found behind a model description by its make and model is that model's.
    if (!d) {
        if (const auto queue = LxCupsDestinations::Find(printerName))
            d = LxCupsDestinations::BoundDescription(*queue, LxPrinterDescription::Installed());
    }
    const int kind = d ? LibraryKindOf(*d) : 0;
    if (kind && library)
        *library = d->Path();
    return kind;
}

bool GetDefaultPrinterName(_PRINTER_ITEM* item)
{
    // What the user set as the device of the old profile: "printer,driver,port".
    const QString device = LxRegistry::Instance()
                               .ReadString(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows"),
                                           QStringLiteral("Device"))
                               .value_or(QStringLiteral(",,,"))
                               .left(260);
    if (device.isEmpty() || device.startsWith(QLatin1Char(',')))
        return false;
    if (item) {
        item->name = device.section(QLatin1Char(','), 0, 0);
        item->port = device.contains(QLatin1Char(',')) ? device.section(QLatin1Char(','), -1) : QString();
        item->library.clear();
    }
    return true;
}

int EnumPrintersByClass(UINT classMask, QList<_PRINTER_ITEM>* items)
{
    if ((classMask & 0xFFFF) == 0)
        return 0;
    const QList<LxCupsDestination> destinations = LxCupsDestinations::List();
    const QList<LxPrinterDescription> described = LxPrinterDescription::Installed();

    if (classMask & LxPrinterClass::Default) {
        for (const LxCupsDestination& dest : destinations) {
            if (!dest.isDefault)
                continue;
            // A queue that a description binds goes by the description's printer name.
            _PRINTER_ITEM item{dest.name, dest.Port(), QString()};
            for (const LxPrinterDescription& d : described) {
                if (d.Queue().compare(dest.name, Qt::CaseInsensitive) == 0) {
                    item.name = d.PrinterName();
                    break;
                }
            }
            if (items)
                items->append(item);
            return 1;
        }
        _PRINTER_ITEM item;
        if (!GetDefaultPrinterName(&item))
            return 0;
        if (items)
            items->append(item);
        return 1;
    }

    // The queues found behind a description by their make and model, in the scheduler's order.
    QList<std::pair<LxCupsDestination, LxPrinterDescription>> boundQueues;
    for (const LxCupsDestination& dest : destinations) {
        if (auto bound = LxCupsDestinations::BoundDescription(dest, described))
            boundQueues.append({dest, *bound});
    }

    int makers = 0;
    int others = 0;
    // Adds the printer of a description under the name.
    const auto add = [&](const LxPrinterDescription& d, const QString& name, const QString& port) {
        if (!d.HasModel() || d.PrinterClass() != 2 || IsOtherVendorName(name)) {
            // A described printer of another maker.
            if (HasTapePrefix(name))
                return;
            ++others;
            if ((classMask & LxPrinterClass::Other) && items)
                items->append({name, port, QString()});
            return;
        }
        const bool special = LibraryKindOf(d) == 2;
        makers += special ? 2 : 1;
        if ((classMask & LxPrinterClass::Maker) && items) {
            items->append({name, port, d.Path()});
            if (special)
                items->append({AddSpecialTapeSuffix(name), port, d.Path()});
        }
    };
    for (const LxPrinterDescription& d : described) {
        // A description's printer is there unbound (it prints to a file), bound to an IPP
        // printer, or bound to a queue the scheduler has.
        const LxCupsDestination* named = NamedQueue(d, destinations);
        if (!d.Queue().isEmpty() && !named)
            continue;
        // A model with queues goes by their names; without one it prints to PDF files.
        bool hasQueues = false;
        for (const auto& [dest, bound] : boundQueues) {
            if (bound.Path() == d.Path()) {
                hasQueues = true;
                add(bound, dest.name, dest.Port());
            }
        }
        if (!hasQueues)
            add(d, d.PrinterName(), named ? named->Port() : d.Uri().isEmpty() ? d.PortName() : d.Uri());
    }
    for (const LxCupsDestination& dest : destinations) {
        const bool bound = std::any_of(described.begin(), described.end(),
                                       [&](const LxPrinterDescription& d) {
                                           return d.Queue().compare(dest.name, Qt::CaseInsensitive) == 0 ||
                                                  d.PrinterName().compare(dest.name, Qt::CaseInsensitive) == 0;
                                       }) ||
                           std::any_of(boundQueues.begin(), boundQueues.end(),
                                       [&](const auto& b) { return b.first.name == dest.name; });
        if (bound || HasTapePrefix(dest.name))
            continue;
        ++others;
        if ((classMask & LxPrinterClass::Other) && items)
            items->append({dest.name, dest.Port(), QString()});
    }
    int count = 0;
    if (classMask & LxPrinterClass::Maker)
        count += makers;
    if (classMask & LxPrinterClass::Other)
        count += others;
    return count;
}

DWORD NormalizeModelCode(DWORD code)
{
    const char family = char(code & 0xFF);
    const char model = char((code >> 8) & 0xFF);
    if (family == '0' && model >= 'O' && model <= 'S')
        return (code & ~DWORD(0xFF)) | DWORD('4');
    return code;
}

bool FindPrinterByModelCode(DWORD code, QString& name, const QString* wanted)
{
    code = NormalizeModelCode(code);
    if ((code & 0xFFFF) == 0)
        return false;
    QList<_PRINTER_ITEM> items;
    EnumPrintersByClass(LxPrinterClass::Maker, &items);
    int level = 0;
    QString best;
    for (const _PRINTER_ITEM& item : items) {
        const DWORD reported = NormalizeModelCode(LxPrinterDescription(item.library).ModelCode());
        if (reported == 0)
            continue;
        if ((reported & 0xFF) != (code & 0xFF))
            continue;
        if (level < 1) {
            level = 1;
            best = item.name;
        }
        if ((reported & 0xFFFF) == (code & 0xFFFF) && level < 2) {
            level = 2;
            best = item.name;
        }
        if (reported == code) {
            if (level < 3) {
                level = 3;
                best = item.name;
            }
            if (wanted && *wanted == item.name) {
                best = item.name;
                level = 4;
                break;
            }
        }
    }
    if (level == 0)
        return false;
    name = best;
    return true;
}

QString SpecialTapeSuffix()
{
    const QString text = LxResourceStrings::LoadString(CnStr::SpecialTape);
    return QLatin1Char('(') + (text.isEmpty() ? QStringLiteral("Special Tape") : text) + QLatin1Char(')');
}

bool HasSpecialTapeSuffix(const QString& name) { return name.contains(SpecialTapeSuffix()); }

void AppendSpecialTapeSuffix(QString& name)
{
    if (!HasSpecialTapeSuffix(name))
        name += SpecialTapeSuffix();
}

QString AddSpecialTapeSuffix(const QString& name)
{
    QString named = name;
    AppendSpecialTapeSuffix(named);
    return named;
}

QString RemoveSpecialTapeSuffix(const QString& name)
{
    const qsizetype at = name.indexOf(SpecialTapeSuffix());
    return at < 0 ? name : name.left(at);
}
