// The metafile player on metafiles written here: scenes compared with golden images and with
// the same scene printed to PDF, damaged records that stop playback and keep what was drawn,
// bounds that refuse a file at once, and a mutation sweep over every fixture.
#include "common/GoldenImage.h"
#include "common/MetafileWriter.h"
#include "common/PdfRaster.h"

#include "platform/LxDC.h"
#include "platform/LxMetafile.h"
#include "platform/LxWorkProbe.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using metafile::EmfWriter;
using metafile::WmfWriter;

enum : quint32 {
    POLYBEZIER = 2, POLYGON = 3, POLYLINE = 4, SETWINDOWEXTEX = 9, SETWINDOWORGEX = 10, SETVIEWPORTEXTEX = 11,
    SETVIEWPORTORGEX = 12, SETMAPMODE = 17, SETBKMODE = 18, SETPOLYFILLMODE = 19, SETTEXTALIGN = 22,
    SETTEXTCOLOR = 24, SETBKCOLOR = 25, MOVETOEX = 27, EXCLUDECLIPRECT = 29, INTERSECTCLIPRECT = 30, SAVEDC = 33,
    RESTOREDC = 34, SETWORLDTRANSFORM = 35, MODIFYWORLDTRANSFORM = 36, SELECTOBJECT = 37, CREATEPEN = 38,
    CREATEBRUSHINDIRECT = 39, DELETEOBJECT = 40, ELLIPSE = 42, RECTANGLE = 43, ROUNDRECT = 44, ARC = 45,
    CHORD = 46, PIE = 47, LINETO = 54, BEGINPATH = 59, ENDPATH = 60, CLOSEFIGURE = 61, FILLPATH = 62,
    STROKEANDFILLPATH = 63, STROKEPATH = 64, SELECTCLIPPATH = 67, GDICOMMENT = 70, EXTSELECTCLIPRGN = 75,
    POLYBEZIERTO16 = 88, POLYLINE16 = 87, EXTCREATEPEN = 95,
};
constexpr qint32 Stock = qint32(0x80000000u);
constexpr qint32 RED = 0x2020E0, BLUE = 0xD03C1E, GREEN = 0x3C9614, YELLOW = 0x28DCFA, PURPLE = 0xA0288C,
                 BLACK = 0, GREY = 0x969696;

QByteArray Xform(float m11, float m12, float m21, float m22, float dx, float dy)
{
    QByteArray b;
    for (float f : {m11, m12, m21, m22, dx, dy})
        metafile::PutFloat(b, f);
    return b;
}

void Brush(EmfWriter& w, int index, qint32 color, int style = 0, int hatch = 0)
{
    w.Record(CREATEBRUSHINDIRECT, {index, style, color, hatch});
    w.Record(SELECTOBJECT, {index});
}

void Pen(EmfWriter& w, int index, int style, int width, qint32 color)
{
    w.Record(CREATEPEN, {index, style, width, 0, color});
    w.Record(SELECTOBJECT, {index});
}

// Frames are 2000 x 1500 hundredths of a millimetre: 200 x 150 pixels of the reference device,
// drawn one to one into images of that size.
const QRect Frame(0, 0, 2000, 1500);
const QSize Picture(200, 150);

