// Little-endian reads and writes for the property-set classes. Every read is bounds-checked
// by its caller before it is made.
#pragma once

#include "platform/LxTypes.h"

#include <QByteArray>
#include <QByteArrayView>

namespace PropertyBytes {

inline DWORD Get16(QByteArrayView d, qsizetype at)
{
    return DWORD(BYTE(d[at])) | (DWORD(BYTE(d[at + 1])) << 8);
}

inline DWORD Get32(QByteArrayView d, qsizetype at)
{
    return Get16(d, at) | (Get16(d, at + 2) << 16);
}

inline uint64_t Get64(QByteArrayView d, qsizetype at)
{
    return uint64_t(Get32(d, at)) | (uint64_t(Get32(d, at + 4)) << 32);
}

inline void Put16(QByteArray& out, DWORD v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

inline void Put32(QByteArray& out, DWORD v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline void Put64(QByteArray& out, uint64_t v)
{
    Put32(out, DWORD(v));
    Put32(out, DWORD(v >> 32));
}

inline void PadTo4(QByteArray& out)
{
    while (out.size() % 4)
        out.append('\0');
}

}  // namespace PropertyBytes
