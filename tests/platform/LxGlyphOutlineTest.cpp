#include "platform/LxDC.h"
#include "TextLayerHelpers.h"

#include "platform/text/LxGlyphOutline.h"
#include "platform/text/LxTextDraw.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <unicode/uscript.h>

namespace {

SCRIPT_ANALYSIS latin()
{
    SCRIPT_ANALYSIS sa;
    sa.eScript = USCRIPT_LATIN;
    return sa;
}

// The painted ink's bounding box in a white image, or a null rectangle.
QRect inkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// A run's outlines put together point by point through QTransform::map, with each quadratic
// segment through QPainterPath::quadTo: the path as the drawing made it before it mapped the
// points itself.
QPainterPath referenceRunPath(const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    QTransform toDevice;
    toDevice.translate(origin.x(), origin.y());
    toDevice.rotate(angle / 10.0);
    constexpr double k = 1.0 / LxGlyphOutline::kUnitsPerLayoutUnit;
    LxGlyphOutline outline;
    double pen = 0;
    for (int i = 0; i < run.count; ++i) {
        if (font.GetGlyphOutline(run.glyphs[i], GGO_NATIVE | GGO_GLYPH_INDEX, nullptr, &outline) > 0) {
            const QTransform t = QTransform(1, 0, 0, -1, pen + run.offsets[i].du, -run.offsets[i].dv) * toDevice;
            const auto map = [&](LxGlyphOutline::Point p) { return t.map(QPointF(p.x * k, p.y * k)); };
            for (const LxGlyphOutline::Segment& s : outline.Segments()) {
                switch (s.kind) {
                case LxGlyphOutline::Kind::Move: path.moveTo(map(s.p[0])); break;
                case LxGlyphOutline::Kind::Line: path.lineTo(map(s.p[0])); break;
                case LxGlyphOutline::Kind::Quadratic: path.quadTo(map(s.p[0]), map(s.p[1])); break;
                case LxGlyphOutline::Kind::Cubic: path.cubicTo(map(s.p[0]), map(s.p[1]), map(s.p[2])); break;
                }
            }
        }
        pen += run.advances[i];
    }
    return path;
}

// Element for element, to the last bit of every coordinate.
bool sameElements(const QPainterPath& a, const QPainterPath& b)
{
    if (a.elementCount() != b.elementCount() || a.fillRule() != b.fillRule())
        return false;
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element &e = a.elementAt(i), &f = b.elementAt(i);
        if (e.type != f.type || std::bit_cast<quint64>(e.x) != std::bit_cast<quint64>(f.x) ||
            std::bit_cast<quint64>(e.y) != std::bit_cast<quint64>(f.y))
            return false;
    }
    return true;
}

}  // namespace

TEST(LxGlyphOutline, CffOutlinesAreClosedContoursWithCubicSegments)
{
    const LxFont cff(MakeLogFont(QStringLiteral("Nimbus Sans"), 240));
    const LxFont ttf(MakeLogFont(QStringLiteral("DejaVu Sans"), 240));
    for (char32_t ch : U"OSg8&") {
        if (!ch)
            continue;
        LxGlyphOutline outline;
        GLYPHMETRICS gm;
        ASSERT_GT(cff.GetGlyphOutline(ch, GGO_NATIVE, &gm, &outline), 0) << char(ch);
        EXPECT_TRUE(outline.ContoursClosed()) << char(ch);
        EXPECT_TRUE(outline.HasKind(LxGlyphOutline::Kind::Cubic)) << char(ch);
        EXPECT_FALSE(outline.HasKind(LxGlyphOutline::Kind::Quadratic)) << char(ch);

        // The outline's extent is the black box (layout units, y up).
        QPainterPath path;
        outline.AppendTo(path, QTransform());
        const QRectF r = path.boundingRect();
        EXPECT_NEAR(r.left(), gm.gmptGlyphOrigin.x, 1.0) << char(ch);
        EXPECT_NEAR(r.bottom(), gm.gmptGlyphOrigin.y, 1.0) << char(ch);
        // (The black box is rounded outwards to whole units.)
        EXPECT_NEAR(r.width(), gm.gmBlackBoxX, 2.0) << char(ch);
        EXPECT_NEAR(r.height(), gm.gmBlackBoxY, 2.0) << char(ch);

        LxGlyphOutline quadratic;
        ASSERT_GT(ttf.GetGlyphOutline(ch, GGO_NATIVE, nullptr, &quadratic), 0);
        EXPECT_TRUE(quadratic.ContoursClosed());
        EXPECT_TRUE(quadratic.HasKind(LxGlyphOutline::Kind::Quadratic)) << char(ch);
        EXPECT_FALSE(quadratic.HasKind(LxGlyphOutline::Kind::Cubic)) << char(ch);
    }
    LxGlyphOutline o;
    cff.GetGlyphOutline(U'O', GGO_NATIVE, nullptr, &o);
    EXPECT_EQ(o.ContourCount(), 2);
}

