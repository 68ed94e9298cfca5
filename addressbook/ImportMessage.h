// The messages of a contact import that fails: each names the file, and nothing has been
// added to the book when one is shown.
#pragma once

#include <QString>

#include <QtGlobal>

#include <utility>

class CImportMessage {
public:
    // The bound a file passed, and where: what the too-large message names.
    struct Bound {
        enum Kind {
            FileBytes,         // the file's size
            Contacts,          // its number of contacts
            ValueChars,        // a card's value: its card, name and field
            LineBytes,         // a card's line once unfolded: its line
            RecordFields,      // a CSV record's fields: its line
            RecordChars,       // a CSV record's characters: its line
            RecordValueChars,  // a value of a CSV record: its line
        };
        Bound() = default;
        Bound(Kind kind, qint64 limit, int line = 0, int contact = 0, QString name = {}, QString field = {})
            : kind(kind), limit(limit), line(line), contact(contact), name(std::move(name)), field(std::move(field))
        {
        }

        Kind kind = FileBytes;
        qint64 limit = 0;
        int line = 0;     // from 1
        int contact = 0;  // the card's position in the file, from 1
        QString name;     // the card's name, when it gave one before the value
        QString field;    // the property of the value
    };

    // "The file could not be opened!"
    static void CannotOpen();
    // The file's name and the line (from 1) of the fault; a line of 0 gives the message
    // without its line (a file of records rather than lines).
    static void BadFormat(const QString& path, int line);
    static void TooLarge(const QString& path);
    // The same, with a second line that names the bound.
    static void TooLarge(const QString& path, const Bound& bound);
    // The database's reason why a row was refused.
    static void NotImported(const QString& reason);
};
