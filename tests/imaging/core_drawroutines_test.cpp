#include "imaging/core/drawroutines.h"

#include "imaging/core/bitmap.h"
#include "platform/classlib/graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tess;

namespace {

std::unique_ptr<TRDBitmap> Grey(int W, int H, uint8_t V) {
    auto b = std::make_unique<TRDBitmap>(W, H, rd24RGB);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) b->SetPixel24(x, y, TRGB{V, V, V});
    return b;
}

TEST(DrawRoutinesTest, RightShadowFactorsFadeOutwardAndTheStripIsCutDiagonally) {
    auto bp = Grey(30, 50, 200);
    TRDBitmap& b = *bp;
    RDDrawRightShadow(&b, 10, 0, 15, 40); // six columns
    const double t[] = {3, 2.5, 2, 1.5, 1, 0.5};
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        int k = int(200 * std::exp(-0.1 - t[f] * t[f] / 6));
        EXPECT_EQ(b.GetPixel24(10 + f, 20).R, k);
        EXPECT_EQ(b.GetPixel24(10 + f, 6).G, k) << "the strip starts W rows down";
        EXPECT_EQ(b.GetPixel24(10 + f, 5).B, 200);
        EXPECT_EQ(b.GetPixel24(10 + f, 37 + f).R, k) << "and ends one row further down per column";
        EXPECT_EQ(b.GetPixel24(10 + f, 38 + f).R, 200);
    }
    EXPECT_EQ(b.GetPixel24(9, 20).R, 200);
    EXPECT_EQ(b.GetPixel24(16, 20).R, 200);
}

TEST(DrawRoutinesTest, BottomShadowAndSoftShadowStayOutsideTheImage) {
    auto bp = Grey(40, 40, 200);
    TRDBitmap& b = *bp;
    RDDrawBottomShadow(&b, 0, 20, 30, 25);
    EXPECT_LT(b.GetPixel24(15, 20).R, 200);
    EXPECT_EQ(b.GetPixel24(15, 19).R, 200);
    auto sp = Grey(40, 40, 200);
    TRDBitmap& s = *sp;
    RDDrawSoftShadow(&s, 20, 20, 20, 20); // an empty rectangle still casts a spot
    EXPECT_LT(s.GetPixel24(20, 20).R, 190);
    EXPECT_LT(s.GetPixel24(22, 22).R, 200);
    EXPECT_EQ(s.GetPixel24(10, 10).R, 200);
    auto rp = Grey(60, 60, 200);
    TRDBitmap& r = *rp;
    RDDrawSoftShadow(&r, 20, 20, 40, 40);
    EXPECT_EQ(r.GetPixel24(30, 30).R, 200) << "the rectangle itself is kept";
    EXPECT_LT(r.GetPixel24(41, 30).R, 200);
    // Off the bitmap's edge nothing is touched and nothing breaks.
    RDDrawSoftShadow(&r, -3, -3, 2, 2);
    RDDrawRightShadow(&r, 58, 50, 70, 80);
}

TEST(DrawRoutinesTest, Textures) {
    TBitmap b;
    RDMakeStripedBitmap(&b, 3, 5);
    const int rows[] = {240, 251, 255, 251, 240};
    for (int y = 0; y < 5; ++y) EXPECT_EQ(static_cast<uint8_t*>(b.GetScanLine(y))[4], rows[y]) << y;
    TBitmap n;
    RDMakeNoiseBitmap(&n, 300, 40);
    int lo = 255, hi = 0;
    for (int y = 0; y < 40; ++y) {
        auto* p = static_cast<uint8_t*>(n.GetScanLine(y));
        for (int x = 0; x < 300 * 3; ++x) lo = std::min<int>(lo, p[x]), hi = std::max<int>(hi, p[x]);
    }
    EXPECT_GE(lo, 160);
    EXPECT_LE(hi, 218);
}

} // namespace
