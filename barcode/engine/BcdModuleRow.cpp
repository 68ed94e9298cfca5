/*
 * Turns a row of zint's pattern into the dark and light engine modules of one pass. The row's
 * widening picks the way: a postal row is copied, a single-width row has each module repeated, and
 * a narrow-wide row is measured run by run. Both passes of a symbol come out equally long, so they
 * line up module for module.
 */
#include "barcode/engine/BcdModuleRow.h"

#include "barcode/engine/BcdProtocolTable.h"
#include "barcode/engine/BcdZintSymbol.h"

namespace {

struct GuardSpan {
    int begin;
    int end;  // exclusive, in X-dimensions of the main symbol
};

// The add-on of an EAN-13 starts beyond the last span, so its bars are never guards.
bool InGuards(BcdGuards guards, int x)
{
    // The outer spans are ten modules: three of the guard and seven of the digit beside it.
    static constexpr GuardSpan kUpcA[] = {{0, 10}, {45, 50}, {85, 95}};
    static constexpr GuardSpan kUpcE[] = {{0, 3}, {45, 51}};
    static constexpr GuardSpan kEan13[] = {{0, 3}, {45, 50}, {92, 95}};
    static constexpr GuardSpan kEan8[] = {{0, 3}, {31, 36}, {64, 67}};
    auto within = [x](const auto& spans) {
        for (const GuardSpan& s : spans)
            if (x >= s.begin && x < s.end)
                return true;
        return false;
    };
    switch (guards) {
    case BcdGuards::upcA: return within(kUpcA);
    case BcdGuards::upcE: return within(kUpcE);
    case BcdGuards::ean13: return within(kEan13);
    case BcdGuards::ean8: return within(kEan8);
    default: return false;
    }
}

}  // namespace

int BcdModuleRow::WideWidth(int variant, int ratio)
{
    // Twice the ratio, so that 1:2.5 stays integral: 6, 5, 4 halves.
    const int twiceRatio = 6 - ratio;
    // Adding 1 before halving rounds a half up: variant 1 and ratio 1 give (5 * 3 + 1) / 2 = 8 for
    // the exact 7.5.
    return (twiceRatio * NarrowWidth(variant) + 1) / 2;
}

std::vector<bool> BcdModuleRow::Make(const BcdProtocolRow& row, const BcdZintSymbol& symbol, int variant, int ratio,
                                     bool secondPass)
{
    std::vector<bool> out;
    const int width = symbol.Width();
    if (row.widening == BcdWidening::postal) {
        // zint's first row holds the tall bars, its last every bar.
        const int source = secondPass ? symbol.RowCount() - 1 : 0;
        out.reserve(size_t(width));
        for (int x = 0; x < width; ++x)
            out.push_back(symbol.Module(source, x));
        return out;
    }

    const int narrow = NarrowWidth(variant);
    if (row.widening == BcdWidening::singleWidth) {
        out.reserve(size_t(width) * size_t(narrow));
        for (int x = 0; x < width; ++x) {
            const bool dark = symbol.Module(0, x) && (!secondPass || InGuards(row.guards, x));
            out.insert(out.end(), size_t(narrow), dark);
        }
        return out;
    }

    // zint draws a narrow element one module wide and a wide one two or three.
    const int wide = WideWidth(variant, ratio);
    for (int x = 0; x < width;) {
        const bool dark = symbol.Module(0, x);
        int end = x + 1;
        while (end < width && symbol.Module(0, end) == dark)
            ++end;
        // With variant 0 and ratio 0 the row 1011 becomes 2 dark, 2 light and 6 dark modules. The
        // second pass keeps these lengths but is all light, as no bar here reaches below the
        // others.
        out.insert(out.end(), size_t(end - x == 1 ? narrow : wide), dark && !secondPass);
        x = end;
    }
    return out;
}
