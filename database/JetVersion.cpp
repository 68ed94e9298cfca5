#include "database/JetVersion.h"

#include "platform/db/LxDbError.h"
#include "platform/db/LxSqliteDatabase.h"

#include <QString>

BOOL GetJetVersion(DWORD& versionMS, DWORD& versionLS)
{
    try {
        // Opening a database registers the collation and folding over ICU: when that works,
        // every caller's version threshold is met.
        LxSqliteDatabase probe(QString(), false, true);
        probe.Exec(QStringLiteral("SELECT 'a' < 'B' COLLATE LXTEXT"));
    } catch (const LxDbError&) {
        return FALSE;
    }
    versionMS = MAKELONG(0, 4);
    versionLS = MAKELONG(0, 9999);
    return TRUE;
}
