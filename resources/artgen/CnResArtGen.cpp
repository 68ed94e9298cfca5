// cnres-artgen: draws the bitmaps, icons and cursors of the resource library at the sizes,
// cell layouts, colour depths and mask colours the program expects, and writes them as PNG
// byte arrays into a C++ source file that the library compiles in.
//
//   cnres-artgen <output.cpp> [folder for PNG copies to look at]
#include "resources/artgen/ArtGlyphs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using ArtGlyphs::Colours;

namespace {

constexpr uint32_t kNoMask = 0xFFFFFFFF;
constexpr QRgb kMagenta = 0xFFFF00FF;
constexpr QRgb kSilver = 0xFFC0C0C0;

uint32_t ColorRef(QRgb c) { return uint32_t(qRed(c)) | (uint32_t(qGreen(c)) << 8) | (uint32_t(qBlue(c)) << 16); }

struct Picture {
    uint32_t id = 0;
    int bpp = 0;
    int cellWidth = 0, cellHeight = 0;
    int hotX = 0, hotY = 0;
    uint32_t mask = kNoMask;
    QImage image; // already in its final format
};

// The 16 colours of a 4-bit picture.
QList<QRgb> Palette16()
{
    return {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
            0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
}

// 256 colours: the 16 above, a 6 x 6 x 6 cube and a ramp of greys.
QList<QRgb> Palette256()
{
    QList<QRgb> table = Palette16();
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                table.append(qRgb(r * 51, g * 51, b * 51));
    for (int i = 0; table.size() < 256; ++i)
        table.append(qRgb(8 + i * 10, 8 + i * 10, 8 + i * 10));
    return table;
}

QRgb Nearest(QRgb c, const QList<QRgb>& table)
{
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < table.size(); ++i) {
        const long dr = qRed(c) - qRed(table[i]), dg = qGreen(c) - qGreen(table[i]), db = qBlue(c) - qBlue(table[i]);
        const long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return table[best];
}

// Turns an opaque drawing into its stored form at the given depth. Dithering (ordered, so the
// result is the same on every build) keeps gradients of 256-colour pictures smooth.
QImage ToDepth(const QImage& argb, int bpp, bool dither = false)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    QImage rgb = argb.convertToFormat(QImage::Format_RGB32);
    if (bpp == 1) {
        QImage mono(rgb.size(), QImage::Format_Mono);
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                mono.setPixel(x, y, qGray(rgb.pixel(x, y)) >= 128 ? 1 : 0);
        return mono;
    }
    if (bpp == 4 || bpp == 8) {
        const QList<QRgb> table = bpp == 4 ? Palette16() : Palette256();
        QImage indexed(rgb.size(), QImage::Format_Indexed8);
        indexed.setColorTable(table);
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x) {
                QRgb c = rgb.pixel(x, y);
                if (dither) {
                    const int d = (bayer[y % 4][x % 4] * 2 - 15) * 51 / 32;
                    c = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                             std::clamp(qBlue(c) + d, 0, 255));
                }
                indexed.setPixel(x, y, uint(table.indexOf(Nearest(c, table))));
            }
        return indexed;
    }
    return rgb.convertToFormat(QImage::Format_RGB888);
}

// Icons and cursors keep their transparency; their colours are those of their depth.
QImage ToDepthWithAlpha(const QImage& argb, int bpp)
{
    const QList<QRgb> table = bpp == 1 ? QList<QRgb>{0xFF000000, 0xFFFFFFFF} : bpp == 4 ? Palette16() : Palette256();
    QImage out = argb.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = out.pixel(x, y);
            out.setPixel(x, y, qAlpha(c) >= 128 ? Nearest(qRgb(qRed(c), qGreen(c), qBlue(c)), table) : 0);
        }
    return out;
}

