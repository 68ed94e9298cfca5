// The HTML table reader of data sources. Whatever the bytes, the tables it gives hold no more
// cells than a source may.
#include "FuzzEnvironment.h"

#include "platform/db/LxHtmlReader.h"
#include "platform/db/LxSourceTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LxHtmlReader reader;
    if (!reader.Parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    qint64 cells = 0;
    for (const LxHtmlReader::Table& table : reader.Tables())
        for (const QStringList& row : table.rows)
            cells += row.size();
    if (cells > LxSourceTable::kMaxCells) {
        fprintf(stderr, "%lld cells\n", static_cast<long long>(cells));
        std::abort();
    }
    return 0;
}
