#include "imaging/core/bitmap.h"
#include "imaging/core/gaussianblur.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::HaveProgram;
using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

constexpr int C = TRDGaussianKernel::Centre;

std::unique_ptr<TRDBitmap> Noise(int W, int H, uint32_t Seed) {
    auto b = std::make_unique<TRDBitmap>(W, H, rd8g);
    std::mt19937 rng(Seed);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) b->SetPixel8(x, y, uint8_t(rng()));
    return b;
}

std::vector<uint8_t> Pixels(TRDBitmap& B) {
    std::vector<uint8_t> v;
    for (int y = 0; y < B.GetHeight(); ++y) v.insert(v.end(), B.GetScanline(y), B.GetScanline(y) + B.GetWidth());
    return v;
}

// The blur as its definition reads: every row of the rectangle through the
// line routine, then every column gathered, convolved and put back.
void BlurByLines(TRDBitmap& B, int X1, int Y1, int X2, int Y2, double Radius) {
    int w = B.GetWidth(), h = B.GetHeight();
    X1 = std::clamp(X1, 0, w - 1), X2 = std::clamp(X2, 0, w - 1);
    Y1 = std::clamp(Y1, 0, h - 1), Y2 = std::clamp(Y2, 0, h - 1);
    TRDGaussianKernel k;
    RDGaussianKernel(k, Radius);
    std::vector<uint8_t> a(size_t(std::max(w, h))), b(a.size());
    for (int y = Y1; y <= Y2; ++y) {
        RDGaussianBlurLine(k, B.GetScanline(y) + X1, b.data(), X2 - X1 + 1);
        std::copy_n(b.data(), X2 - X1 + 1, B.GetScanline(y) + X1);
    }
    for (int x = X1; x <= X2; ++x) {
        for (int y = Y1; y <= Y2; ++y) a[size_t(y - Y1)] = B.GetPixel8(x, y);
        RDGaussianBlurLine(k, a.data(), b.data(), Y2 - Y1 + 1);
        for (int y = Y1; y <= Y2; ++y) B.SetPixel8(x, y, b[size_t(y - Y1)]);
    }
}

TEST(GaussianBlurTest, KernelSizesAndWeights) {
    struct Case {
        double Radius;
        int K;
        int Centre;   // 0: not checked
        int SumError; // the sum of the rounded weights against 65536
    };
    const Case cases[] = {
        // From about 30 all 201 taps stay and their rounding adds up.
        {1, 4, 26145, 2}, {2, 9, 0, 2},      {2.5, 11, 0, 2},
        {0.3, 1, 0, 2},   {30, 100, 0, 101}, {45, 100, 0, 101},
        {0, 1, 65536, 0}, {-2, 1, 65536, 0}, {std::nan(""), 1, 65536, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("radius " + std::to_string(c.Radius));
        TRDGaussianKernel k;
        RDGaussianKernel(k, c.Radius);
        EXPECT_EQ(k.K, c.K);
        if (c.Centre) {
            EXPECT_EQ(k.W[C], c.Centre);
        }
        int64_t sum = 0;
        for (int t = -k.K; t <= k.K; ++t) {
            EXPECT_EQ(k.W[C + t], k.W[C - t]);
            sum += k.W[C + t];
        }
        EXPECT_NEAR(sum, 65536, c.SumError);
    }
}

TEST(GaussianBlurTest, LineRepeatsItsEdgeBytes) {
    TRDGaussianKernel k;
    RDGaussianKernel(k, 1);
    // An impulse gives the weights back; a step at the end sees 255 beyond it.
    std::vector<uint8_t> src(11, 0), dst(11);
    src[5] = 255;
    RDGaussianBlurLine(k, src.data(), dst.data(), 11);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(dst[size_t(i)], (k.W[C + i - 5] * 255 + 32768) >> 16) << i;
    std::fill(src.begin(), src.end(), 0);
    src[10] = 255;
    RDGaussianBlurLine(k, src.data(), dst.data(), 11);
    int tail = 0;
    for (int t = 0; t <= k.K; ++t) tail += k.W[C + t];
    EXPECT_EQ(dst[10], (tail * 255 + 32768) >> 16);
    uint8_t one = 77, out = 0;
    RDGaussianBlurLine(k, &one, &out, 1);
    EXPECT_EQ(out, 77);
}

TEST(GaussianBlurTest, AgreesWithTheLineByLineBlurEverywhere) {
    struct Case {
        double Radius;
        int X1, Y1, X2, Y2;
    };
    const Case cases[] = {
        {1, 0, 0, 36, 28},  {2.5, 0, 0, 36, 28}, {0.3, 3, 4, 20, 9}, {7, 5, 2, 30, 25},   {2, -9, -4, 99, 99},
        {40, 0, 0, 36, 28}, {2, 10, 7, 10, 20},  {2, 4, 12, 33, 12}, {3, 36, 28, 36, 28}, {1.5, 30, 20, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("radius " + std::to_string(c.Radius) + " rect " + std::to_string(c.X1) + "," +
                     std::to_string(c.Y1) + "-" + std::to_string(c.X2) + "," + std::to_string(c.Y2));
        auto gotOwner = Noise(37, 29, 7), wantOwner = Noise(37, 29, 7);
        TRDBitmap &got = *gotOwner, &want = *wantOwner;
        RDGaussianBlurGray8(got, c.X1, c.Y1, c.X2, c.Y2, c.Radius);
        BlurByLines(want, c.X1, c.Y1, c.X2, c.Y2, c.Radius);
        EXPECT_EQ(Pixels(got), Pixels(want));
    }
}

TEST(GaussianBlurTest, FlatStaysFlatAndTheRectangleSeesOnlyItself) {
    for (int v : {0, 77, 255}) {
        TRDBitmap b(30, 20, rd8g);
        b.Fill(v);
        RDGaussianBlurGray8(b, 0, 0, 29, 19, 3);
        EXPECT_EQ(Pixels(b), std::vector<uint8_t>(600, uint8_t(v))) << v;
    }
    // 200 inside (5, 5)-(14, 14) and 0 around it: blurring just the
    // rectangle keeps both flat, the outside is not read.
    TRDBitmap b(20, 20, rd8g);
    b.Fill(0);
    b.FillRect(5, 5, 14, 14, 200);
    TRDBitmap before(20, 20, rd8g);
    before.AssignImage(&b);
    RDGaussianBlurGray8(b, 5, 5, 14, 14, 2);
    EXPECT_EQ(Pixels(b), Pixels(before));

    // A ramp inside the rectangle: its last row and column are blurred too,
    // the row and column beyond it are not.
    TRDBitmap r(12, 12, rd8g);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) r.SetPixel8(x, y, uint8_t((x * 37 + y * 53) % 256));
    TRDBitmap ramp(12, 12, rd8g);
    ramp.AssignImage(&r);
    RDGaussianBlurGray8(r, 2, 2, 8, 8, 1.5);
    EXPECT_NE(r.GetPixel8(8, 5), ramp.GetPixel8(8, 5));
    EXPECT_NE(r.GetPixel8(5, 8), ramp.GetPixel8(5, 8));
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(r.GetPixel8(9, i), ramp.GetPixel8(9, i));
        EXPECT_EQ(r.GetPixel8(i, 9), ramp.GetPixel8(i, 9));
    }
}

