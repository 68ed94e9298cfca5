// The one place where stored colour values (red in the low byte) meet Qt colours.
#pragma once

#include "platform/LxTypes.h"

#include <QColor>

class LxColor {
public:
    static QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
    static QRgb ToQRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
    static COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
    static COLORREF FromQRgb(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }
};
