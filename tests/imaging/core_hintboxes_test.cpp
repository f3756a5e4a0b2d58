#include "imaging/core/hintboxes.h"

#include "platform/classlib/graphics.h"
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

class HintBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Bitmap.SetPixelFormat(pf24bit);
        Bitmap.SetSize(300, 100);
        C = Bitmap.GetCanvas();
        C->GetBrush()->SetColor(0x00FF00);
        C->FillRect(TRect{0, 0, 300, 100});
    }
    TBitmap Bitmap;
    TCanvas* C = nullptr;
};

TEST_F(HintBoxesTest, MeasureHintIsClampedAndSavesWhatItCovers) {
    TFont f;
    TBrush b;
    b.SetColor(0xFFFFFF);
    std::unique_ptr<TBitmap> save;
    int x = -20, y = 10;
    RDDrawMeasureHint(C, x, y, "12.5 mm", &f, &b, save, 300, 100, 0x808080, 0x000000);
    EXPECT_EQ(x, 0);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->GetCanvas()->GetPixels(8, 8), 0x00FF00) << "saved before drawing";
    EXPECT_EQ(C->GetPixels(5, 20), 0x00FF00);
    EXPECT_EQ(C->GetPixels(6, 20), 0x808080) << "left edge of the frame";
    // Near the right edge the box moves left to end one pixel before MaxX.
    int w = save->GetWidth();
    x = 290;
    RDDrawMeasureHint(C, x, y, "12.5 mm", &f, &b, save, 300, 100, 0x808080, 0x000000);
    EXPECT_EQ(x, 300 - w - 1);
}

TEST_F(HintBoxesTest, HintIsAsWideAsTheLongerText) {
    int x = -5, y = 0;
    RDDrawHint(C, x, y, "ab", "");
    EXPECT_EQ(x, 0);
    auto rightEdge = [&] {
        int r = 299;
        while (r > 0 && C->GetPixels(r, 12) == 0x00FF00) --r;
        return r;
    };
    int narrow = rightEdge();
    C->FillRect(TRect{0, 0, 300, 100});
    RDDrawHint(C, x, y, "ab", "a much longer line");
    EXPECT_GT(rightEdge(), narrow + 40);
}

TEST_F(HintBoxesTest, DrawDibDrawsTopRowFirst) {
    HDRAWDIB h = RDDrawDibOpen();
    ASSERT_NE(h, nullptr);
    // 2 x 2, bottom-up: red bottom row, blue top row.
    uint8_t bits[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
    BITMAPINFOHEADER hd;
    hd.biWidth = 2;
    hd.biHeight = 2;
    hd.biBitCount = 24;
    ASSERT_TRUE(RDDrawDibDraw(h, C->GetHandle(), 10, 10, -1, -1, &hd, bits, 0, 0, -1, -1, 0));
    EXPECT_EQ(C->GetPixels(10, 11), 0x0000FF);
    EXPECT_EQ(C->GetPixels(10, 10), 0xFF0000);
    EXPECT_EQ(RDDrawDibRealize(h, C->GetHandle(), false), 0u);
    EXPECT_TRUE(RDDrawDibClose(h));
}

} // namespace
