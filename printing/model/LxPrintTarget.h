// What a printer hands its pages to: the print queue's target. The print-queue layer makes
// the targets; a printer asks for one through the factory that layer installs.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

#include <functional>
#include <memory>

struct LxDevMode;

class LxPrintTarget {
public:
    virtual ~LxPrintTarget() = default;

    // Starts the following pages with the device mode: their length in dots and the cut code
    // (0 none; 1 to 3 mark the pages for the driver's cutting). False when the target
    // cannot take it.
    virtual bool ResetPage(const LxDevMode& devMode, DWORD pageLength, int cutCode) = 0;

    // Makes a target for a queue and a device mode (null: the driver's own).
    using Factory = std::function<std::unique_ptr<LxPrintTarget>(const QString& queue, const LxDevMode* devMode)>;
    // Returns the previous factory.
    static Factory SetFactory(Factory factory);
    // Null without a factory or when it makes nothing.
    static std::unique_ptr<LxPrintTarget> Create(const QString& queue, const LxDevMode* devMode);
};
