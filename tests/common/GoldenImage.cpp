/*
 * Compares a rendering with a stored PNG pixel by pixel and leaves pictures behind when they
 * differ. Matches either rewrites the golden file or loads it and hands both images to Similar,
 * which measures them with DifferingFraction and, beyond the tolerance, saves the actual, expected
 * and difference images through WriteFailure. The environment is read on every comparison, so one
 * setting switches a whole test run to updating.
 */
#include "GoldenImage.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

bool UpdateRequested()
{
    const char* v = std::getenv("CARDENO_UPDATE_GOLDEN");
    // Unset, empty and "0" all mean compare; any other value means write.
    return v && *v && std::string(v) != "0";
}

}  // namespace

double GoldenImage::DifferingFraction(const QImage& a, const QImage& b, int channel, QImage* diff)
{
    // Two null images have equal sizes, so the null check is what keeps the division at the end
    // from being by zero. `diff` stays untouched on this path.
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (diff) {
        // Differences in red over a faded copy of the expected image.
        *diff = QImage(x.size(), QImage::Format_RGB32);
    }
    qint64 count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        QRgb* d = diff ? reinterpret_cast<QRgb*>(diff->scanLine(row)) : nullptr;
        for (int col = 0; col < x.width(); ++col) {
            const int m = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                    std::abs(qBlue(p[col]) - qBlue(q[col]))});
            // The largest of the three channel differences decides, and the limit itself still
            // passes: with `channel` 2, a difference of 2 is equal and 3 is not.
            const bool differs = m > channel;
            count += differs;
            if (d) {
                // Squeezes grey 0..255 into 192..255 (black gives 192, white 192 + 63 = 255), so
                // the red marks stand out.
                const int g = 192 + qGray(q[col]) / 4;
                d[col] = differs ? qRgb(255, 0, 0) : qRgb(g, g, g);
            }
        }
    }
    return double(count) / (qint64(x.width()) * x.height());
}

QString GoldenImage::WriteFailure(const QImage& image, const QString& fileName)
{
    QDir dir(QDir::currentPath());
    dir.mkpath(QStringLiteral("golden-failures"));
    const QString path = dir.filePath(QStringLiteral("golden-failures/") + fileName);
    image.save(path);
    return path;
}

testing::AssertionResult GoldenImage::Similar(const QImage& actual, const QImage& expected, const QString& name,
                                              Tolerance tolerance)
{
    QImage diff;
    const double fraction = DifferingFraction(actual, expected, tolerance.channel, &diff);
    if (fraction <= tolerance.fraction)
        return testing::AssertionSuccess();
    const QString a = WriteFailure(actual, name + QStringLiteral("-actual.png"));
    WriteFailure(expected, name + QStringLiteral("-expected.png"));
    // Null when the sizes differed, as no difference image was made.
    if (!diff.isNull())
        WriteFailure(diff, name + QStringLiteral("-diff.png"));
    return testing::AssertionFailure() << name.toStdString() << ": " << fraction * 100 << " % of the pixels differ (allowed "
                                       << tolerance.fraction * 100 << " %); see " << QFileInfo(a).path().toStdString();
}

testing::AssertionResult GoldenImage::Matches(const QImage& actual, const QString& dataDir, const QString& name,
                                              Tolerance tolerance)
{
    const QString path = QDir(dataDir).filePath(name + QStringLiteral(".png"));
    if (UpdateRequested()) {
        QDir().mkpath(dataDir);
        // Saved in the format DifferingFraction compares in, without alpha.
        if (!actual.convertToFormat(QImage::Format_RGB32).save(path))
            return testing::AssertionFailure() << "cannot write " << path.toStdString();
        return testing::AssertionSuccess();
    }
    const QImage expected(path);
    if (expected.isNull()) {
        WriteFailure(actual, name + QStringLiteral("-actual.png"));
        return testing::AssertionFailure() << "no golden image " << path.toStdString()
                                           << " (run with CARDENO_UPDATE_GOLDEN=1 to write it)";
    }
    return Similar(actual, expected, name, tolerance);
}
