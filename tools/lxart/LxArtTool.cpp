// lxart: looks into the outline artwork.
//
//   lxart dump CATEGORY ITEM [WIDTH HEIGHT [ANGLE]]   prints the item's shapes and polygons,
//                                                   scaled for the rectangle (1000 x 1000)
//   lxart sheet OUT.png                              draws every item on one sheet for review
#include "platform/LxOutlineArt.h"
#include "tools/ToolNumber.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: lxart dump CATEGORY ITEM [WIDTH HEIGHT [ANGLE]]\n       lxart sheet OUT.png\n");
    return 2;
}

// Reads the numbers, asks for the item and prints it. An argc of 5 is refused because a width
// needs a height; 4, 6 and 7 stand for no size, a size, and a size with an angle.
int Dump(int argc, char** argv)
{
    if (argc != 4 && argc != 6 && argc != 7)
        return Usage();
    std::optional<int> values[5] = {ParseToolNumber(argv[2]), ParseToolNumber(argv[3]), 1000, 1000, 0};
    // Arguments 4 to 6 overwrite the defaults in slots 2 to 4: width, height, angle. Text that is
    // not a number leaves an empty slot, which is caught below before any value is used.
    for (int i = 4; i < argc; ++i)
        values[i - 2] = ParseToolNumber(argv[i]);
    for (const auto& v : values)
        if (!v)
            return Usage();
    const RECT rect(0, 0, *values[2], *values[3]);
    LxOutlineItemRecord* item = LxOutlineArt_GetItem(*values[0], *values[1], &rect, *values[4]);
    if (!item) {
        std::fprintf(stderr, "lxart: no item %d of category %d\n", *values[1], *values[0]);
        return 1;
    }
    std::printf("category %d item %d flags %d shapes %d\n", *values[0], *values[1],
                LxOutlineArt_GetItemFlags(*values[0], *values[1]), item->shapeCount);
    for (int s = 0; s < item->shapeCount; ++s) {
        const LxOutlineShapeRecord* shape = item->shapes[s];
        std::printf("shape %d colour #%06X polygons %d\n", s, unsigned(shape->color), shape->polygonCount);
        // The polygons of a shape share one point array, so pt runs on from polygon to polygon:
        // with counts 4 and 3, the second polygon starts at point 4.
        const POINT* pt = shape->points;
        for (int p = 0; p < shape->polygonCount; ++p) {
            std::printf("  polygon %d:", p);
            for (int i = 0; i < shape->pointCounts[p]; ++i, ++pt)
                std::printf(" %d,%d", int(pt->x), int(pt->y));
            std::printf("\n");
        }
    }
    LxOutlineArt_FreeItem(item);
    return 0;
}

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

int Sheet(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    const auto items = LxOutlineArt_Items();
    constexpr int cell = 96, columns = 16, label = 14;
    // Rounds up to whole rows: 33 items need (33 + 15) / 16 = 3.
    const int rows = int((items.size() + columns - 1) / columns);
    QImage sheet(columns * cell, rows * (cell + label), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    for (size_t i = 0; i < items.size(); ++i) {
        // Index 17 lands in column 1 of row 1, at x = 96, y = 110.
        const int x = int(i % columns) * cell, y = int(i / columns) * (cell + label);
        // The rectangle is in sheet coordinates, so the returned points are drawn without moving
        // them; the margin leaves 84 x 84 pixels.
        const RECT rect(x + 6, y + 6, x + cell - 6, y + cell - 6);
        p.setPen(QColor(200, 200, 200));
        p.setBrush(Qt::NoBrush);
        // With a one-pixel pen drawRect covers one pixel more than its size, hence the - 1, which
        // keeps neighbouring frames from overlapping.
        p.drawRect(x, y, cell - 1, cell + label - 1);
        LxOutlineItemRecord* item = LxOutlineArt_GetItem(items[i].first, items[i].second, &rect, 0);
        if (item) {
            p.setPen(Qt::NoPen);
            for (int s = 0; s < item->shapeCount; ++s) {
                const LxOutlineShapeRecord* shape = item->shapes[s];
                QPainterPath path;
                // With winding fill, overlapping polygons of the same direction stay solid; one
                // that runs the other way cuts a hole.
                path.setFillRule(Qt::WindingFill);
                const POINT* pt = shape->points;
                for (int k = 0; k < shape->polygonCount; ++k) {
                    QPolygonF polygon;
                    for (int j = 0; j < shape->pointCounts[k]; ++j, ++pt)
                        polygon << QPointF(pt->x, pt->y);
                    path.addPolygon(polygon);
                    path.closeSubpath();
                }
                // Ink shapes in a dark blue so that the light ones stand apart on white.
                p.setBrush(shape->color == 0 ? QColor(20, 40, 110) : ToQColor(shape->color));
                p.drawPath(path);
            }
            LxOutlineArt_FreeItem(item);
        }
        // The shapes were drawn with no pen, and text needs one. An item that could not be fetched
        // still gets its frame and label.
        p.setPen(Qt::black);
        p.drawText(QRect(x, y + cell, cell, label), Qt::AlignCenter,
                   QStringLiteral("%1/%2").arg(items[i].first).arg(items[i].second));
    }
    p.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "lxart: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%zu items\n", items.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    if (std::strcmp(argv[1], "dump") == 0)
        return Dump(argc, argv);
    if (std::strcmp(argv[1], "sheet") == 0) {
        // The sheet draws text and so needs the GUI application, which dump does without. It also
        // takes Qt's own options out of argc and argv before Sheet counts them.
        QGuiApplication app(argc, argv);
        return Sheet(argc, argv);
    }
    return Usage();
}
