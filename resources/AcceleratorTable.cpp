// The accelerator tables: the main frame's keys, the layout view's tool keys and the print
// preview's keys.
#include "resources/CnCommandIds.h"
#include "resources/CnResData.h"

// The entry count comes from sizeof, so entries must be the array itself; a pointer would give a
// wrong count.
#define TABLE(id, entries) {id, sizeof(entries) / sizeof(entries[0]), entries}

namespace {

// With this flag the key is a virtual-key code, and the shift, control and alt flags must match;
// without it the key is a character.
constexpr uint16_t V = FVIRTKEY;

// Letters can stand as 'N' or 'P' because their virtual-key codes equal the upper-case characters.
// F1 is listed with and without shift, each for its own command.
const LxResAccel kMainFrame[] = {
    {V | FSHIFT, VK_F1, CnCmd::ContextHelp},
    {V, VK_F1, CnCmd::HelpTopics},
    {V | FCONTROL, 'N', CnCmd::NewContact},
    {V | FCONTROL, 'P', CnCmd::PrintFirst},
    {V | FCONTROL, 'Z', CnCmd::Undo},
    {V | FCONTROL, 'X', CnCmd::Cut},
    {V | FCONTROL, 'C', CnCmd::Copy},
    {V | FCONTROL, 'V', CnCmd::Paste},
    {V | FCONTROL, 'A', CnCmd::SelectAll},
    {V | FCONTROL, 'Q', CnCmd::MarkOn},
    {V | FCONTROL, 'E', CnCmd::MarkOff},
    {V | FCONTROL, 'R', CnCmd::MarkInvert},
    {V | FCONTROL, 'F', CnCmd::Find},
    {V, VK_F5, CnCmd::RefreshTree},
    {V | FCONTROL, VK_ADD, CnCmd::ZoomIn},
    {V | FCONTROL, VK_SUBTRACT, CnCmd::ZoomOut},
    {V | FCONTROL, VK_MULTIPLY, CnCmd::ZoomOneToOne},
    {V | FALT, VK_NEXT, CnCmd::NextRecord},
    {V | FALT, VK_PRIOR, CnCmd::PreviousRecord},
};

// Character keys match whatever modifiers are held, so both cases are listed.
// Each letter key with its upper and lower case on one line.
// clang-format off
const LxResAccel kLayoutTools[] = {
    {0, '+', CnCmd::ArrangeFirst},
    {0, '-', CnCmd::ArrangeLast},
    {0, 'C', CnCmd::DrawTool4}, {0, 'c', CnCmd::DrawTool4},
    {0, 'E', CnCmd::DrawTool4}, {0, 'e', CnCmd::DrawTool4},
    {0, 'F', CnCmd::DrawTool7}, {0, 'f', CnCmd::DrawTool7},
    {0, 'G', CnCmd::Command33012}, {0, 'g', CnCmd::Command33012},
    {0, 'L', CnCmd::DrawTool1}, {0, 'l', CnCmd::DrawTool1},
    {0, 'N', CnCmd::DrawTool3}, {0, 'n', CnCmd::DrawTool3},
    {0, 'O', CnCmd::DrawTool5}, {0, 'o', CnCmd::DrawTool5},
    {0, 'P', CnCmd::DrawTool6}, {0, 'p', CnCmd::DrawTool6},
    {0, 'R', CnCmd::DrawTool2}, {0, 'r', CnCmd::DrawTool2},
    {0, 'S', CnCmd::SelectTool}, {0, 's', CnCmd::SelectTool},
    {0, 'T', CnCmd::HorzTextTool}, {0, 't', CnCmd::HorzTextTool},
    {0, 'V', CnCmd::VertTextTool}, {0, 'v', CnCmd::VertTextTool},
    {V, VK_BACK, CnCmd::Delete},
    {V, VK_TAB, CnCmd::NextObject},
    {V | FSHIFT, VK_TAB, CnCmd::PreviousObject},
};
// clang-format on

const LxResAccel kPrintPreview[] = {
    {V, VK_NEXT, CnCmd::PreviewNext},
    {V, VK_PRIOR, CnCmd::PreviewPrevious},
    {V, VK_ESCAPE, CnCmd::PreviewClose},
};

} // namespace

// The header's extern declaration gives this const array external linkage; without the include it
// would be private to this source file. Page Down can mean the next record in one table and the
// next preview page in another because the tables are separate.
const LxResAccelTable g_cnresAccelerators[] = {
    TABLE(128, kMainFrame),
    TABLE(152, kLayoutTools),
    TABLE(30997, kPrintPreview),
};

// Other source files see the array without its bound and need this count; it follows when a table
// is added above.
const uint32_t g_cnresAcceleratorCount = sizeof(g_cnresAccelerators) / sizeof(g_cnresAccelerators[0]);
