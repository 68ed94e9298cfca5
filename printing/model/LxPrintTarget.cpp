/*
 * Keeps one process-wide factory, built on first use, and makes print targets through it.
 */
#include "printing/model/LxPrintTarget.h"

namespace {

LxPrintTarget::Factory& CurrentFactory()
{
    static LxPrintTarget::Factory factory;
    return factory;
}

}  // namespace

LxPrintTarget::Factory LxPrintTarget::SetFactory(Factory factory)
{
    // The moved-from function is left in an unspecified state, so the slot is reassigned next.
    Factory previous = std::move(CurrentFactory());
    CurrentFactory() = std::move(factory);
    return previous;
}

std::unique_ptr<LxPrintTarget> LxPrintTarget::Create(const QString& queue, const LxDevMode* devMode)
{
    const Factory& f = CurrentFactory();
    return f ? f(queue, devMode) : nullptr;
}
