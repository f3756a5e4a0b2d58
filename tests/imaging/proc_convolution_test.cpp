#include "imaging/core/bitmap.h"
#include "imaging/library/startup.h"
#include "imaging/proc/convolution.h"
#include "imaging/proc/filterpresets.h"
#include "imaging/proc/procunit.h"
#include "platform/window/clipboard.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

// An rd8g bitmap of Value with single pixels set by Dots {x, y, value}.
std::unique_ptr<TRDBitmap> Grey(int W, int H, int Value, std::vector<std::array<int, 3>> Dots = {}) {
    auto b = std::make_unique<TRDBitmap>(W, H, rd8g);
    b->Fill(Value);
    for (auto& d : Dots) b->SetPixel8(d[0], d[1], uint8_t(d[2]));
    return b;
}

std::vector<int> Pixels(TRDBitmap& B) {
    std::vector<int> v;
    for (int y = 0; y < B.GetHeight(); ++y)
        for (int x = 0; x < B.GetWidth(); ++x) v.push_back(B.GetPixel8(x, y));
    return v;
}

const TRDConvolutionKernel& Preset(const char* Name) {
    for (auto& p : RDBuiltinFilterPresets)
        if (std::string(p.Name) == Name) return p.Kernel;
    ADD_FAILURE() << "no preset " << Name;
    return RDBuiltinFilterPresets[0].Kernel;
}

TEST(FilterPresetsTest, StartUpFillsTheListInOrderAndShutDownEmptiesIt) {
    RDInitialize();
    ASSERT_EQ(RDFilterPresetCount(), 9);
    struct Row {
        const char* Name;
        std::array<int32_t, 9> Weights;
        int32_t Divisor;
    };
    const Row rows[] = {
        {"None", {0, 0, 0, 0, 1, 0, 0, 0, 0}, 0},
        {"Blur", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9},
        {"Edges", {1, 1, 1, 1, -8, 1, 1, 1, 1}, 1},
        {"Emboss", {-1, 0, 1, -1, 1, 1, -1, 0, 1}, 1},
        {"High Pass 1", {0, -1, 0, -1, 5, -1, 0, -1, 0}, 1},
        {"High Pass 2", {-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1},
        {"High Pass 3", {1, -2, 1, -2, 5, -2, 1, -2, 1}, 1},
        {"Low Pass 1", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 10},
        {"Low Pass 2", {1, 2, 1, 2, 4, 2, 1, 2, 1}, 16},
    };
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(rows[i].Name);
        EXPECT_EQ(RDFilterPresetName(i), rows[i].Name);
        const TRDConvolutionKernel* k = RDFilterPreset(i);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(std::vector<int32_t>(k->Weights, k->Weights + 9),
                  std::vector<int32_t>(rows[i].Weights.begin(), rows[i].Weights.end()));
        EXPECT_EQ(k->Divisor, rows[i].Divisor);
    }
    EXPECT_EQ(RDAddFilterPreset({{0, 0, 0, 0, 2, 0, 0, 0, 0}, 1}, "Double"), 9);
    EXPECT_EQ(RDFilterPresetName(9), "Double");
    EXPECT_EQ(RDFilterPreset(9)->Weights[4], 2);
    EXPECT_EQ(RDFilterPreset(10), nullptr);
    EXPECT_EQ(RDFilterPreset(-1), nullptr);
    EXPECT_EQ(RDFilterPresetName(10), "");

    EXPECT_NE(RDRawClipboardFormat(), 0u);
    EXPECT_EQ(RDRawClipboardFormat(), RegisterClipboardFormat("RODODUZ RAW FORMAT"));
    RDFinalize();
    EXPECT_EQ(RDFilterPresetCount(), 0);
}

