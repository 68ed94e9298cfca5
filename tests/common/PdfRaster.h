// A scene drawn through LxDC into a PDF page of the given pixel size and rasterised with
// pdftoppm at the same resolution, for comparison with the same scene drawn into an image.
#pragma once

#include "platform/LxDC.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

// `keepAs`, when given, is where the PDF is written and left.
inline QImage RenderPdf(const QSize& size, int dpiX, int dpiY, const std::function<void(LxDC&)>& scene,
                        const QString& keepAs = QString())
{
    QTemporaryDir dir;
    const QString pdf = keepAs.isEmpty() ? dir.filePath(QStringLiteral("scene.pdf")) : keepAs;
    {
        QPdfWriter writer(pdf);
        writer.setResolution(std::max(dpiX, dpiY));
        writer.setPageSize(QPageSize(QSizeF(size.width() * 72.0 / dpiX, size.height() * 72.0 / dpiY), QPageSize::Point,
                                     QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        LxDC dc = LxDC::ForPrinter(writer, dpiX, dpiY);
        EXPECT_TRUE(dc.IsValid());
        EXPECT_TRUE(dc.IsPrinting());
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), size.width());
        EXPECT_EQ(dc.GetDeviceCaps(VERTRES), size.height());
        scene(dc);
    }
    const QString out = dir.filePath(QStringLiteral("scene"));
    const int rc = QProcess::execute(QStringLiteral("/usr/bin/pdftoppm"),
                                     {QStringLiteral("-rx"), QString::number(dpiX), QStringLiteral("-ry"),
                                      QString::number(dpiY), QStringLiteral("-aa"), QStringLiteral("no"),
                                      QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-png"),
                                      QStringLiteral("-singlefile"), pdf, out});
    EXPECT_EQ(rc, 0) << "pdftoppm (poppler-utils) failed";
    QImage raster(out + QStringLiteral(".png"));
    // Page sizes in points may round the last pixel row or column either way.
    return raster.copy(QRect(QPoint(0, 0), size)).convertToFormat(QImage::Format_RGB32);
}

// The share of pixels of `a` whose colour (each channel within `channel`) is found at none of
// the nine nearest pixels of `b`: the two rasterisers may put an edge pixel either way.
inline double StrayFraction(const QImage& a, const QImage& b, int channel)
{
    if (a.size() != b.size())
        return 1.0;
    auto close = [channel](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) <= channel && std::abs(qGreen(p) - qGreen(q)) <= channel &&
               std::abs(qBlue(p) - qBlue(q)) <= channel;
    };
    int stray = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int u = x + dx, v = y + dy;
                    found = u >= 0 && v >= 0 && u < b.width() && v < b.height() && close(a.pixel(x, y), b.pixel(u, v));
                }
            stray += !found;
        }
    return double(stray) / (a.width() * a.height());
}

// How many times `op` occurs in the page contents of a PDF file (its streams inflated).
inline int PdfContentCount(const QString& path, const QRegularExpression& op)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = file.readAll();
    int count = 0;
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at)) {
        at += 7;
        const qsizetype end = pdf.indexOf("endstream", at);
        if (end < 0)
            break;
        // qUncompress takes the inflated size first; any size at least as large serves.
        const QByteArray text = qUncompress(QByteArray("\x00\x10\x00\x00", 4) + pdf.mid(at, end - at));
        count += int(QString::fromLatin1(text).count(op));
        at = end + 9;
    }
    return count;
}

// How many clip paths the page contents of a PDF file set.
inline int PdfClipCount(const QString& path)
{
    static const QRegularExpression clip(QStringLiteral("\\bW\\*? n\\b"));
    return PdfContentCount(path, clip);
}
