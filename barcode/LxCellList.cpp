/*
 * Writes rows of modules as run lengths behind a four-byte header, with AppendRow adding one row
 * at a time.
 */
#include "LxCellList.h"

#include <algorithm>

QByteArray LxCellList::Make(const std::vector<Row>& rows)
{
    // Two bytes hold the count, so more than 65535 rows would wrap.
    const auto count = static_cast<unsigned>(rows.size());
    QByteArray cells;
    cells.append(char(count & 0xFF));
    cells.append(char((count >> 8) & 0xFF));
    cells.append(2, '\0');
    for (const Row& row : rows)
        AppendRow(cells, row);
    return cells;
}

void LxCellList::AppendRow(QByteArray& cells, const Row& row)
{
    constexpr int longestLight = 127;
    constexpr int longestDark = 126;  // 127 | 0x80 would be the row's end
    size_t x = 0;
    while (x < row.size()) {
        const bool dark = row[x];
        size_t run = 1;
        while (x + run < row.size() && row[x + run] == dark)
            ++run;
        x += run;
        // A light run of 300 becomes 127, 127 and 46; a dark run of 130 becomes 254 and 132, which
        // are 126 and 4 with the dark bit.
        const size_t most = dark ? longestDark : longestLight;
        for (; run > 0; run -= std::min(run, most))
            cells.append(char(std::min(run, most) | (dark ? 0x80 : 0)));
    }
    cells.append(char(0xFF));
}
