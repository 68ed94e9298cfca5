// The delimited-text reader of CSV and text-file sources. The first byte picks the delimiter,
// the rest is the file. Whatever the bytes, no row keeps more fields than the bound, and an
// open quotation mark names the line it began on.
#include "FuzzEnvironment.h"

#include "platform/db/LxCsvReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char kDelimiters[] = {',', ';', '\t', '|'};
    const QChar delimiter = QLatin1Char(kDelimiters[data[0] % 4]);
    const QString text =
        LxCsvReader::Decode(QByteArrayView(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    LxCsvReader reader(delimiter);
    const bool closed = reader.Parse(text);
    if (!closed && reader.OpenQuoteLine() < 1) {
        fprintf(stderr, "an open quotation mark without its line\n");
        std::abort();
    }
    for (const QStringList& row : reader.Rows()) {
        if (row.size() > LxCsvReader::kMaxFields + 1) {
            fprintf(stderr, "a row of %lld fields\n", static_cast<long long>(row.size()));
            std::abort();
        }
        for (const QString& field : row)
            LxCsvReader::SanitizeColumnName(field);
    }
    return 0;
}
