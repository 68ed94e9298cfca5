// The file-dialog filters of the address book's commands, from their resource strings.
#pragma once

#include <QString>
#include <QStringList>

// "Name|*.a;*.b|Name2|*.c|" -> {"Name (*.a *.b)", "Name2 (*.c)"}; a name that already ends in
// its patterns in brackets keeps only the name part before them.
QStringList ContactFileFilters(const QString& resourceFilter);
