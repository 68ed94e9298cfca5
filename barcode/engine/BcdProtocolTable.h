// What the engine answers for each protocol it reports: the zint symbology that makes the
// pattern, the data lengths, how zint's row is widened, which bars the second pass returns and
// where the check character stands in the text. Everything the engine decides per protocol is
// in this one table.
#pragma once

#include <cstdint>

// How the modules of zint's row become engine modules.
enum class BcdWidening : uint8_t {
    singleWidth,  // every module becomes v + 2
    narrowWide,   // runs of one module are narrow (v + 2), longer runs wide (ratio x narrow)
    postal,       // one module per bar and per gap, whatever the variant
};

// The bars of the second pass.
enum class BcdGuards : uint8_t { none, upcA, upcE, ean13, ean8, postal };

// The characters the data check accepts.
enum class BcdCharset : uint8_t { code39, digits, codabar, anyByte, gs1, postal };

struct BcdProtocolRow {
    int protocol;
    int symbology;  // zint's; 0 when the engine reports the protocol but does not encode it
    int minLength;  // data bytes
    int maxLength;
    BcdWidening widening;
    BcdGuards guards;
    BcdCharset charset;
    int checkPosition;  // 1-based byte of the check character in the text; -1 the last; 0 none
    int addOnDigits;    // digits after the 12 of an EAN-13 with add-on
};

class BcdProtocolTable {
public:
    // The row of the protocol; null for a protocol the engine does not report.
    static const BcdProtocolRow* Find(int protocol);
};
