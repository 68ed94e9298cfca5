// Image import and metafile playback, each beside the Qt work it rests on in the same run:
// a 4000 x 3000 JPEG file made into a packed DIB against a bare decode of the same file, and
// an enhanced metafile of 10,000 records played into 1200 x 800 pixels against QPainter
// drawing the same shapes directly.
#include "graphics/ImageFileLoader.h"
#include "platform/LxDC.h"
#include "platform/LxMetafile.h"
#include "tests/common/MetafileWriter.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace {

// The file is written on the first call and shared by both JPEG benchmarks, so they decode the
// same bytes. Callers fetch the path before their timed loop, which keeps the slow encoding out of
// the figures.
const QString& JpegPath()
{
    // Declared before the path because the path's initialiser uses it. The directory, with the
    // photo in it, goes when the program ends.
    static QTemporaryDir dir;
    static const QString path = [] {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        std::mt19937 rng(7);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                const int noise = int(rng() % 24);
                // The mask wraps a sum above 255: at x = 3999 red is 254 plus up to 23 of noise,
                // and 277 becomes 21. Blue gets no noise and peaks at 254, so it needs no mask.
                line[x] = qRgb((x * 255 / 4000 + noise) & 0xFF, (y * 255 / 3000 + noise) & 0xFF, (x + y) * 255 / 7000);
            }
        }
        const QString p = dir.filePath(QStringLiteral("photo.jpg"));
        QImageWriter(p, "jpeg").write(photo);
        return p;
    }();
    return path;
}

void BM_JpegToPackedDib(benchmark::State& state)
{
    const QString& path = JpegPath();
    for (auto _ : state) {
        // A new loader for each pass, as the Qt side makes a new reader.
        CImageFileLoader loader(path, false);
        benchmark::DoNotOptimize(loader.LoadDib(4));
    }
}
BENCHMARK(BM_JpegToPackedDib)->Unit(benchmark::kMillisecond);

void BM_QtJpegDecode(benchmark::State& state)
{
    const QString& path = JpegPath();
    for (auto _ : state) {
        QImageReader reader(path);
        // Leaves out any turn by the file's orientation tag, so that only the decode is timed.
        reader.setAutoTransform(false);
        benchmark::DoNotOptimize(reader.read());
    }
}
BENCHMARK(BM_QtJpegDecode)->Unit(benchmark::kMillisecond);

// The shapes both sides draw: 2,500 of each kind of rectangle, ellipse and line, with a brush
// or pen chosen before each, in a 1200 x 800 frame.
struct Shape {
    // 0 is a rectangle, 1 an ellipse and 2 a line from the box's top left to its bottom right.
    int kind;
    QRect box;
    QRgb colour;
};
const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> s;
        // A fixed seed, and one list for both sides, so each draws the same shapes.
        std::mt19937 rng(11);
        for (int i = 0; i < 3333; ++i) {
            const int x = int(rng() % 1150), y = int(rng() % 760), w = 10 + int(rng() % 50), h = 10 + int(rng() % 40);
            s.push_back({i % 3, QRect(x, y, w, h), qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256))});
        }
        return s;
    }();
    return shapes;
}

const QByteArray& Emf()
{
    static const QByteArray data = [] {
        metafile::EmfWriter w(QRect(0, 0, 12000, 8000), 4);
        for (const Shape& s : Shapes()) {
            // Metafile colours hold red in the low byte, the reverse of QRgb: red 0x12, green
            // 0x34, blue 0x56 becomes 0x00563412.
            const qint32 colour = qint32(qRed(s.colour) | qGreen(s.colour) << 8 | qBlue(s.colour) << 16);
            const QRect& b = s.box;
            if (s.kind == 2) {
                w.Record(38, {1, 0, 1, 0, colour});  // pen
                w.Record(37, {1});
                // QRect's right and bottom are inclusive: a box at x = 100, 50 wide, ends at 149,
                // which is also where bottomRight() ends Qt's line.
                w.Record(4, {0, 0, 0, 0, 2, b.left(), b.top(), b.right(), b.bottom()});
            } else {
                w.Record(39, {1, 0, colour, 0});  // brush
                w.Record(37, {1});
                w.Record(s.kind == 0 ? 43 : 42, {b.left(), b.top(), b.right(), b.bottom()});
            }
        }
        return w.Finish();
    }();
    return data;
}

void BM_PlayEmf10000(benchmark::State& state)
{
    // Fetched before the loop, so that encoding the records is not timed.
    const QByteArray& data = Emf();
    QImage image(1200, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, 96, 96);
        benchmark::DoNotOptimize(LxMetafile::Play(dc, data, LxRect{0, 0, 1200, 800}));
    }
    // A plain count, not a rate: 3333 shapes at three records each give 9999.
    state.counters["records"] = double(Shapes().size() * 3);
}
BENCHMARK(BM_PlayEmf10000)->Unit(benchmark::kMillisecond);

void BM_QtPainterSameShapes(benchmark::State& state)
{
    QImage image(1200, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        // Destroyed at the end of each pass, so the next fill finds no painter active on the
        // image.
        QPainter p(&image);
        for (const Shape& s : Shapes()) {
            if (s.kind == 2) {
                p.setPen(QColor(s.colour));
                p.drawLine(s.box.topLeft(), s.box.bottomRight());
            } else {
                // Set again for each filled shape, since a line before it leaves the pen in its
                // own colour.
                p.setPen(Qt::black);
                p.setBrush(QColor(s.colour));
                s.kind == 0 ? p.drawRect(s.box) : p.drawEllipse(s.box);
            }
        }
    }
}
BENCHMARK(BM_QtPainterSameShapes)->Unit(benchmark::kMillisecond);

}  // namespace
