/*
 * Reuses the self-laminating record whole, with two constructor strings of its own.
 */
#include "table/CableHeatShrinkData.h"

CCableHeatShrinkData::CCableHeatShrinkData() : CCableSelfLamiData("cable:heatshrink", "HeatShrink")
{
}
