/*
 * Loads shared libraries by their run-time name and binds their functions to typed pointers, with
 * zlib as the library that is present. Zlib is also called directly here, so a bound pointer can
 * be compared with the real function. Resolve calls come first and Complete and Error then give
 * one verdict over them; Functions wraps the same steps and hands out a filled table or null.
 */
#include "platform/LxSharedLibrary.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

TEST(LxSharedLibraryTest, ResolvesTheFunctionsOfAnOpenedLibrary)
{
    LxSharedLibrary zlib("libz.so.1");
    decltype(&zlibVersion) version = nullptr;
    decltype(&crc32) checksum = nullptr;
    zlib.Resolve(version, "zlibVersion");
    zlib.Resolve(checksum, "crc32");
    ASSERT_TRUE(zlib.Complete()) << zlib.Error().toStdString();
    ASSERT_TRUE(version && checksum);
    EXPECT_STREQ(version(), zlibVersion());
    const Bytef text[] = "123456789";
    // The array holds ten bytes with its terminating zero, so the length 9 covers just the digits.
    // 0xCBF43926 is the well-known CRC-32 check value for them.
    EXPECT_EQ(checksum(0, text, 9), 0xCBF43926u);
}

// A missing library or function leaves the library incomplete for good, with the reason named,
// while the functions it does have still resolve.
TEST(LxSharedLibraryTest, SaysWhyItIsIncomplete)
{
    struct Case {
        const char* soname;
        const char* missing;
        const char* said;  // what the error must name
    };
    const Case cases[] = {
        {"libcardeno-missing.so.7", "zlibVersion", "cannot load libcardeno-missing.so.7"},
        {"libz.so.1", "cardeno_missing_function", "cardeno_missing_function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soname);
        LxSharedLibrary library(c.soname);
        // Starts non-null, so the null expected below proves that a failed Resolve clears the
        // pointer.
        decltype(&zlibVersion) missing = &zlibVersion;
        decltype(&zlibVersion) present = nullptr;
        library.Resolve(missing, c.missing);
        library.Resolve(present, "zlibVersion");
        EXPECT_EQ(missing, nullptr);
        // In the zlib case this Resolve follows a failed one and still succeeds, yet Complete
        // stays false.
        EXPECT_EQ(present != nullptr, std::string(c.soname) == "libz.so.1");
        EXPECT_FALSE(library.Complete());
        EXPECT_TRUE(library.Error().contains(QString::fromUtf8(c.said))) << library.Error().toStdString();
    }
}

// A table of functions is made once; a library that cannot give all of them gives no table.
TEST(LxSharedLibraryTest, GivesATableOnlyWhenEveryFunctionIsThere)
{
    struct Zlib {
        decltype(&zlibVersion) version;
    };
    int fills = 0;
    const auto fill = [&fills](LxSharedLibrary& zlib, Zlib& table) {
        ++fills;
        zlib.Resolve(table.version, "zlibVersion");
    };
    const Zlib* first = LxSharedLibrary::Functions<Zlib>("libz.so.1", fill, nullptr);
    // The same table type and library give the same pointer back without running the fill again,
    // so fills stays at 1.
    const Zlib* again = LxSharedLibrary::Functions<Zlib>("libz.so.1", fill, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(fills, 1);
    EXPECT_STREQ(first->version(), zlibVersion());

    struct Missing {
        decltype(&zlibVersion) version;
    };
    QString error;
    const auto fillMissing = [](LxSharedLibrary& library, Missing& table) {
        library.Resolve(table.version, "zlibVersion");
    };
    // The load failure reaches the caller as null plus a reason, not as a table holding a null
    // function.
    EXPECT_EQ(LxSharedLibrary::Functions<Missing>("libcardeno-missing.so.7", fillMissing, &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("cannot load libcardeno-missing.so.7"))) << error.toStdString();
}

}  // namespace
