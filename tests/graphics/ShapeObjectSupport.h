// Shared pieces of the line and shape object tests: byte fixtures written as hex and the
// import context and base record of the oldest layout format.
#pragma once

#include "layout/ObjectTestSupport.h"

#include <QBuffer>
#include <QByteArray>

inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The context an oldest-format reader hands each object: background colour at 78, five
// colours at 82, the resolution at 106.
inline QByteArray LegacyContext(DWORD resolution = 720)
{
    QByteArray header(110, '\0');
    auto put = [&](int at, DWORD v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = char(v >> (8 * i));
    };
    put(78, 0x00FFFFFF);
    for (int i = 0; i < 5; ++i)
        put(82 + 4 * i, 0x00000010 * DWORD(i + 1));
    put(106, resolution);
    return header;
}

// The 24-byte base record of the given type and rectangle (16-bit edges).
inline QByteArray LegacyBaseRecord(int type, int left, int top, int right, int bottom)
{
    QByteArray record(24, '\0');
    auto put16 = [&](int at, int v) {
        record[at] = char(v & 0xFF);
        record[at + 1] = char((v >> 8) & 0xFF);
    };
    put16(0, type);
    put16(8, left);
    put16(10, top);
    put16(12, right);
    put16(14, bottom);
    return record;
}

// Runs the object's oldest-format reader over the bytes; answers what it consumed.
inline int ImportLegacyBytes(CLxObj& obj, const QByteArray& bytes, qint64* endPos = nullptr)
{
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    const int consumed = obj.ImportLegacy(file, 49, LegacyContext());
    if (endPos)
        *endPos = file.pos();
    return consumed;
}

// The record an object appends to the base record of an archive of the given version.
inline QByteArray OwnRecord(CLxObj& obj, int formatVersion = 81)
{
    CLxObj base(obj.m_rect);
    base.CopyFrom(obj);
    const QByteArray baseBytes = WriteBaseRecord(base, formatVersion);
    const QByteArray bytes = WriteBaseRecord(obj, formatVersion);
    return bytes.mid(baseBytes.size());
}

// The base record of an archive followed by the given bytes of a class's own record.
inline QByteArray WithBaseRecord(const QByteArray& own, int formatVersion = 81)
{
    CLxObj base(RECT(0, 0, 100, 100));
    return WriteBaseRecord(base, formatVersion) + own;
}

template <class F>
void ExpectArchiveError(F&& read, int cause)
{
    try {
        read();
        ADD_FAILURE() << "the damaged record reads";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, cause);
    }
}
