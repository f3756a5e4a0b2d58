#include "imaging/core/bitmap.h"
#include "imaging/core/gaussianblur.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

namespace tess {
namespace {

// 256 x Rows pixels; column x holds F(x) in every channel.
template <typename F>
std::unique_ptr<TRDBitmap> Columns(TRDPixelFormat Format, int Rows, F Level) {
    auto b = std::make_unique<TRDBitmap>(256, Rows, Format);
    for (int y = 0; y < Rows; ++y)
        for (int x = 0; x < 256; ++x) {
            int v = Level(x);
            if (Format == rd24RGB) b->SetPixel24(x, y, TRGB{uint8_t(v), uint8_t(v), uint8_t(v)});
            else b->SetPixel48(x, y, uint16_t(v), uint16_t(v), uint16_t(v));
        }
    return b;
}

// A reference whose blue spans 0..127, green 128..255 and red 64..191, each level twice.
std::unique_ptr<TRDBitmap> HalfRanges() {
    auto r = std::make_unique<TRDBitmap>(256, 1, rd24RGB);
    for (int x = 0; x < 256; ++x) r->SetPixel24(x, 0, TRGB{uint8_t(x / 2), uint8_t(128 + x / 2), uint8_t(64 + x / 2)});
    return r;
}

TEST(HistogramMatchTest, EachChannelTakesItsOwnReferenceRange) {
    // A uniform ramp matched to half ranges comes out at half its level plus
    // the range's start; 48-bit words as well, red, green and blue in place.
    // (Equalised level 0 lies as near to every empty reference level below
    // the range as to the first, and takes the lowest: column 0 is skipped.)
    for (TRDPixelFormat format : {rd24RGB, rdRGB48}) {
        SCOPED_TRACE(format == rd24RGB ? "24-bit" : "48-bit");
        int scale = format == rd24RGB ? 1 : 257;
        auto t = Columns(format, 4, [&](int x) { return x * scale; });
        RDMatchHistogram(*HalfRanges(), *t);
        for (int x = 1; x < 256; ++x) {
            uint16_t r, g, b;
            if (format == rd24RGB) {
                TRGB p = t->GetPixel24(x, 2);
                r = p.R, g = p.G, b = p.B;
            } else {
                t->GetPixel48(x, 2, r, g, b);
            }
            EXPECT_NEAR(b, (x / 2.0) * scale, 2 * scale) << x;
            EXPECT_NEAR(g, (128 + x / 2.0) * scale, 2 * scale) << x;
            EXPECT_NEAR(r, (64 + x / 2.0) * scale, 2 * scale) << x;
        }
    }
}

TEST(HistogramMatchTest, TwoLevelChannelMatchedToItselfComesBackUnchanged) {
    // Equalised to 127 and 255; 127 maps to 0, the first of the equally near levels.
    auto ref = Columns(rd24RGB, 2, [](int x) { return x % 2 ? 255 : 0; });
    auto t24 = Columns(rd24RGB, 2, [](int x) { return x % 2 ? 255 : 0; });
    auto t48 = Columns(rdRGB48, 2, [](int x) { return x % 2 ? 65535 : 0; });
    RDMatchHistogram(*ref, *t24);
    RDMatchHistogram(*ref, *t48);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(t24->GetPixel24(x, 1).G, x % 2 ? 255 : 0);
        uint16_t r, g, b;
        t48->GetPixel48(x, 1, r, g, b);
        EXPECT_EQ(g, x % 2 ? 65535 : 0);
    }
}

// A 48-bit target keeps its 16 bits: a fine ramp against a flat reference
// comes back near itself with its fine steps, not collapsed onto 256 levels.
TEST(HistogramMatchTest, SixteenBitTargetKeepsItsPrecision) {
    TRDBitmap t(256, 256, rdRGB48);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint16_t v = uint16_t(y * 256 + x);
            t.SetPixel48(x, y, v, v, v);
        }
    auto ref = Columns(rd24RGB, 3, [](int x) { return x; });
    RDMatchHistogram(*ref, t);
    std::set<uint16_t> levels;
    int previous = -1;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint16_t r, g, b;
            t.GetPixel48(x, y, r, g, b);
            int in = y * 256 + x;
            ASSERT_NEAR(g, in, 2 * 257) << in;
            ASSERT_GE(g, previous) << "order is kept at " << in;
            EXPECT_EQ(r, g);
            EXPECT_EQ(b, g);
            previous = g;
            levels.insert(g);
        }
    EXPECT_GT(levels.size(), 30000u);
}

TEST(HistogramMatchTest, UnhandledBitmapsAreLeftAlone) {
    auto ramp = [](int x) { return x; };
    auto t = Columns(rd24RGB, 1, ramp);
    TRDBitmap grey(4, 4, rd8g), empty;
    grey.Fill(9);
    RDMatchHistogram(grey, *t);  // reference not 24-bit
    RDMatchHistogram(empty, *t); // reference empty
    auto ref = HalfRanges();
    RDMatchHistogram(*ref, grey); // target of another format
    RDMatchHistogram(*ref, empty);
    EXPECT_EQ(grey.GetPixel8(3, 3), 9);
    int32_t hist[256] = {};
    hist[7] = 1;
    for (int channel : {-1, 3}) RDMatchChannelHistogram(*t, channel, hist, 1);
    RDMatchChannelHistogram(*t, 0, hist, 0);
    for (int x = 0; x < 256; ++x) EXPECT_EQ(t->GetPixel24(x, 0), (TRGB{uint8_t(x), uint8_t(x), uint8_t(x)}));
}

} // namespace
} // namespace tess
