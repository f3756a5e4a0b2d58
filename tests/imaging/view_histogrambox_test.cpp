#include "imaging/view/histogrambox.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/mask.h"
#include "imaging/proc/rododuzproc.h"
#include "platform/classlib/graphics.h"
#include "tests/platform/classlib_fixture.h"

using namespace tess;

namespace {

class HistogramBoxTest : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        Form = ShownForm(400, 300);
        Proc = new TRododUzProc(Form);
        Proc->SetAttachedRDBitmap(&Image);
        Box = new THistogramBox(Form);
        Box->SetParent(Form);
        Box->SetAttachedRododUzProc(Proc);
    }
    void Fill(int W, int H, TRGB C) {
        TRDBitmap* b = &Image;
        ASSERT_TRUE(b->Allocate(W, H, rd24RGB));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) b->SetPixel24(x, y, C);
    }
    TColor At(int X, int Y) { return Box->GetBuffer()->GetCanvas()->GetPixels(X, Y); }
    // Rows of column X drawn in Color, counted from the bottom of the plot.
    int ColumnHeight(int X, int PlotH, TColor Color) {
        int h = 0;
        while (h < PlotH && At(X, PlotH - 1 - h) == Color) ++h;
        return h;
    }
    TForm* Form = nullptr;
    TRDBitmap Image;
    TRododUzProc* Proc = nullptr;
    THistogramBox* Box = nullptr;
};

TEST_F(HistogramBoxTest, CountsLevelsOfA24BitImageOnly) {
    TRDBitmap b(2, 1, rd24RGB);
    b.SetPixel24(0, 0, TRGB{0, 0, 255});
    b.SetPixel24(1, 0, TRGB{255, 0, 0});
    TRDHistogram h;
    ASSERT_TRUE(GetHistogram(&b, nullptr, h));
    EXPECT_EQ(h[255].Red, 1u);
    EXPECT_EQ(h[0].Red, 1u);
    EXPECT_EQ(h[255].Blue, 1u);
    EXPECT_EQ(h[0].Green, 2u);
    EXPECT_EQ(h[53].Gray, 1u);
    EXPECT_EQ(h[20].Gray, 1u);
    TRDBitmap g(2, 1, rd8g);
    h[0].Red = 77;
    EXPECT_FALSE(GetHistogram(&g, nullptr, h));
    EXPECT_EQ(h[0].Red, 77u) << "untouched";
}

TEST_F(HistogramBoxTest, ASelectionCountsItsLastColumnAndRow) {
    Fill(4, 3, TRGB{10, 10, 10});
    Image.SetPixel24(3, 2, TRGB{90, 90, 90});
    TRDMask m;
    m.AllocateBits(4, 3, 1);
    m.SetPixel(3, 2, 1);
    TRDHistogram h;
    ASSERT_TRUE(GetHistogram(&Image, &m, h));
    EXPECT_EQ(h[90].Gray, 1u);
    EXPECT_EQ(h[10].Gray, 0u);
}

TEST_F(HistogramBoxTest, TheComponentConvertsToCountOnlyWhenAllowed) {
    TRDBitmap& b = Image;
    ASSERT_TRUE(b.Allocate(3, 1, rd8g));
    for (int x = 0; x < 3; ++x) b.GetScanline(0)[x] = 40;
    TRDHistogram h{};
    h[0].Gray = 5;
    Proc->AutoConvertFormat = false;
    EXPECT_FALSE(Proc->GetHistogram(h));
    EXPECT_EQ(h[0].Gray, 5u) << "untouched";
    EXPECT_EQ(b.GetPixelFormat(), rd8g);
    Proc->AutoConvertFormat = true;
    EXPECT_TRUE(Proc->GetHistogram(h));
    EXPECT_EQ(b.GetPixelFormat(), rd24RGB);
    EXPECT_EQ(h[40].Gray, 3u);
    EXPECT_EQ(h[0].Gray, 0u);
    // The box draws nothing but its background when the component cannot count.
    Box->SetCompBar(false);
    Box->SetLabels(0);
    Proc->AutoConvertFormat = false;
    ASSERT_TRUE(b.Allocate(3, 1, rd8g));
    Box->Update();
    for (int x : {0, 40, 128, 255}) EXPECT_EQ(At(x * Box->GetWidth() / 256, Box->GetHeight() - 1), 0xFFFFFF) << x;
}

