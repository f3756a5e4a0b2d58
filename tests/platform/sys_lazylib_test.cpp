#include "platform/sys/lazylib.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <zlib.h>

extern "C" int tessNoSuchCall();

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

// Told from the file system alone: the probe maps nothing, so an optional
// library costs a start-up nothing until its first use.
TEST(LazyLibrary, TellsWhetherALibraryIsThereWithoutMappingIt) {
    EXPECT_FALSE(LazyLibraryPresent("libtess-not-here.so.9"));
    ASSERT_EQ(dlopen("libjxrglue.so.0", RTLD_LAZY | RTLD_NOLOAD), nullptr);
    EXPECT_TRUE(LazyLibraryPresent("libjxrglue.so.0")); // installed with the HD Photo codec
    EXPECT_EQ(dlopen("libjxrglue.so.0", RTLD_LAZY | RTLD_NOLOAD), nullptr);
    // A folder of the loader's search path counts, as the loader reads it.
    test::TempDir dir;
    test::WriteFile(dir / "libtess-probe.so.1", std::string(64, 'x'));
    test::ScopedEnvironment path("LD_LIBRARY_PATH", "/nonexistent:" + dir.Path());
    EXPECT_TRUE(LazyLibraryPresent("libtess-probe.so.1"));
}

struct TZlibApi {
    TESS_LAZY_MEMBER(zlibVersion)
};
struct TBrokenApi {
    TESS_LAZY_MEMBER(zlibVersion)
    TESS_LAZY_MEMBER(tessNoSuchCall)
};
#define TESS_ZLIB_CALLS(F) F(zlibVersion)
#define TESS_BROKEN_CALLS(F) F(zlibVersion) F(tessNoSuchCall)
TESS_OPTIONAL_LAZY_LOADER(TZlibApi, LoadZlib, "libz.so.1", TESS_ZLIB_CALLS)
TESS_OPTIONAL_LAZY_LOADER(TZlibApi, LoadMissing, "libtess-not-here.so.9", TESS_ZLIB_CALLS)
TESS_OPTIONAL_LAZY_LOADER(TBrokenApi, LoadBroken, "libz.so.1", TESS_BROKEN_CALLS)

// An optional library that is missing, or lacks a name, fails its loader with
// the reason, every time it is asked; the program goes on.
TEST(LazyLibrary, AnOptionalLibraryFailsItsLoaderWithTheReason) {
    const char* reason = nullptr;
    const TZlibApi* zlib = LoadZlib(&reason);
    ASSERT_NE(zlib, nullptr);
    EXPECT_EQ(zlib->zlibVersion()[0], '1');
    EXPECT_EQ(LoadZlib(nullptr), zlib);
    struct Case {
        const char* Name;
        const void* (*Load)(const char**);
        const char* Reason;
    };
    const Case cases[] = {
        {"missing library", [](const char** R) -> const void* { return LoadMissing(R); },
         "cannot load libtess-not-here.so.9: "},
        {"missing name", [](const char** R) -> const void* { return LoadBroken(R); },
         "cannot load libz.so.1: tessNoSuchCall missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int attempt = 0; attempt < 2; ++attempt) {
            reason = nullptr;
            EXPECT_EQ(c.Load(&reason), nullptr);
            ASSERT_NE(reason, nullptr);
            EXPECT_EQ(std::string(reason).rfind(c.Reason, 0), 0u) << reason;
        }
    }
}

} // namespace
} // namespace tess
