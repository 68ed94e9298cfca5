// The five lines of the print benchmark's address labels, record by record: what its CSV
// sources hold and what its floor writes.
#pragma once

#include <QString>

inline QString AddressLine(int field, int record)
{
    switch (field) {
    case 0: return QStringLiteral("Contact %1").arg(record);
    case 1: return QStringLiteral("Firm %1").arg(record % 97);
    case 2: return QStringLiteral("%1 Long Street").arg(record * 7);
    case 3: return QStringLiteral("Town %1").arg(record % 31);
    default: return QStringLiteral("Land");
    }
}
