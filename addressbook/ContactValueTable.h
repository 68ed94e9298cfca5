// The contacts a contact reader has read: for each contact the values of the 52 contact
// properties. Only the values that are set are kept, so that a large file of sparse
// contacts costs little; a property that was never set reads as an empty string.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class CContactValueTable {
public:
    static constexpr int kProperties = 52;

    void Clear();
    // Starts the next contact; the values set from now on belong to it.
    void AddContact();
    // Sets a property of the last contact (a later value replaces an earlier one). An empty
    // value is the same as none.
    void Set(int property, const QString& value);
    // The value of a property of contact `row` (both in range).
    QString Value(size_t row, int property) const;
    size_t Count() const { return m_rowStart.size(); }

private:
    struct Entry {
        int property;
        QString value;
    };
    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_rowStart;  // first entry of each contact
};
