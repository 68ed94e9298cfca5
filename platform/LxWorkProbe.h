#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

// A count of the work a production path does (entries looked at, rows scanned, pictures made),
// declared beside that work as a namespace-scope object and read and reset by tests by name
// through one registry, so that a test sees every count the same way.
//
// A process-wide probe adds with relaxed atomics. A per-thread probe counts one thread's work
// only (a test reads what its own thread did while other threads draw) in a slot of a
// thread-local array, so a hot per-row count costs a plain add and never contends.
class LxWorkProbe {
public:
    enum class Scope { Process, Thread };

    // The name is "Class.Count" by convention; it must be a string literal (it is kept, not
    // copied) and unique in the process.
    explicit LxWorkProbe(const char* name, Scope scope = Scope::Process);
    ~LxWorkProbe();
    LxWorkProbe(const LxWorkProbe&) = delete;
    LxWorkProbe& operator=(const LxWorkProbe&) = delete;

    void Add(int64_t n = 1)
    {
        if (m_slot >= 0)
            ThreadSlots()[m_slot] += n;
        else
            m_total.fetch_add(n, std::memory_order_relaxed);
    }
    // The process's total, or the calling thread's count for a per-thread probe.
    int64_t Value() const;
    // Zero again: the process's total, or the calling thread's count for a per-thread probe.
    void Reset();
    const char* Name() const { return m_name; }

    // The registry. Read of an unknown name throws std::out_of_range naming it, so that a test of
    // a renamed probe fails loudly instead of reading zero.
    static LxWorkProbe& Find(std::string_view name);
    static int64_t Read(std::string_view name) { return Find(name).Value(); }
    static void ResetAll();

    static constexpr int kMaxThreadProbes = 64;

private:
    static int64_t* ThreadSlots();

    const char* m_name;
    int m_slot = -1;
    std::atomic<int64_t> m_total{0};
};
