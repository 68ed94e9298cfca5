// Test programs that draw or print install what the layout reaches above it once, before any
// test, as the program and the command-line tools do at start.
#include "printing/LxFamilyHooks.h"

#include <gtest/gtest.h>

namespace {

class FamilyHooksEnvironment : public ::testing::Environment {
public:
    void SetUp() override { LxFamilyHooks::Install(); }
};

// gtest owns the environment.
// NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
::testing::Environment* const g_familyHooks = ::testing::AddGlobalTestEnvironment(new FamilyHooksEnvironment);

}  // namespace
