/*
 * Moves typed data between memory and a QIODevice through one buffer, in a fixed little-endian
 * layout. The primitives copy at the cursor and enter PrepareWrite or FillBuffer when the buffer
 * runs out; counts, strings, arrays and objects are built on them. Classes and objects share one
 * numbering, which storing and loading must advance at the same points, since a repeated mention
 * is stored as a number. Errors are raised as CArchiveException. Close or the destructor settles
 * the buffer with the device, and after that the archive is detached.
 */
#include "platform/Archive.h"

#include "platform/LxCodePage.h"
#include "platform/LxFormatVersion.h"

#include <QFileDevice>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

namespace {

constexpr int MinBufferSize = 128;
// Data read without a known end is taken in pieces of this size, so that a length read from
// a damaged file cannot make us allocate more than the file holds.
constexpr quint64 ReadChunk = 1 << 20;

}  // namespace

CArchive::CArchive(QIODevice* pFile, UINT nMode, int nBufSize)
    : m_pFile(pFile),
      m_nMode(nMode),
      m_nFormatVersion(LxFormatVersion::Get()),
      m_uncaught(std::uncaught_exceptions())
{
    // The minimum leaves room for the widest primitive, 8 bytes, which FillBuffer and PrepareWrite
    // rely on.
    m_buffer.resize(size_t(std::max(nBufSize, MinBufferSize)));
    BYTE* start = m_buffer.data();
    // The limit of the direction not in use stays at the start of the buffer, so that its
    // fast path always falls through to the checks that raise readOnly or writeOnly.
    m_lpBufCur = start;
    m_lpReadMax = start;
    m_lpWriteMax = IsStoring() ? start + m_buffer.size() : start;
    if (IsLoading())
        m_loadArray.push_back({});  // index 0 is the null reference
    if (auto* f = qobject_cast<QFileDevice*>(pFile))
        m_strFileName = f->fileName();
    else if (pFile)
        m_strFileName = pFile->objectName();
}

CArchive::~CArchive()
{
    if (!m_pFile)
        return;
    // Comparing with the count taken at construction, instead of testing for any exception in
    // flight, lets an archive created and finished inside a destructor during unwinding still
    // close normally.
    if ((m_nMode & bNoFlushOnDelete) || std::uncaught_exceptions() > m_uncaught) {
        Abort();
        return;
    }
    try {
        Close();
    } catch (...) {
        // Close reports errors to callers that ask; a destructor must not throw.
    }
}

void CArchive::Throw(int cause) const
{
    throw CArchiveException(cause, m_strFileName);
}

void CArchive::CheckLoading() const
{
    if (!m_pFile)
        Throw(CArchiveException::genericException);
    if (IsStoring())
        Throw(CArchiveException::writeOnly);
}

void CArchive::CheckStoring() const
{
    if (!m_pFile)
        Throw(CArchiveException::genericException);
    if (IsLoading())
        Throw(CArchiveException::readOnly);
}

UINT CArchive::GetObjectSchema()
{
    const UINT schema = m_nObjectSchema;
    m_nObjectSchema = UINT(-1);
    return schema;
}

// With both limits at the cursor, the next primitive falls through to CheckLoading or
// CheckStoring, where the null device raises genericException. The device itself is neither closed
// nor deleted.
void CArchive::Detach()
{
    m_pFile = nullptr;
    BYTE* start = m_buffer.data();
    m_lpBufCur = m_lpReadMax = m_lpWriteMax = start;
}

void CArchive::FlushBuffer()
{
    BYTE* start = m_buffer.data();
    const qint64 n = m_lpBufCur - start;
    // The cursor is reset before the write, so a write that fails drops the buffered bytes and a
    // later flush does not send them again.
    m_lpBufCur = start;
    if (n > 0 && m_pFile->write(reinterpret_cast<const char*>(start), n) != n)
        Throw(CArchiveException::genericException);
}

// The size can be ignored: an emptied buffer holds at least 128 bytes, and Put asks for 8 at most.
void CArchive::PrepareWrite(size_t)
{
    CheckStoring();
    FlushBuffer();
}

