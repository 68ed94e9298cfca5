// The engine's data check: accepts the characters of the protocol's symbology only. Codabar's
// start/stop letters a-d come back upper case and POSTNET's hyphens and blanks are dropped;
// the answer never grows longer than the data.
#pragma once

#include <string>
#include <string_view>

struct BcdProtocolRow;

class BcdDataCheck {
public:
    // True when the data is acceptable; `accepted` then holds what replaces it.
    static bool Check(const BcdProtocolRow& row, std::string_view data, std::string* accepted);
    // The bracketed form zint takes of GS1-128 data, parenthesised or raw with 0xD1 as FNC1;
    // false, with the reason, when the data is no element string. Parentheses only ever
    // delimit application identifiers: as data they would make a symbol no reader accepts.
    static bool Gs1Bracketed(std::string_view data, std::string* bracketed, std::string* reason);
};