// Draws one picture per cell on a transparent canvas; the caller flattens it.
QImage DrawCells(int width, int height, int cellWidth, int cellHeight, const QStringList& glyphs, const Colours& colours,
                 int margin, bool antialias)
{
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing, antialias);
    const int columns = width / cellWidth;
    for (int i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i].isEmpty())
            continue;
        const QRectF cell((i % columns) * cellWidth + margin, (i / columns) * cellHeight + margin,
                          cellWidth - 2 * margin - 1, cellHeight - 2 * margin - 1);
        if (!ArtGlyphs::Draw(p, glyphs[i], cell, colours)) {
            std::fprintf(stderr, "cnres-artgen: unknown picture %s\n", qPrintable(glyphs[i]));
            std::exit(1);
        }
    }
    p.end();
    return canvas;
}

// Flattens a drawing onto a mask colour: pixels mostly covered keep their colour, the rest
// become the mask, so no blended fringe colours appear around the pictures.
QImage OnMask(const QImage& drawing, QRgb mask)
{
    QImage out(drawing.size(), QImage::Format_RGB32);
    const QImage src = drawing.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const QRgb c = src.pixel(x, y);
            QRgb v = qAlpha(c) >= 128 ? qRgb(qRed(c), qGreen(c), qBlue(c)) : mask;
            if (v == mask && qAlpha(c) >= 128)
                v = qRgb(qRed(c), qGreen(c), qBlue(c) ^ 1); // never the mask by accident
            out.setPixel(x, y, v);
        }
    return out;
}

QImage OnBackground(const QImage& drawing, QColor background)
{
    QImage out(drawing.size(), QImage::Format_RGB32);
    out.fill(background);
    QPainter p(&out);
    p.drawImage(0, 0, drawing);
    return out;
}

std::vector<Picture> g_bitmaps, g_icons, g_cursors;

void AddBitmap(uint32_t id, int bpp, int cellWidth, int cellHeight, uint32_t mask, const QImage& drawn,
               bool dither = false)
{
    Picture pic;
    pic.id = id;
    pic.bpp = bpp;
    pic.cellWidth = cellWidth;
    pic.cellHeight = cellHeight;
    pic.mask = mask;
    pic.image = ToDepth(drawn, bpp, dither);
    g_bitmaps.push_back(pic);
}

// An image strip: one picture per cell, on the mask colour or on an opaque background.
void AddStrip(uint32_t id, int width, int height, int bpp, int cellWidth, const QStringList& glyphs,
              std::optional<QRgb> mask, const Colours& colours = {}, QColor background = Qt::white, int margin = 1)
{
    const QImage drawing = DrawCells(width, height, cellWidth, height, glyphs, colours, margin, !mask && bpp >= 8);
    AddBitmap(id, bpp, cellWidth, height, mask ? ColorRef(*mask) : kNoMask,
              mask ? OnMask(drawing, *mask) : OnBackground(drawing, background));
}

QImage Gradient(int width, int height, QColor from, QColor to, bool vertical)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, vertical ? 0 : width, vertical ? height : 0);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    return image;
}

