// The messages of a contact import that fails: each names the file, and nothing has been
// added to the book when one is shown.
#pragma once

#include <QString>

class CImportMessage {
public:
    // "The file could not be opened!"
    static void CannotOpen();
    // The file's name and the line (from 1) of the fault; a line of 0 gives the message
    // without its line (a file of records rather than lines).
    static void BadFormat(const QString& path, int line);
    static void TooLarge(const QString& path);
    // The database's reason why a row was refused.
    static void NotImported(const QString& reason);
};
