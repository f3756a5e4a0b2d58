// The version and visual-style probes.

#include "platform/sys/sysversion.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(SysVersion, AnswersSixOneWithCommonControlsSixAndNoTheme) {
    OSVERSIONINFO v;
    ASSERT_TRUE(GetVersionEx(&v));
    EXPECT_EQ(v.dwMajorVersion, 6u);
    EXPECT_EQ(v.dwMinorVersion, 1u);
    EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
    OSVERSIONINFO bad;
    bad.dwOSVersionInfoSize = 10;
    EXPECT_FALSE(GetVersionEx(&bad));
    EXPECT_FALSE(GetVersionEx(nullptr));
    EXPECT_EQ(GetVersion() & 0xFF, 6u);
    EXPECT_EQ((GetVersion() >> 8) & 0xFF, 1u);
    EXPECT_EQ(GetModuleMajorVersion("comctl32.dll"), 6);
    EXPECT_EQ(GetModuleMajorVersion("other.dll"), 0);
    EXPECT_EQ(&ThemeBinding(), &ThemeBinding()) << "bound once for the process";
    EXPECT_EQ(ThemeBinding().IsThemeActive, nullptr);
    EXPECT_FALSE(ThemeActive());
}

} // namespace
} // namespace tess
