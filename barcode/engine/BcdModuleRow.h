// The engine's module row of one pass, widened from zint's row: one X-dimension is v + 2 engine
// modules for the variant v (the pass word 0-2); in Code 39, ITF and Codabar a wide element is
// the ratio times the narrow one, rounded half up; POSTNET keeps one module per bar and gap.
#pragma once

#include <vector>

struct BcdProtocolRow;
class BcdZintSymbol;

class BcdModuleRow {
public:
    // The modules of the first pass, or with `secondPass` those of the bars that reach below
    // the others (UPC/EAN guard bars, for UPC-A also the first and last digit; every POSTNET
    // bar). The ratio word is 0 "1:3", 1 "1:2.5", 2 "1:2".
    static std::vector<bool> Make(const BcdProtocolRow& row, const BcdZintSymbol& symbol, int variant, int ratio,
                                  bool secondPass);
    // Engine modules of a narrow and of a wide element.
    static int NarrowWidth(int variant) { return variant + 2; }
    static int WideWidth(int variant, int ratio);
};
