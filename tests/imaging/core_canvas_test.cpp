// The anti-aliased canvas: GDI+ and GDI paths at the same geometry, loading,
// pen and brush wrappers.

#include "imaging/core/canvas.h"
#include "imaging/library/startup.h"
#include "tests/support/childload.h"
#include "tests/support/drawingsamples.h"
#include "tests/support/sizebombs.h"

#include "platform/classlib/graphics.h"
#include "platform/gdiplus/gdiplus.h"

#include <gtest/gtest.h>

#include <memory>

namespace tess {
namespace {

class RDCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        RDConnectUnits();
        RDGDIPInitialize();
        RDGDIPLoad();
    }
    void TearDown() override {
        RDGDIPUnload();
        RDGDIPLibraryPresent = true;
    }
    static std::unique_ptr<TBitmap> White() {
        auto b = std::make_unique<TBitmap>();
        b->SetPixelFormat(pf32bit);
        b->SetSize(60, 60);
        b->GetCanvas()->GetBrush()->SetColor(clWhite);
        b->GetCanvas()->FillRect(Rect(0, 0, 60, 60));
        return b;
    }
    static bool Dark(TBitmap* B, int X, int Y) { return (ColorToRGB(B->GetCanvas()->GetPixels(X, Y)) & 0xFF) < 128; }
};

TEST_F(RDCanvasTest, GdiAndGdiplusDrawTheSameRectangleAndEllipse) {
    auto a = White(), b = White();
    {
        a->GetCanvas()->GetBrush()->SetColor(clBlack);
        b->GetCanvas()->GetBrush()->SetColor(clBlack);
        TRDCanvas gdi(a->GetCanvas(), false, false);
        TRDCanvas plus(b->GetCanvas(), false, true);
        ASSERT_FALSE(gdi.UsesGDIPlus());
        ASSERT_TRUE(plus.UsesGDIPlus());
        gdi.Rectangle(5, 5, 25, 20);
        plus.Rectangle(5, 5, 25, 20);
        gdi.Ellipse(30, 30, 56, 50);
        plus.Ellipse(30, 30, 56, 50);
    }
    // Corners, insides and outsides agree (edges may differ by a pixel).
    for (auto [x, y, in] : {std::tuple{5, 5, true},
                            {24, 19, true},
                            {15, 12, true},
                            {4, 12, false},
                            {26, 12, false},
                            {15, 21, false},
                            {43, 40, true},
                            {31, 40, true},
                            {54, 40, true},
                            {43, 31, true},
                            {43, 48, true},
                            {29, 40, false},
                            {57, 40, false},
                            {31, 31, false},
                            {54, 49, false}}) {
        EXPECT_EQ(Dark(a.get(), x, y), in) << x << "," << y;
        EXPECT_EQ(Dark(b.get(), x, y), in) << x << "," << y;
    }
}

TEST_F(RDCanvasTest, WithoutGdiplusEverythingGoesThroughTheCanvas) {
    RDGDIPUnload();
    RDGDIPLibraryPresent = false;
    RDGDIPLoad();
    EXPECT_FALSE(RDGDIPLoaded());
    EXPECT_FALSE(RDGDIPEnabled());
    auto a = White();
    TRDCanvas c(a->GetCanvas(), true, true);
    EXPECT_FALSE(c.UsesGDIPlus());
    c.GetPen()->SetTransparency(128); // no effect on GDI
    c.DrawLine(0, 10, 50, 10);
    EXPECT_EQ(ColorToRGB(a->GetCanvas()->GetPixels(20, 10)) & 0xFFFFFF, 0u);
}

