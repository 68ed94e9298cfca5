// The contact reader: copies the contacts of the file the user picked (a vCard file or an
// Outlook data file) into memory for the contact import, which then fetches them row by row
// in the order of its own columns. There are 52 contact properties; the caller chooses
// which of them are read with a 64-bit mask (bits 0-31 in the low word, 32-51 in the high).
#pragma once

#include "addressbook/ContactValueTable.h"
#include "platform/LxTypes.h"

#include <QString>

#include <cstdint>
#include <vector>

class LxVariant;

class CDBOutlookReader {
public:
    static constexpr int kProperties = CContactValueTable::kProperties;

    CDBOutlookReader() = default;
    explicit CDBOutlookReader(const QString& path) : m_path(path) {}

    const QString& SourcePath() const { return m_path; }
    void SetSourcePath(const QString& path) { m_path = path; }

    // Empties the lists and reads every contact of the file, up to the first group card or
    // distribution list. FALSE when the file cannot be opened, is not a contact file, or is
    // over a bound: the user has then been told why.
    BOOL ReadContacts(uint32_t maskLow, uint32_t maskHigh);

    // With `rewind`: every cursor goes back to the first contact; TRUE when there is one.
    // Without: element k of `values` (grown to the size of `indices` when shorter) becomes the
    // current contact's property indices[k] as text (empty when that property was not
    // selected), or an empty variant for an index outside 0-51; then the cursors move on.
    // TRUE while another contact is left.
    BOOL FetchRow(const std::vector<int32_t>& indices, std::vector<LxVariant>& values, BOOL rewind);

    size_t ContactCount() const { return m_values.Count(); }
    // Whether contact `row` (in range) has a value for one of the selected properties that
    // `indices` names.
    bool GivesValue(size_t row, const std::vector<int32_t>& indices) const;
    // The selected values of the last read that held bytes their encoding could not read
    // (the reader put U+FFFD in their place).
    int UndecodableValues() const { return m_undecodableValues; }

private:
    void CountUndecodableValues();
    bool IsSelected(int property) const
    {
        return property < 32 ? (m_maskLow >> property) & 1 : (m_maskHigh >> (property - 32)) & 1;
    }

    QString m_path;
    uint32_t m_maskLow = 0;
    uint32_t m_maskHigh = 0;
    // One row per contact; the 52 cursors of the lists always move together.
    CContactValueTable m_values;
    size_t m_posCursor = 0;
    int m_undecodableValues = 0;
};
