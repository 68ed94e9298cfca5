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

// The weights of the page's drawing work (LxDC::kMaxPageWork). A step is about 40 ns of one
// core's work; each weight is what one unit of its kind cost on images at 300 dpi and on PDF
// pages in the release build: a call with its state 1-2 us, and a clip a vector device writes
// for it 2-5 us; a vertex of a filled figure 0.3 us, of a wide pen's outline 5-10 us (its
// joins and the region of the stroke), of a thin outline on a vector device 1-5 us (straight
// pieces are written one by one); a row that a filled edge crosses 0.1 us, antialiased 0.5
// us; a pixel walked by a thin pen 10 ns, by a wide one on an image 80 ns; a row or column of
// an ellipse's region 0.2 us; a filled pixel 0.07 ns; a scaled picture's pixel 2-4 ns, a
// copied or converted one 0.5 ns; a glyph drawn as text 0.7 us; a rectangle of a batch
// 0.3-0.5 us; a picture written into a vector device 40-130 ns a pixel the first time it is
// drawn on the page (compressed), and 0.5 ns a pixel each time.
namespace Steps {
inline constexpr qint64 kCallSteps = 32;
inline constexpr qint64 kVectorClipSteps = 64;
inline constexpr qint64 kVertexSteps = 8;
inline constexpr qint64 kShapeEdgeSteps = 8;
inline constexpr qint64 kVectorThinVertexSteps = 64;
inline constexpr qint64 kWideVertexSteps = 256;
inline constexpr qint64 kRowSteps = 4;
inline constexpr qint64 kSmoothRowSteps = 16;
inline constexpr qint64 kWidePixelSteps = 2;
inline constexpr qint64 kThinPixelsPerStep = 4;
inline constexpr qint64 kFilledPixelsPerStep = 512;
inline constexpr qint64 kScaledPixelsPerStep = 16;
inline constexpr qint64 kCopiedPixelsPerStep = 64;
inline constexpr qint64 kWrittenPictureSteps = 1;
inline constexpr qint64 kGlyphSteps = 16;
inline constexpr qint64 kRectSteps = 8;
}  // namespace Steps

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