QByteArray MapModes()
{
    EmfWriter w(Frame);
    Brush(w, 1, RED);
    w.Record(RECTANGLE, {10, 10, 60, 50});
    // Tenths of a millimetre with y up: one reference pixel each.
    w.Record(SETMAPMODE, {2});
    Brush(w, 2, BLUE);
    w.Record(RECTANGLE, {70, -10, 120, -50});
    w.Record(SETMAPMODE, {3});  // hundredths: ten to a pixel
    Brush(w, 3, PURPLE);
    w.Record(ELLIPSE, {1300, -100, 1900, -500});
    w.Record(SETMAPMODE, {8});
    w.Record(SETWINDOWEXTEX, {100, 100});
    w.Record(SETVIEWPORTEXTEX, {80, 40});
    w.Record(SETVIEWPORTORGEX, {10, 70});
    Brush(w, 4, GREEN);
    w.Record(RECTANGLE, {0, 0, 100, 100});
    // Isotropic: the smaller scale on both axes.
    w.Record(SETMAPMODE, {7});
    w.Record(SETWINDOWEXTEX, {100, 100});
    w.Record(SETVIEWPORTEXTEX, {200, 60});
    w.Record(SETVIEWPORTORGEX, {110, 70});
    Brush(w, 5, YELLOW);
    w.Record(ELLIPSE, {0, 0, 100, 100});
    // A window origin moves the picture the other way.
    w.Record(SETMAPMODE, {1});
    w.Record(SETVIEWPORTORGEX, {0, 0});
    w.Record(SETWINDOWORGEX, {-10, -120});
    w.Record(SELECTOBJECT, {Stock | 4});
    w.Record(RECTANGLE, {0, 0, 180, 20});
    return w.Finish();
}

QByteArray WorldTransform()
{
    EmfWriter w(Frame);
    const double a = 30 * M_PI / 180;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    w.Raw(SETWORLDTRANSFORM, Xform(c, s, -s, c, 100, 75));
    Brush(w, 1, RED);
    w.Record(RECTANGLE, {-60, -20, 60, 20});
    w.Record(SAVEDC, {});
    w.Raw(MODIFYWORLDTRANSFORM, Xform(0.5f, 0, 0, 0.5f, 0, 0) + QByteArray("\2\0\0\0", 4));
    Brush(w, 2, BLUE);
    w.Record(ELLIPSE, {-40, -40, 40, 40});
    w.Record(RESTOREDC, {-1});
    // Back to the rotation alone, with the red brush the saved state had.
    w.Record(RECTANGLE, {-20, 40, 20, 60});
    w.Raw(MODIFYWORLDTRANSFORM, Xform(1, 0, 0, 1, 0, 0) + QByteArray("\1\0\0\0", 4));
    w.Record(RECTANGLE, {5, 5, 25, 25});
    return w.Finish();
}

QByteArray ClipAndPaths()
{
    EmfWriter w(Frame);
    w.Record(SAVEDC, {});
    w.Record(INTERSECTCLIPRECT, {20, 20, 120, 90});
    w.Record(EXCLUDECLIPRECT, {50, 40, 70, 60});
    Brush(w, 1, RED);
    w.Record(ELLIPSE, {0, 0, 140, 110});
    w.Record(RESTOREDC, {-1});
    // A path of lines and curves, filled by the winding rule and outlined.
    w.Record(SETPOLYFILLMODE, {2});
    Pen(w, 2, 0, 3, BLUE);
    Brush(w, 3, YELLOW);
    w.Record(BEGINPATH, {});
    w.Record(MOVETOEX, {130, 20});
    w.Record(LINETO, {190, 20});
    w.Record(LINETO, {190, 60});
    w.Raw(POLYBEZIERTO16, [] {
        QByteArray b(16, '\0');
        metafile::Put32(b, 3);
        for (int v : {170, 90, 150, 30, 130, 60})
            metafile::Put16(b, quint16(v));
        return b;
    }());
    w.Record(CLOSEFIGURE, {});
    w.Record(ENDPATH, {});
    w.Record(STROKEANDFILLPATH, {0, 0, 0, 0});
    // A clip path: only the ellipse's inside takes the green stripes.
    w.Record(BEGINPATH, {});
    w.Record(ELLIPSE, {20, 100, 120, 145});
    w.Record(ENDPATH, {});
    w.Record(SELECTCLIPPATH, {5});
    Brush(w, 4, GREEN);
    w.Record(SELECTOBJECT, {Stock | 8});
    for (int x = 0; x < 140; x += 10)
        w.Record(RECTANGLE, {x, 95, x + 5, 150});
    w.Record(EXTSELECTCLIPRGN, {0, 5});
    // Arcs, chords and pies.
    Pen(w, 5, 0, 1, BLACK);
    w.Record(ARC, {130, 90, 190, 140, 190, 115, 160, 90});
    w.Record(CHORD, {140, 100, 180, 130, 180, 115, 140, 115});
    w.Record(PIE, {150, 105, 170, 125, 170, 115, 160, 105});
    return w.Finish();
}

