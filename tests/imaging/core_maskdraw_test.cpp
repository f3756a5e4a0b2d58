#include "imaging/core/mask.h"
#include "platform/classlib/graphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace tess {
namespace {

std::unique_ptr<TBitmap> Surface(int W, int H) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(W, H);
    for (int y = 0; y < H; ++y) {
        auto* row = static_cast<uint8_t*>(b->GetScanLine(y));
        for (int x = 0; x < W * 3; ++x) row[x] = uint8_t(x * 7 + y * 13);
    }
    return b;
}

std::vector<uint8_t> Pixels(TBitmap* B) {
    std::vector<uint8_t> v;
    for (int y = 0; y < B->GetHeight(); ++y) {
        auto* row = static_cast<uint8_t*>(B->GetScanLine(y));
        v.insert(v.end(), row, row + B->GetWidth() * 3);
    }
    return v;
}

void FillRect(TRDMask& M, int X1, int Y1, int X2, int Y2) {
    for (int y = Y1; y <= Y2; ++y)
        for (int x = X1; x <= X2; ++x) M.SetPixel(x, y, 255);
}

TEST(MaskDrawTest, DrawInvertsAndTwiceRestores) {
    auto b = Surface(40, 30);
    const auto before = Pixels(b.get());
    TRDMask m;
    m.AllocateBits(40, 30, 1);
    FillRect(m, 5, 5, 14, 9);
    m.Draw(b->GetCanvas(), 0, 0, 40, 30, 0, 0, 40, 30);
    auto once = Pixels(b.get());
    auto* row = static_cast<uint8_t*>(b->GetScanLine(6));
    EXPECT_EQ(row[6 * 3], uint8_t(~before[6 * 40 * 3 + 6 * 3]));
    EXPECT_EQ(row[20 * 3], before[6 * 40 * 3 + 20 * 3]);
    m.Draw(b->GetCanvas(), 0, 0, 40, 30, 0, 0, 40, 30);
    EXPECT_EQ(Pixels(b.get()), before);

    TRDMask m8;
    m8.AllocateBits(40, 30, 8);
    FillRect(m8, 5, 5, 14, 9);
    m8.Draw(b->GetCanvas(), 0, 0, 40, 30, 0, 0, 40, 30);
    EXPECT_EQ(Pixels(b.get()), before);
}

TEST(MaskDrawTest, OutlineOfSquarePaintsItsEdgeInAlternatingColours) {
    for (int bpp : {1, 8}) {
        SCOPED_TRACE(bpp);
        auto b = Surface(40, 40);
        const auto before = Pixels(b.get());
        TRDMask m;
        m.AllocateBits(40, 40, bpp);
        FillRect(m, 10, 12, 19, 21);
        const int phase = 3;
        m.DrawOutline(b->GetCanvas(), 0, 0, 40, 40, 0, 0, 40, 40, phase, 0x0000FF, 0x00FF00);
        const auto after = Pixels(b.get());
        int changed = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const size_t o = size_t(y * 40 + x) * 3;
                const bool edge =
                    x >= 10 && x <= 19 && y >= 12 && y <= 21 && (x == 10 || x == 19 || y == 12 || y == 21);
                if (!edge) {
                    EXPECT_EQ(after[o], before[o]) << x << "," << y;
                    continue;
                }
                ++changed;
                // Color2 (green) on 0..3 of (x + y + phase) mod 8, Color1 (red) on 4..7.
                const bool second = (x + y + phase) % 8 < 4;
                EXPECT_EQ(after[o + 1], second ? 255 : 0) << x << "," << y;
                EXPECT_EQ(after[o + 2], second ? 0 : 255) << x << "," << y;
            }
        EXPECT_EQ(changed, 36);
    }
}

// Large blobs take the byte-at-a-time path: the painted pixels must still be
// exactly the selected ones with an unselected 8-neighbour.
TEST(MaskDrawTest, OutlineOfLargeShapesMatchesTheNeighbourRule) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const int W = 300, H = 200;
        auto b = Surface(W, H);
        const auto before = Pixels(b.get());
        TRDMask m;
        m.AllocateBits(W, H, 1);
        for (int k = 0; k < 12; ++k) {
            int x = 4 + int(rng() % 200), y = 4 + int(rng() % 120), w = 1 + int(rng() % 90), h = 1 + int(rng() % 70);
            FillRect(m, x, y, std::min(x + w, W - 5), std::min(y + h, H - 5));
        }
        m.DrawOutline(b->GetCanvas(), 0, 0, W, H, 0, 0, W, H, 0, 0x00FF00, 0x00FF00);
        const auto after = Pixels(b.get());
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                bool border = false;
                if (m.GetPixel(x, y))
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) border |= m.GetPixel(x + dx, y + dy) == 0;
                const size_t o = size_t(y * W + x) * 3;
                const bool painted = after[o] == 0 && after[o + 1] == 255 && after[o + 2] == 0;
                const bool kept =
                    after[o] == before[o] && after[o + 1] == before[o + 1] && after[o + 2] == before[o + 2];
                wrong += border ? !painted : !kept;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(MaskDrawTest, OutlineLeavesNoBorderWhereTheShownAreaCutsTheSelection) {
    auto b = Surface(30, 30);
    TRDMask m;
    m.AllocateBits(60, 30, 1);
    FillRect(m, 0, 5, 40, 20);
    const auto before = Pixels(b.get());
    // The view shows columns 20..49: the selection starts left of it.
    m.DrawOutline(b->GetCanvas(), 0, 0, 30, 30, 20, 0, 30, 30, 0, 0, 0xFFFFFF);
    const auto after = Pixels(b.get());
    for (int y = 6; y < 20; ++y) EXPECT_EQ(after[size_t(y * 30) * 3], before[size_t(y * 30) * 3]) << y;
    // The right end (column 40 of the mask, 20 on screen) is drawn.
    EXPECT_NE(after[size_t(10 * 30 + 20) * 3], before[size_t(10 * 30 + 20) * 3]);
}

