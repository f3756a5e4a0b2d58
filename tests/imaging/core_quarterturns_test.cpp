#include "imaging/core/bitmap.h"
#include "imaging/core/flips.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/quarterturnblocks.h"
#include "imaging/core/quarterturns.h"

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
    {"transpose", RDTransposeToBitmap, true, [](int, int, int X, int Y, int& SX, int& SY) { SX = Y, SY = X; }},
    {"transverse", RDTransverseToBitmap, true,
     [](int W, int H, int X, int Y, int& SX, int& SY) { SX = W - 1 - Y, SY = H - 1 - X; }},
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
    const int sizes[][2] = {{1, 1},  {1, 45},  {45, 1},   {2, 3},    {7, 9},     {8, 8},     {15, 17},
                            {16, 4}, {17, 16}, {63, 65},  {64, 64},  {65, 63},   {9, 130},   {130, 9},
                            {67, 5}, {5, 67},  {200, 77}, {77, 200}, {129, 131}, {2100, 19}, {19, 2100}};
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

// Each vector block against the plain per-pixel copy, with rows in reverse
// order as the anticlockwise turn gives them, into rows with room around.
TEST(ProcQuarterTurnsTest, EveryBlockCopiesLikeThePlainLoop) {
    for (int n : {1, 2, 3, 4, 6})
        if (const TRDTurnBlock block = RDTurnBlockFor(n); block.Run) {
            SCOPED_TRACE(::testing::Message() << n << "-byte pixels, block of " << block.Columns << " columns");
            const size_t rowBytes = size_t(block.Columns) * size_t(n) + size_t(block.ReadSlack) + 5;
            auto src = test::PatternBytes(rowBytes * size_t(block.Rows), uint32_t(n * 13 + block.Columns));
            const size_t outBytes = size_t(block.Rows) * size_t(n) + 7;
            std::vector<uint8_t> out(outBytes * size_t(block.Columns), 0xEE);
            std::vector<const uint8_t*> rows;
            for (int i = block.Rows - 1; i >= 0; --i) rows.push_back(src.data() + size_t(i) * rowBytes);
            std::vector<uint8_t*> outs;
            for (int k = 0; k < block.Columns; ++k) outs.push_back(out.data() + size_t(k) * outBytes);
            block.Run(rows.data(), 5, outs.data(), 3);
            for (int k = 0; k < block.Columns; ++k) {
                const uint8_t* d = outs[size_t(k)];
                EXPECT_EQ(d[2], 0xEE) << "wrote before its place in row " << k;
                EXPECT_EQ(d[3 + size_t(block.Rows) * size_t(n)], 0xEE) << "wrote past its place in row " << k;
                for (int i = 0; i < block.Rows; ++i)
                    EXPECT_EQ(0, std::memcmp(d + 3 + size_t(i) * size_t(n), rows[size_t(i)] + 5 + size_t(k) * size_t(n),
                                             size_t(n)))
                        << "row " << k << " pixel " << i;
            }
        }
}

// A bitmap turned into itself: the pixels are read before they are replaced.
TEST(ProcQuarterTurnsTest, TurningIntoItselfKeepsThePixels) {
    for (const Turn& t : Turns) {
        SCOPED_TRACE(t.Name);
        TRDBitmap src(37, 21, rd24RGB), same(37, 21, rd24RGB);
        FillPattern(src, 3);
        FillPattern(same, 3);
        t.Run(&same, &same);
        EXPECT_EQ(Misplaced(t, src, same), 0);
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
