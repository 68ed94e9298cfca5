// What the PST reader program takes from a libpst contact item for each of the 52 contact
// properties (UTF-8; empty where the item has nothing or the property has no counterpart).
#pragma once

#include <array>
#include <string>

struct pst_item;

class CPstContactMap {
public:
    static constexpr int kProperties = 52;
    // The item's strings are turned into UTF-8 in place.
    static std::array<std::string, kProperties> Values(pst_item* item);
};
