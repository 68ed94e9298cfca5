// The accelerator tables: the main frame's keys, the layout view's tool keys and the print
// preview's keys.
#include "resources/CnResData.h"

#define TABLE(id, entries) {id, sizeof(entries) / sizeof(entries[0]), entries}

namespace {

constexpr uint16_t V = FVIRTKEY;

const LxResAccel kMainFrame[] = {
    {V | FSHIFT, VK_F1, 57669},
    {V, VK_F1, 57667},
    {V | FCONTROL, 'N', 40200},
    {V | FCONTROL, 'P', 57607},
    {V | FCONTROL, 'Z', 57643},
    {V | FCONTROL, 'X', 57635},
    {V | FCONTROL, 'C', 57634},
    {V | FCONTROL, 'V', 57637},
    {V | FCONTROL, 'A', 57642},
    {V | FCONTROL, 'Q', 40135},
    {V | FCONTROL, 'E', 40136},
    {V | FCONTROL, 'R', 40137},
    {V | FCONTROL, 'F', 40104},
    {V, VK_F5, 41041},
    {V | FCONTROL, VK_ADD, 33371},
    {V | FCONTROL, VK_SUBTRACT, 33372},
    {V | FCONTROL, VK_MULTIPLY, 33370},
    {V | FALT, VK_NEXT, 40102},
    {V | FALT, VK_PRIOR, 40101},
};

// Character keys match whatever modifiers are held, so both cases are listed.
const LxResAccel kLayoutTools[] = {
    {0, '+', 33350},
    {0, '-', 33353},
    {0, 'C', 34023}, {0, 'c', 34023},
    {0, 'E', 34023}, {0, 'e', 34023},
    {0, 'F', 34026}, {0, 'f', 34026},
    {0, 'G', 33012}, {0, 'g', 33012},
    {0, 'L', 34020}, {0, 'l', 34020},
    {0, 'N', 34022}, {0, 'n', 34022},
    {0, 'O', 34025}, {0, 'o', 34025},
    {0, 'P', 34024}, {0, 'p', 34024},
    {0, 'R', 34021}, {0, 'r', 34021},
    {0, 'S', 34001}, {0, 's', 34001},
    {0, 'T', 34010}, {0, 't', 34010},
    {0, 'V', 34011}, {0, 'v', 34011},
    {V, VK_BACK, 57632},
    {V, VK_TAB, 33360},
    {V | FSHIFT, VK_TAB, 33361},
};

const LxResAccel kPrintPreview[] = {
    {V, VK_NEXT, 58114},
    {V, VK_PRIOR, 58115},
    {V, VK_ESCAPE, 58112},
};

} // namespace

const LxResAccelTable g_cnresAccelerators[] = {
    TABLE(128, kMainFrame),
    TABLE(152, kLayoutTools),
    TABLE(30997, kPrintPreview),
};

const uint32_t g_cnresAcceleratorCount = sizeof(g_cnresAccelerators) / sizeof(g_cnresAccelerators[0]);