// The built-in presets come first even when the first call after the start adds one.
TEST(FilterPresetsTest, AnAddRightAfterTheStartComesAfterTheBuiltIns) {
    RDInitialize();
    RDCreateFilterPresets(); // a fresh list, as after the first start
    EXPECT_EQ(RDAddFilterPreset({{0, 0, 0, 0, 3, 0, 0, 0, 0}, 1}, "Triple"), 9);
    EXPECT_EQ(RDFilterPresetName(0), "None");
    EXPECT_EQ(RDFilterPresetName(9), "Triple");
    RDCreateFilterPresets();
    EXPECT_EQ(RDFilterPresetCount(), 9);
    RDFreeFilterPresets();
    EXPECT_EQ(RDFilterPresetCount(), 0);
    EXPECT_EQ(RDAddFilterPreset({{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0}, "Alone"), 0);
    RDCreateFilterPresets();
    RDFinalize();
}

TEST(ConvolutionTest, PresetsOnDotsAndFlatAreas) {
    struct Case {
        const char* Preset;
        int Background, Dot;
        int Centre, Neighbour, Far; // results at the dot, beside it, two away
    };
    const Case cases[] = {
        {"None", 0, 255, 255, 0, 0},          {"Blur", 0, 255, 28, 28, 0}, // 255 div 9
        {"Edges", 0, 255, 255, 255, 0},                                    // |-2040| limited; 255 at each neighbour
        {"Edges", 90, 90, 0, 0, 0},                                        // a flat area has no edges
        {"Low Pass 2", 0, 160, 40, 20, 0},                                 // 4 * 160 / 16, 2 * 160 / 16
        {"High Pass 1", 0, 100, 255, 100, 0}, // |-100| counts as 100: the absolute value is taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Preset) + " on " + std::to_string(c.Background));
        auto bOwner = Grey(7, 7, c.Background, {{{3, 3, c.Dot}}});
        TRDBitmap& b = *bOwner;
        RDConvolve3x3Gray8(b, Preset(c.Preset), 0, 0, 7, 7);
        EXPECT_EQ(b.GetPixel8(3, 3), c.Centre);
        EXPECT_EQ(b.GetPixel8(4, 3), c.Neighbour);
        EXPECT_EQ(b.GetPixel8(3, 1), c.Far);
    }
}

TEST(ConvolutionTest, RectangleIsHalfOpenAndBorderPixelsRepeat) {
    // A dot in the corner: its missing neighbours are itself, so Blur sees it four times.
    auto cornerOwner = Grey(4, 4, 0, {{{0, 0, 90}}});
    TRDBitmap& corner = *cornerOwner;
    RDConvolve3x3Gray8(corner, Preset("Blur"), 0, 0, 2, 2);
    EXPECT_EQ(Pixels(corner), (std::vector<int>{40, 20, 0, 0, 20, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Only [1, 3) x [1, 3) changes; neighbours outside it are still read.
    auto bOwner = Grey(5, 5, 0, {{{2, 2, 180}}});
    TRDBitmap& b = *bOwner;
    RDConvolve3x3Gray8(b, Preset("Blur"), 1, 1, 3, 3);
    EXPECT_EQ(Pixels(b),
              (std::vector<int>{0, 0, 0, 0, 0, 0, 20, 20, 0, 0, 0, 20, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ConvolutionTest, BoundsOutsideTheBitmapAndOtherInputsAreSafe) {
    // Bounds beyond every edge are clipped, never read or written outside the rows.
    auto bOwner = Grey(6, 4, 0, {{{0, 0, 255}}});
    TRDBitmap& b = *bOwner;
    RDConvolve3x3Gray8(b, Preset("Blur"), -5, -7, 100, 100);
    EXPECT_EQ(b.GetPixel8(0, 0), 113); // 255 * 4 / 9
    EXPECT_EQ(b.GetPixel8(1, 1), 28);
    EXPECT_EQ(b.GetPixel8(5, 3), 0);

    // An empty or inverted rectangle and a bitmap of another format change nothing.
    auto sameOwner = Grey(6, 4, 0, {{{0, 0, 255}}});
    TRDBitmap& same = *sameOwner;
    const auto before = Pixels(same);
    RDConvolve3x3Gray8(same, Preset("Blur"), 3, 3, 3, 9);
    RDConvolve3x3Gray8(same, Preset("Blur"), 4, 0, 2, 4);
    RDConvolve3x3Gray8(same, Preset("Blur"), 6, 4, 9, 9);
    EXPECT_EQ(Pixels(same), before);
    TRDBitmap colour(3, 3, rd24RGB);
    colour.Fill(0x00FF00);
    RDConvolve3x3Gray8(colour, Preset("Edges"), 0, 0, 3, 3);
    EXPECT_EQ(colour.GetPixel24(1, 1), (TRGB{0, 255, 0}));

    // Weights of any size added at run time give limited results, not overflow.
    TRDConvolutionKernel huge{{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, 0};
    auto hOwner = Grey(3, 3, 255);
    TRDBitmap& h = *hOwner;
    RDConvolve3x3Gray8(h, huge, 0, 0, 3, 3);
    EXPECT_EQ(Pixels(h), std::vector<int>(9, 255));
    TRDConvolutionKernel negative{{0, 0, 0, 0, 1, 0, 0, 0, 0}, -1};
    RDConvolve3x3Gray8(h, negative, 0, 0, 3, 3);
    EXPECT_EQ(Pixels(h), std::vector<int>(9, 0));
}

} // namespace
} // namespace tess
