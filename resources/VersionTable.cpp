// The library's version block: English (United Kingdom), UTF-16 string table.
#include "resources/CnResData.h"

namespace {
const LxResVersionString kStrings[] = {
    {u"CompanyName", u"Quenral Industries, Ltd."},
    {u"FileDescription", u"Lumarix Address Book Resource"},
    {u"FileVersion", u"1.2.001"},
    {u"InternalName", u"CnRes"},
    {u"OriginalFilename", u"libcnres.so"},
    {u"ProductName", u"Lumarix Address Book"},
    {u"ProductVersion", u"1.2.001"},
};
} // namespace

// The string count is computed from kStrings, so a row can be added without touching it. The
// numeric version quads are separate from the "1.2.001" text, so change both together.
const LxResVersion g_cnresVersion = {
    {1, 2, 0, 1},
    {1, 2, 0, 1},
    0x0809,
    1200,
    sizeof(kStrings) / sizeof(kStrings[0]),
    kStrings,
};
