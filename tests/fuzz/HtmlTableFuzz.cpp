// The HTML table reader of data sources. Whatever the bytes, the tables it gives hold no more
// cells than a source may, or the page is refused naming its bound.
#include "FuzzEnvironment.h"

#include "platform/db/LxDbError.h"
#include "platform/db/LxHtmlReader.h"
#include "platform/db/LxSourceTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LxHtmlReader reader;
    try {
        if (!reader.Parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size))))
            return 0;
    } catch (const LxDbError&) {
        return 0;
    }
    qint64 cells = 0;
    for (const LxHtmlReader::Table& table : reader.Tables())
        cells += qint64(table.cellEnds.size());
    if (cells > LxSourceTable::kMaxCells) {
        fprintf(stderr, "%lld cells\n", static_cast<long long>(cells));
        std::abort();
    }
    return 0;
}