TEST(GaussianBlurTest, NoBlurForOtherFormatsOrRadii) {
    auto bOwner = Noise(9, 9, 3), sameOwner = Noise(9, 9, 3);
    TRDBitmap &b = *bOwner, &same = *sameOwner;
    for (double radius : {0.0, -1.0, std::nan("")}) RDGaussianBlurGray8(b, 0, 0, 8, 8, radius);
    RDGaussianBlurGray8(b, 7, 0, 2, 8, 2); // right of left: empty
    EXPECT_EQ(Pixels(b), Pixels(same));
    TRDBitmap colour(4, 4, rd24RGB);
    colour.Fill(0x0000FF);
    colour.SetPixel24(1, 1, TRGB{0, 0, 0});
    RDGaussianBlurGray8(colour, 0, 0, 3, 3, 2);
    EXPECT_EQ(colour.GetPixel24(1, 1), (TRGB{0, 0, 0}));
    TRDBitmap empty;
    RDGaussianBlurGray8(empty, 0, 0, 5, 5, 2);
}

// A grey picture with smooth shapes and fine texture, as binary PGM.
std::string PGM(TRDBitmap& B) {
    std::string s = "P5\n" + std::to_string(B.GetWidth()) + " " + std::to_string(B.GetHeight()) + "\n255\n";
    for (int y = 0; y < B.GetHeight(); ++y) s.append(reinterpret_cast<char*>(B.GetScanline(y)), size_t(B.GetWidth()));
    return s;
}

TEST(GaussianBlurTest, InteriorWithinTwoLevelsOfImageMagick) {
    if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    const int w = 120, h = 90;
    TRDBitmap src(w, h, rd8g);
    std::mt19937 rng(11);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 128 + 70 * std::sin(x / 9.0) * std::cos(y / 6.0) + ((x / 15 + y / 15) % 2 ? 30 : -30);
            src.SetPixel8(x, y, uint8_t(std::clamp(v + int(rng() % 41) - 20, 0.0, 255.0)));
        }
    for (double radius : {1.0, 2.0, 3.5}) {
        SCOPED_TRACE("radius " + std::to_string(radius));
        TempDir dir;
        WriteFile(dir / "in.pgm", PGM(src));
        std::ostringstream sigma;
        sigma << radius;
        auto r = RunCommand("convert " + ShellQuote(dir / "in.pgm") + " -gaussian-blur 0x" + sigma.str() + " " +
                            ShellQuote(dir / "out.pgm"));
        ASSERT_EQ(r.ExitCode, 0) << r.Output;
        std::string out = ReadFile(dir / "out.pgm");
        ASSERT_GE(out.size(), size_t(w * h));
        const auto* theirs = reinterpret_cast<const uint8_t*>(out.data() + out.size() - size_t(w * h));

        TRDBitmap ours(w, h, rd8g);
        ours.AssignImage(&src);
        RDGaussianBlurGray8(ours, 0, 0, w - 1, h - 1, radius);
        int margin = int(std::ceil(4 * radius)), worst = 0;
        for (int y = margin; y < h - margin; ++y)
            for (int x = margin; x < w - margin; ++x)
                worst = std::max(worst, std::abs(ours.GetPixel8(x, y) - theirs[size_t(y * w + x)]));
        EXPECT_LE(worst, 2);
    }
}

} // namespace
} // namespace tess
