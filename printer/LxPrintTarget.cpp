/*
 * Keeps the process-wide factory that Create asks for targets, and the defaults of a target that
 * never starts. An unavailable target is made of those defaults: its reason is stored at
 * construction, StartDoc then answers false and StartFailure gives the reason.
 */
#include "printer/LxPrintTarget.h"

#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

namespace {

LxPrintTarget::Factory& CurrentFactory()
{
    // Built at the first call, so a factory set during another file's static initialisation finds
    // it ready.
    static LxPrintTarget::Factory factory;
    return factory;
}

// The target of a printer that cannot print now: nothing starts, and the reason is known
// beforehand.
class UnavailableTarget : public LxPrintTarget {
public:
    explicit UnavailableTarget(const QString& reason) { NoteStartFailure(reason); }
    bool ResetPage(const LxDevMode&, DWORD, int) override { return false; }
};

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
    // Calling an empty std::function throws, so the missing factory is answered with null here.
    return f ? f(queue, devMode) : nullptr;
}

std::unique_ptr<LxPrintTarget> LxPrintTarget::Unavailable(const QString& reason)
{
    return std::make_unique<UnavailableTarget>(reason);
}

QString LxPrintTarget::ServiceNotAnswering()
{
    return LxResourceStrings::LoadString(CnStr::PrintServiceSilent);
}

QString LxPrintTarget::PrinterNotAnswering()
{
    return LxResourceStrings::LoadString(CnStr::PrinterSilent);
}

bool LxPrintTarget::StartDoc(const QString&) { return false; }
bool LxPrintTarget::StartPage() { return false; }
bool LxPrintTarget::EndPage() { return false; }
bool LxPrintTarget::EndDoc() { return false; }
