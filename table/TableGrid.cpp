#include "table/TableGrid.h"

#include "layout/files/LayoutXml.h"
#include "platform/Exception.h"

#include <QStringList>

int32_t CTableGrid::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        AfxThrowInvalidArgException();
    return m_lines[size_t(index)];
}

int32_t& CTableGrid::ElementAt(int index)
{
    if (index < 0 || index >= GetSize())
        AfxThrowInvalidArgException();
    return m_lines[size_t(index)];
}

void CTableGrid::SpreadUnsetLines()
{
    const int n = GetSize() - 1;
    if (n <= 1)
        return;
    int i = 1;
    while (i < n) {
        if (m_lines[size_t(i)] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j <= n && m_lines[size_t(j)] == 0)
            ++j;
        if (j > n)
            return;
        const int64_t span = int64_t(m_lines[size_t(j)]) - m_lines[size_t(i - 1)];
        const int parts = j - i + 1;
        const int64_t step = span / parts;
        int64_t rest = span % parts;
        for (int k = i; k < j; ++k) {
            int64_t value = int64_t(m_lines[size_t(k - 1)]) + step;
            if (rest > 0) {
                ++value;
                --rest;
            }
            m_lines[size_t(k)] = int32_t(value);
        }
        i = j;
    }
}

bool CTableGrid::IsUsable(int count) const
{
    if (count < 1 || GetSize() != count + 1 || m_lines[0] != 0)
        return false;
    for (int i = 1; i <= count; ++i) {
        if (m_lines[size_t(i)] < m_lines[size_t(i - 1)])
            return false;
    }
    // Equal neighbours pass the loop, so a grid of nothing but zeros is refused here.
    return m_lines[size_t(count)] > 0;
}

void CTableGrid::XmlSerialize(CLayoutPackage*, LxXmlElement element, const QString& name, bool storing)
{
    if (storing) {
        QStringList parts;
        for (int32_t line : m_lines)
            parts << FormatLength(line);
        const QString joined = parts.join(QLatin1Char(' '));
        if (!joined.isEmpty())
            SetVariantAttribute(name, joined, element);
        return;
    }
    const QString text = GetStringAttribute(name, element, QString());
    // Lines are appended, so a grid that already holds some must be emptied before a read.
    for (const QString& piece : text.split(QLatin1Char(' ')))
        Add(ParseLength(piece));
}
