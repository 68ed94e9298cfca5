#include "database/JetVersion.h"

#include "platform/db/LxDbError.h"
#include "platform/db/LxSqliteDatabase.h"

#include <QString>

BOOL GetJetVersion(DWORD& versionMS, DWORD& versionLS)
{
    try {
        // Opening a database registers the collation and folding over ICU: when that works,
        // every caller's version threshold is met. Naming the collation is enough to prove it
        // is there (an unknown one fails the statement) without comparing anything, which would
        // read the collator's rank table.
        LxSqliteDatabase probe(QString(), false, true);
        probe.Exec(QStringLiteral("SELECT 'a' COLLATE LXTEXT"));
    } catch (const LxDbError&) {
        return FALSE;
    }
    versionMS = MAKELONG(0, 4);
    versionLS = MAKELONG(0, 9999);
    return TRUE;
}
