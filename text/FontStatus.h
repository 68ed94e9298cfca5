// A font style value that style operations pass between objects: the face and the size a
// text hands to other objects' LoadStyleFromPanel.
#pragma once

#include "platform/Object.h"

#include <QString>

class CFontStatus : public CObject {
    DECLARE_DYNCREATE(CFontStatus)
public:
    CFontStatus() = default;

    QString faceName;
    int source = 0;  // 0 when a text object made it
    int size = 0;    // 1/10 point
};
