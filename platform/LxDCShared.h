// What the three files of LxDC share and nothing else needs: the colour and pen records the
// drawing calls resolve, and the helpers that both the drawing and the bitmap transfers use.
#pragma once

#include "platform/LxDC.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <optional>
#include <vector>

namespace LxDCShared {

inline constexpr COLORREF White = 0xFFFFFF;

// The composition mode of a binary raster operation that Qt has; nothing for the others.
std::optional<QPainter::CompositionMode> RasterMode(int rop);
// A 1-bit cell as a 32-bit texture; a colour left out makes its bits transparent.
QImage TwoColourTexture(const QImage& mono, std::optional<QRgb> zero, std::optional<QRgb> one);

}  // namespace LxDCShared

// What one colour becomes under the drawing mode: a colour and a composition mode, or nothing.
struct LxDC::Ink {
    bool skip = false;
    QColor color;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
};

struct LxDC::Fill {
    enum Kind { None, Solid, Texture, HatchLines } kind = None;
    Ink ink;  // Solid and HatchLines: the colour; Texture: the mode
    QImage texture;
    qreal textureScale = 1;
    int hatch = 0;
};

struct LxDC::DevicePen {
    enum Kind { None, Cosmetic, Wide } kind = None;
    int width = 1;
    Ink ink;
    Ink gapInk;  // styled cosmetic pens on an opaque background
    std::vector<qreal> dashes;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    bool insideFrame = false;
};
