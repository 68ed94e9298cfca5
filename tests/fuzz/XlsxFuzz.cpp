// The workbook reader of data sources, on the file as a whole (the zip with its parts). Every
// size is bounded before it is used: whatever the bytes, reading ends without a fault or with
// the refusal of a bound.
#include "FuzzEnvironment.h"

#include "platform/db/LxDbError.h"
#include "platform/db/LxXlsxReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzEnvironment::Path(QStringLiteral("input.xlsx"));
    if (!FuzzEnvironment::WriteFile(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    LxXlsxReader reader;
    try {
        reader.Read(path);
    } catch (const LxDbError&) {
        // A workbook past a bound is refused with its message.
    }
    return 0;
}
