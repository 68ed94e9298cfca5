// One property of a property set: identifier, type and the value in its stored form.
#pragma once

#include "platform/LxTypes.h"
#include "platform/db/LxVariant.h"

#include <QByteArray>
#include <QByteArrayView>

// Property types the set can hold besides the variant's VT_EMPTY to VT_I8 (a subset of the
// variant types; VT_VECTOR marks a counted vector of the element type).
enum : DWORD {
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_FILETIME = 64,
    VT_BLOB = 65,
    VT_STREAM = 66,
    VT_STORAGE = 67,
    VT_STREAMED_OBJECT = 68,
    VT_STORED_OBJECT = 69,
    VT_BLOB_OBJECT = 70,
    VT_CF = 71,
    VT_CLSID = 72,
    VT_VERSIONED_STREAM = 73,
    VT_VECTOR = 0x1000,
};

class CProperty {
public:
    explicit CProperty(DWORD id = 0) : m_dwPropID(id) {}

    DWORD GetID() const { return m_dwPropID; }
    DWORD GetType() const { return m_dwType; }

    // Replaces type and value. The value is the stored form: fixed-size types their bytes;
    // wide-string types (8, 31, 66-69, 73, 74) a DWORD character count including the
    // terminator and the UTF-16 units (little-endian); byte-string types (30, 65, 70, 71, 75)
    // a DWORD byte count and the bytes; a vector a DWORD element count and the elements.
    // False, with nothing changed, for a refused type or a value that does not match it.
    bool Set(DWORD type, QByteArrayView value);

    // The stored form as given to Set or read from a stream.
    const QByteArray& GetValue() const { return m_value; }
    // The value, past the length word for a length-prefixed scalar; null for an empty value.
    const BYTE* Get() const;

    static bool IsSupportedType(DWORD type);
    // How values of a scalar type are kept: fixed bytes (size in *fixedSize), counted wide
    // characters or counted bytes.
    enum class Storage { Refused, Fixed, Wide, Bytes };
    static Storage GetStorage(DWORD baseType, int* fixedSize = nullptr);
    // Wide types that streams carry as ANSI text (8, 66-69, 73, 74).
    static bool IsWrittenAsAnsi(DWORD baseType);
    // Size of the stored form at the start of `data`, or -1 when it does not fit or the type
    // is refused.
    static qsizetype StoredSize(DWORD type, QByteArrayView data);

private:
    DWORD m_dwPropID;
    DWORD m_dwType = VT_EMPTY;
    QByteArray m_value;
};
