// A scene drawn through LxDC into a PDF page of the given pixel size and rasterised with
// pdftoppm at the same resolution, for comparison with the same scene drawn into an image.
#pragma once

#include "platform/LxDC.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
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
