// The check a backup file chosen by the user goes through before a restore, and the copy the
// restore then makes of it beside the contact file. Whatever the bytes, the check answers, and
// a copy it leads to is itself a sound contact file of the same books and columns.
#include "FuzzEnvironment.h"

#include "addressbook/ContactBackup.h"
#include "addressbook/ContactDatabase.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList columns = [] {
        QStringList names;
        GetContactColumnNames(names);
        return names;
    }();
    static const QString backup = FuzzEnvironment::Path(QStringLiteral("backup.idx"));
    static const QString database = FuzzEnvironment::Path(QStringLiteral("contacts.idx"));
    CContactBackup::RemoveTemporary(backup);
    if (!FuzzEnvironment::WriteFile(backup, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        std::abort();
    const CContactBackup::Kind kind = CContactBackup::Check(backup, columns);
    if (kind == CContactBackup::Kind::Bad)
        return 0;
    QString error;
    const QString prepared = CContactBackup::PrepareRestore(backup, kind, database, columns, error);
    if (!prepared.isEmpty()) {
        if (CContactBackup::Check(prepared, columns) != CContactBackup::Kind::Sqlite) {
            fprintf(stderr, "the prepared copy fails the check\n");
            std::abort();
        }
        CContactBackup::RemoveTemporary(prepared);
    }
    return 0;
}
