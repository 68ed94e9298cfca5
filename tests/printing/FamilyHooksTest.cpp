// The command-line tools that draw or print install the layout's hooks through the one
// installer; so do the test programs.
#include "common/hooks/FamilyHooksCheck.h"

#include <gtest/gtest.h>

namespace {

TEST(FamilyHooks, TheInstallerLeavesNoSlotEmpty)
{
    LxViewHooks* previousHooks = LxViewHooks::Install(nullptr);
    LxViewPrinting* previousPrinting = LxViewPrinting::Install(nullptr);
    for (int i = 0; i < 4; ++i)
        FaceFonts()[i].Remove();

    EXPECT_TRUE(LxFamilyHooks::Install());
    ExpectNoSlotEmpty();

    LxViewHooks::Install(previousHooks);
    LxViewPrinting::Install(previousPrinting);
}

}  // namespace
