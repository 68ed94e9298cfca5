// Sets the queue lister for one scope and, however the scope ends, puts the one before it back
// and the description folders to the default: a failed assertion returns early, and a lister or
// a deleted folder left set would be what every later test of the process sees.
#pragma once

#include "printer/LxCupsDestinations.h"
#include "printer/LxPrinterDescription.h"

#include <utility>

class PrinterSourcesScope {
public:
    explicit PrinterSourcesScope(LxCupsDestinations::Lister lister)
        : m_previous(LxCupsDestinations::SetLister(std::move(lister)))
    {
    }
    ~PrinterSourcesScope()
    {
        LxCupsDestinations::SetLister(std::move(m_previous));
        LxPrinterDescription::SetFolders({});
    }
    PrinterSourcesScope(const PrinterSourcesScope&) = delete;
    PrinterSourcesScope& operator=(const PrinterSourcesScope&) = delete;

private:
    LxCupsDestinations::Lister m_previous;
};