// Makes at least n contiguous bytes available at the cursor; n must not exceed the buffer size.
// With 3 bytes left and 8 wanted, the 3 move to the front and new data is read in behind them.
void CArchive::FillBuffer(size_t n)
{
    // Has to come before the subtraction: in a storing archive the cursor can stand past
    // m_lpReadMax, and the difference would wrap to a huge size.
    CheckLoading();
    BYTE* start = m_buffer.data();
    size_t have = size_t(m_lpReadMax - m_lpBufCur);
    if (m_lpBufCur != start) {
        std::memmove(start, m_lpBufCur, have);
        m_lpBufCur = start;
        m_lpReadMax = start + have;
    }
    // A device may deliver less than asked, so reading goes on until n is reached. A read error
    // ends the loop like the end of the data, and both are raised as endOfFile.
    while (have < n) {
        const qint64 got = m_pFile->read(reinterpret_cast<char*>(m_lpReadMax), qint64(m_buffer.size() - have));
        if (got <= 0)
            break;
        have += size_t(got);
        m_lpReadMax += got;
    }
    if (have < n)
        Throw(CArchiveException::endOfFile);
}

// Uses up the buffer before it touches the device. With a 4096-byte buffer holding 100 unread
// bytes, a request for 10000 copies those 100 and then asks the device for the other 9900 directly
// into the caller's memory.
UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    CheckLoading();
    BYTE* dst = static_cast<BYTE*>(lpBuf);
    UINT remaining = nMax;
    BYTE* start = m_buffer.data();
    while (remaining > 0) {
        if (m_lpBufCur == m_lpReadMax) {
            m_lpBufCur = m_lpReadMax = start;
            if (remaining >= m_buffer.size()) {
                // Large blocks go straight from the device.
                const qint64 got = m_pFile->read(reinterpret_cast<char*>(dst), remaining);
                if (got <= 0)
                    break;
                dst += got;
                remaining -= UINT(got);
                continue;
            }
            const qint64 got = m_pFile->read(reinterpret_cast<char*>(start), qint64(m_buffer.size()));
            if (got <= 0)
                break;
            m_lpReadMax = start + got;
        }
        const UINT take = UINT(std::min<size_t>(remaining, size_t(m_lpReadMax - m_lpBufCur)));
        std::memcpy(dst, m_lpBufCur, take);
        m_lpBufCur += take;
        dst += take;
        remaining -= take;
    }
    return nMax - remaining;
}

void CArchive::EnsureRead(void* lpBuf, UINT nMax)
{
    if (Read(lpBuf, nMax) != nMax)
        Throw(CArchiveException::endOfFile);
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    CheckStoring();
    if (nMax == 0)
        return;
    if (std::ptrdiff_t(nMax) <= m_lpWriteMax - m_lpBufCur) {
        std::memcpy(m_lpBufCur, lpBuf, nMax);
        m_lpBufCur += nMax;
        return;
    }
    // What is buffered must reach the device before a large block bypasses the buffer, or the
    // bytes would land out of order. A smaller block then fits the emptied buffer: with 4000 of
    // 4096 bytes used, 200 more cause a flush and are copied to the start.
    FlushBuffer();
    if (nMax >= m_buffer.size()) {
        if (m_pFile->write(static_cast<const char*>(lpBuf), nMax) != qint64(nMax))
            Throw(CArchiveException::genericException);
        return;
    }
    std::memcpy(m_lpBufCur, lpBuf, nMax);
    m_lpBufCur += nMax;
}

void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (IsStoring()) {
        FlushBuffer();
        return;
    }
    // Give back what was read ahead, so that the device stands where the archive's data ends.
    const qint64 unread = m_lpReadMax - m_lpBufCur;
    // The device stands after the read-ahead, not after the consumed data. If it is at 4096 and
    // 1000 bytes were consumed, 3096 are unread and it goes back to 1000. A sequential device
    // cannot seek and stays where it is.
    if (unread > 0 && !m_pFile->isSequential())
        m_pFile->seek(m_pFile->pos() - unread);
    m_lpBufCur = m_lpReadMax = m_buffer.data();
}

