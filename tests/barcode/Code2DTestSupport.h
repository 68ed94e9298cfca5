#pragma once
// Reading the two-dimensional code layer's output back: rendered with quiet zones and decoded
// with ZXing, or compared with the modules zint makes for the same input.

#include "barcode/LxCode2D.h"

#include <ZXing/ReadBarcode.h>

#include <string>
#include <vector>

// One encoded symbol as the builders would read it.
struct Code2DOutput {
    int width = 0;
    int height = 0;
    QByteArray bytes;
    QString text;
    int consumedStart = 0;
    int consumedEnd = 0;
};

// Encodes the current symbol of `code` and takes its output (width 0 when it failed).
Code2DOutput EncodeCode2D(LxCode2D& code);

// Modules as rows of booleans.
using Code2DRows = std::vector<std::vector<bool>>;

// Rows of (width + 7) / 8 bytes, least significant bit first.
Code2DRows UnpackRows(const QByteArray& bytes, int width, int height);
// A cell list from its first byte; `end` gets the position after it. Empty when malformed.
Code2DRows ReadCellList(const QByteArray& bytes, qsizetype from, qsizetype* end = nullptr);

// Square modules, each row `rowHeight` modules high, with a quiet zone of `quiet` modules.
ZXing::Result DecodeRows(const Code2DRows& rows, ZXing::BarcodeFormat format, int rowHeight = 1, int quiet = 4);
// MaxiCode modules drawn as hexagons, odd rows shifted by half a module.
ZXing::Result DecodeMaxiCodeRows(const Code2DRows& rows);
// GS1 DataBar rows: separator rows one module high, the others `barHeight` modules.
ZXing::Result DecodeDataBarRows(const Code2DRows& rows, ZXing::BarcodeFormat format, bool stackedKind);

std::string ResultBytes(const ZXing::Result& result);

// zint's own modules for a symbology, input mode and options.
struct ZintRequest {
    int symbology = 0;
    int inputMode = 0;
    int option1 = 0;
    int option2 = 0;
    int option3 = 0;
    std::string primary;
};
Code2DRows ZintRows(const ZintRequest& request, const QByteArray& data);
