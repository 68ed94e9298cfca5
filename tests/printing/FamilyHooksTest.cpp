// The command-line tools that draw or print install the layout's hooks through the one
// installer; so do the test programs.
#include "common/hooks/FamilyHooksCheck.h"

#include <gtest/gtest.h>

namespace {

TEST(FamilyHooks, TheInstallerLeavesNoSlotEmpty)
{
    NoSlotsInstalled none;
    EXPECT_TRUE(LxFamilyHooks::Install());
    ExpectNoSlotEmpty();
}

}  // namespace
