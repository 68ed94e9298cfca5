// lxartgen: computes the outline artwork (clip shapes, frame designs, clip art and picture
// parts) as polygons in a 0..1000 box and writes them as tables into a C++ source file that
// the platform library compiles in; also draws the shipped background themes into a folder.
//
//   lxartgen <output.cpp> <themes folder>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBox = 1000;
constexpr uint32_t kInk = 0;
constexpr uint32_t kPaper = 0xE0FFFF;  // light yellow, well above the light threshold

using Poly = std::vector<QPointF>;
struct Shape {
    uint32_t color = kInk;
    std::vector<Poly> polys;
};
struct Item {
    int category = 0, item = 0, flags = 0;
    std::vector<Shape> shapes;
};

Poly Reversed(Poly p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

Poly Radial(double cx, double cy, int n, double rotation, const std::function<double(double)>& radius)
{
    Poly p;
    for (int i = 0; i < n; ++i) {
        const double a = rotation + 2 * kPi * i / n;
        const double r = radius(a);
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

Poly Circle(double cx, double cy, double r, int n = 48)
{
    return Radial(cx, cy, n, 0, [r](double) { return r; });
}

Poly Ellipse(double cx, double cy, double rx, double ry, int n = 48)
{
    Poly p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return p;
}

Poly Star(double cx, double cy, double outer, double inner, int points, double rotation = -kPi / 2)
{
    Poly p;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = rotation + kPi * i / points;
        const double r = i % 2 ? inner : outer;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

Poly Rect(double l, double t, double r, double b)
{
    return {{l, t}, {r, t}, {r, b}, {l, b}};
}

// ---- Category 205: the clip shapes --------------------------------------------------------

Poly Zigzag()
{
    Poly p;
    const int teeth = 8;
    for (int i = 0; i <= 2 * teeth; ++i)
        p.push_back({kBox * i / (2 * teeth), i % 2 ? 120.0 : 0.0});
    for (int i = 2 * teeth; i >= 0; --i)
        p.push_back({kBox * i / (2 * teeth), i % 2 ? 880.0 : kBox});
    return p;
}

Poly Scalloped()
{
    return Radial(500, 500, 144, 0, [](double a) { return 420 + 80 * std::fabs(std::sin(6 * a)); });
}

Poly Banner()
{
    return {{0, 150}, {kBox, 150}, {850, 500}, {kBox, 850}, {0, 850}, {150, 500}};
}

Poly Explosion()
{
    const double radii[] = {500, 260, 470, 300, 500, 240, 440, 280, 490, 250, 460, 300,
                            500, 270, 450, 230, 480, 290, 500, 260, 430, 280, 470, 250};
    Poly p;
    for (int i = 0; i < 24; ++i) {
        const double a = -kPi / 2 + 2 * kPi * i / 24;
        p.push_back({500 + radii[i] * std::cos(a), 500 + radii[i] * std::sin(a)});
    }
    return p;
}

Poly Heart()
{
    Poly p;
    for (int i = 0; i < 64; ++i) {
        const double t = 2 * kPi * i / 64;
        const double x = 16 * std::pow(std::sin(t), 3);
        const double y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        p.push_back({500 + x * 30, 470 - y * 30});
    }
    return p;
}

// ---- Frame designs (categories 204, 300, 301) ---------------------------------------------
// A hollow border in the square box: the outer edge carries the design, the hole is a
// reversed rectangle so that both fill modes leave it empty.

Poly EdgeWave(double inset, int waves, double depth, int kind)
{
    // Walks the square clockwise; each side gets `waves` bumps of the given kind
    // (0 none, 1 round, 2 pointed, 3 square).
    Poly p;
    const double lo = inset, hi = kBox - inset;
    const QPointF corners[4] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    const QPointF outward[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    const int steps = kind == 0 ? 1 : waves * 8;
    for (int side = 0; side < 4; ++side) {
        const QPointF a = corners[side], b = corners[(side + 1) % 4];
        for (int i = 0; i < steps; ++i) {
            const double t = double(i) / steps;
            double bump = 0;
            const double phase = std::fmod(t * waves, 1.0);
            if (kind == 1)
                bump = std::sin(phase * kPi);
            else if (kind == 2)
                bump = 1 - std::fabs(phase * 2 - 1);
            else if (kind == 3)
                bump = phase > 0.25 && phase < 0.75 ? 1 : 0;
            p.push_back(a + (b - a) * t + outward[side] * (bump * depth));
        }
    }
    return p;
}

Item Frame(int category, int item)
{
    Item it{category, item, 0, {}};
    const int k = item - 1;
    const int family = category == 204 ? k % 4 : category == 300 ? 1 : 2;
    const double depth = 30 + (k % 5) * 10;
    const double inset = depth + 10;
    const double thickness = 90 + (k % 3) * 30;
    const int waves = 3 + k % 4;
    Shape s;
    s.polys.push_back(EdgeWave(inset, waves, family == 0 ? 0 : depth, family == 0 ? 0 : family));
    const double hole = inset + thickness;
    s.polys.push_back(Reversed(Rect(hole, hole, kBox - hole, kBox - hole)));
    // Every third design has a thin inner line.
    if (k % 3 == 2) {
        const double line = hole + 30;
        s.polys.push_back(Rect(line, line, kBox - line, kBox - line));
        s.polys.push_back(Reversed(Rect(line + 15, line + 15, kBox - line - 15, kBox - line - 15)));
    }
    it.shapes.push_back(std::move(s));
    return it;
}

// ---- Clip art ------------------------------------------------------------------------------

std::vector<Item> ClipArt()
{
    std::vector<Item> items;
    // STAR 1: a dark star with a light centre; STAR 2: the light shapes get outlines in
    // monochrome; STAR 3: a four-pointed star.
    items.push_back({207, 1, 0, {{kInk, {Star(500, 520, 500, 200, 5)}}, {kPaper, {Circle(500, 540, 150)}}}});
    items.push_back({207, 2, 1,
                     {{kInk, {Star(500, 520, 500, 220, 5)}},
                      {kPaper, {Star(500, 540, 300, 130, 5)}},
                      {kPaper, {Circle(500, 540, 70)}}}});
    items.push_back({207, 3, 0, {{kInk, {Star(500, 500, 500, 140, 4)}}}});
    // DIRECTION 1: an arrow to the right.
    items.push_back({206, 1, 0, {{kInk, {{{0, 350}, {600, 350}, {600, 150}, {1000, 500}, {600, 850}, {600, 650}, {0, 650}}}}}});
    // ANIMAL 1: a cat's face with light eyes; ANIMAL 2: a fish.
    items.push_back({216, 1, 0,
                     {{kInk,
                       {Circle(500, 560, 400), {{130, 330}, {170, 0}, {400, 200}}, {{600, 200}, {830, 0}, {870, 330}}}},
                      {kPaper, {Ellipse(350, 500, 70, 90), Ellipse(650, 500, 70, 90)}}}});
    items.push_back({216, 2, 0,
                     {{kInk, {Ellipse(420, 500, 420, 260), {{700, 500}, {1000, 220}, {1000, 780}}}},
                      {kPaper, {Circle(220, 440, 50)}}}});
    return items;
}

// ---- Picture-maker parts --------------------------------------------------------------------

std::vector<Item> PictureParts()
{
    std::vector<Item> items;
    // Set 201: faces (251 on) and hair (101 on), a few profiles (501 on, 551 on).
    for (int i = 0; i < 6; ++i) {
        const double rx = 300 + i * 20, ry = 360 - i * 10;
        Item face{201, 251 + i, 0, {}};
        Shape s;
        s.polys.push_back(Ellipse(500, 560, rx, ry));
        // Eyes and mouth as holes.
        s.polys.push_back(Reversed(Circle(500 - rx / 2.5, 500, 30 + i * 4, 16)));
        s.polys.push_back(Reversed(Circle(500 + rx / 2.5, 500, 30 + i * 4, 16)));
        s.polys.push_back(Reversed(Ellipse(500, 720, 110 - i * 8, 30 + i * 6, 24)));
        face.shapes.push_back(std::move(s));
        items.push_back(std::move(face));
        Item hair{201, 101 + i, 0, {}};
        Poly cap;
        for (int j = 0; j <= 24; ++j) {
            const double a = kPi + kPi * j / 24;
            cap.push_back({500 + (rx + 30) * std::cos(a), 560 + (ry + 40) * std::sin(a)});
        }
        for (int j = 0; j <= 2 + i; ++j)
            cap.push_back({500 + rx - 2 * rx * j / (2 + i), 320.0 + (j % 2) * 60});
        hair.shapes.push_back({kInk, {cap}});
        items.push_back(std::move(hair));
    }
    for (int i = 0; i < 3; ++i) {
        items.push_back({201, 501 + i, 0, {{kInk, {Ellipse(520, 520, 300 + 30 * i, 380)}}}});
        items.push_back({201, 551 + i, 0, {{kInk, {{{200, 200.0 + 50 * i}, {800, 300}, {700, 500}, {300, 450}}}}}});
    }
    // Set 202: heads (601 on) and bodies (701 on).
    for (int i = 0; i < 3; ++i) {
        items.push_back({202, 601 + i, 0, {{kInk, {Circle(500, 220, 180 + 20 * i)}}}});
        items.push_back({202, 701 + i, 0, {{kInk, {{{350.0 - 30 * i, 420}, {650.0 + 30 * i, 420}, {800, 1000}, {200, 1000}}}}}});
    }
    // Set 203: one part each; a few drawings of every row.
    const int rows[] = {801, 901, 951, 1001, 1051, 1101, 1151, 1301, 1201};
    for (int first : rows) {
        const int count = first == 1051 ? 5 : first == 1301 ? 10 : 3;
        for (int i = 0; i < count; ++i) {
            Item it{203, first + i, 0, {}};
            if (first == 1051) {
                // Vehicles: a body, a cabin and wheels.
                it.shapes.push_back({kInk,
                                     {Rect(50, 450, 950, 750), Rect(250 + 30 * i, 250, 700, 450), Circle(250, 780, 120 - 5 * i),
                                      Circle(750, 780, 120 - 5 * i)}});
            } else {
                const int points = 3 + (first / 50 + i) % 6;
                it.shapes.push_back({kInk, {Star(500, 500, 500, 250 + 30 * i, points)}});
            }
            items.push_back(std::move(it));
        }
    }
    return items;
}

std::vector<Item> AllItems()
{
    std::vector<Item> items;
    items.push_back({205, 1, 0, {{kInk, {Zigzag()}}}});
    items.push_back({205, 2, 0, {{kInk, {Scalloped()}}}});
    items.push_back({205, 3, 0, {{kInk, {Banner()}}}});
    items.push_back({205, 4, 0, {{kInk, {Explosion()}}}});
    items.push_back({205, 5, 0, {{kInk, {Star(500, 525, 500, 200, 5)}}}});
    items.push_back({205, 6, 0, {{kInk, {Heart()}}}});
    for (int i = 1; i <= 45; ++i)
        items.push_back(Frame(204, i));
    for (int i = 1; i <= 30; ++i)
        items.push_back(Frame(300, i));
    for (int i = 1; i <= 28; ++i)
        items.push_back(Frame(301, i));
    for (Item& it : ClipArt())
        items.push_back(std::move(it));
    for (Item& it : PictureParts())
        items.push_back(std::move(it));
    return items;
}

int Clamp(double v)
{
    return int(std::lround(std::clamp(v, 0.0, kBox)));
}

bool WriteTables(const QString& path)
{
    const std::vector<Item> items = AllItems();
    QString itemRows, shapeRows, polygonRows, pointRows;
    int shapeCount = 0, polygonCount = 0, pointCount = 0;
    for (const Item& it : items) {
        itemRows += QStringLiteral("    {%1, %2, %3, %4, %5},\n")
                        .arg(it.category)
                        .arg(it.item)
                        .arg(it.flags)
                        .arg(shapeCount)
                        .arg(it.shapes.size());
        for (const Shape& s : it.shapes) {
            shapeRows += QStringLiteral("    {0x%1u, %2, %3},\n").arg(s.color, 6, 16, QChar('0')).arg(polygonCount).arg(s.polys.size());
            ++shapeCount;
            for (const Poly& p : s.polys) {
                polygonRows += QStringLiteral("    {%1, %2},\n").arg(pointCount).arg(p.size());
                ++polygonCount;
                QString line = QStringLiteral("   ");
                for (const QPointF& q : p) {
                    line += QStringLiteral(" %1, %2,").arg(Clamp(q.x())).arg(Clamp(q.y()));
                    ++pointCount;
                }
                pointRows += line + QLatin1Char('\n');
            }
        }
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&f);
    out << "// Written by lxartgen. Do not edit.\n#include \"platform/LxOutlineArtData.h\"\n\n"
        << "const LxArtItemEntry kLxArtItems[] = {\n" << itemRows << "};\n"
        << "const size_t kLxArtItemCount = " << items.size() << ";\n\n"
        << "const LxArtShapeEntry kLxArtShapes[] = {\n" << shapeRows << "};\n"
        << "const size_t kLxArtShapeCount = " << shapeCount << ";\n\n"
        << "const LxArtPolygonEntry kLxArtPolygons[] = {\n" << polygonRows << "};\n"
        << "const size_t kLxArtPolygonCount = " << polygonCount << ";\n\n"
        << "const int32_t kLxArtPoints[] = {\n" << pointRows << "};\n"
        << "const size_t kLxArtPointCount = " << pointCount << ";\n";
    return out.status() == QTextStream::Ok;
}

// ---- Background themes ----------------------------------------------------------------------
// Pictures in layout units / 4 (180 dpi), transparent where the paper shows.

bool DrawCard(const QString& path)
{
    // A card of 3 x 2 inches with a border of leaves around a 2.4-inch-wide label area.
    QImage image(540, 360, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer, inner;
    outer.addRoundedRect(QRectF(4, 4, 532, 352), 30, 30);
    inner.addRoundedRect(QRectF(54, 54, 432, 252), 16, 16);
    p.fillPath(outer.subtracted(inner), QColor(40, 110, 60));
    p.setBrush(QColor(220, 180, 40));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        p.drawEllipse(QPointF(30 + i * 44, 28), 10, 6);
        p.drawEllipse(QPointF(30 + i * 44, 332), 10, 6);
    }
    return p.end() && image.save(path, "PNG");
}

bool DrawTag(const QString& path)
{
    // A luggage tag of 5 x 2 inches with a punched hole on its left, around a 4-inch label.
    QImage image(900, 360, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tag, window, hole;
    tag.moveTo(0, 120);
    tag.lineTo(120, 0);
    tag.lineTo(900, 0);
    tag.lineTo(900, 360);
    tag.lineTo(120, 360);
    tag.lineTo(0, 240);
    tag.closeSubpath();
    window.addRect(QRectF(170, 30, 720, 300));
    hole.addEllipse(QPointF(70, 180), 28, 28);
    p.fillPath(tag.subtracted(window).subtracted(hole), QColor(150, 60, 30));
    return p.end() && image.save(path, "PNG");
}

bool WriteThemes(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    if (!DrawCard(folder + QStringLiteral("/card.png")) || !DrawTag(folder + QStringLiteral("/tag.png")))
        return false;
    QFile f(folder + QStringLiteral("/themes.ini"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Rectangles in layout units, the label's corner at the inside rectangle's corner.
    f.write("; Background themes: sets of theme ids, the theme of a sheet's media, and each\n"
            "; theme's name, rectangles (left,top,right,bottom in 1/720 inch), flags and picture.\n"
            "[Set3]\nThemes=101,102\nMedia=0:101\n\n"
            "[Set4]\nThemes=101,102\n\n"
            "[Theme101]\nName=Greeting card 2.4\"\nDrawRect=-216,-216,1944,1224\nInsideRect=0,0,1728,1008\n"
            "Flags=0x110\nPicture=card.png\n\n"
            "[Theme102]\nName=Luggage tag 4\"\nDrawRect=-680,-120,2920,1320\nInsideRect=0,0,2880,1200\n"
            "Flags=0x100\nPicture=tag.png\n");
    return f.error() == QFile::NoError;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: lxartgen <output.cpp> <themes folder>\n");
        return 2;
    }
    if (!WriteTables(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "lxartgen: cannot write %s\n", argv[1]);
        return 1;
    }
    if (!WriteThemes(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "lxartgen: cannot write the themes into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
