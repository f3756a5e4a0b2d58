// What the program file asks the dynamic loader for before main: nothing of
// the drawing stack, the window system or the format libraries that a start
// may never use, and no shared C++ run-time. Those open at their first call.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

TEST(ProgramStartup, LinksNoLibraryItOpensOnFirstUse) {
    test::CommandResult r = test::RunCommand("readelf -d " + test::ShellQuote(TESS_PROGRAM));
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    ASSERT_NE(r.Output.find("(NEEDED)"), std::string::npos) << r.Output;
    for (const char* lib : {"libX11.", "libXext.", "libxcb.", "libcairo.", "libfontconfig.", "libfreetype.",
                            "libpng16.", "libopenjp2.", "liblcms2.", "libcurl."}) {
        SCOPED_TRACE(lib);
        EXPECT_EQ(r.Output.find(std::string("[") + lib), std::string::npos) << r.Output;
    }
#ifndef __SANITIZE_ADDRESS__ // the sanitizers' run-time wants the shared one
    EXPECT_EQ(r.Output.find("[libstdc++."), std::string::npos) << r.Output;
#endif
}

} // namespace
} // namespace tess
