// The layouts of the print-setup pages. The resource library holds no templates for them
// (12000 the printer page, 12001 the tape and label page, 12002 the stamp page), so they are
// laid out here, in dialog units, with the control numbers the pages work with.
#pragma once

#include "platform/LxDialogTemplate.h"

namespace LxPrintSetupTemplates {
constexpr UINT Printer = 12000, Label = 12001, Stamp = 12002;
// FALSE for any other number.
BOOL Load(UINT id, LxDialogTemplate& out);
}  // namespace LxPrintSetupTemplates