void CArchive::Close()
{
    if (!m_pFile)
        return;
    try {
        Flush();
    } catch (...) {
        // Detaching on failure too keeps the destructor from trying the flush a second time.
        Detach();
        throw;
    }
    Detach();
}

void CArchive::Abort()
{
    Detach();
}

qint64 CArchive::KnownRemaining() const
{
    if (!m_pFile || m_pFile->isSequential())
        return -1;
    // The device position already lies past the buffered bytes, so these are added: 100 unread in
    // the buffer and 5000 on the device make 5100.
    const qint64 onDevice = m_pFile->size() - m_pFile->pos();
    return (m_lpReadMax - m_lpBufCur) + std::max<qint64>(onDevice, 0);
}

void CArchive::ReadBytes(QByteArray& out, quint64 n)
{
    const qint64 known = KnownRemaining();
    if (known >= 0 && n > quint64(known))
        Throw(CArchiveException::endOfFile);
    out.clear();
    while (n > 0) {
        // Pieces keep each request within a UINT. Without a known end, 2.5 MiB arrive as 1, 1 and
        // 0.5 MiB, and memory grows no more than one piece ahead of the data.
        const quint64 part = std::min<quint64>(n, known >= 0 ? 0x40000000 : ReadChunk);
        const qsizetype old = out.size();
        out.resize(old + qsizetype(part));
        EnsureRead(out.data() + old, UINT(part));
        n -= part;
    }
}

// Counts ---------------------------------------------------------------------------------

void CArchive::WriteCount(DWORD n)
{
    // 0xFFFF is the escape and cannot stand for itself: 0xFFFE takes one WORD, while 0xFFFF is
    // written as the escape followed by a DWORD.
    if (n < 0xFFFF) {
        *this << WORD(n);
    } else {
        *this << WORD(0xFFFF) << n;
    }
}

DWORD CArchive::ReadCount()
{
    WORD w = 0;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    DWORD n = 0;
    *this >> n;
    return n;
}

// Strings --------------------------------------------------------------------------------

void CArchive::WriteLength(DWORD n)
{
    // Both limits leave out the values that serve as escapes. 254 takes one byte and 255 takes
    // 0xFF and a WORD; 65534 already needs the DWORD form, because the WORD 0xFFFE is the Unicode
    // marker.
    if (n < 0xFF) {
        *this << BYTE(n);
    } else if (n < 0xFFFE) {
        *this << BYTE(0xFF) << WORD(n);
    } else {
        *this << BYTE(0xFF) << WORD(0xFFFF) << n;
    }
}

// Reads the escapes in growing widths until one holds a real length. The bytes FF FE FF 05 give
// the marker and then 5, a Unicode string of five units.
DWORD CArchive::ReadLength(bool* unicode)
{
    *unicode = false;
    BYTE b = 0;
    *this >> b;
    if (b < 0xFF)
        return b;
    WORD w = 0;
    *this >> w;
    if (w == 0xFFFE) {
        // The Unicode marker: the length escape starts again, counting UTF-16 units.
        *unicode = true;
        *this >> b;
        if (b < 0xFF)
            return b;
        *this >> w;
    }
    // After the marker a second 0xFFFE is an ordinary length and is returned here.
    if (w < 0xFFFF)
        return w;
    DWORD d = 0;
    *this >> d;
    if (d == 0xFFFFFFFF)
        Throw(CArchiveException::endOfFile);  // a 64-bit length: more than any file we read
    return d;
}

void CArchive::WriteUnicodeString(QStringView s)
{
    // 0xFFFFFFFF is excluded as well, since ReadLength takes that DWORD for the start of a 64-bit
    // length.
    if (quint64(s.size()) >= 0xFFFFFFFF)
        Throw(CArchiveException::genericException);
    *this << BYTE(0xFF) << WORD(0xFFFE);
    WriteLength(DWORD(s.size()));
    // On a little-endian host the units in memory already have the stored byte order and can be
    // written as a block. The byte count can exceed a UINT, hence the pieces.
    if constexpr (std::endian::native == std::endian::little) {
        const char* p = reinterpret_cast<const char*>(s.utf16());
        quint64 bytes = quint64(s.size()) * 2;
        while (bytes > 0) {
            const UINT part = UINT(std::min<quint64>(bytes, 0x40000000));
            Write(p, part);
            p += part;
            bytes -= part;
        }
    } else {
        for (QChar c : s)
            *this << WORD(c.unicode());
    }
}

