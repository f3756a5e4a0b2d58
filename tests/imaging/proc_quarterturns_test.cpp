#include "imaging/core/bitmap.h"
#include "imaging/proc/flips.h"
#include "imaging/proc/pixelroutines.h"
#include "imaging/proc/quarterturns.h"

#include "tests/imaging/proc_imagemagick.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace tess {
namespace {

// Bytes of pixel (X, Y) as stored; a 1-bit pixel as 0 or 1.
std::vector<uint8_t> PixelBytes(TRDBitmap& B, int X, int Y) {
    const uint8_t* row = B.GetScanline(Y);
    if (B.GetPixelFormat() == rd1g) return {uint8_t(RDGetBit(row, X) ? 1 : 0)};
    size_t n = size_t(B.GetBitCount() / 8);
    return std::vector<uint8_t>(row + n * size_t(X), row + n * size_t(X + 1));
}

void FillPattern(TRDBitmap& B, uint32_t Seed) {
    auto bytes = test::PatternBytes(size_t(B.GetRowLen()) * size_t(B.GetHeight()), Seed);
    for (int y = 0; y < B.GetHeight(); ++y)
        std::memcpy(B.GetScanline(y), bytes.data() + size_t(y) * size_t(B.GetRowLen()), size_t(B.GetRowLen()));
}

using SourceOf = std::function<void(int W, int H, int X, int Y, int& SX, int& SY)>;

// Every pixel format, an odd size that crosses tile borders, each turn against its definition.
TEST(ProcQuarterTurnsTest, EveryFormatTurnsExactly) {
    struct Turn {
        const char* Name;
        void (*Run)(TRDBitmap*, TRDBitmap*);
        bool Swaps;
        SourceOf Map;
    };
    const Turn turns[] = {
        {"clockwise", RDRotate90CWToBitmap, true,
         [](int, int H, int X, int Y, int& SX, int& SY) { SX = Y, SY = H - 1 - X; }},
        {"counter-clockwise", RDRotate90CCWToBitmap, true,
         [](int W, int, int X, int Y, int& SX, int& SY) { SX = W - 1 - Y, SY = X; }},
        {"half", RDRotate180ToBitmap, false,
         [](int W, int H, int X, int Y, int& SX, int& SY) { SX = W - 1 - X, SY = H - 1 - Y; }},
    };
    for (TRDPixelFormat f : {rd1g, rd8p, rd8g, rd16g, rd24RGB, rd32f, rdCMYK, rdRGB48, rdCIELab, rd32RGB}) {
        TRDBitmap src(131, 70, f);
        FillPattern(src, uint32_t(f));
        if (f == rd8p) src.SetPaletteColor(7, TRGB{1, 2, 3});
        for (const Turn& t : turns) {
            SCOPED_TRACE(::testing::Message() << t.Name << " format " << int(f));
            TRDBitmap dst;
            t.Run(&src, &dst);
            ASSERT_EQ(dst.GetPixelFormat(), f);
            ASSERT_EQ(dst.GetWidth(), t.Swaps ? 70 : 131);
            ASSERT_EQ(dst.GetHeight(), t.Swaps ? 131 : 70);
            int bad = 0;
            for (int y = 0; y < dst.GetHeight(); ++y)
                for (int x = 0; x < dst.GetWidth(); ++x) {
                    int sx, sy;
                    t.Map(131, 70, x, y, sx, sy);
                    if (PixelBytes(dst, x, y) != PixelBytes(src, sx, sy)) ++bad;
                }
            EXPECT_EQ(bad, 0);
            if (f == rd8p) {
                TRGB c;
                dst.GetPaletteColor(7, c);
                EXPECT_EQ(c, (TRGB{1, 2, 3}));
            }
        }
    }
}

TEST(ProcQuarterTurnsTest, EmptySourceGivesEmptyDest) {
    TRDBitmap src, dst(4, 4, rd24RGB);
    RDRotate90CWToBitmap(&src, &dst);
    EXPECT_TRUE(dst.IsEmpty());
}

// ImageMagick's positive angles turn clockwise.
TEST(ProcQuarterTurnsTest, TurnsAndFlipsMatchImageMagick) {
    if (!test::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    TRDBitmap src;
    test::SmoothPicture(src, 97, 61);
    FillPattern(src, 5); // every pixel distinct enough that a misplaced one shows
    struct Case {
        const char* Options;
        std::function<void(TRDBitmap&)> Ours;
    };
    auto turn = [](void (*Run)(TRDBitmap*, TRDBitmap*)) {
        return [Run](TRDBitmap& B) {
            TRDBitmap d;
            Run(&B, &d);
            B.AssignImage(&d);
        };
    };
    const Case cases[] = {
        {"-rotate 90", turn(RDRotate90CWToBitmap)},
        {"-rotate 270", turn(RDRotate90CCWToBitmap)},
        {"-rotate 180", turn(RDRotate180ToBitmap)},
        {"-flop", [](TRDBitmap& B) { RDFlipBitmap(&B, RDFlipLeftRight); }},
        {"-flip", [](TRDBitmap& B) { RDFlipBitmap(&B, RDFlipTopBottom); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options);
        TRDBitmap theirs, ours;
        ours.Assign(&src);
        ASSERT_TRUE(test::ConvertWithImageMagick(src, c.Options, theirs));
        c.Ours(ours);
        EXPECT_TRUE(test::SamePixels24(ours, theirs));
    }
}

} // namespace
} // namespace tess
