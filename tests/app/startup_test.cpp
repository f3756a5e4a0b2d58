// What the program file asks the dynamic loader for before main: nothing of
// the drawing stack, the window system or the format libraries that a start
// may never use, and no shared C++ run-time. Those open at their first call,
// or are linked into the program file.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tess {
namespace {

TEST(ProgramStartup, LinksNoLibraryItOpensOnFirstUse) {
    test::CommandResult r = test::RunCommand("readelf -d " + test::ShellQuote(TESS_PROGRAM));
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    ASSERT_NE(r.Output.find("(NEEDED)"), std::string::npos) << r.Output;
    for (const char* lib : {"libX11.", "libXext.", "libxcb.", "libcairo.", "libfontconfig.", "libfreetype.",
                            "libpng16.", "libopenjp2.", "liblcms2.", "libcurl.", "libjxrglue.", "libjpegxr."}) {
        SCOPED_TRACE(lib);
        EXPECT_EQ(r.Output.find(std::string("[") + lib), std::string::npos) << r.Output;
    }
#ifndef __SANITIZE_ADDRESS__ // the sanitizers' run-time wants the shared one
    EXPECT_EQ(r.Output.find("[libstdc++."), std::string::npos) << r.Output;
#endif
}

// The codecs a start may call are in the program file itself, where the
// build found their archives, and its relative relocations are a packed
// table, where the linker makes one: less for the loader to map and walk.
TEST(ProgramStartup, CarriesItsCodecsAndPacksItsRelocations) {
    test::CommandResult r = test::RunCommand("readelf -dW " + test::ShellQuote(TESS_PROGRAM));
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    std::istringstream codecs(TESS_STATIC_CODECS);
    for (std::string lib; codecs >> lib;) {
        SCOPED_TRACE(lib);
        EXPECT_EQ(r.Output.find("[" + lib), std::string::npos) << r.Output;
    }
    if (TESS_PACKED_RELOCS) {
        EXPECT_NE(r.Output.find("(RELR)"), std::string::npos) << r.Output;
    }
}

} // namespace
} // namespace tess
