// One section of a property set: a format identifier, its properties in the order they were
// set, and the dictionary of property names.
#pragma once

#include "layout/files/Property.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using FMTID = std::array<BYTE, 16>;  // as stored: the GUID's fields little-endian

class CPropertySection {
public:
    CPropertySection() = default;
    explicit CPropertySection(const FMTID& formatId) : m_formatId(formatId) {}

    const FMTID& GetFormatID() const { return m_formatId; }
    void SetFormatID(const FMTID& id) { m_formatId = id; }
    // Size and property count as last read or written.
    DWORD GetSize() const { return m_cbSection; }
    DWORD GetCount() const { return m_cProperties; }

    // Replaces the value and type of the property with that id, or appends a new property.
    // False, with nothing changed, when the type is refused or the value does not match it.
    bool Set(DWORD id, DWORD type, QByteArrayView value);
    // Convenience forms of Set for the types the summary information uses.
    bool SetI2(DWORD id, int16_t value);
    bool SetI4(DWORD id, int32_t value);
    bool SetFileTime(DWORD id, uint64_t value);
    // Type 30: the bytes (no terminator) in the ANSI code page; the terminator is added.
    bool SetAnsiString(DWORD id, QByteArrayView bytes);

    const CProperty* GetProperty(DWORD id) const;
    // The value of the property (past the length word of a length-prefixed type), or null.
    const BYTE* Get(DWORD id) const;
    // Typed reads; empty when the property is absent or of another type.
    std::optional<int32_t> GetInteger(DWORD id) const;     // types 2 and 3
    std::optional<uint64_t> GetFileTime(DWORD id) const;   // type 64
    std::optional<QByteArray> GetAnsiString(DWORD id) const;  // type 30, without terminators

    const std::vector<std::unique_ptr<CProperty>>& GetProperties() const { return m_properties; }
    void RemoveAll();

    // Adds name (lower-cased) -> id to the dictionary unless the name is present.
    bool SetPropertyName(DWORD id, const QString& name);
    // The id of a name (any case), or 0 when the name is unknown.
    DWORD GetPropertyId(const QString& name) const;
    const std::vector<std::pair<QString, DWORD>>& GetNames() const { return m_names; }
    const QString& GetSectionName() const { return m_name; }
    void SetSectionName(const QString& name) { m_name = name; }

    // The section's bytes (size, count, table, values) for a writer; adds the dictionary
    // property 0 first when it is missing. False when a value cannot be written.
    bool Write(QByteArray& out);
    // Reads a section from `data`, which starts at the section and ends where the stream does.
    // False on any size, count or offset that does not fit, or a refused type.
    bool Read(QByteArrayView data);

private:
    bool ReadDictionary(QByteArrayView section, DWORD offset);

    FMTID m_formatId{};
    DWORD m_cbSection = 0;
    DWORD m_cProperties = 0;
    std::vector<std::unique_ptr<CProperty>> m_properties;
    std::vector<std::pair<QString, DWORD>> m_names;  // in the order they were added
    QString m_name;
};
