#pragma once
// Archive bytes and XML elements of the barcode settings records, for the tests.

#include "layout/files/LayoutPackage.h"
#include "platform/Archive.h"
#include "platform/LxXmlDocument.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

// What `write` stores into an archive of the format version.
template <class Write>
QByteArray StoreBytes(int formatVersion, Write write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar.SetFormatVersion(formatVersion);
    write(ar);
    ar.Close();
    return buffer.data();
}

// Lets `read` load the bytes; answers the archive exception's cause, 0 when none was raised.
template <class Read>
int LoadBytes(const QByteArray& bytes, int formatVersion, Read read)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    ar.SetFormatVersion(formatVersion);
    try {
        read(ar);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return 0;
}

// Little-endian 32-bit words.
inline QByteArray Words(std::initializer_list<long long> values)
{
    QByteArray out;
    for (long long v : values)
        for (int i = 0; i < 4; ++i)
            out += char((unsigned long long)v >> (8 * i));
    return out;
}

// The framework's short ANSI string: one length byte, then the bytes.
inline QByteArray ShortAnsi(const QByteArray& bytes)
{
    return char(bytes.size()) + bytes;
}

inline QByteArray PatchWord(QByteArray bytes, int offset, long long value)
{
    bytes.replace(offset, 4, Words({value}));
    return bytes;
}

// Every record as its owner archives it: the style with the object's record version 2, the
// QR Code record with barcode version 2.
template <class R>
void SerializeRecord(R& r, CArchive& ar)
{
    if constexpr (requires { r.Serialize(ar, 2); })
        r.Serialize(ar, 2);
    else
        r.Serialize(ar);
}

template <class R>
QByteArray StoredRecord(R r, int formatVersion = 81)
{
    return StoreBytes(formatVersion, [&](CArchive& ar) { SerializeRecord(r, ar); });
}

// A package with a body element; records write their elements into the body and read them
// from it.
struct BcdPackage {
    BcdPackage() : package(nullptr)
    {
        package.CreateDomDocument(FALSE);
        package.CreateDocumentRoot(QStringLiteral("document"));
        body = package.CreateBodyElement();
    }
    // An element of the body with the given attributes.
    LxXmlElement Add(const QString& name, const std::vector<std::pair<const char*, const char*>>& attributes)
    {
        LxXmlElement e = package.CreateElement(name, body);
        for (const auto& [key, value] : attributes)
            e.SetAttribute(QString::fromUtf8(key), QString::fromUtf8(value));
        return e;
    }
    CLayoutPackage package;
    LxXmlElement body;
};