void CArchive::WriteAnsiBytes(QByteArrayView bytes)
{
    if (quint64(bytes.size()) >= 0xFFFFFFFF)
        Throw(CArchiveException::genericException);
    WriteLength(DWORD(bytes.size()));
    Write(bytes.data(), UINT(bytes.size()));
}

void CArchive::WriteAnsiString(QStringView s)
{
    bool lost = false;
    // The length prefix counts the converted bytes, which can differ from the number of UTF-16
    // units, so conversion has to come first.
    WriteAnsiBytes(LxCodePage::FromUnicode(s, LxCodePage::CP_ACP, &lost));
    if (lost)
        NoteLostCharacters();
}

QString CArchive::ReadString()
{
    bool unicode = false;
    const DWORD n = ReadLength(&unicode);
    if (!unicode) {
        QByteArray bytes;
        ReadBytes(bytes, n);
        return LxCodePage::ToUnicode(bytes);
    }
    return ReadUnicodeUnits(n);
}

QByteArray CArchive::ReadAnsiBytes()
{
    bool unicode = false;
    const DWORD n = ReadLength(&unicode);
    if (unicode)
        return LxCodePage::FromUnicode(ReadUnicodeUnits(n));
    QByteArray bytes;
    ReadBytes(bytes, n);
    return bytes;
}

QString CArchive::ReadUnicodeUnits(DWORD n)
{
    const quint64 bytes = quint64(n) * 2;
    // The limit also keeps the byte count within the UINT that EnsureRead takes.
    if (bytes > 0x7FFFFFFF)
        Throw(CArchiveException::endOfFile);  // far beyond any file we read
    const qint64 known = KnownRemaining();
    // With a known size the length is checked first, and the units are then read straight into the
    // string. Otherwise ReadBytes collects them in pieces, and the string is allocated once they
    // have all arrived.
    if (known >= 0) {
        if (bytes > quint64(known))
            Throw(CArchiveException::endOfFile);
        QString s(qsizetype(n), Qt::Uninitialized);
        EnsureRead(s.data(), UINT(bytes));
        if constexpr (std::endian::native != std::endian::little)
            for (QChar& c : s)
                c = QChar(char16_t((c.unicode() >> 8) | (c.unicode() << 8)));
        return s;
    }
    QByteArray raw;
    ReadBytes(raw, bytes);
    QString s(qsizetype(n), Qt::Uninitialized);
    // Puts each unit together from its low and high byte, which works on either host byte order:
    // 41 04 becomes 0x0441. The BYTE casts stop a signed char from sign-extending into the upper
    // byte.
    for (qsizetype i = 0; i < qsizetype(n); ++i)
        s[i] = QChar(char16_t(BYTE(raw[2 * i]) | (BYTE(raw[2 * i + 1]) << 8)));
    return s;
}

// Arrays and lists -----------------------------------------------------------------------

void CArchive::WriteDWordArray(const std::vector<DWORD>& values)
{
    WriteCount(DWORD(values.size()));
    for (DWORD v : values)
        *this << v;
}

void CArchive::ReadDWordArray(std::vector<DWORD>& values)
{
    const DWORD n = ReadCount();
    const qint64 known = KnownRemaining();
    // Each value takes 4 bytes, so a count of 10 needs 40. The product is formed in 64 bits
    // because a large count would overflow a DWORD.
    if (known >= 0 && quint64(n) * 4 > quint64(known))
        Throw(CArchiveException::endOfFile);
    values.clear();
    // Without a known size the count is unproven, so the reservation is capped and the vector
    // grows as values arrive.
    values.reserve(known >= 0 ? n : std::min<DWORD>(n, 4096));
    for (DWORD i = 0; i < n; ++i)
        values.push_back(Get<DWORD>());
}

void CArchive::WriteStringList(const QStringList& list)
{
    WriteCount(DWORD(list.size()));
    for (const QString& s : list)
        WriteUnicodeString(s);
}

