// lxbcd: asks the linear barcode engine beside the program what it makes of some data.
//
//   lxbcd --protocol P [--variant V] [--ratio R] [--check] [--pass2] DATA
//       prints the module row as 1/0, the module count and the human-readable text
//   lxbcd --limits
//       prints the protocols the engine reports with their data lengths
//
// The data goes through the engine's data check first, as a build does. A refusal prints the
// engine's reason and exits with 1.
#include "barcode/BcdEngineAbi.h"
#include "barcode/LxBarcodeEngine.h"
#include "tools/ToolNumber.h"

#include <QCoreApplication>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace {

int ToolUsage()
{
    std::fprintf(stderr,
                 "usage: lxbcd --protocol P [--variant V] [--ratio R] [--check] [--pass2] DATA\n"
                 "       lxbcd --limits\n");
    return 2;
}

// Every protocol code the barcode object knows; the engine decides which it reports.
constexpr int kToolProtocols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 18, 269, 782, 783, 784, 785, 787, 788, 789};

int PrintLimits(const LxBarcodeEngine& engine)
{
    std::printf("engine version %d\n", engine.GetVersion());
    for (int protocol : kToolProtocols) {
        if (!engine.CheckProtocol(protocol))
            continue;
        int minimum = 0;
        int maximum = 0;
        engine.GetProtocolLimit(protocol, &minimum, &maximum);
        std::printf("%d\t%d\t%d\n", protocol, minimum, maximum);
    }
    return 0;
}

struct ToolRequest {
    int protocol = -1;
    int variant = 0;
    int ratio = 0;
    bool check = false;
    bool secondPass = false;
    const char* data = nullptr;
};

int PrintBarcode(const LxBarcodeEngine& engine, const ToolRequest& request)
{
    QByteArray data;
    if (!engine.CheckData(request.protocol, QByteArray(request.data), &data)) {
        std::fprintf(stderr, "lxbcd: the engine's data check refuses the data for protocol %d\n", request.protocol);
        return 1;
    }
    if (data.size() > _BCDDATA::MaxDataLength) {
        std::fprintf(stderr, "lxbcd: the data is longer than %d bytes\n", _BCDDATA::MaxDataLength);
        return 1;
    }
    auto record = std::make_unique<_BCDDATA>();
    std::memset(record.get(), 0, sizeof(_BCDDATA));
    record->protocol = uint16_t(request.protocol | (request.secondPass ? BcdEngineAbi::SecondPassFlag : 0));
    record->pass = uint16_t(request.variant);
    record->checkDigit = request.check ? 1 : 0;
    record->ratio = uint16_t(request.ratio);
    std::memcpy(record->data, data.constData(), size_t(data.size()));
    record->dataLength = uint16_t(data.size());
    const bool ok = engine.GetBarcode(record.get()) != 0;
    const std::string_view text(record->text, record->textLength);
    if (!ok) {
        std::fprintf(stderr, "lxbcd: %.*s\n", int(text.size()), text.data());
        return 1;
    }
    std::string row;
    for (int x = 0; x < record->moduleCount; ++x)
        row += (record->modules[x >> 3] >> (x & 7)) & 1 ? '1' : '0';
    std::printf("%s\nmodules %d\ntext %.*s\n", row.c_str(), int(record->moduleCount), int(text.size()), text.data());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ToolRequest request;
    bool limits = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        auto value = [&]() -> std::optional<int> { return i + 1 < argc ? ParseToolNumber(argv[++i]) : std::nullopt; };
        std::optional<int> number;
        if (arg == "--limits")
            limits = true;
        else if (arg == "--check")
            request.check = true;
        else if (arg == "--pass2")
            request.secondPass = true;
        else if (arg == "--protocol" && (number = value()))
            request.protocol = *number;
        else if (arg == "--variant" && (number = value()))
            request.variant = *number;
        else if (arg == "--ratio" && (number = value()))
            request.ratio = *number;
        else if (!arg.starts_with("--") && !request.data)
            request.data = argv[i];
        else
            return ToolUsage();
    }
    if (limits == (request.data != nullptr) || (request.data && request.protocol < 0) || request.protocol > 0xFFFF ||
        request.variant < 0 || request.variant > 0xFFFF || request.ratio < 0 || request.ratio > 0xFFFF)
        return ToolUsage();

    LxBarcodeEngine engine;
    if (!engine.LoadFromProgramFolder()) {
        std::fprintf(stderr, "lxbcd: no usable %s beside the program\n", qPrintable(LxBarcodeEngine::FileName()));
        return 1;
    }
    return limits ? PrintLimits(engine) : PrintBarcode(engine, request);
}
