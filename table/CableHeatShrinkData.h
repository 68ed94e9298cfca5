// The heat-shrink sleeve: as the self-laminating label, under its own element and sub-key.
#pragma once

#include "table/CableSelfLamiData.h"

class CCableHeatShrinkData : public CCableSelfLamiData {
public:
    CCableHeatShrinkData();
};
