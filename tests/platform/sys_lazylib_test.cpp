#include "platform/sys/lazylib.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(LazyLibrary, OpensByNameAndFindsItsFunctions) {
    void* lib = OpenLazyLibrary("libz.so.1");
    ASSERT_NE(lib, nullptr);
    using TVersion = const char* (*)();
    auto version = reinterpret_cast<TVersion>(LazyLibrarySymbol(lib, "libz.so.1", "zlibVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version()[0], '1');
    // Opened twice, it is the same copy.
    EXPECT_EQ(OpenLazyLibrary("libz.so.1"), lib);
}

// A library or function that is not there ends the program with a message
// naming it and the dynamic loader's own status, never a call through null.
TEST(LazyLibraryDeathTest, AMissingLibraryOrFunctionEndsTheProgramSaying) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(OpenLazyLibrary("libtess-not-here.so.9"), ::testing::ExitedWithCode(127),
                "cannot load libtess-not-here.so.9");
    EXPECT_EXIT(LazyLibrarySymbol(OpenLazyLibrary("libz.so.1"), "libz.so.1", "tessNoSuchCall"),
                ::testing::ExitedWithCode(127), "cannot load libz.so.1: tessNoSuchCall");
}

} // namespace
} // namespace tess
