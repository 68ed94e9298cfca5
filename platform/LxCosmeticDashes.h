// The dash patterns of styled one-pixel pens, shared by the device context that draws them
// and by the drawing code that lays the same dashes out itself.
#pragma once

#include "platform/LxTypes.h"

#include <QtGlobal>

#include <vector>

// Dashes and gaps in device pixels, starting with a dash; empty for a solid pen.
const std::vector<qreal>& LxCosmeticDashes(UINT style);