QByteArray PensAndBrushes()
{
    EmfWriter w(Frame);
    // Cosmetic styles, then a wide dashed geometric pen with flat caps, then a user style.
    int y = 10;
    for (int style : {1, 2, 3, 4}) {
        Pen(w, 1, style, 0, BLACK);
        w.Record(MOVETOEX, {10, y});
        w.Record(LINETO, {190, y});
        w.Record(SELECTOBJECT, {Stock | 7});
        w.Record(DELETEOBJECT, {1});
        y += 8;
    }
    QByteArray pen;
    for (qint32 v : {2, 0, 0, 0, 0, 0x10000 | 0x200 | 1, 6, 0, RED, 0, 0})
        metafile::Put32(pen, quint32(v));
    w.Raw(EXTCREATEPEN, pen);
    w.Record(SELECTOBJECT, {2});
    w.Record(MOVETOEX, {10, 50});
    w.Record(LINETO, {190, 50});
    QByteArray user;
    for (qint32 v : {3, 0, 0, 0, 0, 0x10000 | 0x200 | 7, 4, 0, BLUE, 0, 4, 4, 4, 12, 4})
        metafile::Put32(user, quint32(v));
    w.Raw(EXTCREATEPEN, user);
    w.Record(SELECTOBJECT, {3});
    w.Record(MOVETOEX, {10, 62});
    w.Record(LINETO, {190, 62});
    // The six hatches over an opaque grey background, then transparent.
    w.Record(SELECTOBJECT, {Stock | 7});
    w.Record(SETBKCOLOR, {GREY});
    for (int hatch = 0; hatch < 6; ++hatch) {
        w.Record(SETBKMODE, {hatch < 3 ? 2 : 1});
        Brush(w, 4, GREEN, 2, hatch);
        w.Record(RECTANGLE, {10 + hatch * 30, 75, 35 + hatch * 30, 105});
        w.Record(SELECTOBJECT, {Stock | 0});
        w.Record(DELETEOBJECT, {4});
    }
    // A picture brush and a polyline of 16-bit points.
    QImage checker(8, 8, QImage::Format_RGB32);
    for (int py = 0; py < 8; ++py)
        for (int px = 0; px < 8; ++px)
            checker.setPixel(px, py, (px / 4 + py / 4) % 2 ? qRgb(250, 220, 40) : qRgb(140, 40, 160));
    w.DibPatternBrush(5, checker);
    w.Record(SELECTOBJECT, {5});
    w.Record(ROUNDRECT, {10, 110, 100, 145, 20, 20});
    QByteArray line(16, '\0');
    metafile::Put32(line, 4);
    for (int v : {110, 145, 130, 110, 160, 145, 190, 110})
        metafile::Put16(line, quint16(v));
    Pen(w, 6, 0, 2, BLUE);
    w.Raw(POLYLINE16, line);
    return w.Finish();
}