TEST(LxGlyphOutline, OutlinesReadAgainAreTheSame)
{
    // Outlines are kept per font instance once read: a second reading, into an outline that
    // holds another glyph, gives the first one's segments and metrics; another size its own.
    const LxFont small(MakeLogFont(QStringLiteral("DejaVu Sans"), 240));
    const LxFont large(MakeLogFont(QStringLiteral("DejaVu Sans"), 480));
    auto same = [](const LxGlyphOutline& a, const LxGlyphOutline& b) {
        return std::equal(a.Segments().begin(), a.Segments().end(), b.Segments().begin(), b.Segments().end(),
                          [](const LxGlyphOutline::Segment& x, const LxGlyphOutline::Segment& y) {
                              return x.kind == y.kind && std::equal(x.p, x.p + 3, y.p);
                          });
    };
    for (char32_t ch : {U'O', U'g'}) {
        LxGlyphOutline first, again, bigger;
        GLYPHMETRICS gm1, gm2, gm3;
        const int points = small.GetGlyphOutline(ch, GGO_NATIVE, &gm1, &first);
        ASSERT_GT(points, 0);
        ASSERT_GT(small.GetGlyphOutline(U'x', GGO_NATIVE, nullptr, &again), 0);
        EXPECT_EQ(small.GetGlyphOutline(ch, GGO_NATIVE, &gm2, &again), points);
        EXPECT_TRUE(same(again, first));
        EXPECT_EQ(std::memcmp(&gm1, &gm2, sizeof gm1), 0);
        EXPECT_EQ(large.GetGlyphOutline(ch, GGO_NATIVE, &gm3, &bigger), points);
        EXPECT_NEAR(gm3.gmCellIncX, 2 * gm1.gmCellIncX, 1);
        EXPECT_FALSE(same(bigger, first));
    }
}

TEST(LxGlyphOutline, EmptyAndMissingGlyphs)
{
    const LxFont font(MakeLogFont(QStringLiteral("DejaVu Sans"), 240));
    GLYPHMETRICS gm;
    LxGlyphOutline outline;
    EXPECT_EQ(font.GetGlyphOutline(U' ', GGO_NATIVE, &gm, &outline), 0);
    EXPECT_TRUE(outline.IsEmpty());
    EXPECT_EQ(gm.gmBlackBoxX, 0u);
    EXPECT_EQ(gm.gmBlackBoxY, 0u);
    EXPECT_EQ(gm.gmCellIncX, 76);
    EXPECT_EQ(font.GetGlyphOutline(60000, GGO_METRICS | GGO_GLYPH_INDEX, &gm), GDI_ERROR);
    EXPECT_EQ(LxFont().GetGlyphOutline(U'a', GGO_METRICS, &gm), GDI_ERROR);
    // A character no installed face has gets the missing glyph; one that only another face
    // has is drawn by that face, a full em wide.
    GLYPHMETRICS missing, notdef, linked;
    ASSERT_GT(font.GetGlyphOutline(0xE000, GGO_METRICS, &missing), 0);
    ASSERT_GT(font.GetGlyphOutline(0, GGO_METRICS | GGO_GLYPH_INDEX, &notdef), 0);
    EXPECT_EQ(missing, notdef);
    ASSERT_GT(font.GetGlyphOutline(U'日', GGO_METRICS, &linked), 0);
    EXPECT_EQ(linked.gmCellIncX, 240);
}

