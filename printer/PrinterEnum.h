// Installed printers by class, and the installed printer that matches a model code. The
// maker's printers are those the printer model descriptions name (a description bound to a
// queue counts while the queue is there); other printers are the CUPS queues that no
// description binds.
#pragma once

#include "platform/LxTypes.h"

#include <QList>
#include <QString>

// One listed printer.
struct _PRINTER_ITEM {
    QString name;
    QString port;
    QString library;  // the model description; empty for printers of other makers
};

// Printer classes.
namespace LxPrinterClass {
constexpr UINT Other = 1;    // printers of other makers that do not look like label printers
constexpr UINT Maker = 2;    // the maker's label and tape printers
constexpr UINT Default = 4;  // the system's default printer
}  // namespace LxPrinterClass

// The printers of the classes in the mask: the maker's in description order (a printer with
// special tapes twice, the second time with the suffix), then the other queues in the
// scheduler's order; with a null list only counts them. A mask with the default class gives
// the default queue alone, else the old profile's default device.
int EnumPrintersByClass(UINT classMask, QList<_PRINTER_ITEM>* items);

// 0: no model description (or a name of another maker); 1: a description; 2: one whose
// printer takes special tapes. The description's file goes to `library`.
int GetInfoLibraryKind(const QString& printerName, QString* library);

// The old profile's default device ("printer,driver,port"): the printer name and the port.
bool GetDefaultPrinterName(_PRINTER_ITEM* item);

// A model code whose family is '0' and whose model character is 'O' to 'S' belongs to
// family '4'.
DWORD NormalizeModelCode(DWORD code);

// The best installed printer of the maker for the model code: the same family, better the
// same family and model, better an equal code, best an equal code under the wanted name.
// False when the code's low 16 bits are 0 or nothing matches the family.
bool FindPrinterByModelCode(DWORD code, QString& name, const QString* wanted);

// The special-tape suffix: "(" + string 12157 + ")", "(Special Tape)" when the string is empty.
QString SpecialTapeSuffix();
bool HasSpecialTapeSuffix(const QString& name);
// Appends the suffix unless the name has it: to the name itself, or to a copy.
void AppendSpecialTapeSuffix(QString& name);
QString AddSpecialTapeSuffix(const QString& name);
// The name cut where the suffix begins.
QString RemoveSpecialTapeSuffix(const QString& name);