QByteArray BitmapsAndText()
{
    EmfWriter w(Frame);
    QImage colours(4, 2, QImage::Format_RGB32);
    const QRgb c[] = {qRgb(220, 30, 30), qRgb(30, 60, 210), qRgb(20, 150, 60), qRgb(250, 220, 40),
                      qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(140, 40, 160), qRgb(150, 150, 150)};
    for (int i = 0; i < 8; ++i)
        colours.setPixel(i % 4, i / 4, c[i]);
    w.StretchDib(QRect(10, 10, 80, 40), colours);
    QImage mono(16, 16, QImage::Format_RGB32);
    for (int py = 0; py < 16; ++py)
        for (int px = 0; px < 16; ++px)
            mono.setPixel(px, py, (px + py) % 4 < 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    w.StretchDib(QRect(100, 10, 32, 32), mono, 1);
    // Mirrored: a negative width turns the picture round.
    w.StretchDib(QRect(190, 10, -40, 20), colours);
    w.Font(1, -24, QStringLiteral("DejaVu Sans"));
    w.Record(SELECTOBJECT, {1});
    w.Record(SETTEXTCOLOR, {BLUE});
    w.Record(SETBKMODE, {1});
    w.Text(10, 60, QStringLiteral("Label"));
    // Spacing from the advances given, and the baseline at the reference point.
    w.Record(SETTEXTALIGN, {24});
    w.Text(10, 140, QStringLiteral("WIDE"), {30, 30, 30, 30});
    w.Font(2, -16, QStringLiteral("DejaVu Serif"), 900);
    w.Record(SELECTOBJECT, {2});
    w.Record(SETTEXTCOLOR, {RED});
    w.Record(SETTEXTALIGN, {0});
    w.Text(170, 140, QStringLiteral("Up"));
    return w.Finish();
}

// A placeable metafile of 1000 units to the inch whose window is mapped on its box.
QByteArray PlaceableScene()
{
    WmfWriter w(QRect(0, 0, 2000, 1500), 1000);
    w.Record(0x0103, {8});              // anisotropic
    w.Record(0x020B, {0, 0});           // window origin
    w.Record(0x020C, {150, 200});       // window extent (y, x)
    w.Record(0x02FA, {0, 2, 0, 0x3C1E, 0xD0});  // blue pen two units wide
    w.Record(0x012D, {0});
    w.Record(0x02FC, {0, 0x20E0, 0x20, 0});     // red brush
    w.Record(0x012D, {1});
    w.Record(0x041B, {60, 90, 10, 10});         // rectangle (bottom, right, top, left)
    w.Record(0x02FC, {2, 0x9614, 0x3C, 5});     // green diagonal-cross hatch
    w.Record(0x012D, {2});
    w.Record(0x0418, {60, 190, 10, 110});       // ellipse
    w.Record(0x0324, {3, 20, 140, 60, 80, 100, 140});  // polygon
    // A font, the brush deleted and its slot taken by the next object.
    QByteArray font;
    for (int v : {-20, 0, 0, 0, 700})
        metafile::Put16(font, quint16(v));
    font.append(QByteArray(8, '\0'));
    font.append("DejaVu Sans");
    w.Raw(0x02FB, font);
    w.Record(0x012D, {3});
    w.Record(0x01F0, {1});
    w.Record(0x0209, {0x00A0, 0x0028});         // text colour
    w.Record(0x0102, {1});                      // transparent
    QByteArray text;
    metafile::Put16(text, 4);
    text.append("WMF!");
    metafile::Put16(text, 95);
    metafile::Put16(text, 110);
    w.Raw(0x0521, text);
    // A picture through the stretch record.
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(220, 30, 30));
    picture.setPixel(1, 0, qRgb(30, 60, 210));
    picture.setPixel(0, 1, qRgb(20, 150, 60));
    picture.setPixel(1, 1, qRgb(250, 220, 40));
    QByteArray blt;
    metafile::Put32(blt, 0x00CC0020);
    metafile::Put16(blt, 0);
    for (int v : {2, 2, 0, 0, 40, 40, 100, 150})
        metafile::Put16(blt, quint16(v));
    blt += metafile::DibInfo(picture) + metafile::DibBits(picture);
    w.Raw(0x0F43, blt);
    return w.Finish();
}

struct Fixture {
    const char* name;
    QByteArray (*make)();
};
const Fixture kFixtures[] = {
    {"emf_mapmodes", MapModes},     {"emf_world", WorldTransform},   {"emf_clip_paths", ClipAndPaths},
    {"emf_pens_brushes", PensAndBrushes}, {"emf_bitmaps_text", BitmapsAndText}, {"wmf_scene", PlaceableScene},
};

QImage Play(const QByteArray& data, QSize size = Picture, bool* complete = nullptr)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    const bool done = LxMetafile::Play(dc, data, LxRect{0, 0, size.width(), size.height()});
    if (complete)
        *complete = done;
    return image;
}

int CountColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

TEST(LxMetafile, ScenesMatchTheirGoldens)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const QByteArray data = f.make();
        EXPECT_TRUE(LxMetafile::CheckChain(data));
        bool complete = false;
        const QImage image = Play(data, Picture, &complete);
        EXPECT_TRUE(complete);
        EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QString::fromLatin1(f.name),
                                         {2, 0.002}));
    }
}

