// The value passed with the arranged-text style group: four integers, of which the first
// carries an alignment.
#pragma once

#include "platform/Object.h"

class CArrangeTxtStatus : public CObject {
    DECLARE_DYNCREATE(CArrangeTxtStatus)
public:
    CArrangeTxtStatus() = default;

    int values[4] = {0, 0, 0, 0};
};
