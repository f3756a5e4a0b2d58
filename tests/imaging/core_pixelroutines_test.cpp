#include "imaging/core/pixelroutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tess {
namespace {

TEST(PixelRoutines, IntegerRoutines) {
    EXPECT_EQ(RDMin(3, 3), 3);
    EXPECT_EQ(RDMax(3, 3), 3);
    EXPECT_EQ(RDMin(-4, 2), -4);
    EXPECT_EQ(RDMax(-4, 2), 2);
    struct Case {
        int32_t v, lo, hi, want;
    };
    for (Case c : {Case{5, 10, 0, 10}, Case{20, 10, 0, 0}, Case{5, 0, 10, 5}, Case{-1, 0, 10, 0}, Case{11, 0, 10, 10},
                   Case{10, 10, 10, 10}}) {
        EXPECT_EQ(RDLimit(c.v, c.lo, c.hi), c.want) << c.v << " " << c.lo << " " << c.hi;
    }
    EXPECT_EQ(RDLimitByte(-1), 0);
    EXPECT_EQ(RDLimitByte(256), 255);
    EXPECT_EQ(RDLimitByte(77), 77);
    EXPECT_EQ(RDMinFloat(1.5, 2.5), 1.5);
    EXPECT_EQ(RDMaxFloat(1.5, 2.5), 2.5);
}

TEST(PixelRoutines, CeilFloorAndRightAngles) {
    struct Case {
        long double x;
        int32_t ceil, floor;
    };
    for (Case c : {Case{2.0L, 2, 2}, Case{2.1L, 3, 2}, Case{-1.5L, -1, -2}, Case{1.9L, 2, 1}, Case{-0.5L, 0, -1},
                   Case{3.0L, 3, 3}, Case{1e30L, INT32_MAX, INT32_MAX}}) {
        EXPECT_EQ(RDCeil(c.x), c.ceil) << double(c.x);
        EXPECT_EQ(RDFloor(c.x), c.floor) << double(c.x);
    }
    for (double a : {0.0, 90.0, -180.0, 450.0, -270.0}) EXPECT_TRUE(RDIsRightAngle(a)) << a;
    for (double a : {45.0, 90.5, 1.0}) EXPECT_FALSE(RDIsRightAngle(a)) << a;
}

TEST(PixelRoutines, OrderRectAndPoints) {
    int32_t x1 = 5, y1 = 1, x2 = 2, y2 = 7;
    RDOrderRect(x1, y1, x2, y2);
    EXPECT_EQ(x1, 2);
    EXPECT_EQ(x2, 5);
    EXPECT_EQ(y1, 1);
    EXPECT_EQ(y2, 7);
    TPoint r;
    RDPointAdd({1, 2}, {10, 20}, r);
    EXPECT_EQ(r, (TPoint{11, 22}));
    RDPointSub({1, 2}, {10, 20}, r);
    EXPECT_EQ(r, (TPoint{-9, -18}));
}

TEST(PixelRoutines, ColourForms) {
    TRGB c = RDMakeRGB(0x11, 0x22, 0x33);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&c);
    EXPECT_EQ(bytes[0], 0x33); // blue first in memory
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(RDColorToRGB(0x00332211), c);
    EXPECT_EQ(RDSwapRB(c), 0x00332211);
    EXPECT_EQ(RDColorToRGBA(0x00332211, 0x80), 0x80112233u);
    EXPECT_EQ(RDPackRGBA(1, 2, 3, 4), 0x04030201u);
    // System colours resolve first: window background white, window text black.
    EXPECT_EQ(RDColorToRGB(int32_t(0xFF000005)), RDMakeRGB(255, 255, 255));
    EXPECT_EQ(RDColorToRGB(int32_t(0xFF000008)), RDMakeRGB(0, 0, 0));
    EXPECT_TRUE(RDSameRGB(c, RDMakeRGB(0x11, 0x22, 0x33)));
    EXPECT_FALSE(RDSameRGB(c, RDMakeRGB(0x11, 0x22, 0x34)));
}

TEST(PixelRoutines, GrayValueFollowsTheWeights) {
    EXPECT_EQ(RDGrayValue(RDMakeRGB(255, 255, 255)), 255);
    EXPECT_EQ(RDGrayValue(RDMakeRGB(100, 0, 0)), 21);
    TRDGrayWeights saved = RDGrayWeights;
    RDGrayWeights.Red = 50;
    EXPECT_EQ(RDGrayValue(RDMakeRGB(100, 0, 0)), 50);
    RDGrayWeights = saved;
}

TEST(PixelRoutines, NearestPaletteIndex) {
    TRGB pal[] = {RDMakeRGB(0, 0, 0), RDMakeRGB(10, 10, 10), RDMakeRGB(10, 10, 10), RDMakeRGB(255, 255, 255)};
    EXPECT_EQ(RDFindNearestPaletteIndex(pal, 4, 0x0B0B0B), 1); // equal entries: the lower index wins
    EXPECT_EQ(RDFindNearestPaletteIndex(pal, 4, 0xF0F0F0), 3);
    EXPECT_EQ(RDFindNearestPaletteIndex(pal, 0, 0xF0F0F0), 0);
    EXPECT_EQ(RDFindNearestPaletteIndex(pal, 1, 0xFFFFFF), 0);
}

