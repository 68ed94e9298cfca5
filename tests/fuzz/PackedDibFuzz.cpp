// Packed DIBs as the clipboard, package parts and older layouts bring them: the block is
// checked, normalised for import, made 24-bit, expanded, turned and given a screen palette.
// Whatever the bytes, every result that comes back checks again and stays within the bound.
#include "FuzzEnvironment.h"

#include "platform/DibHelpers.h"
#include "platform/LxPackedDib.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void MustCheck(const LxPackedDib& result, const char* what)
{
    if (result.IsNull())
        return;
    const std::optional<LxPackedDib::Layout> layout = result.Check();
    if (!layout || layout->bitsSize > LxPackedDib::MaxPixelBytes) {
        fprintf(stderr, "%s gave a block that does not check\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const LxPackedDib dib(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const std::optional<LxPackedDib::Layout> layout = dib.Check();
    GetDibInfoHeader(dib);
    IsUsableBmpImage(dib);
    MustCheck(NormalizeImportedDib(dib), "the import");
    if (!layout)
        return 0;
    MustCheck(ConvertCompressedDibTo24(dib), "the 24-bit conversion");
    MustCheck(ConvertDib16To24(dib), "the 16-bit conversion");
    MustCheck(ExpandCompressedDib(LxPackedDib(dib.Bytes())), "the expansion");
    MustCheck(RotateDib(LxPackedDib(dib.Bytes()), 1 + int(size % 3)), "the rotation");
    BuildDibPalette(dib);
    return 0;
}