TEST_F(HistogramBoxTest, BlackImageGivesOneFullBarAndSmallCountsOnePixel) {
    Box->SetLabels(0);
    Box->SetCompBar(false);
    Box->SetBackground(0xFFEEDD);
    Box->GrayColor = 0xA00000;
    Box->SetBounds(0, 0, 256, 100);
    Fill(100, 100, TRGB{});
    Box->Update();
    EXPECT_EQ(ColumnHeight(0, 100, 0xA00000), 100);
    for (int x : {1, 128, 255}) EXPECT_EQ(ColumnHeight(x, 100, 0xA00000), 0) << x;
    Image.SetPixel24(5, 5, TRGB{200, 200, 200});
    Box->Update();
    EXPECT_EQ(ColumnHeight(200, 100, 0xA00000), 1) << "one pixel in 10000 still shows";
    EXPECT_EQ(At(200, 98), 0xFFEEDD);
}

TEST_F(HistogramBoxTest, LabelsBarAndBackground) {
    Box->SetBounds(0, 0, 206, 96);
    Box->SetBackground(0xFFEEDD);
    Box->SetLabels(hlHorizontal);
    Fill(40, 40, TRGB{128, 128, 128});
    Box->Update();
    EXPECT_EQ(At(100, 2), 0xFFEEDD);
    int bottom = Box->GetHeight() - 1;
    EXPECT_EQ(At(0, bottom), 0) << "the ramp starts black";
    TColor end = At(205, bottom);
    EXPECT_GT(end & 0xFF, 0xF0) << "and ends near white";
    // Some label ink lies in the band above the ramp.
    int f = std::abs(Box->GetFont()->GetHeight()), n = int(f * 1.2), ink = 0;
    for (int y = bottom - n - 2 - f - 2; y < bottom - n - 1; ++y)
        for (int x = 0; x < 40; ++x) ink += At(x, y) != 0xFFEEDD;
    EXPECT_GT(ink, 0);
}

TEST_F(HistogramBoxTest, LargeFontInASmallBoxStaysInsideTheBuffer) {
    Box->GetFont()->SetHeight(-40);
    Box->SetBounds(0, 0, 30, 12);
    Fill(10, 10, TRGB{1, 2, 3});
    Box->Update(); // the bar's rows are limited to the buffer (checked under the sanitizers)
    EXPECT_EQ(Box->GetBuffer()->GetHeight(), 12);
    delete Proc;
    Proc = nullptr;
    EXPECT_EQ(Box->GetAttachedRododUzProc(), nullptr);
    Box->Update();
    EXPECT_EQ(At(0, 0), Box->GetBackground());
}

} // namespace

// The drawing settings read back as they were written, from the defaults on.
TEST_F(HistogramBoxTest, DrawingSettingsReadBack) {
    EXPECT_EQ(Box->GetHistogramKind(), hkGray);
    EXPECT_EQ(Box->GetLabels(), hlVertical | hlHorizontal);
    EXPECT_TRUE(Box->GetCompBar());
    EXPECT_EQ(Box->GetHistogramStyle(), hsBars);
    Box->SetHistogramKind(hkRed | hkBlue);
    Box->SetLabels(0);
    Box->SetCompBar(false);
    Box->SetHistogramStyle(hsLines);
    EXPECT_EQ(Box->GetHistogramKind(), hkRed | hkBlue);
    EXPECT_EQ(Box->GetLabels(), 0);
    EXPECT_FALSE(Box->GetCompBar());
    EXPECT_EQ(Box->GetHistogramStyle(), hsLines);
}
