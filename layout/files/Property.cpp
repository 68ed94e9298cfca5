/*
 * Checks a serialized property value against its type code and keeps it as raw bytes. GetStorage
 * sorts a base type into fixed size, counted bytes or counted 16-bit units; StoredSize uses that
 * to measure the data, Set accepts only data measured exactly, and Get returns where the content
 * starts.
 */
#include "layout/files/Property.h"

#include "layout/files/PropertyBytes.h"

CProperty::Storage CProperty::GetStorage(DWORD baseType, int* fixedSize)
{
    int size = 0;
    Storage storage = Storage::Fixed;
    switch (baseType) {
    case VT_EMPTY:
    // These take no bytes, so Set accepts a single one only with empty data.
    case VT_VARIANT: size = 0; break;
    case VT_I2:
    case VT_BOOL: size = 2; break;
    case VT_I4:
    case VT_R4: size = 4; break;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_FILETIME: size = 8; break;
    case VT_CLSID: size = 16; break;
    case VT_BSTR:
    case VT_LPWSTR:
    case VT_STREAM:
    case VT_STORAGE:
    case VT_STREAMED_OBJECT:
    case VT_STORED_OBJECT:
    case 73:
    case 74: storage = Storage::Wide; break;
    case VT_LPSTR:
    case VT_BLOB:
    case VT_BLOB_OBJECT:
    case VT_CF:
    case 75: storage = Storage::Bytes; break;
    default: storage = Storage::Refused; break;
    }
    // Stays 0 for the counted and refused types, so the size means something only with
    // Storage::Fixed.
    if (fixedSize)
        *fixedSize = size;
    return storage;
}

bool CProperty::IsWrittenAsAnsi(DWORD baseType)
{
    // The types GetStorage calls Wide, except VT_LPWSTR.
    return baseType == VT_BSTR || (baseType >= VT_STREAM && baseType <= VT_STORED_OBJECT) || baseType == 73 ||
           baseType == 74;
}

bool CProperty::IsSupportedType(DWORD type)
{
    // Flags outside VT_VECTOR and the low 12 bits, such as VT_ARRAY or VT_BYREF, are refused here,
    // before GetStorage sees the type.
    if (type & ~DWORD(VT_VECTOR | 0xFFF))
        return false;
    return GetStorage(type & ~DWORD(VT_VECTOR)) != Storage::Refused;
}

qsizetype CProperty::StoredSize(DWORD type, QByteArrayView data)
{
    if (!IsSupportedType(type))
        return -1;
    int fixed = 0;
    const Storage storage = GetStorage(type & ~DWORD(VT_VECTOR), &fixed);
    const qsizetype total = data.size();

    // Size of one element at `at`, or -1 when it does not fit.
    auto element = [&](qsizetype at) -> qsizetype {
        if (storage == Storage::Fixed)
            return total - at >= fixed ? fixed : -1;
        if (total - at < 4)
            return -1;
        // Widened to 64 bits before doubling, as a large count would wrap in 32. A Wide count of 3
        // means 6 bytes, so the element takes 10 with its count.
        const quint64 bytes = quint64(PropertyBytes::Get32(data, at)) * (storage == Storage::Wide ? 2 : 1);
        return bytes <= quint64(total - at - 4) ? qsizetype(4 + bytes) : -1;
    };

    // Bytes after the value are not an error here: the result is then smaller than the data, and
    // Set compares the two.
    if (!(type & VT_VECTOR))
        return element(0);
    if (total < 4)
        return -1;
    const DWORD count = PropertyBytes::Get32(data, 0);
    if (storage == Storage::Fixed) {
        const quint64 bytes = quint64(count) * quint64(fixed);
        return bytes <= quint64(total - 4) ? qsizetype(4 + bytes) : -1;
    }
    // Every element takes at least its 4-byte count, so a count larger than the data ends
    // the loop early.
    qsizetype at = 4;
    for (DWORD i = 0; i < count; ++i) {
        const qsizetype n = element(at);
        if (n < 0)
            return -1;
        // Elements follow each other without padding: two VT_LPSTR of 3 and 5 bytes end at 4 + 7 +
        // 9 = 20.
        at += n;
    }
    return at;
}

bool CProperty::Set(DWORD type, QByteArrayView value)
{
    // A refused value gives -1, which no size equals, and the property keeps its earlier type and
    // value.
    if (StoredSize(type, value) != value.size())
        return false;
    m_dwType = type;
    m_value = value.toByteArray();
    return true;
}

const BYTE* CProperty::Get() const
{
    if (m_value.isEmpty())
        return nullptr;
    const BYTE* p = reinterpret_cast<const BYTE*>(m_value.constData());
    // A single counted value is returned past its 4-byte count, but a vector starts at its element
    // count. The pointer leads into m_value and lasts only until that changes.
    if (!(m_dwType & VT_VECTOR) && GetStorage(m_dwType) != Storage::Fixed)
        return p + 4;
    return p;
}
