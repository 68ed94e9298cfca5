// Opening a layout package of 20 twelve-megapixel JPEG photos (every image element read as the
// document reads it: part extracted, JPEG kept, decoded to a packed DIB) against a bare decode
// of the same 20 files, in the same run.
#include "graphics/BitmapObj.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kPhotos = 20;

struct Fixture {
    QTemporaryDir dir;
    QStringList files;
    QString package;

    Fixture()
    {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        std::mt19937 rng(5);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                const int noise = int(rng() % 24);
                line[x] = qRgb((x * 255 / 4000 + noise) & 0xFF, (y * 255 / 3000 + noise) & 0xFF, (x + y) * 255 / 7000);
            }
        }
        CLayoutPackage pkg(nullptr);
        pkg.CreateDomDocument(TRUE);
        pkg.CreateDocumentRoot(QStringLiteral("document"));
        LxXmlElement body = pkg.CreateBodyElement();
        for (int i = 0; i < kPhotos; ++i) {
            // Each photo differs in one pixel, so that no two parts are the same file.
            photo.setPixel(i, 0, qRgb(i, 0, 0));
            const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            QImageWriter(path, "jpeg").write(photo);
            files << path;
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            CBitmapObj obj(RECT(0, 0, 1440, 1080));
            obj.m_originalBytes = f.readAll();
            obj.XmlSerialize(&pkg, pkg.CreateElement(QStringLiteral("image:image"), body), FALSE);
        }
        package = dir.filePath(QStringLiteral("photos.lbx"));
        pkg.Save(package);
        pkg.RemoveTempFolder();
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

void BM_OpenPackageOf20Photos(benchmark::State& state)
{
    const QString& path = Shared().package;
    for (auto _ : state) {
        CLayoutPackage pkg(nullptr);
        pkg.CreateDomDocument(FALSE);
        if (!pkg.Load(path))
            state.SkipWithError("load failed");
        // Each picture is dropped once read, on both sides, to keep the run's memory small.
        for (LxXmlElement e = pkg.GetBodyElement().FirstChildElement(); !e.IsNull(); e = e.NextSiblingElement()) {
            CBitmapObj obj;
            obj.XmlSerialize(&pkg, e, TRUE);
            if (obj.m_imageData.isEmpty())
                state.SkipWithError("picture not read");
            benchmark::DoNotOptimize(obj.m_imageData);
        }
        pkg.RemoveTempFolder();
    }
}
BENCHMARK(BM_OpenPackageOf20Photos)->Unit(benchmark::kMillisecond);

void BM_QtDecodeSame20Photos(benchmark::State& state)
{
    const QStringList& files = Shared().files;
    for (auto _ : state) {
        for (const QString& file : files) {
            QImageReader reader(file);
            reader.setAutoTransform(false);
            QImage image = reader.read();
            benchmark::DoNotOptimize(image);
        }
    }
}
BENCHMARK(BM_QtDecodeSame20Photos)->Unit(benchmark::kMillisecond);

}  // namespace
