#include "imaging/core/bitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/proc/prockernels.h"
#include "imaging/proc/rododuzproc.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// A component with undo on, working on a bitmap of its own, counting its events.
struct ProcOperationsTest : ::testing::Test {
    TComponent owner{nullptr};
    TRododUzProc* proc = new TRododUzProc(&owner);
    TRDBitmap image{100, 100, rd24RGB};
    int finished = 0, saves = 0;
    void SetUp() override {
        image.Fill(0x102030);
        proc->SetAttachedRDBitmap(&image);
        proc->OnFinishWork = [this](TObject*) { ++finished; };
        proc->OnSaveUndo = [this](TObject*, TRDUndoSource) { ++saves; };
    }
};

TEST_F(ProcOperationsTest, ImageResizeGrowsTheCanvasWithTransparentBands) {
    proc->ImageResize(100, 100, 1, 1, 0);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(saves, 0);
    proc->SetBackground(0x0000FF);
    proc->ImageResize(200, 100, 1, 1, 0);
    ASSERT_EQ(image.GetWidth(), 200);
    ASSERT_TRUE(image.HasAlphaChannel());
    EXPECT_EQ(image.GetAlpha(100, 50), 255);
    EXPECT_EQ(image.GetAlpha(10, 50), 0);
    EXPECT_EQ(image.GetAlpha(190, 50), 0);
    EXPECT_EQ(image.GetPixel24(10, 50), (TRGB{0, 0, 255}));
    EXPECT_EQ(image.GetPixel24(100, 50), (TRGB{0x10, 0x20, 0x30}));
    EXPECT_EQ(proc->GetUndoCaption(0), "ImageResize 200,100");
    EXPECT_EQ(finished, 1);
}