TEST(MaskDrawTest, UnselectedAreaIsAHalfToneAndSelectedStays) {
    auto b = Surface(20, 10);
    const auto before = Pixels(b.get());
    TRDMask m;
    m.AllocateBits(20, 10, 1);
    m.SetPixel(0, 0, 1); // not empty, but nothing selected in the tested rows
    m.DrawUnselectedArea(b.get(), 0, 0, 20, 10, 0, 0, 20, 10);
    const auto after = Pixels(b.get());
    for (int y = 1; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const size_t o = size_t(y * 20 + x) * 3;
            if ((x + y) % 2 == 0) EXPECT_EQ(after[o], 0x61) << x << "," << y;
            else EXPECT_EQ(after[o], before[o]) << x << "," << y;
        }
    EXPECT_EQ(after[0], before[0]); // the selected pixel
}

TEST(MaskDrawTest, UnselectedAreaWithNegativeOffsetKeepsTheScale) {
    auto b = Surface(20, 20);
    TRDMask m;
    m.AllocateBits(10, 10, 8);
    FillRect(m, 0, 5, 9, 9); // lower half selected
    // Zoom 2: the image is 20 x 20 on screen, shown from 6 rows above the bitmap.
    m.DrawUnselectedArea(b.get(), 0, -6, 20, 20, 0, 0, 10, 10);
    const auto after = Pixels(b.get());
    // Mask rows 0..4 cover screen rows -6..3; rows 4..13 are selected.
    for (int y = 0; y < 14; ++y) {
        const size_t o = size_t(y * 20 + (y % 2)) * 3;
        if (y < 4) EXPECT_EQ(after[o], 0x61) << y;
        else EXPECT_NE(after[o], 0x61) << y;
    }
}

// Sizes below one and steps that round to nothing (a zoom past 16384x) draw nothing.
TEST(MaskDrawTest, DegenerateSizesAndExtremeZoomsDrawNothing) {
    struct Case {
        int DstW, DstH, SrcW, SrcH;
    } cases[] = {{0, 10, 10, 10}, {10, 0, 10, 10},   {10, 10, 0, 10},
                 {10, 10, 10, 0}, {20000, 20, 1, 1}, {20, 20000, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.DstW << "x" << c.DstH << " from " << c.SrcW << "x" << c.SrcH);
        auto b = Surface(20, 20);
        const auto before = Pixels(b.get());
        TRDMask m;
        m.AllocateBits(10, 10, 1);
        FillRect(m, 0, 0, 9, 9);
        m.DrawOutline(b->GetCanvas(), 0, 0, c.DstW, c.DstH, 0, 0, c.SrcW, c.SrcH, 0, 0, 0xFFFFFF);
        m.DrawUnselectedArea(b.get(), 0, 0, c.DstW, c.DstH, 0, 0, c.SrcW, c.SrcH);
        // Inverting stretches through GDI, which takes any zoom.
        if (c.DstW < 1 || c.DstH < 1 || c.SrcW < 1 || c.SrcH < 1)
            m.Draw(b->GetCanvas(), 0, 0, c.DstW, c.DstH, 0, 0, c.SrcW, c.SrcH);
        EXPECT_EQ(Pixels(b.get()), before);
    }
}

TEST(MaskDrawTest, StretchCopiesNearestPixelsOfTheBoxOnly) {
    TRDMask m;
    m.AllocateBits(4, 4, 8);
    m.SetPixel(1, 1, 7);
    m.SetPixel(2, 1, 9);
    // 4 x 4 shown at 8 x 8: each mask pixel becomes a 2 x 2 block.
    std::vector<uint8_t> d(8 * 8, 0xEE);
    RDStretchMaskBits(8, d.data(), 8, 8, 0, 0, 4, 4, m.Bits.get(), 4, 4, m.X1, m.Y1, m.X2, m.Y2);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const int want = (r / 2 == 1) ? (c / 2 == 1 ? 7 : c / 2 == 2 ? 9 : 0) : 0;
            EXPECT_EQ(d[size_t((7 - r) * 8 + c)], want) << r << "," << c; // bottom-up
        }
}

} // namespace
} // namespace tess
