// The screen's device context: GetDC(nullptr) gives a DC that measures text
// and answers the device's depth and resolution; ReleaseDC frees it.

#include "platform/gdi/gdi.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(ScreenDC, AnswersDepthAndResolution) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    SIZE s{};
    EXPECT_TRUE(GetTextExtentPoint32(dc, "Wg", 2, &s));
    EXPECT_GT(s.cy, 0);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0) << "released once";
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 0) << "a freed DC is refused";
}

} // namespace
} // namespace tess
