#include "platform/text/LxGlyphMasks.h"

#include "TextLayerHelpers.h"

#include "platform/LxDC.h"
#include "platform/LxWorkProbe.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxTextDraw.h"

#include <QImage>

#include <gtest/gtest.h>

#include <unicode/uscript.h>

#include <functional>

namespace {

SCRIPT_ANALYSIS latinItem()
{
    SCRIPT_ANALYSIS sa;
    sa.eScript = USCRIPT_LATIN;
    return sa;
}

struct Page {
    Page(int dpi, QImage::Format format = QImage::Format_RGB32) : image(600 * dpi / 300, 400 * dpi / 300, format)
    {
        image.fill(Qt::white);
    }
    // `draw` in a context of layout units (720 an inch) with `clip` (device pixels) when not empty.
    void Draw(int dpi, const QRect& clip, const std::function<void(LxDC&)>& draw)
    {
        LxDC dc = LxDC::ForImage(image, dpi, dpi);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(dpi, dpi);
        if (!clip.isEmpty()) {
            const LxRegion region =
                LxRegion::Rect(LxRect(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1));
            dc.SelectClipRgn(&region);
        }
        draw(dc);
    }
    QImage image;
};

}  // namespace

// Aliased runs drawn from kept glyph pixels set the pixels of filling their outlines, but for a
// rare pixel on an edge: at two scales (kept rows are not shared between them), with a clip
// through the run, at the page's top left corner (glyphs there are filled as outlines), in
// two faces whose glyph numbers meet, and drawn a second time from what was kept.
TEST(LxGlyphMasks, KeptGlyphsSetThePixelsOfTheirOutlines)
{
    struct Case {
        const char* name;
        const char* face;
        int dpi;
        QPointF origin;  // layout units
        QRect clip;      // device pixels, none when empty
        int angle;
    };
    const Case cases[] = {
        {"300 dpi", "Liberation Sans", 300, QPointF(100, 300), {}, 0},
        {"600 dpi", "Liberation Sans", 600, QPointF(100, 300), {}, 0},
        {"other face", "DejaVu Serif", 300, QPointF(100, 300), {}, 0},
        {"clipped", "Liberation Sans", 300, QPointF(103, 297), QRect(90, 80, 120, 60), 0},
        {"corner", "Liberation Sans", 300, QPointF(-20, 30), {}, 0},
        {"turned", "Liberation Sans", 300, QPointF(600, 100), {}, 900},
    };
    LxGlyphMasks::Clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LxFont font(MakeLogFont(QString::fromLatin1(c.face), 60));
        ASSERT_TRUE(font.IsValid());
        const ShapedText s = ShapeItem(font, QStringLiteral("Kowalski & Søn, Wrocław 1999"), latinItem());
        const LxGlyphRun run{s.glyphs.data(), s.advances.data(), s.offsets.data(), int(s.glyphs.size()), true};
        Page masked(c.dpi), outlines(c.dpi), again(c.dpi);
        const int64_t missesBefore = LxWorkProbe::Read("LxGlyphMasks.Misses");
        masked.Draw(c.dpi, c.clip,
                    [&](LxDC& dc) { LxTextDraw::FillRun(dc, font, run, c.origin, c.angle, RGB(160, 20, 30), false); });
        EXPECT_GT(LxWorkProbe::Read("LxGlyphMasks.Misses"), missesBefore);
        outlines.Draw(c.dpi, c.clip, [&](LxDC& dc) {
            dc.FillAlpha(LxTextDraw::RunPath(font, run, c.origin, c.angle), RGB(160, 20, 30), 255, false);
        });
        const int64_t hitsBefore = LxWorkProbe::Read("LxGlyphMasks.Hits");
        const int64_t missesAgain = LxWorkProbe::Read("LxGlyphMasks.Misses");
        again.Draw(c.dpi, c.clip,
                   [&](LxDC& dc) { LxTextDraw::FillRun(dc, font, run, c.origin, c.angle, RGB(160, 20, 30), false); });
        EXPECT_EQ(LxWorkProbe::Read("LxGlyphMasks.Misses"), missesAgain);
        EXPECT_GT(LxWorkProbe::Read("LxGlyphMasks.Hits"), hitsBefore);
        EXPECT_EQ(again.image, masked.image);
        EXPECT_NE(masked.image, Page(c.dpi).image);
        const int apart = PixelsApartOffEdges(masked.image, outlines.image);
        EXPECT_GE(apart, 0);
        EXPECT_LE(apart, 2);
        if (!c.clip.isEmpty()) {
            for (int y = 0; y < masked.image.height(); ++y) {
                for (int x = 0; x < masked.image.width(); ++x) {
                    if (!c.clip.contains(x, y)) {
                        ASSERT_EQ(masked.image.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
                    }
                }
            }
        }
    }
}

// An image whose pixels cannot be written straight (not premultiplied) draws nothing this way
// and the run's outlines are filled instead.
TEST(LxGlyphMasks, RefusesImagesItCannotWriteStraight)
{
    const LxFont font(MakeLogFont(QStringLiteral("Liberation Sans"), 60));
    ASSERT_TRUE(font.IsValid());
    const LxMaskedGlyph glyph{36, LxTextDraw::GlyphPlacement(QPointF(100, 300), 0, 0, 0, 0)};
    Page page(300, QImage::Format_ARGB32);
    const QImage blank = page.image;
    page.Draw(300, {}, [&](LxDC& dc) { EXPECT_FALSE(LxGlyphMasks::Fill(dc, font, &glyph, 1, true, RGB(0, 0, 0))); });
    EXPECT_EQ(page.image, blank);
}
