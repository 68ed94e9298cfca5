// Scenes drawn through LxDC into PDF pages of the given pixel size and rasterised with pdftoppm
// at the same resolution, for comparison with the same scenes drawn into images.
#pragma once

#include "platform/LxDC.h"

#include <QDir>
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
#include <vector>

// One page of a PDF file: its size in pixels and what is drawn on it.
struct PdfPage {
    QSize size;
    std::function<void(LxDC&)> scene;
};

// The pages drawn into one PDF file and rasterised by one run of pdftoppm, each page cut to its
// size: scenes drawn alike page by page cost one process, not one each. `keepAs`, when given,
// is where the PDF is written and left.
inline std::vector<QImage> RenderPdfPages(int dpiX, int dpiY, const std::vector<PdfPage>& pages,
                                          const QString& keepAs = QString())
{
    QTemporaryDir dir;
    const QString pdf = keepAs.isEmpty() ? dir.filePath(QStringLiteral("scene.pdf")) : keepAs;
    const auto pageSize = [dpiX, dpiY](const QSize& size) {
        return QPageSize(QSizeF(size.width() * 72.0 / dpiX, size.height() * 72.0 / dpiY), QPageSize::Point, QString(),
                         QPageSize::ExactMatch);
    };
    if (pages.empty())
        return {};
    {
        QPdfWriter writer(pdf);
        writer.setResolution(std::max(dpiX, dpiY));
        writer.setPageSize(pageSize(pages.front().size));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        LxDC dc = LxDC::ForPrinter(writer, dpiX, dpiY);
        EXPECT_TRUE(dc.IsValid());
        EXPECT_TRUE(dc.IsPrinting());
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                writer.setPageSize(pageSize(pages[i].size));
                EXPECT_TRUE(dc.NewPage());
            }
            EXPECT_EQ(dc.GetDeviceCaps(HORZRES), pages[i].size.width());
            EXPECT_EQ(dc.GetDeviceCaps(VERTRES), pages[i].size.height());
            const int saved = dc.SaveDC();
            pages[i].scene(dc);
            dc.RestoreDC(saved);
        }
    }
    const QString out = dir.filePath(QStringLiteral("scene"));
    const int rc = QProcess::execute(
        QStringLiteral("/usr/bin/pdftoppm"),
        {QStringLiteral("-rx"), QString::number(dpiX), QStringLiteral("-ry"), QString::number(dpiY),
         QStringLiteral("-aa"), QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"), pdf, out});
    EXPECT_EQ(rc, 0) << "pdftoppm (poppler-utils) failed";
    // Its own uncompressed format, read faster than PNG. pdftoppm numbers the pages with as many
    // digits as the last one has: in name order.
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("scene-*.ppm")}, QDir::Files, QDir::Name);
    EXPECT_EQ(size_t(files.size()), pages.size());
    std::vector<QImage> rasters;
    for (size_t i = 0; i < pages.size(); ++i) {
        const QImage raster(i < size_t(files.size()) ? dir.filePath(files[qsizetype(i)]) : QString());
        // Page sizes in points may round the last pixel row or column either way.
        rasters.push_back(raster.copy(QRect(QPoint(0, 0), pages[i].size)).convertToFormat(QImage::Format_RGB32));
    }
    return rasters;
}

// A scene drawn through LxDC into a PDF page of the given pixel size and rasterised at the same
// resolution.
inline QImage RenderPdf(const QSize& size, int dpiX, int dpiY, const std::function<void(LxDC&)>& scene,
                        const QString& keepAs = QString())
{
    return RenderPdfPages(dpiX, dpiY, {{size, scene}}, keepAs).front();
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
