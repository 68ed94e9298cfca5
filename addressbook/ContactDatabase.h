// The contact database: where its file lies, the resource lists that name and type its
// books and columns, and how an existing file is judged before the address book opens it.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The file name of the running language ("LxCardeno2057.idx").
QString GetContactDatabaseFileName();
// The full path, its folders created.
QString GetContactDatabasePath();
void GetBookNames(QStringList& out);
void GetContactColumnNames(QStringList& out);
// Empty in languages without an older layout.
void GetOldContactColumnNames(QStringList& out);
void GetContactColumnTypes(std::vector<int32_t>& out);
// The contact column of a display field through the language's map; "" when it has none.
QString GetContactColumnOfDisplay(int displayIndex);
// Last Name Kana where the language has it, else Last Name; "" when the lookups fail.
QString GetDefaultSortColumn();
// The title of book i (0 to 4) from its switch command's text; "" when it has none.
QString GetBookTitle(int book);

namespace ContactDisplay {
enum : int { LastName = 4, LastNameKana = 5, PrintCount = 22, LastDate = 23, Image = 29, ImageExt = 30 };
}

// What an existing contact file is, judged before it is opened.
enum class ContactFileKind {
    Missing,
    Sqlite,      // opens and passes the quick check
    Jet,         // the older engine's format: converted, never opened for writing
    Damaged,     // SQLite calls it no database or corrupt: set aside
    Unreadable,  // any other failure (locked, no permission, I/O): left alone
};
// Whether the quick check may be left out for a file that passed it and has not changed
// since: the contact database at every start is remembered by its stamp in the settings;
// any other file (a backup about to be restored) is checked whatever.
enum class ContactFileCheck { Always, UnlessUnchanged };
// reason: SQLite's message for a damaged or unreadable file.
ContactFileKind ProbeContactFile(const QString& path, QString* reason = nullptr,
                                 ContactFileCheck check = ContactFileCheck::Always);

// Gives the rows of a book that were numbered 1, 2, ... as they were copied the INDEX values
// they had in the file they were copied from, and makes new rows continue after the highest
// (in one transaction, on a connection of its own). False when nothing was changed.
bool RestoreContactIndexes(const QString& path, const QString& book, const std::vector<int64_t>& indexes);

class CDBCtl;
// Makes a new contact database of the five books at the path through the connection, which
// is left closed. FALSE when any book cannot be made.
bool CreateContactBooks(CDBCtl& ctl, const QString& path);

// Renames the file to "<path>.<tag>-<yyyyMMdd-hhmmss>" (a counter added while that name is
// taken); the new path, or "" when the rename failed.
QString SetContactFileAside(const QString& path, const QString& tag);
