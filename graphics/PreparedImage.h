// The picture of a packed DIB in the form it is drawn in: made into a QImage once, with the
// colour key turned into transparency, a grey picture tinted to two colours and the flip
// applied, and kept with what it was made from, so that a redraw costs one image draw. Every
// object that draws the same block with the same options at the same size is handed the same
// image: a print target then holds the picture once, however many objects show it.
#pragma once

#include "platform/LxTypes.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>

class CPreparedImage {
public:
    struct Options {
        bool keyed = false;
        COLORREF key = 0;  // pixels of exactly this colour become transparent
        bool tinted = false;
        COLORREF fore = 0;  // black becomes fore, white back, greys lie between
        COLORREF back = 0xFFFFFF;
        int flip = 0;  // 1 left-right, 2 top-bottom, 3 both (a half turn)
        bool operator==(const Options&) const = default;
    };

    // The whole image of `dib` with the options; a null image when the DIB does not check. The
    // block is kept (shared) as the image's key: a changed block is a different block.
    const QImage& Get(const QByteArray& dib, const Options& options);
    // The part `source` of that image (its pixels, flip applied) made at `size`, which is no
    // larger than the part: what a target needs that shows the part at that size. Each pixel is
    // the average of the pixels it covers, or with `nearest` the one at its centre; a large part
    // shown many times smaller is averaged from a base reduced from it once for every size.
    const QImage& GetScaled(const QByteArray& dib, const Options& options, const QRect& source, const QSize& size,
                            bool nearest);
    // The metafile `metafile` played so that its frame fills `frame` of an image of `size` at
    // `dpi` (across, down), transparent elsewhere, then tinted when the options say so; null when it cannot be
    // made. The objects that play the same bytes into the same image share one play.
    const QImage& GetPlayed(const QByteArray& metafile, const Options& options, const QSize& size, const QRect& frame,
                            const QSize& dpi);
    // Whether every pixel of the image GetPlayed gave last is grey: looked at once an image.
    bool PlayedIsGrey() const;
    void Clear();

    // A packed DIB as a 32-bit image, top row first; null when it does not check.
    static QImage FromDib(const QByteArray& dib);
    // The part `source` of a packed DIB (not flipped) as a 32-bit image of `size`, each pixel the
    // average of those it covers (keyed ones counting as transparent) or, with `nearest`, the one
    // at its centre; read a row at a time, so that only the result is ever held.
    static QImage FromDibScaled(const QByteArray& dib, const QRect& source, const QSize& size, bool nearest,
                                const Options& options);
    // Maps every pixel's channels from black..white onto fore..back, keeping alpha.
    static void Tint(QImage& image, COLORREF fore, COLORREF back);
    // True for a 24-bit DIB whose pixels all have equal blue, green and red. The objects that
    // show one picture share its block, so the answer for the last block is kept: a page of
    // many such objects looks at the pixels once.
    static bool IsGrey24(const QByteArray& dib);
    // An object lets go of a block it showed: the memo keeps it no longer.
    static void ForgetGrey(const QByteArray& dib);

    struct Entry;

private:
    std::shared_ptr<const Entry> m_whole;
    std::shared_ptr<const Entry> m_scaled;
};
