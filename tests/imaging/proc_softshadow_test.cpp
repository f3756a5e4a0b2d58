#include "imaging/core/bitmap.h"
#include "imaging/core/gaussianblur.h"
#include "imaging/core/pixelcolor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tess {
namespace {

constexpr TRGB kShadow{10, 20, 30};
constexpr TRGB kBack{200, 200, 200};
constexpr TRGB kObject{0, 0, 255};

// A W x H rd24RGB image of kBack, fully transparent, with an opaque kObject
// rectangle (X1, Y1)-(X2, Y2).
std::unique_ptr<TRDBitmap> Scene(int W, int H, int X1, int Y1, int X2, int Y2) {
    auto b = std::make_unique<TRDBitmap>(W, H, rd24RGB);
    b->Fill(0xC8C8C8);
    TRDBitmap* a = b->GetAlphaChannel();
    a->Fill(0);
    for (int y = Y1; y <= Y2; ++y)
        for (int x = X1; x <= X2; ++x) {
            b->SetPixel24(x, y, kObject);
            a->SetPixel8(x, y, 255);
        }
    return b;
}

TEST(SoftShadowTest, MarginGrowsWithOffsetAndRadius) {
    struct Case {
        int OffsetX, OffsetY;
        double Radius;
        int Margin;
    };
    const Case cases[] = {
        {4, -6, 3, 27},   // 2 * 6 + 15
        {0, 0, 0, 10},    // the "Blur" preset counts as radius 2
        {0, 0, -3, 1},    // never below 1
        {-5, 2, 1.9, 19}, // 2 * 5 + Trunc(9.5)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.OffsetX) + ", " + std::to_string(c.OffsetY) + ", " + std::to_string(c.Radius));
        auto b = Scene(40, 40, 15, 15, 24, 24);
        EXPECT_EQ(RDApplySoftShadow(*b, c.OffsetX, c.OffsetY, c.Radius, 100, kShadow, 15, 15, 24, 24), c.Margin);
    }
    TRDBitmap empty;
    EXPECT_EQ(RDApplySoftShadow(empty, 0, 0, 2, 100, kShadow, 0, 0, 5, 5), 10);
}

TEST(SoftShadowTest, ShadowTakesTheColourAndIntensitySetsItsAlpha) {
    auto full = Scene(40, 40, 15, 15, 24, 24), faint = Scene(40, 40, 15, 15, 24, 24);
    RDApplySoftShadow(*full, 0, 0, 2, 100, kShadow, 15, 15, 24, 24);
    RDApplySoftShadow(*faint, 0, 0, 2, 0, kShadow, 15, 15, 24, 24);
    // Just outside the object: shadow colour, the blurred alpha, or a third of it.
    int a = full->GetAlpha(25, 20);
    EXPECT_GT(a, 60);
    EXPECT_LT(a, 200);
    EXPECT_EQ(full->GetPixel24(25, 20), kShadow);
    EXPECT_EQ(faint->GetPixel24(25, 20), kShadow);
    EXPECT_EQ(faint->GetAlpha(25, 20), a / 3);
    // The shadow fades outwards and is symmetric without an offset.
    EXPECT_GT(full->GetAlpha(25, 20), full->GetAlpha(27, 20));
    EXPECT_EQ(full->GetAlpha(25, 20), full->GetAlpha(14, 20));
    // The object keeps its colour and opacity; a pixel the shadow does not reach stays transparent.
    EXPECT_EQ(full->GetPixel24(20, 20), kObject);
    EXPECT_EQ(full->GetAlpha(20, 20), 255);
    EXPECT_EQ(full->GetAlpha(2, 2), 0);
    EXPECT_EQ(full->GetPixel24(2, 2), kBack);
    EXPECT_FALSE(full->GetAlphaChannel()->FullFlag);
}

TEST(SoftShadowTest, OffsetMovesTheShadow) {
    auto b = Scene(40, 40, 15, 15, 24, 24);
    RDApplySoftShadow(*b, 4, 3, 1, 100, kShadow, 15, 15, 24, 24);
    EXPECT_EQ(b->GetAlpha(14, 20), 0) << "nothing left of the object";
    EXPECT_GT(b->GetAlpha(27, 20), 200) << "the moved shadow's core to the right";
    EXPECT_GT(b->GetAlpha(20, 26), 200) << "and below";
    EXPECT_EQ(b->GetAlpha(20, 14), 0);

    // An offset far beyond the image moves the shadow out of it, without overflow.
    auto far = Scene(40, 40, 15, 15, 24, 24);
    EXPECT_EQ(RDApplySoftShadow(*far, INT32_MAX, 0, 1, 100, kShadow, 15, 15, 24, 24), INT32_MAX);
    EXPECT_EQ(far->GetAlpha(25, 20), 0);
    EXPECT_EQ(far->GetAlpha(20, 20), 255);
}

TEST(SoftShadowTest, PartlyTransparentObjectPixelBlendsOverItsShadow) {
    auto b = Scene(40, 40, 15, 15, 24, 24);
    b->SetAlpha(24, 20, 128); // the object's edge, half transparent
    RDApplySoftShadow(*b, 3, 0, 2, 100, kShadow, 15, 15, 24, 24);
    TRGB p = b->GetPixel24(24, 20);
    // Between the object's colour and the shadow's, more opaque than before.
    EXPECT_GE(p.R, kShadow.R);
    EXPECT_LT(p.R, kObject.R);
    EXPECT_LT(p.B, 20);
    EXPECT_GT(b->GetAlpha(24, 20), 128);
}

TEST(SoftShadowTest, OneBitImagesGetABlackShadow) {
    TRDBitmap b(30, 30, rd1g);
    b.Fill(1);
    TRDBitmap* a = b.GetAlphaChannel();
    a->Fill(0);
    a->FillRect(10, 10, 19, 19, 255);
    RDApplySoftShadow(b, 0, 0, 1.5, 0, kShadow, 10, 10, 19, 19);
    EXPECT_FALSE(pixcolor::GetBit(b.GetScanline(15), 20));
    EXPECT_GT(b.GetAlpha(20, 15), 0);
    EXPECT_TRUE(pixcolor::GetBit(b.GetScanline(15), 15));
    EXPECT_TRUE(pixcolor::GetBit(b.GetScanline(2), 2));
    EXPECT_EQ(b.GetAlpha(2, 2), 0);
}

// The "Blur" preset of radius 0 covers the blur rectangle up to its last row
// and column: an object whose rectangle ends at the image's edge with a
// transparent last column still casts its shadow there.
TEST(SoftShadowTest, PresetBlurReachesTheLastRowAndColumn) {
    auto b = Scene(20, 20, 10, 10, 18, 18);
    RDApplySoftShadow(*b, 0, 0, 0, 100, kShadow, 10, 10, 19, 19);
    EXPECT_EQ(b->GetAlpha(19, 14), 85) << "3 * 255 / 9 in the last column";
    EXPECT_EQ(b->GetPixel24(19, 14), kShadow);
    EXPECT_EQ(b->GetAlpha(14, 19), 85) << "and in the last row";
    EXPECT_EQ(b->GetAlpha(19, 19), 28);
    EXPECT_EQ(b->GetAlpha(9, 14), 85) << "as on the left";
}

} // namespace
} // namespace tess
