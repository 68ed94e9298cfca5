#include "printer/LxPdfWriter.h"

#include <QPaintEngine>

LxPdfWriter::~LxPdfWriter()
{
    // The painter ended without its engine, which leaves the device counted as painted on.
    if (m_abandoned)
        painters = 0;
}

void LxPdfWriter::Abandon()
{
    QPaintEngine* engine = paintEngine();
    if (!engine || !engine->isActive())
        return;
    // A painter whose engine is no longer active ends without ending the engine.
    engine->setActive(false);
    m_abandoned = true;
}
