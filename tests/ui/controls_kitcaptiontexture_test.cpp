// The caption shade texture: the intensity ramp and its 8-bit light, the
// mirrored styles, fresh noise per build, and the sizes whose arithmetic has
// no answer falling back to the caption colour.

#include "ui/controls/kitcaptiontexture.h"

#include <gtest/gtest.h>

#include <set>

namespace tess {
namespace {

using kitpanel::TShadeType;

struct TTexture {
    TBitmap Bits;
    TTexture(int W, int H, TShadeType Type, int Light = 200, TColor Color = clWhite,
             const TRandomFn& Random = ClockSeededRandom()) {
        Bits.SetSize(W, H);
        BuildCaptionShade(&Bits, {Color, Type, 32, Light}, Random);
    }
    TColor At(int X, int Y) { return Bits.GetCanvas()->GetPixels(X, Y); }
};

TColor Grey(int V) { return TColor(V | V << 8 | V << 16); }

TEST(CaptionTexture, RampsFollowTheLightsLowByte) {
    struct Case {
        const char* What;
        TShadeType Type;
        int Light;
        int X, Y;
        TColor Want;
    } cases[] = {
        {"vertical top row: S - 8/4", TShadeType::stVShade, 200, 5, 0, Grey(198)},
        {"vertical bottom row", TShadeType::stVShade, 200, 5, 19, Grey(200 - (19 * 239 / 20 + 8) / 4)},
        {"inverted: the top row is the bottom's", TShadeType::stVShadeInv, 200, 5, 1,
         Grey(200 - (19 * 239 / 20 + 8) / 4)},
        {"horizontal left column", TShadeType::stHShade, 200, 0, 3, Grey(200 - (239 + 8) / 2)},
        {"light 300 counts as 44", TShadeType::stVShade, 300, 5, 0, Grey(42)},
        {"light 256 wraps below zero", TShadeType::stVShade, 256, 5, 0, Grey(254)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(TTexture(100, 20, c.Type, c.Light).At(c.X, c.Y), c.Want);
    }
    TTexture red(100, 20, TShadeType::stVShade, 200, clRed);
    EXPECT_EQ(red.At(5, 0), TColor(198)) << "only the base colour's channels carry the ramp";
}

TEST(CaptionTexture, NoiseAndMetalAreNewEachBuild) {
    for (TShadeType type : {TShadeType::stNoise, TShadeType::stRMetal, TShadeType::stLMetal}) {
        SCOPED_TRACE(int(type));
        TTexture a(120, 20, type), b(120, 20, type);
        int differ = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 120; ++x) differ += a.At(x, y) != b.At(x, y);
        EXPECT_GT(differ, 0);
    }
    TTexture still(50, 10, TShadeType::stNoise, 200, clWhite, [](int) { return 0; });
    EXPECT_EQ(still.At(49, 9), Grey(200 - 64)) << "every texel, the last column and row too";
}

TEST(CaptionTexture, SizesWithoutAnAnswerShowTheColour) {
    struct Case {
        const char* What;
        TShadeType Type;
        int W, H;
    } cases[] = {
        {"square radial", TShadeType::stIRadial, 20, 20},
        {"square outer radial", TShadeType::stORadial, 16, 16},
        {"hard bump narrower than 6", TShadeType::stHardBump, 5, 20},
        {"hard bump one row high", TShadeType::stHardBump, 100, 1},
        {"plain", TShadeType::stNormal, 30, 10},
        {"bitmap style", TShadeType::stBitmap, 30, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TTexture t(c.W, c.H, c.Type, 200, clNavy);
        EXPECT_EQ(t.At(0, 0), TColor(0x800000));
        EXPECT_EQ(t.At(c.W - 1, c.H - 1), TColor(0x800000));
    }
    TTexture wide(100, 20, TShadeType::stIRadial);
    std::set<TColor> seen;
    for (int x = 0; x < 100; x += 7) seen.insert(wide.At(x, 10));
    EXPECT_GT(seen.size(), 3u) << "a wide radial texture varies";
    EXPECT_EQ(wide.At(10, 3), wide.At(90, 17)) << "mirrored about the centre";
}

TEST(CaptionTexture, RadialRingsUseTheRoundedDistance) {
    // At the corner of a 100 x 20 texture the distance 50.99 rounds to 51:
    // (80 - 51) / 80 * 200 = 72.5, to even 72 (the exact distance would give 73).
    EXPECT_EQ(TTexture(100, 20, TShadeType::stIRadial).At(0, 0), Grey(72));
    EXPECT_EQ(TTexture(100, 20, TShadeType::stORadial).At(1, 2), Grey(125)) << "49.65 counts as 50 (exact: 124)";
}

} // namespace
} // namespace tess
