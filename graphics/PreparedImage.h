// The picture of a packed DIB in the form it is drawn in: made into a QImage once, with the
// colour key turned into transparency, a grey picture tinted to two colours and the flip
// applied, and kept with what it was made from, so that a redraw costs one image draw.
#pragma once

#include "platform/LxTypes.h"

#include <QByteArray>
#include <QImage>

class CPreparedImage {
public:
    struct Options {
        bool keyed = false;
        COLORREF key = 0;       // pixels of exactly this colour become transparent
        bool tinted = false;
        COLORREF fore = 0;      // black becomes fore, white back, greys lie between
        COLORREF back = 0xFFFFFF;
        int flip = 0;           // 1 left-right, 2 top-bottom, 3 both (a half turn)
        bool operator==(const Options&) const = default;
    };

    // The image of `dib` with the options; a null image when the DIB does not check. The
    // block is kept (shared) as the cache's key: a changed block is a different block.
    const QImage& Get(const QByteArray& dib, const Options& options);
    void Clear();
    // How many images were made (tests and the benchmark's cold draw).
    int Builds() const { return m_builds; }

    // A packed DIB as a 32-bit image, top row first; null when it does not check.
    static QImage FromDib(const QByteArray& dib);
    // Maps every pixel's channels from black..white onto fore..back, keeping alpha.
    static void Tint(QImage& image, COLORREF fore, COLORREF back);
    // True for a 24-bit DIB whose pixels all have equal blue, green and red.
    static bool IsGrey24(const QByteArray& dib);

private:
    QByteArray m_source;
    Options m_options;
    QImage m_image;
    int m_builds = 0;
};
