#include "LxWorkProbe.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Registry {
    std::mutex lock;
    std::vector<LxWorkProbe*> probes;
    int threadSlots = 0;
};

// Constructed on first use: probes are namespace-scope objects of many units, so the registry
// must exist before the first of them, whatever the order of static construction.
Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

}  // namespace

LxWorkProbe::LxWorkProbe(const char* name, Scope scope) : m_name(name)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    for (const LxWorkProbe* probe : registry.probes)
        if (std::string_view(probe->m_name) == name)
            throw std::logic_error(std::string("two work probes are named ") + name);
    if (scope == Scope::Thread) {
        if (registry.threadSlots == kMaxThreadProbes)
            throw std::logic_error("too many per-thread work probes");
        m_slot = registry.threadSlots++;
    }
    registry.probes.push_back(this);
}

// A probe of a library unloaded before the end leaves the registry with it. Its thread slot is
// not given out again: another thread may still hold a count in it.
LxWorkProbe::~LxWorkProbe()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    std::erase(registry.probes, this);
}

int64_t* LxWorkProbe::ThreadSlots()
{
    thread_local int64_t counts[kMaxThreadProbes] = {};
    return counts;
}

int64_t LxWorkProbe::Value() const
{
    return m_slot >= 0 ? ThreadSlots()[m_slot] : m_total.load(std::memory_order_relaxed);
}

void LxWorkProbe::Reset()
{
    if (m_slot >= 0)
        ThreadSlots()[m_slot] = 0;
    else
        m_total.store(0, std::memory_order_relaxed);
}

LxWorkProbe& LxWorkProbe::Find(std::string_view name)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    for (LxWorkProbe* probe : registry.probes)
        if (name == probe->m_name)
            return *probe;
    throw std::out_of_range("no work probe is named " + std::string(name));
}

void LxWorkProbe::ResetAll()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    for (LxWorkProbe* probe : registry.probes)
        probe->Reset();
}
