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
};
