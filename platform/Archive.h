// The framework's serialisation archive, byte for byte: little-endian primitives, counts,
// strings in the ANSI and Unicode forms, object references with one class and object map per
// archive, new-class records with schemas, and the archive exception with causes 1 to 7.
#pragma once

#include "platform/ArchiveException.h"
#include "platform/Object.h"
#include "platform/LxTypes.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <bit>
#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <vector>

class QIODevice;

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2 };

    // Object reference tags.
    static constexpr WORD wNullTag = 0;
    static constexpr WORD wNewClassTag = 0xFFFF;
    static constexpr WORD wClassTag = 0x8000;
    static constexpr WORD wBigObjectTag = 0x7FFF;
    static constexpr DWORD dwBigClassTag = 0x80000000;
    static constexpr DWORD nMaxMapCount = 0x3FFFFFFE;

    // The device must be open for the direction. The archive buffers; Close (or the
    // destructor) hands the rest to the device, and a loading archive then puts the device
    // back at the end of what it consumed.
    CArchive(QIODevice* pFile, UINT nMode, int nBufSize = 4096);
    // Closes the archive unless bNoFlushOnDelete is set. While an exception unwinds it aborts
    // instead, so a failed store leaves no half-written tail. Errors are not reported here:
    // call Close to see them.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return (m_nMode & load) != 0; }
    bool IsStoring() const { return (m_nMode & load) == 0; }
    // True when a loading archive has no bytes left in its buffer.
    bool IsBufferEmpty() const { return m_lpBufCur == m_lpReadMax; }
    QIODevice* GetFile() const { return m_pFile; }

    // The schema stored with the object being read; answers it once, then (UINT)-1.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    // The layout format version this archive reads and writes (66, 80 or 81); taken from the
    // process-wide value when the archive is created.
    int GetFormatVersion() const { return m_nFormatVersion; }
    void SetFormatVersion(int version) { m_nFormatVersion = version; }
    // Set once text written in a code page had characters the code page lacks (they were
    // stored as the default character).
    void NoteLostCharacters() { m_bLostCharacters = true; }
    bool LostCharacters() const { return m_bLostCharacters; }

    // The document the archive belongs to (not owned).
    CObject* m_pDocument = nullptr;

    // Bytes left to read when the device knows its size; -1 when it does not. Readers of
    // stored lengths compare with it before they allocate.
    qint64 KnownRemaining() const;
    // Reads exactly n bytes into `out`; a length beyond what the device holds raises endOfFile
    // before anything is allocated.
    void ReadBytes(QByteArray& out, quint64 n);

    // Reads up to nMax bytes; fewer at the end of the data.
    UINT Read(void* lpBuf, UINT nMax);
    // Reads exactly nMax bytes or raises endOfFile.
    void EnsureRead(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    void Flush();
    // A storing archive writes what it holds; a device that refuses it raises genericException.
    void Close();
    // Detaches from the device; a storing archive drops what it has not written yet.
    void Abort();

    CArchive& operator<<(BYTE v) { return Put(v); }
    CArchive& operator<<(WORD v) { return Put(v); }
    CArchive& operator<<(int16_t v) { return Put(v); }
    CArchive& operator<<(DWORD v) { return Put(v); }
    CArchive& operator<<(LONG v) { return Put(v); }
    CArchive& operator<<(long long v) { return Put(v); }
    CArchive& operator<<(unsigned long long v) { return Put(v); }
    CArchive& operator<<(float v) { return Put(std::bit_cast<uint32_t>(v)); }
    CArchive& operator<<(double v) { return Put(std::bit_cast<uint64_t>(v)); }
    CArchive& operator>>(BYTE& v) { v = Get<BYTE>(); return *this; }
    CArchive& operator>>(WORD& v) { v = Get<WORD>(); return *this; }
    CArchive& operator>>(int16_t& v) { v = Get<int16_t>(); return *this; }
    CArchive& operator>>(DWORD& v) { v = Get<DWORD>(); return *this; }
    CArchive& operator>>(LONG& v) { v = Get<LONG>(); return *this; }
    CArchive& operator>>(long long& v) { v = Get<long long>(); return *this; }
    CArchive& operator>>(unsigned long long& v) { v = Get<unsigned long long>(); return *this; }
    CArchive& operator>>(float& v) { v = std::bit_cast<float>(Get<uint32_t>()); return *this; }
    CArchive& operator>>(double& v) { v = std::bit_cast<double>(Get<uint64_t>()); return *this; }
    // Widths that differ between the platforms (long is 64-bit here) or that would silently
    // widen (bool, characters): say the stored width instead.
    CArchive& operator<<(long) = delete;
    CArchive& operator<<(unsigned long) = delete;
    CArchive& operator<<(bool) = delete;
    CArchive& operator<<(char) = delete;
    CArchive& operator<<(char16_t) = delete;
    CArchive& operator<<(wchar_t) = delete;
    CArchive& operator>>(long&) = delete;
    CArchive& operator>>(unsigned long&) = delete;
    CArchive& operator>>(bool&) = delete;

    // Counts: WORD below 0xFFFF, else WORD 0xFFFF and a DWORD.
    void WriteCount(DWORD n);
    DWORD ReadCount();

    // Strings. The Unicode form is BYTE 0xFF, WORD 0xFFFE, the length escape in UTF-16 units
    // and the units; the ANSI form the length escape in bytes and the bytes in the ANSI code
    // page. operator<< writes the Unicode form.
    CArchive& operator<<(const QString& s) { WriteUnicodeString(s); return *this; }
    CArchive& operator>>(QString& s) { s = ReadString(); return *this; }
    void WriteUnicodeString(QStringView s);
    void WriteAnsiString(QStringView s);  // converted to the ANSI code page
    void WriteAnsiBytes(QByteArrayView bytes);
    // The framework's length-prefixed string in either form; ANSI text is converted from the
    // ANSI code page.
    QString ReadString();
    // The bytes of a length-prefixed string as stored; the Unicode form comes back converted
    // to the ANSI code page. For records that keep their text in a code page of their own.
    QByteArray ReadAnsiBytes();

    // DWORD arrays: the count, then the DWORDs (reading replaces the array). String lists: the
    // count, then each string in the Unicode form (reading appends, as the framework's lists do).
    void WriteDWordArray(const std::vector<DWORD>& values);
    void ReadDWordArray(std::vector<DWORD>& values);
    void WriteStringList(const QStringList& list);
    void ReadStringList(QStringList& list);

    // Objects by reference. A null pointer writes the null tag; an object already written
    // writes its index; otherwise its class (a new-class record or the class's index), then
    // the object takes the next index and serialises itself.
    void WriteObject(const CObject* pOb);
    // Reads a reference: null, an object read before, or a new object created by class name.
    // The class must derive from pClassRefRequested (when given). A new object that fails to
    // read is deleted before the exception passes on.
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
    // Like ReadObject, but for owners that delete what they read: null and references to
    // objects read before are refused (badIndex), so no object gets two owners.
    CObject* ReadNewObject(const CRuntimeClass* pClassRefRequested);
    // For an owner of at most one object: null or a new object; references are refused.
    CObject* ReadOwnedObject(const CRuntimeClass* pClassRefRequested);
    // A second mention of an object read before: null or a reference; a new object is refused
    // (badClass) before anything of it is created.
    CObject* ReadObjectReference(const CRuntimeClass* pClassRefRequested);
    void WriteClass(const CRuntimeClass* pClassRef);
    // A class reference; the stored schema goes to *pSchema. When the tag names an object, the
    // index goes to *pObTag and the result is null (without pObTag that is badIndex).
    const CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr,
                                   DWORD* pObTag = nullptr);
    void SerializeClass(const CRuntimeClass* pClassRef);
    // Gives an object an index without writing it, so later references to it are back
    // references (an object serialised by a direct call has none otherwise).
    void MapObject(const CObject* pOb);

    // The framework's object lists: the count, then each object by reference. Reading appends
    // each object (new objects of T only) to the list; on an exception the objects read so
    // far stay in the list for its owner to delete.
    template <class T, class List>
    void WriteObjectList(const List& list)
    {
        WriteCount(DWORD(list.size()));
        for (const auto* p : list)
            WriteObject(p);
    }
    template <class T, class List>
    void ReadObjectList(List& list)
    {
        const DWORD n = ReadCount();
        for (DWORD i = 0; i < n; ++i)
            list.push_back(static_cast<T*>(ReadNewObject(T::GetThisClass())));
    }