TEST_F(RDCanvasTest, PenAndBrushWrappers) {
    auto a = White();
    TRDCanvas c(a->GetCanvas(), true, true);
    ASSERT_TRUE(c.UsesGDIPlus());
    c.GetPen()->SetWidth(2.5f);
    EXPECT_FLOAT_EQ(c.GetPen()->GetWidth(), 2.5f);
    EXPECT_EQ(a->GetCanvas()->GetPen()->GetWidth(), 2);
    REAL w = 0;
    GdipGetPenWidth(c.GetPen()->GetGDIPPen(), &w);
    EXPECT_FLOAT_EQ(w, 2.5f);

    // Half transparency through GDI+.
    c.GetPen()->SetWidth(3);
    c.GetPen()->SetTransparency(128);
    c.DrawLine(0, 10, 50, 10);
    int v = int(ColorToRGB(a->GetCanvas()->GetPixels(20, 10)) & 0xFF);
    EXPECT_NEAR(v, 127, 10);

    // A clear pen and a clear brush draw nothing.
    auto b = White();
    TRDCanvas d(b->GetCanvas(), true, true);
    d.GetPen()->SetStyle(psClear);
    d.GetBrush()->SetColor(clBlack);
    d.GetBrush()->SetStyle(bsClear);
    d.Rectangle(5, 5, 40, 40);
    d.Ellipse(5, 5, 40, 40);
    d.Polygon({Point(5, 5), Point(40, 5), Point(20, 40)});
    for (int y = 0; y < 60; y += 3)
        for (int x = 0; x < 60; x += 3) ASSERT_FALSE(Dark(b.get(), x, y));
    // A pen that was clear draws again once it is solid.
    d.GetPen()->SetStyle(psSolid);
    ARGB col = 0;
    GdipGetPenColor(d.GetPen()->GetGDIPPen(), &col);
    EXPECT_EQ(col >> 24, 255u);
    // A hatch brush keeps the canvas's style.
    d.GetBrush()->SetStyle(bsCross);
    EXPECT_EQ(b->GetCanvas()->GetBrush()->GetStyle(), bsCross);
    EXPECT_NE(d.GetBrush()->GetGDIPBrush(), nullptr);
}

TEST_F(RDCanvasTest, EllipseBoxForPenWidths) {
    float x, y, w, h;
    TRDCanvas::EllipseBox(Rect(10, 20, 50, 40), 1.0f, x, y, w, h);
    EXPECT_EQ(x, 10.f);
    EXPECT_EQ(y, 20.f);
    EXPECT_EQ(w, 39.f);
    EXPECT_EQ(h, 19.f);
    // A wide pen on a flat box: the box grows around the pen (h = 2).
    TRDCanvas::EllipseBox(Rect(10, 20, 50, 21), 4.0f, x, y, w, h);
    EXPECT_EQ(x, 10.f);
    EXPECT_EQ(w, 39.f);
    EXPECT_EQ(y, 18.f);
    EXPECT_EQ(h, 3.f);
}

TEST_F(RDCanvasTest, RoundRectAndArcAndLoadCounting) {
    auto a = White();
    {
        TRDCanvas c(a->GetCanvas(), false, true);
        c.GetBrush()->SetColor(clBlack);
        c.RoundRect(5, 5, 30, 30, 100, 100); // corners larger than the box
        c.Arc(35, 5, 55, 25, 55, 15, 35, 15);
    }
    EXPECT_TRUE(Dark(a.get(), 17, 17));
    EXPECT_FALSE(Dark(a.get(), 6, 6));
    // Nested loads only count; the last unload unloads.
    RDGDIPLoad();
    RDGDIPUnload();
    EXPECT_TRUE(RDGDIPLoaded());
}

// Long labels at a large size, drawn clipped to the picture: every letter is
// laid out, most clipped away, and each label is paid for as it is drawn, so
// the load ends within its bounds, drawn or refused with its reason (400
// labels of 5000 letters at 300 px in 4.6 KB took 2.3 to 3.2 s).
TEST(RDCanvasText, ClippedLongLabelsEndWithinTheBoundsOfALoad) {
    RDInitialize();
    {
        test::TempDir dir;
        TRDVectObject label = test::bombs::BoxObject(600, 300, 100, 200);
        label.Kind = vokLabelLine;
        label.LogFont = test::drawings::FontOf(300);
        for (int i = 0; label.Text.size() < 5000; ++i) label.Text += char('a' + i % 26);
        const test::bombs::Bytes file = test::bombs::RepeatedObjectsFile(label, 400);
        test::WriteFile(dir / "labels.rdv", std::string(file.begin(), file.end()));
        const test::ChildLoad r = test::LoadInChild(dir / "labels.rdv");
        EXPECT_EQ(test::LoadBoundsFault(r), "") << test::Figures(r);
        std::printf("[ bounds   ] 400 long labels: %s\n", test::Figures(r).c_str());
    }
    RDFinalize();
}

} // namespace
} // namespace tess
