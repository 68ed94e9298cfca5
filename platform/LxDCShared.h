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

// The weights of the page's drawing work (LxDC::kMaxPageWork), in steps of about 40 ns of one
// core: each is what one unit of its kind cost on images at 300 dpi and on PDF pages (written
// and compressed) in the release build.
namespace Steps {
// A drawing call with its state, 1-2 us; the clip a vector device writes for it anew, 2-5 us.
inline constexpr qint64 kCallSteps = 32;
inline constexpr qint64 kVectorClipSteps = 64;
// A vertex of a filled figure or of a thin outline on an image, 0.3 us; of a filled figure on
// a vector device, 1 us; of a thin outline there, 1-5 us (straight pieces are written one by
// one); of a wide pen's outline, its joins and the region of its stroke, 5-10 us.
inline constexpr qint64 kVertexSteps = 8;
inline constexpr qint64 kVectorVertexSteps = 32;
inline constexpr qint64 kVectorThinVertexSteps = 64;
inline constexpr qint64 kWideVertexSteps = 256;
// A row that a filled edge crosses, 0.1 us, antialiased 0.5 us; a row or column of an
// ellipse's region, 0.2 us.
inline constexpr qint64 kRowSteps = 4;
inline constexpr qint64 kSmoothRowSteps = 16;
inline constexpr qint64 kShapeEdgeSteps = 8;
// A pixel that a wide pen walks on an image, 80 ns; one that a thin pen walks, 10 ns; a
// filled pixel, 0.07 ns.
inline constexpr qint64 kWidePixelSteps = 2;
inline constexpr qint64 kThinPixelsPerStep = 4;
inline constexpr qint64 kFilledPixelsPerStep = 512;
// A picture's pixel scaled, 2-4 ns, copied or converted, 0.5 ns, and making the converted
// copy, 5 us. Written into a vector device a picture's pixel costs 40-130 ns the first time
// on a page; it counts a step, as pictures answer to a bound of their own when they are read.
inline constexpr qint64 kScaledPixelsPerStep = 16;
inline constexpr qint64 kCopiedPixelsPerStep = 64;
inline constexpr qint64 kConvertedPictureSteps = 128;
inline constexpr qint64 kWrittenPictureSteps = 1;
// A glyph drawn as text, 0.7 us and 0.3 us more to compress.
inline constexpr qint64 kGlyphSteps = 24;
// A rectangle of a batch, 0.3 us on an image and 1 us on a vector device, where a band of a
// rectangle's frame and a dash of a thin styled pen are fills of their own, 5 us; a dash of a
// wide styled pen, an outline of its own, 2.5 us on an image and 20 us on a vector device.
inline constexpr qint64 kRectSteps = 8;
inline constexpr qint64 kVectorRectSteps = 32;
inline constexpr qint64 kVectorBandSteps = 128;
inline constexpr qint64 kWideDashSteps = 64;
inline constexpr qint64 kVectorWideDashSteps = 512;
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