void CArchive::ReadStringList(QStringList& list)
{
    const DWORD n = ReadCount();
    // A count larger than the data ends in endOfFile at the first missing string; the strings read
    // before it stay in the list.
    for (DWORD i = 0; i < n; ++i)
        list.append(ReadString());
}

// Objects --------------------------------------------------------------------------------

void CArchive::CheckMapCount() const
{
    // The limit keeps indexes clear of the top bit, which dwBigClassTag uses to mark classes.
    if (m_nMapCount >= nMaxMapCount)
        Throw(CArchiveException::badIndex);
}

// Class index 5 becomes the WORD 0x8005 and object index 5 the WORD 0x0005. Index 40000 does not
// fit the short form and is written as 0x7FFF and a DWORD, 0x00009C40 for an object or 0x80009C40
// for a class.
void CArchive::WriteTag(DWORD index, DWORD flag)
{
    if (index < wBigObjectTag) {
        *this << WORD(index | (flag ? wClassTag : 0));
    } else {
        *this << wBigObjectTag << DWORD(index | flag);
    }
}

void CArchive::WriteObject(const CObject* pOb)
{
    CheckStoring();
    if (!pOb) {
        *this << wNullTag;
        return;
    }
    // Identity is the address, so written objects must stay alive while the archive is in use;
    // another object at a reused address would be stored as a reference to the old one.
    if (auto it = m_storeMap.find(pOb); it != m_storeMap.end()) {
        WriteTag(it->second, 0);
        return;
    }
    // The class takes its index before the object does. In a fresh archive the first object's
    // class gets 1 and the object 2; a second object of that class writes 0x8001 and gets 3.
    WriteClass(pOb->GetRuntimeClass());
    CheckMapCount();
    // The index is assigned before Serialize runs, so an object that refers back to itself,
    // directly or through others, is written as a reference instead of recursing without end.
    m_storeMap.emplace(pOb, m_nMapCount++);
    const_cast<CObject*>(pOb)->Serialize(*this);
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    CheckStoring();
    if (!pClassRef->IsSerializable())
        Throw(CArchiveException::badClass);
    if (auto it = m_storeMap.find(pClassRef); it != m_storeMap.end()) {
        WriteTag(it->second, dwBigClassTag);
        return;
    }
    CheckMapCount();
    *this << wNewClassTag;
    pClassRef->Store(*this);
    m_storeMap.emplace(pClassRef, m_nMapCount++);
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag)
{
    CheckLoading();
    WORD wTag = 0;
    *this >> wTag;
    // Brings both tag forms to the wide layout, with the class flag in the top bit: 0x8005 becomes
    // 0x80000005.
    DWORD obTag = 0;
    if (wTag == wBigObjectTag)
        *this >> obTag;
    else
        obTag = (DWORD(wTag & wClassTag) << 16) | (wTag & ~wClassTag);

    if (!(obTag & dwBigClassTag)) {
        if (!pObTag)
            Throw(CArchiveException::badIndex);
        *pObTag = obTag;
        return nullptr;
    }

    const CRuntimeClass* pClass = nullptr;
    UINT schema = 0;
    // Tests the WORD as read, not obTag: a wide reference to class index 0x7FFF gives the same
    // obTag, 0x80007FFF, as the new-class tag.
    if (wTag == wNewClassTag) {
        pClass = CRuntimeClass::Load(*this, &schema);
        if (!pClass || !pClass->IsSerializable())
            Throw(CArchiveException::badClass);
        // A differing schema is accepted from versionable classes, whose Serialize can ask for the
        // stored number through GetObjectSchema.
        if ((pClass->m_wSchema & ~VERSIONABLE_SCHEMA) != schema && !(pClass->m_wSchema & VERSIONABLE_SCHEMA))
            Throw(CArchiveException::badSchema);
        CheckMapCount();
        m_loadArray.push_back({nullptr, pClass, schema});
        ++m_nMapCount;
    } else {
        const DWORD index = obTag & ~dwBigClassTag;
        // Index 0 is the null reference, and an entry without pClass belongs to an object; neither
        // can name a class.
        if (index == 0 || index >= m_loadArray.size() || !m_loadArray[index].pClass)
            Throw(CArchiveException::badIndex);
        pClass = m_loadArray[index].pClass;
        schema = m_loadArray[index].schema;
    }
    if (pClassRefRequested && !pClass->IsDerivedFrom(pClassRefRequested))
        Throw(CArchiveException::badClass);
    if (pSchema)
        *pSchema = schema;
    return pClass;
}

