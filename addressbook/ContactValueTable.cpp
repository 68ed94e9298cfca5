/*
 * Stores the set values of the contacts in one flat list, with the start of each contact's run
 * kept apart. Contacts are appended in order, and only the last one can take values.
 */
#include "addressbook/ContactValueTable.h"

void CContactValueTable::Clear()
{
    m_entries.clear();
    m_rowStart.clear();
}

void CContactValueTable::AddContact()
{
    m_rowStart.push_back(uint32_t(m_entries.size()));
}

void CContactValueTable::Set(int property, const QString& value)
{
    if (m_rowStart.empty() || property < 0 || property >= kProperties)
        return;
    for (size_t i = m_rowStart.back(); i < m_entries.size(); ++i) {
        if (m_entries[i].property == property) {
            m_entries[i].value = value;
            return;
        }
    }
    // An empty value adds no entry, though above it does overwrite an existing one.
    if (!value.isEmpty())
        m_entries.push_back({property, value});
}

QString CContactValueTable::Value(size_t row, int property) const
{
    // The last contact's run ends with the list.
    const size_t end = row + 1 < m_rowStart.size() ? m_rowStart[row + 1] : m_entries.size();
    for (size_t i = m_rowStart[row]; i < end; ++i) {
        if (m_entries[i].property == property)
            return m_entries[i].value;
    }
    return QString();
}
