#include "barcode/engine/BcdProtocolTable.h"

#include "barcode/BcdData.h"

#include <zint.h>

#include <iterator>

namespace {

constexpr int kBcdAnyLength = _BCDDATA::MaxDataLength;
// zint 2.11's limits. Code 128 holds 60 symbol characters: up to 120 digits, fewer for other
// data, so its maximum is only a bound and a longer symbol is refused when encoded. GS1-128
// data can be no longer than its human-readable text, which zint holds in 127 bytes.
constexpr int kCode39Max = 85;
constexpr int kItfMax = 90;
constexpr int kCodabarMax = 60;
constexpr int kCode128Max = 120;
constexpr int kGs1128Max = 127;

// Protocol 10 ("Laser Bar Code") is defined nowhere and has no row. 785 is reported so that
// Micro QR Code is offered; the object builds it with its QR builder, never through us.
constexpr BcdProtocolRow kBcdProtocols[] = {
    {0, BARCODE_CODE39, 1, kCode39Max, BcdWidening::narrowWide, BcdGuards::none, BcdCharset::code39, 0, 0},
    {1, BARCODE_C25INTER, 1, kItfMax, BcdWidening::narrowWide, BcdGuards::none, BcdCharset::digits, 0, 0},
    {2, BARCODE_UPCA, 11, 11, BcdWidening::singleWidth, BcdGuards::upcA, BcdCharset::digits, -1, 0},
    {3, BARCODE_UPCE, 6, 7, BcdWidening::singleWidth, BcdGuards::upcE, BcdCharset::digits, -1, 0},
    {4, BARCODE_EANX, 12, 12, BcdWidening::singleWidth, BcdGuards::ean13, BcdCharset::digits, -1, 0},
    {5, BARCODE_EANX, 7, 7, BcdWidening::singleWidth, BcdGuards::ean8, BcdCharset::digits, -1, 0},
    {6, BARCODE_CODABAR, 1, kCodabarMax, BcdWidening::narrowWide, BcdGuards::none, BcdCharset::codabar, 0, 0},
    {7, BARCODE_CODE128, 1, kCode128Max, BcdWidening::singleWidth, BcdGuards::none, BcdCharset::anyByte, 0, 0},
    {8, BARCODE_GS1_128, 1, kGs1128Max, BcdWidening::singleWidth, BcdGuards::none, BcdCharset::gs1, 0, 0},
    {9, BARCODE_POSTNET, 5, 11, BcdWidening::postal, BcdGuards::postal, BcdCharset::postal, 0, 0},
    {11, BARCODE_EANX, 14, 14, BcdWidening::singleWidth, BcdGuards::ean13, BcdCharset::digits, 13, 2},
    {12, BARCODE_EANX, 17, 17, BcdWidening::singleWidth, BcdGuards::ean13, BcdCharset::digits, 13, 5},
    {785, 0, 1, kBcdAnyLength, BcdWidening::singleWidth, BcdGuards::none, BcdCharset::anyByte, 0, 0},
};

}  // namespace

const BcdProtocolRow* BcdProtocolTable::Find(int protocol)
{
    for (const BcdProtocolRow& row : kBcdProtocols)
        if (row.protocol == protocol)
            return &row;
    return nullptr;
}
