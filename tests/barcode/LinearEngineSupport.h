#pragma once
// The linear barcode engine of the build (libLxbcd.so) for the tests: one call with a fresh
// record, the modules it answered, and a reader's view of a rendered row.

#include "barcode/LxBarcodeEngine.h"

#include <QImage>
#include <ZXing/ReadBarcode.h>

#include <string>
#include <vector>

// The engine beside the test program's binaries, loaded once.
const LxBarcodeEngine& BuildEngine();

struct EngineRequest {
    int protocol = 0;
    std::string data;
    int variant = 0;  // the pass word
    int ratio = 0;
    bool check = false;
    bool secondPass = false;
};

struct EngineAnswer {
    bool ok = false;
    std::vector<bool> modules;
    std::string text;  // the reason when refused
};

EngineAnswer AskEngine(const EngineRequest& request);

// The modules as '1' and '0'.
std::string ModuleString(const std::vector<bool>& modules);

// The row drawn 40 pixels high, one pixel per engine module, with 60 pixels of quiet zone
// either side.
QImage LinearRowImage(const std::vector<bool>& modules);
// Reads that image with zxing-cpp.
ZXing::Result ReadLinearRow(const std::vector<bool>& modules, ZXing::BarcodeFormat format, bool requireAddOn);
