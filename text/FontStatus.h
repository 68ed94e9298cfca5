// A font style value that style operations pass between objects: the face and the size a
// text hands to other objects' LoadStyleFromPanel, and the attributes the property toolbars
// apply to runs by selector bits (1 face, 2 size, 4 style, 8 effect, 0x10 strike-out,
// 0x20 underline, 0x40 colour).
#pragma once

#include "platform/LxTypes.h"
#include "platform/Object.h"

#include <QString>

class CFontStatus : public CObject {
    DECLARE_DYNCREATE(CFontStatus)
public:
    CFontStatus() = default;

    QString faceName;
    int source = 0;  // 0 when a text object made it
    int size = 0;    // 1/10 point
    int styleIndex = 0;  // italic 1, bold 2
    int effect = 0;
    int strikeOut = 0;
    int underline = 0;
    COLORREF textColor = 0;
};
