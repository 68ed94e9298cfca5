// The label printer as the scenarios print to it through CUPS: a virtual printer holding
// 62 x 29 mm labels behind a queue of a name of its own, added as the README says, so that the
// landed description, which names no queue, is bound to it by its model.
#pragma once

#include "ScenarioSupport.h"
#include "common/ToolRun.h"
#include "common/VirtualPrinter.h"
#include "printer/LxCupsDestinations.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSizeF>

#include <vector>

inline const QString kLabelQueue = QStringLiteral("LX620");

// Starts the printer and the queue, lists the scheduler's queues in place of none and makes
// the landed description, copied into `descriptions`, the only one.
inline ::testing::AssertionResult StartLabelQueue(VirtualPrinter& printer, const QString& descriptions)
{
    if (!printer.Start(QStringLiteral("Labels"),
                       VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")) ||
        !printer.StartScheduler(kLabelQueue))
        return ::testing::AssertionFailure() << printer.Error().toStdString();
    LxCupsDestinations::SetLister({});
    if (!SeedLabelPrinter(descriptions))
        return ::testing::AssertionFailure() << "the label printer's description cannot be copied";
    return ::testing::AssertionSuccess();
}

// The queue as StartLabelQueue starts it, and the description of a second label printer, which
// Printer Setup lists before the queue.
inline ::testing::AssertionResult StartLabelQueueAndSecondPrinter(VirtualPrinter& printer, const QString& descriptions)
{
    if (::testing::AssertionResult started = StartLabelQueue(printer, descriptions); !started)
        return started;
    if (!QFile::copy(QStringLiteral(CARDENO_SOURCE_DIR "/printer/models/quenral-lx580r.ini"),
                     descriptions + QStringLiteral("/quenral-lx580r.ini")))
        return ::testing::AssertionFailure() << "the second printer's description cannot be copied";
    return ::testing::AssertionSuccess();
}

// Pages and page sizes in points, as pdfinfo reports them.
struct PdfInfo {
    int pages = 0;
    std::vector<QSizeF> sizes;
};

inline PdfInfo ReadPdfInfo(const QString& pdf)
{
    PdfInfo info;
    const ToolRun r = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                          QStringLiteral("-l"), QStringLiteral("1000"), pdf});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const QString& line : r.out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            info.pages = line.section(QLatin1Char(':'), 1).trimmed().toInt();
        if (line.startsWith(QLatin1String("Page")) && line.contains(QLatin1String("size:"))) {
            const QStringList parts = line.section(QLatin1String("size:"), 1).simplified().split(QLatin1Char(' '));
            if (parts.size() >= 3)
                info.sizes.emplace_back(parts[0].toDouble(), parts[2].toDouble());
        }
    }
    return info;
}