TEST(LxMetafile, DrawsAlikeIntoImagesAndPdf)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const QByteArray data = f.make();
        const QSize size(384, 288);
        const QImage image = Play(data, size);
        const QImage pdf = RenderPdf(size, 192, 192, [&](LxDC& dc) {
            EXPECT_TRUE(LxMetafile::Play(dc, data, LxRect{0, 0, size.width(), size.height()}));
        });
        // Edges of shapes and glyphs may land a pixel apart in the PDF rasteriser.
        EXPECT_TRUE(GoldenImage::Similar(pdf, image, QStringLiteral("metafile_pdf_") + QLatin1String(f.name), {40, 0.04}));
    }
}

TEST(LxMetafile, FrameFillsTheDestinationWhateverItsSize)
{
    EmfWriter w(Frame);
    w.Record(SELECTOBJECT, {Stock | 4});
    w.Record(RECTANGLE, {0, 0, 100, 75});  // the top left quarter, black pen on black
    const QByteArray data = w.Finish();
    const QImage small = Play(data, QSize(40, 30));
    EXPECT_EQ(CountColour(small, qRgb(0, 0, 0)), 20 * 15);
    // Into a destination further in: the quarter follows it.
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    ASSERT_TRUE(LxMetafile::Play(dc, data, LxRect{20, 40, 60, 70}));
    EXPECT_EQ(image.pixel(20, 40), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(39, 54), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(40, 55), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(19, 40), qRgb(255, 255, 255));
}

