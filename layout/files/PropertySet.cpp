/*
 * Writes and reads a whole property-set stream: a fixed header, a table of format identifiers with
 * offsets, then the section bodies. Both directions work on a buffer in memory and leave the
 * inside of each body to CPropertySection. The set owns its sections, and the pointers it hands
 * out last until RemoveAll or a read that gets past its seek.
 */
#include "layout/files/PropertySet.h"

#include "layout/files/PropertyBytes.h"

#include <QIODevice>

namespace {

// The header is 2 + 2 + 4 + 16 + 4 bytes: byte order, format, system version, class identifier and
// section count. A table entry is a 16-byte identifier and a 4-byte offset.
constexpr qsizetype HeaderSize = 28;
constexpr qsizetype SectionEntrySize = 20;
// Our platform version word (10.0) with the kind word of a 32-bit platform.
constexpr DWORD OsVersion = 0x000A | 0x20000;
// Summary streams are a few hundred bytes; anything far larger is not one of ours to read.
constexpr qint64 MaxStreamSize = 16 * 1024 * 1024;

}  // namespace

CPropertySet::CPropertySet() : m_byteOrder(0xFFFE), m_format(0), m_osVersion(OsVersion) {}

CPropertySection* CPropertySet::AddSection(const FMTID& formatId)
{
    // An existing section comes back with its contents, so adding the same identifier twice makes
    // no duplicate.
    if (CPropertySection* s = GetSection(formatId))
        return s;
    m_sections.push_back(std::make_unique<CPropertySection>(formatId));
    return m_sections.back().get();
}

CPropertySection* CPropertySet::GetSection(const FMTID& formatId) const
{
    for (const auto& s : m_sections)
        if (s->GetFormatID() == formatId)
            return s.get();
    return nullptr;
}

void CPropertySet::RemoveAll()
{
    m_sections.clear();
}

bool CPropertySet::WriteToStream(QIODevice* stream)
{
    if (!stream || !stream->seek(0))
        return false;
    QByteArray header;
    PropertyBytes::Put16(header, m_byteOrder);
    PropertyBytes::Put16(header, m_format);
    PropertyBytes::Put32(header, m_osVersion);
    header.append(reinterpret_cast<const char*>(m_clsid.data()), qsizetype(m_clsid.size()));
    PropertyBytes::Put32(header, DWORD(m_sections.size()));

    QByteArray bodies;
    const qint64 tableEnd = HeaderSize + SectionEntrySize * qint64(m_sections.size());
    for (const auto& s : m_sections) {
        // Must be taken before Write appends to `bodies`. With two sections the table ends at 28 +
        // 40 = 68; if the first body has 48 bytes, the second starts at 116.
        const qint64 offset = tableEnd + bodies.size();
        if (offset > qint64(0xFFFFFFFF) || !s->Write(bodies))
            return false;
        header.append(reinterpret_cast<const char*>(s->GetFormatID().data()), qsizetype(s->GetFormatID().size()));
        PropertyBytes::Put32(header, DWORD(offset));
    }
    header.append(bodies);
    // The stream gets its bytes in one write after every section has succeeded, so a section that
    // fails leaves its contents alone.
    return stream->write(header) == header.size();
}

bool CPropertySet::ReadFromStream(QIODevice* stream)
{
    if (!stream || !stream->seek(0))
        return false;
    // A failed seek keeps the old sections; any later failure has already dropped them.
    RemoveAll();
    const qint64 size = stream->size();
    if (size < HeaderSize || size > MaxStreamSize)
        return false;
    const QByteArray data = stream->read(size);
    if (data.size() != size)
        return false;

    if (PropertyBytes::Get16(data, 0) != 0xFFFE)
        return false;
    m_byteOrder = WORD(PropertyBytes::Get16(data, 0));
    m_format = WORD(PropertyBytes::Get16(data, 2));
    m_osVersion = PropertyBytes::Get32(data, 4);
    std::copy(data.begin() + 8, data.begin() + 24, m_clsid.begin());
    const DWORD count = PropertyBytes::Get32(data, 24);
    // Bounds the table before the loop, so every entry read below lies inside the data.
    if (count > (size - HeaderSize) / SectionEntrySize)
        return false;

    for (DWORD i = 0; i < count; ++i) {
        const qsizetype entry = HeaderSize + SectionEntrySize * qsizetype(i);
        FMTID id;
        std::copy(data.begin() + entry, data.begin() + entry + 16, id.begin());
        const DWORD offset = PropertyBytes::Get32(data, entry + 16);
        if (offset >= size)
            return false;
        auto section = std::make_unique<CPropertySection>(id);
        // The slice runs to the stream's end because the section's length stands in its own first
        // word, which Read checks against the slice. A section that fails is dropped whole.
        if (!section->Read(QByteArrayView(data).sliced(offset)))
            return false;
        m_sections.push_back(std::move(section));
    }
    return true;
}