TEST(LxGlyphOutline, SyntheticBoldWidensGlyphsAndTheirAdvances)
{
    const LxFont regular(MakeLogFont(QStringLiteral("IPAGothic"), 240));
    const LxFont bold(MakeLogFont(QStringLiteral("IPAGothic"), 240, DEFAULT_CHARSET, FW_BOLD));
    ASSERT_TRUE(bold.SyntheticBold());
    GLYPHMETRICS r, b;
    ASSERT_GT(regular.GetGlyphOutline(U'I', GGO_METRICS, &r), 0);
    ASSERT_GT(bold.GetGlyphOutline(U'I', GGO_METRICS, &b), 0);
    // A 24th of the em: 10 units at 240.
    EXPECT_NEAR(int(b.gmBlackBoxX) - int(r.gmBlackBoxX), 10, 1);
    EXPECT_EQ(b.gmCellIncX, r.gmCellIncX + 10);

    const ShapedText rs = ShapeItem(regular, QStringLiteral("Hi there"), latin());
    const ShapedText bs = ShapeItem(bold, QStringLiteral("Hi there"), latin());
    ASSERT_EQ(rs.advances.size(), bs.advances.size());
    for (size_t i = 0; i < rs.advances.size(); ++i)
        EXPECT_EQ(bs.advances[i], rs.advances[i] + 10) << i;
    // A glyph without advance (a zero-width space) stays without.
    const ShapedText zw = ShapeItem(bold, QStringLiteral("a\u200Bb"), latin());
    ASSERT_EQ(zw.advances.size(), 3u);
    EXPECT_EQ(zw.advances[1], 0);
    EXPECT_TRUE(zw.attrs[1].fZeroWidth);
    EXPECT_EQ(zw.advances[0], ShapeItem(regular, QStringLiteral("a"), latin()).advances[0] + 10);
}

TEST(LxGlyphOutline, SyntheticItalicSlantsTheOutline)
{
    const LxFont regular(MakeLogFont(QStringLiteral("IPAGothic"), 240));
    const LxFont italic(MakeLogFont(QStringLiteral("IPAGothic"), 240, DEFAULT_CHARSET, FW_NORMAL, true));
    ASSERT_TRUE(italic.SyntheticItalic());
    GLYPHMETRICS r, i;
    ASSERT_GT(regular.GetGlyphOutline(U'I', GGO_METRICS, &r), 0);
    ASSERT_GT(italic.GetGlyphOutline(U'I', GGO_METRICS, &i), 0);
    // A fifth of the height more to the right at the top; the baseline stays.
    EXPECT_NEAR(int(i.gmBlackBoxX) - int(r.gmBlackBoxX), r.gmBlackBoxY / 5.0, 2);
    EXPECT_EQ(i.gmBlackBoxY, r.gmBlackBoxY);
    EXPECT_EQ(i.gmCellIncX, r.gmCellIncX);
    TEXTMETRICW tm;
    italic.GetTextMetrics(&tm);
    EXPECT_TRUE(tm.tmItalic);
}

TEST(LxGlyphOutline, UprightGlyphsOfVerticalWritingStandTurnedOnTheirCell)
{
    const LxFont horizontal(MakeLogFont(QStringLiteral("IPAGothic"), 240, SHIFTJIS_CHARSET));
    const LxFont vertical(MakeLogFont(QStringLiteral("@IPAGothic"), 240, SHIFTJIS_CHARSET));
    TEXTMETRICW tm;
    vertical.GetTextMetrics(&tm);
    const int cy = (tm.tmAscent - tm.tmDescent) / 2;

    GLYPHMETRICS h, v;
    ASSERT_GT(horizontal.GetGlyphOutline(U'ト', GGO_METRICS, &h), 0);
    ASSERT_GT(vertical.GetGlyphOutline(U'ト', GGO_METRICS, &v), 0);
    // A quarter turn about the cell's centre (advance / 2, cy): the box's sides swap.
    EXPECT_EQ(v.gmBlackBoxX, h.gmBlackBoxY);
    EXPECT_EQ(v.gmBlackBoxY, h.gmBlackBoxX);
    EXPECT_NEAR(v.gmptGlyphOrigin.x, -h.gmptGlyphOrigin.y + h.gmCellIncX / 2 + cy, 1);
    EXPECT_NEAR(v.gmptGlyphOrigin.y, h.gmptGlyphOrigin.x + int(h.gmBlackBoxX) + cy - h.gmCellIncX / 2, 1);
    EXPECT_EQ(v.gmCellIncX, h.gmCellIncX);

    // By glyph index: the glyphs shaped upright turn, a sideways letter does not.
    SCRIPT_ANALYSIS sa;
    sa.eScript = USCRIPT_HAN;
    const ShapedText s = ShapeItem(vertical, QStringLiteral("トA"), sa);
    GLYPHMETRICS byIndex, letterV, letterH;
    ASSERT_GT(vertical.GetGlyphOutline(s.glyphs[0], GGO_METRICS | GGO_GLYPH_INDEX, &byIndex), 0);
    EXPECT_EQ(byIndex, v);
    ASSERT_GT(vertical.GetGlyphOutline(s.glyphs[1], GGO_METRICS | GGO_GLYPH_INDEX, &letterV), 0);
    ASSERT_GT(horizontal.GetGlyphOutline(U'A', GGO_METRICS, &letterH), 0);
    EXPECT_EQ(letterV, letterH);
}