QImage Monochrome(int width, int height, const std::function<bool(int, int)>& ink)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, ink(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

QImage MonochromeGlyph(int width, int height, const QString& glyph)
{
    const QImage drawing = DrawCells(width, height, width, height, {glyph}, {}, 0, false);
    return OnBackground(drawing, Qt::white);
}

void AddIcon(uint32_t id, int size, int bpp, const QString& glyph, const Colours& colours = {})
{
    Picture pic;
    pic.id = id;
    pic.bpp = bpp;
    pic.cellWidth = pic.cellHeight = size;
    pic.image = ToDepthWithAlpha(DrawCells(size, size, size, size, {glyph}, colours, size >= 32 ? 1 : 0, false), bpp);
    g_icons.push_back(pic);
}

void AddCursor(uint32_t id, int size, int hotX, int hotY, const QString& glyph)
{
    Picture pic;
    pic.id = id;
    pic.bpp = 1;
    pic.cellWidth = pic.cellHeight = size;
    pic.hotX = hotX * size / 32;
    pic.hotY = hotY * size / 32;
    pic.image = ToDepthWithAlpha(DrawCells(size, size, size, size, {glyph}, {}, 0, false), 1);
    g_cursors.push_back(pic);
}

// The cut pictures of the label print dialog: cell n shows a tape cut into n pieces.
QImage CutStrip(bool mirrored)
{
    QImage image(1800, 41, QImage::Format_RGB32);
    image.fill(kSilver);
    QPainter p(&image);
    for (int n = 0; n < 18; ++n) {
        const int x0 = n * 100;
        const QRect tape(x0 + 4, 10, 92, 21);
        p.fillRect(tape, Qt::white);
        p.setPen(Qt::black);
        p.drawRect(tape.adjusted(0, 0, -1, -1));
        const int pieces = std::max(1, n);
        for (int k = 0; k < pieces; ++k) {
            const int left = tape.left() + k * tape.width() / pieces;
            const int right = tape.left() + (k + 1) * tape.width() / pieces;
            // An asymmetric mark shows which way the print reads.
            const int mx = mirrored ? right - 6 : left + 3;
            p.fillRect(QRect(mx, 14, 3, 8), QColor(0, 0, 128));
            p.fillRect(QRect(mirrored ? mx - 2 : mx + 3, 14, 2, 3), QColor(0, 0, 128));
            if (k > 0) {
                p.setPen(QPen(QColor(255, 0, 0), 1, Qt::DashLine));
                p.drawLine(left, 4, left, 36);
            }
        }
    }
    return image;
}

QImage AboutPicture()
{
    QImage image = Gradient(340, 140, QColor(0, 51, 153), QColor(204, 255, 255), false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A label tape running across, with three printed labels.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(-10, 70, 360, 46), 6, 6);
    for (int i = 0; i < 3; ++i) {
        const QRectF label(20 + i * 105, 76, 92, 34);
        p.setPen(QPen(QColor(0, 0, 128), 1));
        p.setBrush(QColor(255, 255, 204));
        p.drawRoundedRect(label, 4, 4);
        ArtGlyphs::Draw(p, QStringLiteral("person"), QRectF(label.left() + 4, label.top() + 4, 24, 26),
                        {Qt::black, Qt::white, QColor(0, 102, 204)});
        p.setPen(QPen(QColor(0, 0, 128), 2));
        p.drawLine(QPointF(label.left() + 34, label.top() + 12), QPointF(label.right() - 8, label.top() + 12));
        p.drawLine(QPointF(label.left() + 34, label.top() + 22), QPointF(label.right() - 24, label.top() + 22));
    }
    ArtGlyphs::Draw(p, QStringLiteral("printer"), QRectF(260, 8, 64, 56), {Qt::black, Qt::white, QColor(0, 102, 204)});
    return image;
}

QImage NoPhoto()
{
    QImage image(125, 125, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(240, 240, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    ArtGlyphs::Draw(p, QStringLiteral("silhouette"), QRectF(12, 10, 101, 115), {});
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 124, 124));
    return image;
}

void BuildBitmaps()
{
    const Colours tool{Qt::black, Qt::white, QColor(0, 0, 128)};
    const Colours hot{QColor(0, 0, 128), Qt::white, QColor(255, 0, 0)};
    const Colours off{QColor(128, 128, 128), QColor(192, 192, 192), QColor(128, 128, 128)};

    // The fill-pattern cells: one row of 8 x 8 cells for the screen and of 16 x 16 cells for
    // high-resolution printers, the same patterns in both.
    const int patterns = ArtGlyphs::kFillPatternCount;
    AddBitmap(256, 1, 8, 8, kNoMask, Monochrome(8 * patterns, 8, [](int x, int y) {
                  return ArtGlyphs::FillPatternBit(x / 8, (x % 8) * 2, y * 2);
              }));
    AddBitmap(257, 1, 16, 16, kNoMask, Monochrome(16 * patterns, 16, [](int x, int y) {
                  return ArtGlyphs::FillPatternBit(x / 16, x % 16, y);
              }));
    AddStrip(154, 96, 16, 4, 16, {"sun", "moon", "contrastMore", "contrastLess", "arrowLeft", "arrowRight"}, kSilver, tool);
    AddBitmap(500, 8, 340, 140, kNoMask, AboutPicture(), true);
    AddStrip(503, 114, 24, 4, 19, {"label", "document", "picture", "folder", "printer", "star"}, kSilver, tool);
    AddBitmap(512, 1, 8, 8, kNoMask, Monochrome(480, 8, [](int x, int y) { return ArtGlyphs::PatternBit(x / 8, x % 8, y); }));
    AddBitmap(513, 1, 16, 16, kNoMask,
              Monochrome(960, 16, [](int x, int y) { return ArtGlyphs::PatternBit(x / 16, (x % 16) / 2, y / 2); }));
    AddStrip(536, 120, 15, 4, 15, {"arrowUp", "arrowDown", "arrowLeft", "arrowRight", "plus", "minus", "check", "star"},
             kSilver, tool);
    AddStrip(538, 64, 16, 4, 16, {"document", "folder", "picture", "label"}, kSilver, tool);
    AddStrip(552, 160, 15, 8, 16,
             {"person", "personPlus", "personEdit", "personDelete", "magnifier", "csvFile", "envelope", "printer", "label",
              "folder"},
             kSilver, tool);
    AddStrip(560, 187, 9, 4, 11,
             {"arrowLeft", "arrowRight", "arrowUp", "arrowDown", "check", "plus", "minus", "markerRight", "markerDown",
              "markerDot", "star", "person", "document", "folder", "label", "printer", "magnifier"},
             kSilver, tool, Qt::white, 0);
    AddStrip(561, 192, 32, 4, 32, {"personPlus", "csvFile", "envelope", "camera", "printer", "label"}, kSilver, tool);
    AddStrip(562, 52, 13, 4, 13, {"markerRight", "markerDown", "markerDot", "check"}, kSilver, tool);
    AddBitmap(563, 1, 13, 11, kNoMask, MonochromeGlyph(13, 11, QStringLiteral("mergeMark")));
    AddStrip(564, 17, 14, 4, 17, {"picture"}, std::nullopt, tool);
    AddStrip(566, 17, 14, 4, 17, {"star"}, std::nullopt, tool);
    AddStrip(567, 44, 11, 4, 11, {"handleSquare", "handleFilled", "handleDiamond", "handleRound"}, kMagenta, tool,
             Qt::white, 0);

    const QStringList mainTools = {"arrowLeft", "arrowRight", "personPlus", "personEdit", "magnifier", "mediaCheck", "printer"};
    AddStrip(581, 245, 42, 24, 35, mainTools, kMagenta, tool, Qt::white, 4);
    AddStrip(582, 245, 42, 24, 35, mainTools, kMagenta, hot, Qt::white, 4);
    AddStrip(583, 245, 42, 24, 35, mainTools, kMagenta, off, Qt::white, 4);
    AddBitmap(584, 24, 800, 80, kNoMask, Gradient(800, 80, QColor(0xD6, 0xB0, 0x7A), QColor(0xF5, 0xE6, 0xCC), false));
    AddBitmap(585, 24, 8, 80, kNoMask, Gradient(8, 80, QColor(0xF5, 0xE6, 0xCC), QColor(0xD6, 0xB0, 0x7A), true));

    const QStringList formTools = {"arrowLeft", "arrowRight", "personPlus", "personDelete", "picture", "saveClose"};
    AddStrip(586, 210, 32, 24, 35, formTools, kMagenta, tool, Qt::white, 3);
    AddStrip(587, 210, 32, 24, 35, formTools, kMagenta, hot, Qt::white, 3);
    AddStrip(588, 210, 32, 24, 35, formTools, kMagenta, off, Qt::white, 3);
    AddBitmap(589, 24, 800, 60, kNoMask, Gradient(800, 60, QColor(60, 90, 140), QColor(200, 215, 235), false));

    AddStrip(591, 64, 15, 8, 16, {"home", "folder", "layoutFile", "document"}, kMagenta, tool, Qt::white, 0);
    AddStrip(592, 135, 15, 4, 15,
             {"bold", "italic", "justify", "centre", "right", "equalLength", "alignTop", "alignMiddle", "alignBottom"},
             kMagenta, tool, Qt::white, 1);
    AddStrip(593, 128, 32, 4, 32, {"label", "personPlus", "csvFile", "envelope"}, kSilver, tool);
    AddBitmap(594, 24, 125, 125, kNoMask, NoPhoto());

    // Frame tile sheets: 10 square tiles per row.
    struct Sheet { uint32_t id; int width, height; };
    for (const Sheet& s : {Sheet{600, 480, 48}, Sheet{601, 960, 96}, Sheet{602, 480, 96}, Sheet{603, 240, 48},
                           Sheet{604, 480, 96}, Sheet{605, 240, 48}, Sheet{606, 480, 48}, Sheet{607, 960, 96}}) {
        const int side = s.width / 10;
        // A high-resolution sheet and its low-resolution twin draw the same tiles.
        const int family = (s.id == 600 || s.id == 601) ? 0 : (s.id == 602 || s.id == 603) ? 1 : (s.id == 604 || s.id == 605) ? 2 : 3;
        AddBitmap(s.id, 1, side, side, kNoMask, Monochrome(s.width, s.height, [&](int x, int y) {
                      const int t = (y / side) * 10 + x / side;
                      // High-resolution sheets draw the low-resolution tiles at twice the size.
                      const int scale = (s.id == 601 || s.id == 602 || s.id == 604 || s.id == 607) ? 2 : 1;
                      return ArtGlyphs::FrameTileBit(family, t, side / scale, (x % side) / scale, (y % side) / scale);
                  }));
    }

    AddStrip(5701, 8, 8, 4, 8, {"markerRight"}, std::nullopt, tool, Qt::white, 0);
    AddStrip(5702, 8, 8, 4, 8, {"markerDown"}, std::nullopt, tool, Qt::white, 0);
    AddStrip(5703, 8, 8, 4, 8, {"markerDot"}, std::nullopt, tool, Qt::white, 0);
    AddBitmap(12081, 4, 100, 41, kNoMask, CutStrip(false));
    AddBitmap(12082, 4, 100, 41, kNoMask, CutStrip(true));
    AddBitmap(13910, 1, 16, 12, kNoMask, MonochromeGlyph(16, 12, QStringLiteral("clock")));
    AddBitmap(14500, 1, 21, 10, kNoMask, MonochromeGlyph(21, 10, QStringLiteral("numbering")));
    AddStrip(17110, 26, 13, 4, 13, {"sortUp", "sortDown"}, kSilver, tool);
    AddStrip(17111, 26, 13, 4, 13, {"sortUp", "sortDown"}, kSilver, {Qt::white, Qt::white, Qt::white}, Qt::white);
    AddStrip(30996, 33, 11, 4, 11, {"checkOff", "checkOn", "checkMixed"}, std::nullopt, tool, Qt::white, 0);
}

void BuildIcons()
{
    const Colours app{Qt::black, Qt::white, QColor(0, 102, 204)};
    AddIcon(128, 16, 8, QStringLiteral("idCard"), app);
    AddIcon(128, 32, 8, QStringLiteral("idCard"), app);
    AddIcon(129, 16, 4, QStringLiteral("layoutFile"));
    AddIcon(129, 32, 4, QStringLiteral("layoutFile"));
    AddIcon(129, 32, 8, QStringLiteral("layoutFile"), app);
    AddIcon(11220, 32, 4, QStringLiteral("idCard"));
    AddIcon(11221, 32, 4, QStringLiteral("stamp"));
    AddIcon(11222, 32, 4, QStringLiteral("testPrint"));
}

void BuildCursors()
{
    AddCursor(250, 32, 16, 16, QStringLiteral("cursorCross"));
    AddCursor(252, 32, 0, 0, QStringLiteral("cursorMove"));
    AddCursor(253, 32, 0, 0, QStringLiteral("cursorCopy"));
    AddCursor(254, 32, 10, 10, QStringLiteral("cursorZoom"));
    AddCursor(254, 48, 10, 10, QStringLiteral("cursorZoom"));
    AddCursor(255, 32, 10, 0, QStringLiteral("cursorHand"));
    AddCursor(256, 32, 0, 31, QStringLiteral("cursorPencil"));
    AddCursor(257, 32, 16, 16, QStringLiteral("cursorSizeDiagonal"));
    AddCursor(259, 32, 16, 16, QStringLiteral("cursorRotate"));
    AddCursor(260, 32, 16, 16, QStringLiteral("cursorSizeHorizontal"));
    AddCursor(261, 32, 16, 16, QStringLiteral("cursorSizeVertical"));
    AddCursor(263, 32, 8, 8, QStringLiteral("cursorCrop"));
    AddCursor(264, 32, 16, 16, QStringLiteral("cursorText"));
    AddCursor(265, 32, 16, 16, QStringLiteral("cursorColumn"));
    AddCursor(266, 32, 16, 16, QStringLiteral("cursorRow"));
    AddCursor(267, 32, 16, 16, QStringLiteral("cursorNo"));
    AddCursor(269, 32, 16, 16, QStringLiteral("cursorPolygon"));
    AddCursor(30978, 32, 10, 10, QStringLiteral("cursorZoom"));
    AddCursor(30978, 48, 10, 10, QStringLiteral("cursorZoom"));
}

QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        std::fprintf(stderr, "cnres-artgen: PNG encoding failed\n");
        std::exit(1);
    }
    return bytes;
}

