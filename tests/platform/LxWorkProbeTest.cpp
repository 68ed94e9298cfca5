/*
 * Counts work under names held in a registry, either as one total for the process or separately
 * for each thread. The two probes below live for the whole run and are shared by the tests, so a
 * test that needs known counts resets them first. A helper adds from a second thread to show which
 * counts cross threads.
 */
#include "platform/LxWorkProbe.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

LxWorkProbe g_processCount("LxWorkProbeTest.Process");
LxWorkProbe g_threadCount("LxWorkProbeTest.Thread", LxWorkProbe::Scope::Thread);

// What another thread adds to both probes and reads of the per-thread one.
int64_t AddOnAnotherThread(int64_t n)
{
    // No count used here is negative, so -1 would show that the read never happened.
    int64_t seen = -1;
    std::thread other([&] {
        g_processCount.Add(n);
        g_threadCount.Add(n);
        seen = LxWorkProbe::Read("LxWorkProbeTest.Thread");
    });
    // The lambda holds n and seen by reference, so the thread must end before this function
    // returns.
    other.join();
    return seen;
}

}  // namespace

TEST(LxWorkProbe, AProcessProbeAddsEveryThreadsWorkAndAThreadProbeOnlyItsOwn)
{
    LxWorkProbe::ResetAll();
    g_processCount.Add(3);
    g_threadCount.Add(3);
    // The new thread starts from its own zero and reads 5, not 3 + 5. The process total does
    // become 8, while this thread still reads 3.
    EXPECT_EQ(AddOnAnotherThread(5), 5);
    EXPECT_EQ(LxWorkProbe::Read("LxWorkProbeTest.Process"), 8);
    EXPECT_EQ(LxWorkProbe::Read("LxWorkProbeTest.Thread"), 3);
}

TEST(LxWorkProbe, AResetZeroesTheProcessTotalOrTheCallingThreadsCount)
{
    g_processCount.Add(2);
    g_threadCount.Add(2);
    LxWorkProbe::Find("LxWorkProbeTest.Process").Reset();
    LxWorkProbe::Find("LxWorkProbeTest.Thread").Reset();
    EXPECT_EQ(g_processCount.Value(), 0);
    EXPECT_EQ(g_threadCount.Value(), 0);
    // Another thread's count is its own: this thread's reset left it, and it leaves this one.
    EXPECT_EQ(AddOnAnotherThread(4), 4);
    EXPECT_EQ(g_threadCount.Value(), 0);
    g_processCount.Add(1);
    g_threadCount.Add(1);
    // Both probes are nonzero here, the process one at 4 + 1 = 5, so the zeros below come from
    // this call.
    LxWorkProbe::ResetAll();
    EXPECT_EQ(g_processCount.Value(), 0);
    EXPECT_EQ(g_threadCount.Value(), 0);
}

TEST(LxWorkProbe, AnUnknownOrSecondNameFailsNamingIt)
{
    try {
        LxWorkProbe::Read("LxWorkProbeTest.Renamed");
        ADD_FAILURE() << "an unknown probe was read";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("LxWorkProbeTest.Renamed"), std::string::npos) << e.what();
    }
    try {
        // The constructor itself must throw; the next line runs only if the duplicate name was
        // accepted.
        const LxWorkProbe twin("LxWorkProbeTest.Process");
        ADD_FAILURE() << "two probes share a name";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("LxWorkProbeTest.Process"), std::string::npos) << e.what();
    }
    // The refused twin left the first one registered.
    EXPECT_EQ(&LxWorkProbe::Find("LxWorkProbeTest.Process"), &g_processCount);
}

TEST(LxWorkProbe, AProbeThatEndsLeavesTheRegistry)
{
    {
        LxWorkProbe local("LxWorkProbeTest.Local");
        local.Add(7);
        EXPECT_EQ(LxWorkProbe::Read("LxWorkProbeTest.Local"), 7);
    }
    // Leaving the block destroyed the probe, and its name went with it.
    EXPECT_THROW(LxWorkProbe::Find("LxWorkProbeTest.Local"), std::out_of_range);
}
