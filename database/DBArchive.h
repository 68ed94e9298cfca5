// Helpers of the merge link's archive records: strings in the form the archive's format
// version asks for, and stored counts checked against what the archive still holds.
#pragma once

#include "platform/Archive.h"
#include "platform/ArchiveException.h"
#include "platform/LxFormatVersion.h"

#include <QString>

// ANSI below format version 80, Unicode from 80 on.
inline void WriteVersionedString(CArchive& ar, const QString& s)
{
    if (ar.GetFormatVersion() >= LxFormatVersion::Unicode)
        ar.WriteUnicodeString(s);
    else
        ar.WriteAnsiString(s);
}

// A count of records of at least minBytes each that the archive cannot hold ends in the
// archive's end of file before anything is made for them.
inline void CheckStoredCount(const CArchive& ar, quint64 count, quint64 minBytes)
{
    const qint64 known = ar.KnownRemaining();
    if (known >= 0 && count * minBytes > quint64(known))
        AfxThrowArchiveException(CArchiveException::endOfFile);
}
