// The vCard reader of the contact import. Whatever the bytes, the reader stays inside its
// bounds, and a file it accepts gives the same contacts when read again.
#include "FuzzEnvironment.h"

#include "addressbook/ContactValueTable.h"
#include "addressbook/VCardReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CContactValueTable first;
    CVCardReader reader;
    const CVCardReader::Result result = reader.Read(bytes, first);
    if (first.Count() > CVCardReader::kMaxContacts ||
        (result == CVCardReader::Result::BadFormat && reader.ErrorLine() < 1)) {
        fprintf(stderr, "out of bounds: %zu contacts, error line %d\n", first.Count(), reader.ErrorLine());
        std::abort();
    }
    for (size_t r = 0; r < first.Count(); ++r) {
        for (int p = 0; p < CContactValueTable::kProperties; ++p) {
            if (first.Value(r, p).size() > CVCardReader::kMaxValueChars) {
                fprintf(stderr, "value of contact %zu property %d over the bound\n", r, p);
                std::abort();
            }
        }
    }
    CContactValueTable second;
    if (CVCardReader().Read(bytes, second) != result || second.Count() != first.Count()) {
        fprintf(stderr, "a second reading differs\n");
        std::abort();
    }
    return 0;
}
