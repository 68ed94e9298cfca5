/*
 * Checks that sorting without regard to case is stable: whichever of "A" and "a" comes first in
 * the list stays first.
 */
#include "platform/SortStringArray.h"

#include <gtest/gtest.h>

TEST(SortStringArrayNoCase, SortsIgnoringCaseAndKeepsTheOrderOfEqualStrings)
{
    QStringList list{"b", "A", "a", "C", "\u00C4b"};
    SortStringArrayNoCase(list);
    EXPECT_EQ(list, (QStringList{"A", "a", "b", "C", "\u00C4b"}));
    QStringList lowerFirst{"a", "B", "A"};
    SortStringArrayNoCase(lowerFirst);
    EXPECT_EQ(lowerFirst, (QStringList{"a", "A", "B"}));
    QStringList one{"x"};
    SortStringArrayNoCase(one);
    EXPECT_EQ(one, QStringList{"x"});
}