TEST(LxTextDraw, RunsAreFilledOutlinesAlongTheRunsAngle)
{
    const LxFont font(MakeLogFont(QStringLiteral("Nimbus Sans"), 240));
    const ShapedText s = ShapeItem(font, QStringLiteral("HHH"), latin());
    ASSERT_EQ(s.glyphs.size(), 3u);
    TEXTMETRICW tm;
    font.GetTextMetrics(&tm);
    GLYPHMETRICS first;
    font.GetGlyphOutline(s.glyphs[0], GGO_METRICS | GGO_GLYPH_INDEX, &first);
    const LxGlyphRun run{s.glyphs.data(), s.advances.data(), s.offsets.data(), 3, true};

    struct Case {
        int angle;
        QRect expected;  // in layout units around the origin (600, 600), y down
    };
    const int w = s.Width();
    const int left = first.gmptGlyphOrigin.x;
    const int cap = first.gmptGlyphOrigin.y;
    const Case cases[] = {
        {0, QRect(QPoint(600 + left, 600 - cap), QPoint(600 + w, 600))},
        {900, QRect(QPoint(600, 600 + left), QPoint(600 + cap, 600 + w))},
        {1800, QRect(QPoint(600 - w, 600), QPoint(600 - left, 600 + cap))},
        {2700, QRect(QPoint(600 - cap, 600 - w), QPoint(600, 600 - left))},
    };
    for (const Case& c : cases) {
        QImage image(1200, 1200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        LxTextDraw::FillRun(p, font, run, QPointF(600, 600), c.angle, Qt::black);
        p.end();
        const QRect ink = inkBox(image);
        ASSERT_FALSE(ink.isNull()) << c.angle;
        // The last glyph's right side bearing is inside the run's width.
        EXPECT_NEAR(ink.left(), c.expected.left(), c.angle == 1800 ? 30 : 2) << c.angle;
        EXPECT_NEAR(ink.top(), c.expected.top(), c.angle == 2700 ? 30 : 2) << c.angle;
        EXPECT_NEAR(ink.right(), c.expected.right(), c.angle == 0 ? 30 : 2) << c.angle;
        EXPECT_NEAR(ink.bottom(), c.expected.bottom(), c.angle == 900 ? 30 : 2) << c.angle;
    }
    // The outlines of "H" are bars: the middle of the crossbar is ink, above it is not.
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    LxTextDraw::FillRun(p, font, run, QPointF(10, 300), 0, Qt::black);
    p.end();
    const int mid = 10 + s.advances[0] / 2;
    EXPECT_LT(qGray(image.pixel(mid, 300 - cap / 2)), 128);
    EXPECT_GT(qGray(image.pixel(mid, 300 - cap / 4)), 128);

    // Through a device context the run follows the mapping: at half scale the ink box halves.
    QImage viaDc(600, 400, QImage::Format_RGB32);
    viaDc.fill(Qt::white);
    {
        LxDC dc = LxDC::ForImage(viaDc, 96, 96);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(2, 2);
        dc.SetViewportExt(1, 1);
        LxTextDraw::FillRun(dc, font, run, QPointF(20, 600), 0, RGB(0, 0, 0), false);
    }
    const QRect full = inkBox(image);
    const QRect half = inkBox(viaDc);
    ASSERT_FALSE(half.isNull());
    EXPECT_NEAR(half.left(), (full.left() + 10) / 2, 2);
    EXPECT_NEAR(half.width(), full.width() / 2, 2);
    EXPECT_NEAR(half.height(), full.height() / 2, 2);
}

// Runs mapped point by point without QTransform and with their quadratic segments turned into
// cubics directly give the very path, and so the very pixels, of the way through QTransform::map
// and QPainterPath::quadTo: faces with quadratic and cubic outlines, synthetic styles, sizes
// down to printed six points, the four right angles and a slanted one, smoothed and not, in
// both image formats of the label and screen drawing. Unsmoothed runs on an image come from
// each glyph's pixels kept and moved by whole pixels, the first drawing as the second: the
// rasterizer's own rounding then differs from one fill of the whole run in a rare pixel on an
// edge, never more than one in a run here.
TEST(LxTextDraw, RunPathsAreThoseOfMappingEachPointAndAddingQuadraticSegments)
{
    struct FontCase {
        const char* face;
        int size;
        LONG weight;
        bool italic;
    };
    const FontCase fonts[] = {
        {"DejaVu Sans", 25, FW_NORMAL, false},   {"Liberation Sans", 60, FW_NORMAL, false},
        {"Liberation Sans", 240, FW_BOLD, true}, {"Nimbus Sans", 60, FW_NORMAL, false},
        {"DejaVu Serif", 133, FW_NORMAL, true},
    };
    const QPointF origins[] = {QPointF(700, 900), QPointF(701.3, 899.71)};
    for (const FontCase& fc : fonts) {
        const LxFont font(MakeLogFont(QString::fromLatin1(fc.face), fc.size, DEFAULT_CHARSET, fc.weight, fc.italic));
        ASSERT_TRUE(font.IsValid()) << fc.face;
        const ShapedText s = ShapeItem(font, QStringLiteral("Bartholomew 2009, Wed 31 g&Q"), latin());
        ASSERT_FALSE(s.glyphs.empty()) << fc.face;
        const LxGlyphRun run{s.glyphs.data(), s.advances.data(), s.offsets.data(), int(s.glyphs.size()), true};
        for (const QPointF origin : origins) {
            for (const int angle : {0, 900, 1800, 2700, 450}) {
                SCOPED_TRACE(testing::Message() << fc.face << " " << fc.size << " at " << angle);
                const QPainterPath reference = referenceRunPath(font, run, origin, angle);
                ASSERT_FALSE(reference.isEmpty());
                EXPECT_TRUE(sameElements(LxTextDraw::RunPath(font, run, origin, angle), reference));
                // Glyph by glyph, as the text objects put their strings together.
                QPainterPath byGlyph, referenceByGlyph;
                double pen = 0;
                for (int i = 0; i < run.count; ++i) {
                    const int zero = 0;
                    const LxGlyphRun one{&run.glyphs[i], &zero, &run.offsets[i], 1, true};
                    const QPointF at = origin + QTransform().rotate(angle / 10.0).map(QPointF(pen, 0));
                    byGlyph.addPath(LxTextDraw::RunPath(font, one, at, angle));
                    referenceByGlyph.addPath(referenceRunPath(font, one, at, angle));
                    pen += run.advances[i];
                }
                EXPECT_TRUE(sameElements(byGlyph, referenceByGlyph));
                for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
                    for (const bool antialias : {true, false}) {
                        QImage drawn(1000, 1000, format), again(1000, 1000, format), expected(1000, 1000, format);
                        for (QImage* image : {&drawn, &again, &expected}) {
                            image->fill(Qt::white);
                            LxDC dc = LxDC::ForImage(*image, 300, 300);
                            dc.SetMapMode(MM_ANISOTROPIC);
                            dc.SetWindowExt(720, 720);
                            dc.SetViewportExt(300, 300);
                            if (image != &expected)
                                LxTextDraw::FillRun(dc, font, run, origin, angle, RGB(20, 40, 200), antialias);
                            else
                                dc.FillAlpha(reference, RGB(20, 40, 200), 255, antialias);
                        }
                        EXPECT_EQ(again, drawn) << format << " " << antialias;
                        if (antialias) {
                            EXPECT_EQ(drawn, expected) << format;
                        } else {
                            const int apart = PixelsApartOffEdges(drawn, expected);
                            EXPECT_TRUE(apart >= 0 && apart <= 1) << format << ": " << apart;
                        }
                    }
                }
            }
        }
    }
}
