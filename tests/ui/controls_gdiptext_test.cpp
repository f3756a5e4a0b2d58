// Text runs through GDI+ from class-library fonts.

#include "ui/controls/gdiptext.h"

#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tess {
namespace {

class GdipText : public ::testing::Test {
protected:
    void SetUp() override { KitSmoothGDIPInitialize(); }
    void TearDown() override {
        G.reset();
        DeleteDC(Dc);
        KitSmoothGDIPFinalize();
    }
    void Reset() { std::fill(Px.begin(), Px.end(), 0xFFFFFFFFu); }
    int Dark(int X0, int Y0, int X1, int Y1) const {
        int n = 0;
        for (int y = Y0; y < Y1; ++y)
            for (int x = X0; x < X1; ++x) n += (Px[size_t(y) * 200 + size_t(x)] & 0xFF) < 160;
        return n;
    }
    std::vector<uint32_t> Px = std::vector<uint32_t>(200 * 60, 0xFFFFFFFF);
    HDC Dc = CreateDCForBits(Px.data(), 200, 60, 800);
    std::unique_ptr<TGPGraphics> G{new TGPGraphics(Dc)};
};

TEST_F(GdipText, WidthCorrectionBySize) {
    EXPECT_EQ(GDIPTextWidthCorrection(14), 6);
    EXPECT_EQ(GDIPTextWidthCorrection(8), 2);
    EXPECT_EQ(GDIPTextWidthCorrection(9), 3);
    EXPECT_EQ(GDIPTextWidthCorrection(5), 2);
}

TEST_F(GdipText, MissingFamilyFallsBackToArial) {
    TFont missing, arial;
    missing.SetName("No Such Family At All");
    arial.SetName("Arial");
    missing.SetSize(12);
    arial.SetSize(12);
    std::unique_ptr<TGPFont> f(GDIPFontFromFont(G.get(), &missing));
    EXPECT_EQ(f->GetLastStatus(), Ok);
    RECT a{0, 0, 100, 20}, b{0, 0, 100, 20};
    DrawGDIPText(G.get(), "Hello", 5, a, &missing, DT_CALCRECT, clNone);
    DrawGDIPText(G.get(), "Hello", 5, b, &arial, DT_CALCRECT, clNone);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.bottom, b.bottom);
    EXPECT_GT(a.right, 20);
    EXPECT_EQ(G->MeasureTextHeight("Hello", &missing), G->MeasureTextHeight("Hello", &arial));
}

TEST_F(GdipText, CalcRectMeasuresOnlyAndTrailingSpaceCounts) {
    TFont font;
    font.SetName("Arial");
    font.SetSize(10);
    RECT r{5, 6, 50, 30};
    int h = DrawGDIPText(G.get(), "ab ", 3, r, &font, DT_CALCRECT, clNone);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(h, r.bottom - r.top);
    EXPECT_EQ(Dark(0, 0, 200, 60), 0); // nothing drawn
    RECT i{5, 6, 50, 30};
    DrawGDIPText(G.get(), "abi", 3, i, &font, DT_CALCRECT, clNone);
    EXPECT_EQ(r.right, i.right);
    RECT plain{5, 6, 50, 30};
    DrawGDIPText(G.get(), "ab", 2, plain, &font, DT_CALCRECT, clNone);
    EXPECT_GT(r.right, plain.right);
    // A single space is measured as itself.
    RECT sp{0, 0, 50, 30};
    DrawGDIPText(G.get(), " ", 1, sp, &font, DT_CALCRECT, clNone);
    EXPECT_LT(sp.right, i.right);
}

TEST_F(GdipText, DrawingLeavesRectAndDrawsAtItsCorner) {
    TFont font;
    font.SetName("Arial");
    font.SetSize(12);
    RECT r{100, 10, 190, 40};
    int h = DrawGDIPText(G.get(), "Wide", 4, r, &font, 0, clNone);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 190);
    EXPECT_EQ(h, 30);
    EXPECT_GT(Dark(100, 10, 190, 40), 10);
    EXPECT_EQ(Dark(0, 0, 99, 60), 0);

    // A background colour fills the text's box.
    Reset();
    RECT b{10, 10, 100, 40};
    DrawGDIPText(G.get(), "x", 1, b, &font, 0, clBlack);
    EXPECT_GT(b.right, b.left);
    EXPECT_EQ(Px[size_t(b.top + 1) * 200 + size_t(b.left + 2)] & 0xFFFFFF, 0u);
}

TEST_F(GdipText, StrikeOutIsNotCarried) {
    TFont plain, struck;
    plain.SetName("Arial");
    struck.SetName("Arial");
    plain.SetSize(14);
    struck.SetSize(14);
    struck.SetStyle(fsStrikeOut);
    RECT r{0, 0, 200, 60};
    DrawGDIPText(G.get(), "mmmm", 4, r, &plain, 0, clNone);
    std::vector<uint32_t> first = Px;
    Reset();
    r = RECT{0, 0, 200, 60};
    DrawGDIPText(G.get(), "mmmm", 4, r, &struck, 0, clNone);
    EXPECT_EQ(first, Px);
}

TEST_F(GdipText, FailedMeasureKeepsRunWidthNonNegative) {
    TFont font;
    font.SetName("Arial");
    font.SetSize(20);
    std::unique_ptr<TGPGraphics> bad(new TGPGraphics(static_cast<HDC>(nullptr)));
    RECT r{10, 10, 50, 50};
    int h = DrawGDIPText(bad.get(), "abc", 3, r, &font, DT_CALCRECT, clNone);
    EXPECT_EQ(r.right, r.left);
    EXPECT_EQ(h, 0);
}

} // namespace
} // namespace tess
