// The positions of one set of a table's grid lines (the column lines or the row lines), line 0
// first, in the table's own unrotated grid space (1/720 inch).
#pragma once

#include "platform/LxXmlElement.h"

#include <QString>

#include <cstdint>
#include <vector>

class CLayoutPackage;

class CTableGrid {
public:
    int GetSize() const { return int(m_lines.size()); }
    void SetSize(int size) { m_lines.resize(size_t(size < 0 ? 0 : size), 0); }
    void RemoveAll() { m_lines.clear(); }
    void Add(int32_t value) { m_lines.push_back(value); }
    // Bounds-tested: an index outside the grid raises the invalid-argument error.
    int32_t GetAt(int index) const;
    int32_t& ElementAt(int index);
    int32_t operator[](int index) const { return GetAt(index); }
    bool operator==(const CTableGrid& other) const = default;

    // Positions of lines left at 0 inside the grid are spread evenly between the set lines
    // around them; the last line never moves.
    void SpreadUnsetLines();
    // True when the grid holds count + 1 lines rising from 0 at line 0 (hidden lines may
    // coincide with their neighbours).
    bool IsUsable(int count) const;

    // The attribute `name` of `element`: the lines as lengths separated by single spaces.
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, const QString& name, bool storing);

private:
    std::vector<int32_t> m_lines;
};
