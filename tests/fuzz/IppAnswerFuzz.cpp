// The printer's answers as the program reads them: the bytes go through ippReadIO as
// cupsDoRequest reads a printer's answer, and what the answer says of the loaded media, the
// inks, the formats, the copies and the make and model is read. Whatever the bytes, every
// value read stays inside its bounds.
#include "FuzzEnvironment.h"

#include "printer/LxIppPrinter.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Source {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

ssize_t ReadBytes(void* context, ipp_uchar_t* buffer, size_t length)
{
    auto* source = static_cast<Source*>(context);
    const size_t n = std::min(length, source->size - source->at);
    std::memcpy(buffer, source->data + source->at, n);
    source->at += n;
    return ssize_t(n);
}

[[noreturn]] void Fail(const char* what)
{
    fprintf(stderr, "out of bounds: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Source source{data, size};
    ipp_t* answer = ippNew();
    // As cupsDoRequest reads: on until the answer is whole or the read fails.
    ipp_state_t state = IPP_STATE_IDLE;
    for (int round = 0; round < 100 && state != IPP_STATE_DATA && state != IPP_STATE_ERROR; ++round)
        state = ippReadIO(&source, ReadBytes, 1, nullptr, answer);
    if (state != IPP_STATE_DATA) {
        ippDelete(answer);
        return 0;
    }
    LxIppPrinter printer(QStringLiteral("ipp://localhost/ipp/print"));
    if (!printer.KeepAnswer(answer))
        return 0;
    if (const auto media = printer.ReadyMedia()) {
        if (media->widthMm < 1 || media->widthMm > 100000 || media->lengthMm < 0 || media->lengthMm > 100000)
            Fail("media size");
        if (media->type.size() > 256 || media->color.size() > 256)
            Fail("media keyword");
    }
    if (printer.MarkerColors().size() > 64)
        Fail("marker colours");
    if (printer.DocumentFormats().size() > 64)
        Fail("document formats");
    const int copies = printer.CopiesLimit();
    if (copies < 1 || copies > 9999)
        Fail("copies");
    if (printer.MakeAndModel().size() > 256 || printer.DeviceIdModel().size() > 257)
        Fail("make and model");
    return 0;
}
