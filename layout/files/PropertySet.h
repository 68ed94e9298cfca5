// The program's own reader and writer of property-set streams (the summary stream of an
// older layout file): a header and a list of sections.
#pragma once

#include "layout/files/PropertySection.h"

#include <memory>
#include <vector>

class QIODevice;

class CPropertySet {
public:
    CPropertySet();

    // The section with that identifier, or a new empty one appended.
    CPropertySection* AddSection(const FMTID& formatId);
    // Exact comparison of the identifier; null when absent.
    CPropertySection* GetSection(const FMTID& formatId) const;
    const std::vector<std::unique_ptr<CPropertySection>>& GetSections() const { return m_sections; }
    void RemoveAll();

    WORD GetByteOrder() const { return m_byteOrder; }
    WORD GetFormat() const { return m_format; }
    DWORD GetOSVersion() const { return m_osVersion; }

    // Writes the whole set from the start of the stream. False when a value cannot be
    // written or the stream refuses the bytes.
    bool WriteToStream(QIODevice* stream);
    // Replaces the sections by those of the stream. False on a short read, a failed seek, a
    // size, count or offset that does not fit the stream, or a refused type; the sections read
    // before the failure are kept.
    bool ReadFromStream(QIODevice* stream);

private:
    WORD m_byteOrder;
    WORD m_format;
    DWORD m_osVersion;
    std::array<BYTE, 16> m_clsid{};
    std::vector<std::unique_ptr<CPropertySection>> m_sections;
};
