// Installed printers by class, and the installed printer that matches a model code. The
// installed printers are those the printer model descriptions name.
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

// The printers of the classes in the mask (each printer once, in description order); with a
// null list only counts them.
int EnumPrintersByClass(UINT classMask, QList<_PRINTER_ITEM>* items);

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
// Appends the suffix unless the name has it.
QString AddSpecialTapeSuffix(const QString& name);
// The name cut where the suffix begins.
QString RemoveSpecialTapeSuffix(const QString& name);