CObject* CArchive::ReadObjectImpl(const CRuntimeClass* pClassRefRequested, ReadKind kind)
{
    UINT schema = 0;
    DWORD obTag = 0;
    const CRuntimeClass* pClass = ReadClass(pClassRefRequested, &schema, &obTag);
    if (pClass && kind == ReadKind::referenceOnly)
        Throw(CArchiveException::badClass);
    if (!pClass) {
        // Null has tag 0, so newOrNull lets through just that tag, while newOnly refuses null as
        // well.
        const bool refused = kind == ReadKind::newOnly || (kind == ReadKind::newOrNull && obTag != wNullTag);
        if (refused || obTag >= m_loadArray.size() || m_loadArray[obTag].pClass)
            Throw(CArchiveException::badIndex);
        // Entry 0 holds a null pointer, so the null tag needs no branch of its own.
        CObject* pOb = m_loadArray[obTag].object;
        if (pOb && pClassRefRequested && !pOb->IsKindOf(pClassRefRequested))
            Throw(CArchiveException::badClass);
        return pOb;
    }

    CObject* pOb = pClass->CreateObject();
    if (!pOb)
        Throw(CArchiveException::badClass);
    CheckMapCount();
    // The index is kept instead of a reference to the entry, because nested reads can grow the
    // array and move its entries.
    const size_t index = m_loadArray.size();
    // Registered before Serialize to match the numbering of WriteObject. A back reference met
    // during that call may therefore return an object that is not fully read yet.
    m_loadArray.push_back({pOb, nullptr, 0});
    ++m_nMapCount;

    // Nested objects set their own schema in the same field, so the outer value is put back
    // afterwards.
    const UINT savedSchema = m_nObjectSchema;
    m_nObjectSchema = schema;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        // Nobody else can own the object yet.
        m_nObjectSchema = savedSchema;
        // Later references must not find the deleted object, but the entry itself stays so that
        // the following indexes do not shift.
        m_loadArray[index].object = nullptr;
        delete pOb;
        throw;
    }
    m_nObjectSchema = savedSchema;
    return pOb;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested)
{
    return ReadObjectImpl(pClassRefRequested, ReadKind::any);
}

CObject* CArchive::ReadNewObject(const CRuntimeClass* pClassRefRequested)
{
    return ReadObjectImpl(pClassRefRequested, ReadKind::newOnly);
}

CObject* CArchive::ReadOwnedObject(const CRuntimeClass* pClassRefRequested)
{
    return ReadObjectImpl(pClassRefRequested, ReadKind::newOrNull);
}

CObject* CArchive::ReadObjectReference(const CRuntimeClass* pClassRefRequested)
{
    return ReadObjectImpl(pClassRefRequested, ReadKind::referenceOnly);
}

// When loading, the stored schema is left in m_nObjectSchema for the next GetObjectSchema. A tag
// that names an object, or null, raises badIndex here.
void CArchive::SerializeClass(const CRuntimeClass* pClassRef)
{
    if (IsStoring())
        WriteClass(pClassRef);
    else
        ReadClass(pClassRef, &m_nObjectSchema);
}

// Has to be called at the same point of the stream when storing and loading, because the index it
// takes shifts those that follow. A root mapped first in a fresh archive gets 1, so a first child
// written after it has its class at 2 and itself at 3.
void CArchive::MapObject(const CObject* pOb)
{
    if (IsStoring()) {
        if (pOb && !m_storeMap.contains(pOb)) {
            CheckMapCount();
            m_storeMap.emplace(pOb, m_nMapCount++);
        }
        return;
    }
    CheckMapCount();
    m_loadArray.push_back({const_cast<CObject*>(pOb), nullptr, 0});
    ++m_nMapCount;
}