void WriteTable(QByteArray& out, const char* kind, const char* name, const char* countName,
                const std::vector<Picture>& pictures, int& serial, const QString& pngFolder)
{
    QByteArray entries;
    for (const Picture& pic : pictures) {
        const QByteArray png = Png(pic.image);
        const QByteArray var = "kPng" + QByteArray::number(serial++);
        out += "const uint8_t " + var + "[] = {";
        for (int i = 0; i < png.size(); ++i) {
            if (i % 20 == 0)
                out += "\n   ";
            out += " 0x" + QByteArray::number(uint8_t(png[i]), 16).rightJustified(2, '0') + ",";
        }
        out += "\n};\n";
        entries += QStringLiteral("    {%1, %2, %3, %4, %5, %6, %7, %8, 0x%9u, sizeof(%10), %10},\n")
                       .arg(pic.id)
                       .arg(pic.image.width())
                       .arg(pic.image.height())
                       .arg(pic.bpp)
                       .arg(pic.cellWidth)
                       .arg(pic.cellHeight)
                       .arg(pic.hotX)
                       .arg(pic.hotY)
                       .arg(pic.mask, 8, 16, QLatin1Char('0'))
                       .arg(QString::fromLatin1(var))
                       .toLatin1();
        if (!pngFolder.isEmpty()) {
            QFile copy(QDir(pngFolder).filePath(QStringLiteral("%1-%2-%3x%4.png")
                                                    .arg(QLatin1String(kind))
                                                    .arg(pic.id)
                                                    .arg(pic.image.width())
                                                    .arg(pic.image.height())));
            if (copy.open(QIODevice::WriteOnly))
                copy.write(png);
        }
    }
    out += "} // namespace\n\nconst LxResImage " + QByteArray(name) + "[] = {\n" + entries + "};\n";
    out += "const uint32_t " + QByteArray(countName) + " = " + QByteArray::number(qsizetype(pictures.size())) + ";\n\nnamespace {\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: cnres-artgen <output.cpp> [png folder]\n");
        return 2;
    }
    const QString pngFolder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!pngFolder.isEmpty())
        QDir().mkpath(pngFolder);

    BuildBitmaps();
    BuildIcons();
    BuildCursors();

    QByteArray out = "// Generated by cnres-artgen from resources/artgen; do not edit.\n"
                     "#include \"resources/CnResData.h\"\n\nnamespace {\n";
    int serial = 0;
    WriteTable(out, "bitmap", "g_cnresBitmaps", "g_cnresBitmapCount", g_bitmaps, serial, pngFolder);
    WriteTable(out, "icon", "g_cnresIcons", "g_cnresIconCount", g_icons, serial, pngFolder);
    WriteTable(out, "cursor", "g_cnresCursors", "g_cnresCursorCount", g_cursors, serial, pngFolder);
    out += "} // namespace\n";

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        std::fprintf(stderr, "cnres-artgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