// Damage stops playback at the damaged record: what came before stays drawn, nothing after.
TEST(LxMetafile, DamagedRecordsStopPlaybackAndKeepWhatWasDrawn)
{
    struct Case {
        const char* name;
        std::function<void(EmfWriter&)> damage;
    };
    const Case cases[] = {
        {"object index at the handle count", [](EmfWriter& w) { w.Record(SELECTOBJECT, {8}); }},
        {"pen made in slot 0", [](EmfWriter& w) { w.Record(CREATEPEN, {0, 0, 1, 0, 0}); }},
        {"point count beyond the record", [](EmfWriter& w) { w.Record(POLYLINE, {0, 0, 0, 0, 0x40000000, 1, 1}); }},
        {"polygon counts beyond the points", [](EmfWriter& w) { w.Record(8, {0, 0, 0, 0, 2, 3, 3, 3, 1, 1, 2, 2, 3, 3}); }},
        {"picture parts outside the record", [](EmfWriter& w) {
             QByteArray b(72, '\0');
             qToLittleEndian<quint32>(80, b.data() + 40);
             qToLittleEndian<quint32>(40, b.data() + 44);
             qToLittleEndian<quint32>(120, b.data() + 48);
             qToLittleEndian<quint32>(1000, b.data() + 52);
             w.Raw(81, b);
         }},
        {"saved states without end", [](EmfWriter& w) {
             for (int i = 0; i <= LxMetafile::MaxSaveDepth; ++i)
                 w.Record(SAVEDC, {});
         }},
        {"path without end", [](EmfWriter& w) {
             w.Record(BEGINPATH, {});
             QByteArray line(16, '\0');
             metafile::Put32(line, 60000);
             line.append(QByteArray(60000 * 4, '\1'));
             for (int i = 0; i < 20; ++i)
                 w.Raw(POLYLINE16, line);
         }},
        {"text beyond the record", [](EmfWriter& w) { w.Record(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 5000, 76, 0, 0, 0, 0, 0, 0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfWriter w(Frame);
        w.Record(SELECTOBJECT, {Stock | 4});
        w.Record(RECTANGLE, {0, 0, 50, 50});
        c.damage(w);
        w.Record(RECTANGLE, {100, 100, 150, 150});
        const QByteArray data = w.Finish();
        EXPECT_FALSE(LxMetafile::CheckChain(data));
        bool complete = true;
        const QImage image = Play(data, Picture, &complete);
        EXPECT_FALSE(complete);
        EXPECT_EQ(image.pixel(25, 25), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(125, 125), qRgb(255, 255, 255));
    }
}

TEST(LxMetafile, HeadersAndChainsThatAreRefused)
{
    EmfWriter w(Frame);
    w.Record(RECTANGLE, {0, 0, 10, 10});
    const QByteArray good = w.Finish();
    ASSERT_TRUE(LxMetafile::CheckChain(good));
    const auto with = [&](int offset, quint32 value) {
        QByteArray b = good;
        qToLittleEndian<quint32>(value, b.data() + offset);
        return b;
    };
    WmfWriter wmf(QRect(0, 0, 100, 100), 100);
    wmf.Record(0x041B, {10, 10, 0, 0});
    QByteArray wmfBad = wmf.Finish();
    qToLittleEndian<quint32>(2, wmfBad.data() + 40);  // a record shorter than its header
    const QByteArray cases[] = {
        QByteArray(),
        good.left(60),
        with(52, 0x80000000u),   // 2^31 records claimed
        with(48, 0x7FFFFFF0u),   // more bytes claimed than there are
        with(40, 0),             // no signature
        with(56, 0),             // no handles
        with(92, 6),             // a record size that is not whole words
        with(92, 0x1000),        // a record running past the end
        good.left(good.size() - 20) + QByteArray(20, '\0'),  // no end record
        wmf.Standard(),          // no placeable header
        wmfBad,
        wmf.Finish().left(wmf.Finish().size() - 6),  // no end record
    };
    for (const QByteArray& data : cases) {
        EXPECT_FALSE(LxMetafile::CheckChain(data)) << data.toHex().left(120).constData();
        bool complete = true;
        Play(data, QSize(20, 20), &complete);
        EXPECT_FALSE(complete);
    }
    // A claim of 2^31 records is refused without walking a single one.
    EmfWriter many(Frame);
    for (int i = 0; i < 20000; ++i)
        many.Record(MOVETOEX, {i, i});
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(LxMetafile::CheckChain(many.Finish(0x80000000u)));
    EXPECT_LT(timer.elapsed(), 1000);
}

// Picture records whose source rectangle reaches past the picture draw only the part inside
// it, into the matching part of the destination; one past the pixel budget is damage.
TEST(LxMetafile, PictureSourcesAreBoundedByThePicture)
{
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QRgb Red = qRgb(255, 0, 0);
    const auto emf = [&](QRect source) {
        EmfWriter w(Frame);
        w.StretchDib(QRect(0, 0, 100, 100), red, 24, source);
        return w.Finish();
    };
    const auto wmf = [&](int side) {
        WmfWriter w(QRect(0, 0, 200, 150), 254);
        QByteArray blt;
        metafile::Put32(blt, 0x00CC0020);
        metafile::Put16(blt, 0);
        for (int v : {side, side, 0, 0, 100, 100, 0, 0})
            metafile::Put16(blt, quint16(v));
        w.Raw(0x0F43, blt + metafile::DibInfo(red) + metafile::DibBits(red));
        return w.Finish();
    };
    struct Case {
        const char* name;
        QByteArray data;
        bool complete;
        int redPixels;
    };
    const Case cases[] = {
        // Counted from the bottom row: the picture fills the lower left quarter.
        {"twice the picture", emf(QRect(0, 0, 8, 8)), true, 50 * 50},
        {"a row far below the picture", emf(QRect(0, INT32_MIN + 2, 4, 4)), true, 0},
        {"past the pixel budget", emf(QRect(0, 0, 100000, 100000)), false, 0},
        {"standard record past the budget", wmf(32767), false, 0},
        {"standard record of the picture", wmf(4), true, 100 * 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LxMetafile::CheckChain(c.data), c.complete);
        bool complete = !c.complete;
        const QImage image = Play(c.data, Picture, &complete);
        EXPECT_EQ(complete, c.complete);
        EXPECT_EQ(CountColour(image, Red), c.redPixels);
    }
    EXPECT_EQ(Play(emf(QRect(0, 0, 8, 8))).pixel(25, 75), Red);
}

// A picture of 4000 x 4000 one-bit pixels, its left half black, drawn over the whole frame:
// 16 M pixels in 2 MB of rows, which a destination of a few device pixels shows.
const QSize Huge(4000, 4000);

QByteArray HugeEmf(QRect dest = QRect(0, 0, 200, 150))
{
    return metafile::StretchedMonoEmf(Frame, Huge, dest);
}

QByteArray HugeWmf()
{
    const auto [info, rows] = metafile::HalvedMonoDib(Huge);
    WmfWriter w(QRect(0, 0, 200, 150), 254);
    QByteArray blt;
    metafile::Put32(blt, 0x00CC0020);
    metafile::Put16(blt, 0);
    for (int v : {Huge.height(), Huge.width(), 0, 0, 150, 200, 0, 0})
        metafile::Put16(blt, quint16(v));
    w.Raw(0x0F43, blt + info + rows);
    return w.Finish();
}

QByteArray HugePatternEmf()
{
    const auto [info, rows] = metafile::HalvedMonoDib(Huge);
    EmfWriter w(Frame);
    QByteArray b;
    for (quint32 v : {1u, 0u, 32u, quint32(info.size()), 32u + quint32(info.size()), quint32(rows.size())})
        metafile::Put32(b, v);
    w.Raw(94, b + info + rows);
    w.Record(SELECTOBJECT, {1});
    w.Record(SELECTOBJECT, {Stock | 8});
    w.Record(RECTANGLE, {0, 0, 201, 151});
    return w.Finish();
}

qint64 Decoded()
{
    return LxWorkProbe::Read("LxMetafile.PixelsDecoded");
}

// The check reads no pixel and charges the pixels a play could show, once; a play decodes of
// the picture only what its destination shows on the device, at the device's resolution.
TEST(LxMetafile, PicturesAreChargedAtTheCheckAndDecodedAsTheDeviceShowsThem)
{
    const QRgb Black = qRgb(0, 0, 0), White = qRgb(255, 255, 255);
    struct Case {
        const char* name;
        QByteArray data;
        LxRect dest;
        QSize device;
        qint64 decoded;       // at most
        QPoint black, white;  // a pixel of each half
        qint64 records;
    };
    const Case cases[] = {
        {"enhanced stretch into 10 x 10", HugeEmf(), {0, 0, 10, 10}, {10, 10}, 10 * 10, {2, 5}, {7, 5}, 1},
        {"standard stretch into 10 x 10", HugeWmf(), {0, 0, 10, 10}, {10, 10}, 10 * 10, {2, 5}, {7, 5}, 1},
        {"mirrored", HugeEmf(QRect(200, 0, -200, 150)), {0, 0, 10, 10}, {10, 10}, 10 * 10, {7, 5}, {2, 5}, 1},
        // A destination of 4000 x 3000 device pixels of which a corner of 100 x 100 is on the device.
        {"mostly off the device", HugeEmf(), {-1950, -1400, 2050, 1600}, {100, 100}, 101 * 102, {49, 50}, {51, 50}, 1},
        {"pattern brush", HugePatternEmf(), {0, 0, 10, 10}, {10, 10}, 10 * 10, {2, 5}, {-1, -1}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qint64 charged = 0;
        const LxMetafile::Charge previous = LxMetafile::SetCharge([&charged](qint64 pixels) {
            charged += pixels;
            return true;
        });
        LxWorkProbe::Find("LxMetafile.PixelsDecoded").Reset();
        LxWorkProbe::Find("LxMetafile.RecordsPlayed").Reset();
        EXPECT_TRUE(LxMetafile::CheckChain(c.data));
        EXPECT_EQ(charged, Huge.width() * Huge.height());
        EXPECT_EQ(Decoded(), 0);
        EXPECT_EQ(LxWorkProbe::Read("LxMetafile.RecordsPlayed"), c.records);
        LxMetafile::SetCharge([](qint64) { return false; });
        EXPECT_FALSE(LxMetafile::CheckChain(c.data));
        LxMetafile::SetCharge(previous);

        QImage image(c.device, QImage::Format_RGB32);
        image.fill(qRgb(128, 128, 128));
        {
            LxDC dc = LxDC::ForImage(image, 96, 96);
            EXPECT_TRUE(LxMetafile::Play(dc, c.data, c.dest));
        }
        EXPECT_GT(Decoded(), 0);
        EXPECT_LE(Decoded(), c.decoded);
        EXPECT_EQ(image.pixel(c.black), Black);
        if (c.white.x() >= 0) {
            EXPECT_EQ(image.pixel(c.white), White);
        }
    }
}

// Plays of the same bytes that show a picture alike share what they decoded while a holder
// keeps it; another size, other bytes or no holder left decode anew.
TEST(LxMetafile, PlaysOfOneMetafileShareWhatTheyDecode)
{
    const QByteArray data = HugeEmf();
    const auto play = [&data](const QByteArray& bytes, int side, LxMetafile::Decodes& decodes) {
        QImage image(side, side, QImage::Format_RGB32);
        LxDC dc = LxDC::ForImage(image, 96, 96);
        const qint64 before = Decoded();
        EXPECT_TRUE(LxMetafile::Play(dc, bytes, LxRect{0, 0, side, side}, decodes));
        return Decoded() - before;
    };
    LxMetafile::Decodes first, second;
    EXPECT_EQ(play(data, 10, first), 10 * 10);
    EXPECT_EQ(play(data, 10, second), 0);
    EXPECT_EQ(play(data, 20, second), 20 * 20);
    EXPECT_EQ(play(data, 10, second), 0);  // the first holder keeps its decode
    const QByteArray copy(data.constData(), data.size());
    EXPECT_EQ(play(copy, 10, second), 10 * 10);
    first.Clear();
    second.Clear();
    EXPECT_EQ(play(data, 10, first), 10 * 10);
}

// Comments carry the extension's records: they are skipped, so a file with both draws its
// classic records and one with only the extension draws nothing.
TEST(LxMetafile, ExtensionCommentsAreSkipped)
{
    const auto comment = [](EmfWriter& w) {
        QByteArray b;
        metafile::Put32(b, 16);
        b.append("EMF+");
        metafile::Put32(b, 0x4001);  // a header record of the extension
        metafile::Put32(b, 0);
        w.Raw(GDICOMMENT, b);
    };
    EmfWriter dual(Frame), only(Frame);
    comment(dual);
    dual.Record(SELECTOBJECT, {Stock | 4});
    dual.Record(RECTANGLE, {0, 0, 100, 100});
    comment(only);
    comment(only);
    bool complete = false;
    EXPECT_EQ(CountColour(Play(dual.Finish(), Picture, &complete), qRgb(0, 0, 0)), 100 * 100);
    EXPECT_TRUE(complete);
    EXPECT_EQ(CountColour(Play(only.Finish(), Picture, &complete), qRgb(255, 255, 255)), 200 * 150);
    EXPECT_TRUE(complete);
}

// Every fixture with bytes changed all over, and cut short at every record: no fault under
// the sanitizers, and the check and playback agree on what they accept.
TEST(LxMetafile, MutationSweepNeverFaults)
{
    QRandomGenerator random(27);
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const QByteArray data = f.make();
        const int step = std::max<int>(1, int(data.size() / 160));
        for (int offset = 0; offset < data.size(); offset += step) {
            for (quint8 value : {quint8(0), quint8(0xFF), quint8(0x80), quint8(random.bounded(256))}) {
                QByteArray mutated = data;
                mutated[offset] = char(value);
                const bool checked = LxMetafile::CheckChain(mutated);
                bool complete = false;
                Play(mutated, QSize(40, 30), &complete);
                EXPECT_EQ(checked, complete) << "offset " << offset << " value " << int(value);
            }
        }
        for (int cut = 0; cut < data.size(); cut += 4) {
            bool complete = true;
            Play(data.left(cut), QSize(20, 15), &complete);
            EXPECT_FALSE(complete) << "cut at " << cut;
        }
    }
}

}  // namespace
