#include "printer/LxPrintTarget.h"

namespace {

LxPrintTarget::Factory& CurrentFactory()
{
    static LxPrintTarget::Factory factory;
    return factory;
}

}  // namespace

LxPrintTarget::Factory LxPrintTarget::SetFactory(Factory factory)
{
    Factory previous = std::move(CurrentFactory());
    CurrentFactory() = std::move(factory);
    return previous;
}

bool LxPrintTarget::HasFactory() { return bool(CurrentFactory()); }

std::unique_ptr<LxPrintTarget> LxPrintTarget::Create(const QString& queue, const LxDevMode* devMode)
{
    const Factory& f = CurrentFactory();
    return f ? f(queue, devMode) : nullptr;
}

bool LxPrintTarget::StartDoc(const QString&) { return false; }
bool LxPrintTarget::StartPage() { return false; }
bool LxPrintTarget::EndPage() { return false; }
bool LxPrintTarget::EndDoc() { return false; }
