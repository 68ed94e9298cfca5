#pragma once
// Barcode objects for the tests: their built symbols drawn into images, module by module, and
// read back with ZXing.
#include "barcode/BcdObj.h"

#include "Code2DTestSupport.h"

#include <QImage>
#include <ZXing/ReadBarcode.h>

#include <string>

// The modules of symbol `symbol` of the object's series (the linear row, the module buffer,
// a PDF417 block or an Aztec matrix), by its protocol.
Code2DRows BcdObjectRows(const CBcdObj& obj, int symbol = 0);
// The rows drawn 3 pixels per module (linear bars 40 pixels high) with a quiet zone.
QImage RenderBcdRows(const Code2DRows& rows, bool linear);
// The symbol read from its image; MaxiCode and GS1 DataBar are read as their own helpers draw
// them.
ZXing::Result ReadBcdObject(const CBcdObj& obj, int symbol = 0);
// The reader's text as bytes (ISO 8859-1 for byte-mode results).
std::string ReadBcdText(const CBcdObj& obj, int symbol = 0);