TEST_F(ProcOperationsTest, ResampleSizesFollowTheRequest) {
    image.Allocate(200, 100, rd24RGB);
    struct Case {
        int W, H, ExpectW, ExpectH;
    };
    for (const Case& c : {Case{-1, 50, 100, 50}, Case{60, -1, 60, 30}, Case{0, 20, 200, 20}, Case{-1, -1, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.W << "," << c.H);
        TRDBitmap dest;
        proc->ResampleTo(&dest, c.W, c.H, rfTriangle);
        EXPECT_EQ(dest.GetWidth(), c.ExpectW);
        EXPECT_EQ(dest.GetHeight(), c.ExpectH);
    }
    proc->Resample(50, 25, rfTriangle);
    EXPECT_EQ(image.GetWidth(), 50);
    EXPECT_EQ(proc->GetUndoCaption(0), "Resample 50,25");
}

// Corners in either order and outside the image are ordered and clipped.
TEST_F(ProcOperationsTest, CropOrdersAndClipsItsRectangle) {
    struct Case {
        int X1, Y1, X2, Y2, W, H;
    };
    const Case cases[] = {{0, 0, 99, 99, 100, 100},
                          {10, 10, 10, 10, 1, 1},
                          {40, 30, 10, 5, 31, 26},
                          {-5, -5, 9, 500, 10, 100},
                          {200, 200, 300, 300, 100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.X1 << "," << c.Y1 << " " << c.X2 << "," << c.Y2);
        image.Allocate(100, 100, rd24RGB);
        image.Fill(0);
        image.GetAlphaChannel()->Fill(200);
        image.SetPixel24(10, 5, TRGB{1, 2, 3});
        proc->Crop(c.X1, c.Y1, c.X2, c.Y2);
        EXPECT_EQ(image.GetWidth(), c.W);
        EXPECT_EQ(image.GetHeight(), c.H);
        EXPECT_EQ(image.GetAlphaChannel()->GetWidth(), c.W);
        if (c.X1 == 40) {
            EXPECT_EQ(image.GetPixel24(0, 0), (TRGB{1, 2, 3}));
        }
    }
}

TEST_F(ProcOperationsTest, CropTransparentBorderKeepsVisiblePixels) {
    TRDBitmap* alpha = image.GetAlphaChannel();
    alpha->Fill(0);
    proc->CropTransparentBorder(); // nothing visible: unchanged
    EXPECT_EQ(image.GetWidth(), 100);
    alpha->SetPixel8(20, 30, 1);
    alpha->SetPixel8(24, 31, 255);
    proc->CropTransparentBorder();
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(proc->GetUndoCount(), 0);
}

TEST_F(ProcOperationsTest, FillAndGreyByFormat) {
    TRDBitmap bits(16, 4, rd1g);
    bits.Fill(1);
    proc->SetAttachedRDBitmap(&bits);
    proc->Fill(RDMakeRGB(0, 255, 0));
    EXPECT_EQ(bits.GetScanline(0)[0], 0);
    proc->Fill(RDMakeRGB(1, 0, 0));
    EXPECT_EQ(bits.GetScanline(0)[0], 0xFF);

    TRDBitmap palette(4, 4, rd8p);
    palette.Fill(7);
    proc->SetAttachedRDBitmap(&palette);
    finished = saves = 0;
    proc->ConvertToGray();
    EXPECT_EQ(palette.GetPixel8(0, 0), 7);
    EXPECT_EQ(palette.GetPixelFormat(), rd8p);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(finished, 1);

    proc->SetAttachedRDBitmap(&image);
    image.SetPixel24(0, 0, RDMakeRGB(255, 0, 0));
    proc->ConvertToGray();
    TRGB g = image.GetPixel24(0, 0);
    EXPECT_EQ(g.R, g.G);
    EXPECT_EQ(g.R, RDGrayValue(RDMakeRGB(255, 0, 0)));
}

// The undo entry keeps the caller's palette image, not its 24-bit conversion.
TEST_F(ProcOperationsTest, ColourReductionUndoesToTheOriginalFormat) {
    TRDBitmap palette(8, 8, rd8p);
    palette.SetPaletteColor(3, TRGB{0, 0, 250});
    palette.Fill(3);
    proc->SetAttachedRDBitmap(&palette);
    proc->ConvertTo(2000, false);
    EXPECT_EQ(palette.GetPixelFormat(), rd24RGB);
    EXPECT_EQ(proc->GetUndoCaption(0), "ConvertTo 2000");
    proc->Undo(false);
    EXPECT_EQ(palette.GetPixelFormat(), rd8p);

    proc->SetAttachedRDBitmap(&image);
    image.Fill(0xFCFCFC); // (252, 252, 252): all white by ordered dither
    TRGB used[2] = {};
    proc->ConvertToPalette(2, used, false);
    EXPECT_EQ(image.GetPixelFormat(), rd1g);
    EXPECT_EQ(image.GetScanline(0)[0], 0xFF);
    EXPECT_EQ(used[1], (TRGB{255, 255, 255}));
    int before = proc->GetUndoCount();
    proc->ConvertToPalette(0, used, false);
    EXPECT_EQ(proc->GetUndoCount(), before);
}

TEST(ProcKernelsTest, TransparentPixelsTakeTheColour) {
    TRDBitmap b(3, 1, rd24RGB);
    b.Fill(0);
    RDColorTransparentPixels(&b, 0x808080); // creates an opaque alpha: nothing changes
    EXPECT_EQ(b.GetPixel24(0, 0), (TRGB{0, 0, 0}));
    b.GetAlphaChannel()->SetPixel8(1, 0, 0);
    RDColorTransparentPixels(&b, 0x808080);
    EXPECT_EQ(b.GetPixel24(1, 0), (TRGB{128, 128, 128}));
    EXPECT_EQ(b.GetPixel24(2, 0), (TRGB{0, 0, 0}));
    TRect r;
    b.GetAlphaChannel()->Fill(0);
    RDAlphaBounds(&b, r);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.right, -1);
}

} // namespace
} // namespace tess
