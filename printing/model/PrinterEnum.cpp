/*
 * Sorts the installed printers into the maker's and the others, and bases the search by model code
 * on that sorting. FindPrinterByModelCode takes the maker's list from EnumPrintersByClass, builds
 * a description from each item's path to read its model code, and keeps the best match. The suffix
 * functions work on names alone and all get their text from SpecialTapeSuffix.
 */
#include "printing/model/PrinterEnum.h"

#include "printing/model/LxPrinterDescription.h"

#include "platform/LxResources.h"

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

int EnumPrintersByClass(UINT classMask, QList<_PRINTER_ITEM>* items)
{
    if ((classMask & 0xFFFF) == 0)
        return 0;
    // No system default printer is known to the descriptions.
    if ((classMask & LxPrinterClass::Default) != 0)
        return 0;
    // Both classes are counted whatever the mask says; the mask decides what is appended and which
    // counts are added up. A printer whose model is of a class other than 2 falls in neither, as
    // does one without a model whose name has a maker's prefix.
    int makers = 0;
    int others = 0;
    for (const LxPrinterDescription& d : LxPrinterDescription::Installed()) {
        if (d.HasModel() && d.PrinterClass() == 2) {
            ++makers;
            if ((classMask & LxPrinterClass::Maker) && items)
                items->append({d.PrinterName(), d.PortName(), d.Path()});
        } else if (!d.HasModel() && !HasTapePrefix(d.PrinterName())) {
            ++others;
            if ((classMask & LxPrinterClass::Other) && items)
                items->append({d.PrinterName(), d.PortName(), QString()});
        }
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
    // Code 0x5030, family '0' and model 'P', becomes 0x5034. The bits above the low byte stay, so
    // full codes can still be compared.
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
        // A name is replaced only when the level rises, so among equally good matches the first in
        // description order wins.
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
            // Nothing outranks an equal code under the wanted name, so the search ends here.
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
    const QString text = LxResources::LoadString(12157);
    return QLatin1Char('(') + (text.isEmpty() ? QStringLiteral("Special Tape") : text) + QLatin1Char(')');
}

bool HasSpecialTapeSuffix(const QString& name) { return name.contains(SpecialTapeSuffix()); }

QString AddSpecialTapeSuffix(const QString& name)
{
    return HasSpecialTapeSuffix(name) ? name : name + SpecialTapeSuffix();
}

QString RemoveSpecialTapeSuffix(const QString& name)
{
    // Text after the suffix is dropped with it.
    const qsizetype at = name.indexOf(SpecialTapeSuffix());
    return at < 0 ? name : name.left(at);
}
