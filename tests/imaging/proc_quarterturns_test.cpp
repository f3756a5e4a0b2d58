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

struct Turn {
    const char* Name;
    void (*Run)(TRDBitmap*, TRDBitmap*);
    bool Swaps;
    SourceOf Map;
};
const Turn Turns[] = {
    {"clockwise", RDRotate90CWToBitmap, true,
     [](int, int H, int X, int Y, int& SX, int& SY) { SX = Y, SY = H - 1 - X; }},
    {"counter-clockwise", RDRotate90CCWToBitmap, true,
     [](int W, int, int X, int Y, int& SX, int& SY) { SX = W - 1 - Y, SY = X; }},
    {"half", RDRotate180ToBitmap, false,
     [](int W, int H, int X, int Y, int& SX, int& SY) { SX = W - 1 - X, SY = H - 1 - Y; }},
};

const TRDPixelFormat EveryFormat[] = {rd1g, rd8p, rd8g, rd16g, rd24RGB, rd32f, rdCMYK, rdRGB48, rdCIELab, rd32RGB};

// Pixels of Dest that differ from the source pixel the turn's definition names.
int Misplaced(const Turn& T, TRDBitmap& Src, TRDBitmap& Dest) {
    int bad = 0;
    for (int y = 0; y < Dest.GetHeight(); ++y)
        for (int x = 0; x < Dest.GetWidth(); ++x) {
            int sx, sy;
            T.Map(Src.GetWidth(), Src.GetHeight(), x, y, sx, sy);
            if (PixelBytes(Dest, x, y) != PixelBytes(Src, sx, sy)) ++bad;
        }
    return bad;
}

// Every pixel format, an odd size that crosses tile borders, each turn against its definition.
TEST(ProcQuarterTurnsTest, EveryFormatTurnsExactly) {
    for (TRDPixelFormat f : EveryFormat) {
        TRDBitmap src(131, 70, f);
        FillPattern(src, uint32_t(f));
        if (f == rd8p) src.SetPaletteColor(7, TRGB{1, 2, 3});
        for (const Turn& t : Turns) {
            SCOPED_TRACE(::testing::Message() << t.Name << " format " << int(f));
            TRDBitmap dst;
            t.Run(&src, &dst);
            ASSERT_EQ(dst.GetPixelFormat(), f);
            ASSERT_EQ(dst.GetWidth(), t.Swaps ? 70 : 131);
            ASSERT_EQ(dst.GetHeight(), t.Swaps ? 131 : 70);
            EXPECT_EQ(Misplaced(t, src, dst), 0);
            if (f == rd8p) {
                TRGB c;
                dst.GetPaletteColor(7, c);
                EXPECT_EQ(c, (TRGB{1, 2, 3}));
            }
        }
    }
}

// Single rows and columns, and sizes that leave part of a tile, of a vector
// block or of a byte on each side, in every format and direction. A reused
// destination must come out the same as a fresh one.
TEST(ProcQuarterTurnsTest, EdgeSizesTurnExactly) {
    const int sizes[][2] = {{1, 1},  {1, 45},  {45, 1},   {2, 3},    {7, 9},    {8, 8},   {15, 17},
                            {16, 4}, {17, 16}, {63, 65},  {64, 64},  {65, 63},  {9, 130}, {130, 9},
                            {67, 5}, {5, 67},  {200, 77}, {77, 200}, {129, 131}};
    for (TRDPixelFormat f : EveryFormat)
        for (const auto& size : sizes) {
            TRDBitmap src(size[0], size[1], f);
            FillPattern(src, uint32_t(size[0] * 977 + size[1] * 31 + int(f)));
            for (const Turn& t : Turns) {
                SCOPED_TRACE(::testing::Message()
                             << t.Name << " format " << int(f) << " size " << size[0] << " x " << size[1]);
                TRDBitmap dst(t.Swaps ? size[1] : size[0], t.Swaps ? size[0] : size[1], f);
                FillPattern(dst, 99); // stale pixels must not show through
                t.Run(&src, &dst);
                ASSERT_EQ(dst.GetWidth(), t.Swaps ? size[1] : size[0]);
                ASSERT_EQ(dst.GetHeight(), t.Swaps ? size[0] : size[1]);
                EXPECT_EQ(Misplaced(t, src, dst), 0);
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
