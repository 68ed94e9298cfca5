#include "platform/LxSystemLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

// A library of the system is found by its run-time name, and its functions work through the
// pointers bound to them.
TEST(LxSystemLibrary, BindsTheFunctionsOfALoadedLibrary)
{
    LxSystemLibrary library("libc.so.6");
    ASSERT_TRUE(library.IsLoaded()) << library.ErrorString().toStdString();
    decltype(&std::strlen) length = nullptr;
    ASSERT_TRUE(library.Bind(length, "strlen"));
    EXPECT_EQ(length("label"), 5u);

    decltype(&std::strlen) missing = length;
    EXPECT_FALSE(library.Bind(missing, "no_such_function_here"));
    EXPECT_EQ(missing, nullptr);
    EXPECT_TRUE(library.ErrorString().contains(QStringLiteral("no_such_function_here")));
}

TEST(LxSystemLibrary, AMissingLibraryBindsNothing)
{
    LxSystemLibrary library("libcardeno-no-such-library.so.0");
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_TRUE(library.ErrorString().contains(QStringLiteral("libcardeno-no-such-library.so.0")));
    decltype(&std::strlen) length = &std::strlen;
    EXPECT_FALSE(library.Bind(length, "strlen"));
    EXPECT_EQ(length, nullptr);
}
