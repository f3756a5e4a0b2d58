#include "imaging/view/viewunit.h"

#include "imaging/core/defaults.h"
#include "imaging/library/startup.h"
#include "platform/gdi/gdi.h"
#include "platform/window/messages.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

TEST(ViewUnitTest, StartUpSetsTheDisplayValues) {
    // The library start-up runs the view's hook (another test may have started it already).
    bool found = false;
    for (const auto& h : RDUnitHookTable()) found = found || (h.Start == RDViewInitialize && h.End == RDViewFinalize);
    EXPECT_TRUE(found);
    RDViewUnit = {};
    RDViewUnit.CXEdge = 0;
    RDDefaultDPIX = 72;
    RDViewInitialize();
    EXPECT_EQ(RDViewUnit.CXEdge, 2);
    EXPECT_EQ(RDViewUnit.CXBorder, 1);
    EXPECT_EQ(RDViewUnit.CXVScroll, 17);
    EXPECT_EQ(RDViewUnit.ScreenBitsPerPixel, 32);
    EXPECT_EQ(RDViewUnit.LogPixelsX, 96);
    EXPECT_EQ(RDDefaultDPIX, 300);
    EXPECT_FALSE(RDViewUnit.RemoteSession);
    EXPECT_FALSE(RDIsRemoteSession());
    EXPECT_FALSE(RDIsLeftButtonDown());
    RDViewFinalize();
}

TEST(ViewUnitTest, GradientFillIsBoundAndRampsTopToBottom) {
    ASSERT_TRUE(RDLoadGradientFill());
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = 10;
    bi.bmiHeader.biHeight = -100;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(b, nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    ASSERT_TRUE(RDGradientFillRect(RECT{0, 0, 10, 100}, dc, 0x000000, 0x0000FF, true));
    COLORREF top = GetPixel(dc, 5, 0), bottom = GetPixel(dc, 5, 99), mid = GetPixel(dc, 5, 50);
    EXPECT_LT(top & 0xFF, 8u);
    EXPECT_GT(bottom & 0xFF, 0xF0u);
    EXPECT_NEAR(double(mid & 0xFF), 128, 8);
    EXPECT_EQ(mid & 0xFFFF00, 0u);
    SelectObject(dc, old);
    DeleteObject(b);
    DeleteDC(dc);
}

TEST(ViewUnitTest, VersionText) {
    // The views report the library's one version text.
    EXPECT_EQ(RDViewVersion(), RDLibraryVersion);
    EXPECT_EQ(RDViewVersionText(), "RododUz Version 3.0.3 - 21/3/2009");
}

} // namespace
