// Points the printer model descriptions at the ones in the source tree, so that tests see
// the same printers whatever the build folder holds.
#pragma once

#include "printer/LxPrinterDescription.h"

#include <QString>

inline QString PrinterModelsFolder() { return QStringLiteral(CARDENO_SOURCE_DIR "/printer/models"); }

inline void UsePrinterModels() { LxPrinterDescription::SetFolders({PrinterModelsFolder()}); }

// Descriptions that only the tests use, found after the fixture printers.
inline QString TestPrinterModelsFolder()
{
    return QStringLiteral(CARDENO_SOURCE_DIR "/tests/common/models");
}
inline void UseTestPrinterModels()
{
    LxPrinterDescription::SetFolders({PrinterModelsFolder(), TestPrinterModelsFolder()});
}

// The fixture printers.
inline const QString kTapePrinter = QStringLiteral("Quenral ZL-350");        // 180 x 360 dpi, continuous tape
inline const QString kLabelPrinter = QStringLiteral("Quenral LX-620");       // 300 dpi, rolls and die-cut labels
inline const QString kRoundPrinter = QStringLiteral("Quenral LX-580R");      // 300 dpi, round labels
inline const QString kStampPrinter = QStringLiteral("Quenral STAMP SX-20");  // 203 dpi, stamps
inline const QString kFinePrinter = QStringLiteral("Cardeno Test 600");      // 600 x 600 dpi, test models only

// A base of fixtures whose members make documents: the models are in place before them.
struct PrinterModelsFirst {
    PrinterModelsFirst() { UsePrinterModels(); }
};
