// The label printer as the scenarios print to it through CUPS: a virtual printer holding
// 62 x 29 mm labels behind a queue of a name of its own whose make and model is the label
// printer's, so that the landed description, which names no queue, is bound to it by its model.
#pragma once

#include "ScenarioSupport.h"
#include "common/VirtualPrinter.h"
#include "printing/model/LxCupsDestinations.h"

#include <gtest/gtest.h>

inline const QString kLabelQueue = QStringLiteral("LX620");
inline const QString kLabelQueueModel = QStringLiteral("Quenral LX-620");

// Starts the printer and the queue, lists the scheduler's queues in place of none and makes
// the landed description, copied into `descriptions`, the only one.
inline ::testing::AssertionResult StartLabelQueue(VirtualPrinter& printer, const QString& descriptions)
{
    if (!printer.Start(QStringLiteral("Labels"),
                       VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")) ||
        !printer.StartScheduler(kLabelQueue, kLabelQueueModel))
        return ::testing::AssertionFailure() << printer.Error().toStdString();
    LxCupsDestinations::SetLister({});
    if (!SeedLabelPrinter(descriptions))
        return ::testing::AssertionFailure() << "the label printer's description cannot be copied";
    return ::testing::AssertionSuccess();
}
