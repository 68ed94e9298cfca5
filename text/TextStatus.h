// A paragraph style value passed with the text style group: one int, which the selector bits
// of the receiving style operation route to a field.
#pragma once

#include "platform/Object.h"

class CTextStatus : public CObject {
    DECLARE_DYNCREATE(CTextStatus)
public:
    CTextStatus() = default;

    int value = 0;
    int second = 0;
};