TEST(PixelRoutines, HSL) {
    struct Case {
        TRGB c;
        double h, s, l;
    };
    for (Case k : {Case{RDMakeRGB(255, 0, 0), 0, 1, 0.5}, Case{RDMakeRGB(0, 0, 255), 2.0 / 3.0, 1, 0.5},
                   Case{RDMakeRGB(0, 255, 0), 1.0 / 3.0, 1, 0.5}, Case{RDMakeRGB(128, 128, 128), 0, 0, 128 / 255.0},
                   Case{RDMakeRGB(255, 0, 255), 5.0 / 6.0, 1, 0.5}}) {
        double h, s, l;
        RDRGBToHSL(k.c, h, s, l);
        EXPECT_NEAR(h, k.h, 1e-12);
        EXPECT_NEAR(s, k.s, 1e-12);
        EXPECT_NEAR(l, k.l, 1e-12);
        EXPECT_EQ(RDHSLToRGB(h, s, l), k.c);
    }
    EXPECT_EQ(RDHSLToRGB(1.25, 1, 0.5), RDHSLToRGB(0.25, 1, 0.5));
    EXPECT_EQ(RDHSLToRGB(0.3, -1, 0.4), RDMakeRGB(102, 102, 102)); // S treated as 0: grey L x 255
    // Round trip over a grid of colours.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 51) {
                double h, s, l;
                TRGB c = RDMakeRGB(uint8_t(r), uint8_t(g), uint8_t(b));
                RDRGBToHSL(c, h, s, l);
                EXPECT_EQ(RDHSLToRGB(h, s, l), c) << r << "," << g << "," << b;
            }
}

TEST(PixelRoutines, ByteOrderRows) {
    uint8_t row[] = {1, 2, 3, 4, 5, 6, 7};
    RDSwapRBRow(row, 2);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 7), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 7}));
    RDSwapRBRow(row, 0);
    RDSwapRBRow(row, -3);
    uint8_t dst[7] = {};
    RDCopySwapRB(dst, row, 2);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 7), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0}));
    uint8_t w[] = {1, 2, 3, 4, 5, 6};
    RDSwapRB48Row(w, 1);
    EXPECT_EQ(std::vector<uint8_t>(w, w + 6), (std::vector<uint8_t>{5, 6, 3, 4, 1, 2}));
    TRGB pal[2] = {RDMakeRGB(1, 2, 3), RDMakeRGB(4, 5, 6)};
    RDSwapRBPalette(pal, 1);
    EXPECT_EQ(pal[0], RDMakeRGB(3, 2, 1));
    EXPECT_EQ(pal[1], RDMakeRGB(4, 5, 6));
    uint8_t inv[] = {0x00, 0xF0, 0x5A};
    RDInvertBytes(inv, 2);
    EXPECT_EQ(std::vector<uint8_t>(inv, inv + 3), (std::vector<uint8_t>{0xFF, 0x0F, 0x5A}));
}

TEST(PixelRoutines, InvertBitmapBitsCoversWholeRows) {
    // Rows of an odd length (byte alignment): the last byte is inverted too.
    struct Rows {
        std::vector<uint8_t> data = std::vector<uint8_t>(6, 0x0F);
        int GetHeight() { return 2; }
        int GetRowLen() { return 3; }
        uint8_t* GetScanline(int y) { return data.data() + 3 * y; }
    } rows;
    RDInvertBitmapBits(&rows);
    EXPECT_EQ(rows.data, std::vector<uint8_t>(6, 0xF0));
}

TEST(PixelRoutines, GetAndSetBit) {
    uint8_t one = 0x01;
    EXPECT_EQ(RDGetBit(&one, 7), 1);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(RDGetBit(&one, i), 0);
    uint8_t top = 0x80;
    EXPECT_EQ(RDGetBit(&top, 0), 128);
    uint8_t row[2] = {0, 0xFF};
    RDSetBit(row, 3, true);
    RDSetBit(row, 9, false);
    EXPECT_EQ(row[0], 0x10);
    EXPECT_EQ(row[1], 0xBF);
}

// Bit-by-bit reference for RDCopyBits.
void NaiveCopyBits(uint8_t* dst, const uint8_t* src, int dOff, int sOff, int count) {
    for (int i = 0; i < count; ++i) RDSetBit(dst, dOff + i, RDGetBit(src, sOff + i) != 0);
}

TEST(PixelRoutines, CopyBitsTouchesOnlyTheRun) {
    uint8_t dst = 0x00;
    uint8_t src = 0xFF;
    RDCopyBits(&dst, &src, 3, 0, 2, 1);
    EXPECT_EQ(dst, 0x18); // bits 3 and 4 only
    uint8_t keep = 0xAB;
    RDCopyBits(&keep, &src, 0, 0, 0, 1);
    RDCopyBits(&keep, &src, -1, 0, 3, 1);
    RDCopyBits(&keep, &src, 0, -1, 3, 1);
    EXPECT_EQ(keep, 0xAB);
}

TEST(PixelRoutines, CopyBitsMatchesBitByBitCopy) {
    std::mt19937 rng(7);
    for (int iter = 0; iter < 3000; ++iter) {
        int count = 1 + int(rng() % 300);
        int sOff = int(rng() % 40), dOff = int(rng() % 40);
        int srcLen = (sOff + count + 7) / 8;
        std::vector<uint8_t> src(static_cast<size_t>(srcLen));
        for (auto& b : src) b = uint8_t(rng());
        std::vector<uint8_t> dst(size_t((dOff + count + 7) / 8 + 2));
        for (auto& b : dst) b = uint8_t(rng());
        std::vector<uint8_t> want = dst;
        NaiveCopyBits(want.data(), src.data(), dOff, sOff, count);
        // The source length is exact, so an over-read shows under the sanitizer.
        RDCopyBits(dst.data(), src.data(), dOff, sOff, count, srcLen);
        ASSERT_EQ(dst, want) << "count " << count << " s " << sOff << " d " << dOff;
    }
}

} // namespace
} // namespace tess
