// The linear barcode engine's record entry point, as the program loads it from its folder. The
// input is the start of an engine record (the rest stays zero): protocol, pass, check digit and
// ratio words, the data field and the data length word. Whatever the record holds, the answer
// stays inside it.
#include "barcode/BcdData.h"
#include "barcode/LxBarcodeEngine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LxBarcodeEngine engine;
    if (!engine.IsLoaded() && !engine.LoadFromProgramFolder()) {
        std::fprintf(stderr, "no linear barcode engine beside the program\n");
        std::abort();
    }
    auto record = std::make_unique<_BCDDATA>();
    std::memset(record.get(), 0, sizeof(_BCDDATA));
    std::memcpy(record.get(), data, std::min(size, sizeof(_BCDDATA)));
    const int answer = engine.GetBarcode(record.get());
    if ((answer != 0 && answer != 1) || record->moduleCount > _BCDDATA::MaxModules ||
        record->textLength > _BCDDATA::TextSize || (answer == 0 && record->moduleCount != 0))
        std::abort();
    return 0;
}