private:
    struct LoadEntry {
        CObject* object = nullptr;
        const CRuntimeClass* pClass = nullptr;  // set for class entries
        UINT schema = 0;
    };

    template <class T>
    CArchive& Put(T v)
    {
        if (m_lpWriteMax - m_lpBufCur < std::ptrdiff_t(sizeof(T)))
            PrepareWrite(sizeof(T));
        using U = std::make_unsigned_t<T>;
        const U u = U(v);
        for (size_t i = 0; i < sizeof(T); ++i)
            m_lpBufCur[i] = BYTE(u >> (8 * i));
        m_lpBufCur += sizeof(T);
        return *this;
    }
    template <class T>
    T Get()
    {
        if (m_lpReadMax - m_lpBufCur < std::ptrdiff_t(sizeof(T)))
            FillBuffer(sizeof(T));
        using U = std::make_unsigned_t<T>;
        U u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u |= U(U(m_lpBufCur[i]) << (8 * i));
        m_lpBufCur += sizeof(T);
        return T(u);
    }

    void PrepareWrite(size_t n);
    void FillBuffer(size_t n);
    void FlushBuffer();
    void CheckLoading() const;
    void CheckStoring() const;
    void WriteLength(DWORD n);
    DWORD ReadLength(bool* unicode);
    QString ReadUnicodeUnits(DWORD n);
    void CheckMapCount() const;
    void WriteTag(DWORD index, DWORD flag);
    enum class ReadKind { any, newOnly, newOrNull, referenceOnly };
    CObject* ReadObjectImpl(const CRuntimeClass* pClassRefRequested, ReadKind kind);
    [[noreturn]] void Throw(int cause) const;
    void Detach();

    QIODevice* m_pFile;
    UINT m_nMode;
    UINT m_nObjectSchema = UINT(-1);
    int m_nFormatVersion;
    bool m_bLostCharacters = false;
    int m_uncaught;
    QString m_strFileName;

    std::vector<BYTE> m_buffer;
    BYTE* m_lpBufCur = nullptr;
    BYTE* m_lpReadMax = nullptr;   // end of buffered data (loading)
    BYTE* m_lpWriteMax = nullptr;  // end of the buffer (storing)

    DWORD m_nMapCount = 1;
    std::unordered_map<const void*, DWORD> m_storeMap;
    std::vector<LoadEntry> m_loadArray;
};

inline CArchive& operator<<(CArchive& ar, const CObject* pOb)
{
    ar.WriteObject(pOb);
    return ar;
}

inline CArchive& operator>>(CArchive& ar, CObject*& pOb)
{
    pOb = ar.ReadObject(nullptr);
    return ar;
}
